#pragma once

#include "design/TypeScale.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/viewcore/StudioMenuModel.h"
#include "studio/views/NativeStudioMenus.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <utility>

// Small pieces the timeline's build and its lanes refresh share. Main thread only.
namespace zav {

// Marks a lane as running one of its handlers for as long as it lives (handlers may nest).
class StudioBusyLane {
public:
    StudioBusyLane(StudioTimelineWidgets* timeline, QWidget* lane)
        : timeline_(timeline) {
        if (timeline_ != nullptr) {
            previous_ = timeline_->busyLane;
            timeline_->busyLane = lane;
        }
    }
    ~StudioBusyLane() {
        if (timeline_ != nullptr) {
            timeline_->busyLane = previous_;
        }
    }
    StudioBusyLane(const StudioBusyLane&) = delete;
    StudioBusyLane& operator=(const StudioBusyLane&) = delete;

private:
    StudioTimelineWidgets* timeline_;
    QPointer<QWidget> previous_;
};

// A callback that runs `body` with the page while the page lives and does nothing once it is gone.
template <typename Page, typename Body>
auto whilePageLives(Page* page, Body body) {
    return [self = QPointer<Page>(page), body](auto&&... args) {
        if (self) {
            body(*self, std::forward<decltype(args)>(args)...);
        }
    };
}

inline QString timelineText(const std::string& text) {
    return QString::fromStdString(text);
}

// A menu of `model` in the system font 13, at least 240 wide, as the timeline's menus are.
inline std::unique_ptr<QMenu> studioTimelineQMenu(const StudioMenuModel& model) {
    auto menu = std::make_unique<QMenu>();
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(240);
    appendStudioMenu(*menu, model);
    return menu;
}

} // namespace zav
