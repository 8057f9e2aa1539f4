#pragma once

#include "pages/host/WorkspacePages.h"

#include <memory>

// The Background Activity page as the workspace hosts it under the screen id "activity": the view and
// the header's Clear button of its `NativeActivityLogController`. Main thread only.
namespace zav {

class NativeActivityLogController;

class NativeActivityWorkspacePage final : public ActivityPage {
public:
    explicit NativeActivityWorkspacePage(std::unique_ptr<NativeActivityLogController> activity);
    ~NativeActivityWorkspacePage() override;

    NativeActivityLogController& activity() const { return *activity_; }

    QWidget& view() override;
    bool isViewLoaded() const override { return true; }
    bool providesHeaderActions() const override { return true; }
    QWidget* headerActions() override;

    void setEmbeddedVisible(bool visible) override;
    bool embeddedVisible() const override;
    void reload() override;
    void startTicker() override;
    void stopTicker() override;
    bool tickerRunning() const override;
    void close() override;

private:
    std::unique_ptr<NativeActivityLogController> activity_;
};

} // namespace zav
