#pragma once

namespace zav {

// The model's sending and preview component: the bodies of the background work that prepares previews,
// analyses the library by sound, finds similar sounds and sends sounds to editors. The model starts each
// body from its own operations and keeps the task handle; the body is the component's.
//
// The contract of every body:
// - It is made once per model, by `NativeLibraryModel::Services::makeTasks`, with the model's internal
//   interface (`LibraryModelContext`). Every model field it reads or writes goes through that interface;
//   it holds the model only weakly (`weakContext`), never through a strong reference or friendship.
// - It runs as a `Task` on the model's main queue. After every `co_await` it first checks that the model
//   still exists, that its task was not cancelled and that the model is not shutting down, and then that
//   the counter guarding its result is unchanged; otherwise it ends without touching the model.
// - Heavy work runs off the main thread on values it was given; it never shares a model container with
//   another thread.
// - Failures that the user must see reach the status line or the activity center through the model;
//   nothing is swallowed where a message is named, and nothing is reported after shut-down began.
//
// Its operations are added here as the model's operations that start them are built.
class LibraryModelTasks {
public:
    virtual ~LibraryModelTasks() = default;
};

} // namespace zav
