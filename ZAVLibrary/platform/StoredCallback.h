#pragma once

#include <utility>

// Calling a callback that an object stores and may be given again at any time.
namespace zav {

// Calls `stored` (a std::function or the like) through a copy, when it is set. The call may replace or
// clear the stored callback, as a button's handler does when it refreshes the table that rebinds the
// button: the copy, with everything it captured, lives until the call returns, where calling the stored
// one in place would run on freed captures.
template <class Function, class... Arguments>
void callStored(const Function& stored, Arguments&&... arguments) {
    if (!stored) {
        return;
    }
    const Function running = stored;
    running(std::forward<Arguments>(arguments)...);
}

} // namespace zav
