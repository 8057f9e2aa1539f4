#include "storage/files/FolderWatcher.h"

#include "platform/FolderEventStream.h"
#include "platform/MainQueue.h"

#include <atomic>
#include <system_error>

namespace zav {

// What one stream's posted work needs on the main thread. Stopping the stream turns it off, so work that
// is still queued for the main thread finds it off and does nothing.
struct FolderWatcher::Delivery {
    std::atomic<bool> live{true};
    std::function<void()> onChange;
};

FolderWatcher::FolderWatcher(MainQueue& mainQueue, std::filesystem::path root, std::function<void()> onChange)
    : mainQueue_(mainQueue)
    , root_(std::move(root))
    , onChange_(std::move(onChange)) {}

FolderWatcher::~FolderWatcher() {
    stop();
}

void FolderWatcher::start() {
    stop();
    auto delivery = std::make_shared<Delivery>();
    delivery->onChange = onChange_;
    MainQueue* queue = &mainQueue_;
    try {
        stream_ = std::make_unique<FolderEventStream>(root_, FolderEventStream::Seconds(kLatencySeconds),
                                                      [queue, delivery] {
                                                          queue->post([delivery] {
                                                              // The work owns the delivery, so the handler
                                                              // may stop or destroy the watcher while it
                                                              // runs.
                                                              if (delivery->live.load()) {
                                                                  delivery->onChange();
                                                              }
                                                          });
                                                      });
    } catch (const std::system_error&) {
        return; // silent, as a folder that cannot be watched is
    }
    delivery_ = std::move(delivery);
}

void FolderWatcher::stop() {
    if (delivery_) {
        delivery_->live = false;
        delivery_.reset();
    }
    // Joins the stream's thread: nothing is posted after this.
    stream_.reset();
}

} // namespace zav
