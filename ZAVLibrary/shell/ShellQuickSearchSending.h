#pragma once

#include "quicksearch/QuickSearchSending.h"

// What the quick search panel needs to send, drag, save and copy sounds, answered by the library model,
// its library store and this desktop's running applications. Main thread only.
namespace zav {

class NativeLibraryModel;

QuickSearchSendModel quickSearchSendModel(NativeLibraryModel& model);

} // namespace zav
