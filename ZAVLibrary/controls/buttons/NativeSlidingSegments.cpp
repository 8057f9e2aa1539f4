#include "controls/buttons/NativeSlidingSegments.h"

#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeControlCluster.h"
#include "design/NativeIcons.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLayout>
#include <QPointer>

namespace zav {
namespace {

class SegmentButtonAccessible final : public QAccessibleWidget {
public:
    explicit SegmentButtonAccessible(NativeSegmentButton& button)
        : QAccessibleWidget(&button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && button().accessibleName().isEmpty())
            return button().title();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button().segmentOn();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction() && button().isEnabled())
            button().click();
    }

private:
    NativeSegmentButton& button() const { return *static_cast<NativeSegmentButton*>(widget()); }
};

// The segments as one group of radio buttons.
class SegmentsAccessible final : public QAccessibleWidget {
public:
    explicit SegmentsAccessible(NativeSlidingSegments& segments)
        : QAccessibleWidget(&segments, QAccessible::Grouping) {}
};

QAccessibleInterface* segmentsAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeSegmentButton")) {
        auto* button = qobject_cast<NativeSegmentButton*>(object);
        return button != nullptr ? new SegmentButtonAccessible(*button) : nullptr;
    }
    if (className == QLatin1String("zav::NativeSlidingSegments")) {
        auto* segments = qobject_cast<NativeSlidingSegments*>(object);
        return segments != nullptr ? new SegmentsAccessible(*segments) : nullptr;
    }
    return nullptr;
}

} // namespace

void NativeSegmentButton::setSegmentOn(bool on) {
    if (on == segmentOn_)
        return;
    segmentOn_ = on;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

NativeSlidingSegments::NativeSlidingSegments(const QStringList& titles,
                                             const std::vector<std::pair<QString, QString>>& symbolItems,
                                             QWidget* parent)
    : QWidget(parent) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&segmentsAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    const int count =
        static_cast<int>(std::max<qsizetype>(titles.size(), static_cast<qsizetype>(symbolItems.size())));
    QPointer<NativeSlidingSegments> guarded(this);
    std::vector<QWidget*> group;
    for (int index = 0; index < count; ++index) {
        auto pressed = [guarded, index] {
            if (NativeSlidingSegments* segments = guarded.data())
                segments->segmentPressed(index);
        };
        NativeSegmentButton* button = nullptr;
        if (index < titles.size()) {
            button = new NativeSegmentButton(titles[index], std::nullopt, pressed); // owned by the cluster
        } else {
            const auto& [symbol, label] = symbolItems[static_cast<std::size_t>(index)];
            button = new NativeSegmentButton(QString(), symbolImage(symbol, label),
                                             pressed); // owned by the cluster
            button->setHelp(label);
            button->setAccessibleName(label);
            button->setFixedWidth(34);
        }
        buttons_.push_back(button);
        group.push_back(button);
    }
    cluster_ = new NativeControlCluster({group}, nullptr, true, !titles.isEmpty()); // owned by this control
    pinToEdges(*cluster_, *this, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    selected_ = 0;
    applySelection(-1);
}

NativeSlidingSegments::~NativeSlidingSegments() = default;

void NativeSlidingSegments::setSelectedSegment(int index) {
    if (index < 0 || index >= static_cast<int>(buttons_.size()))
        return;
    const int previous = selected_;
    selected_ = index;
    applySelection(previous);
}

void NativeSlidingSegments::applySelection(int previous) {
    if (previous == selected_)
        return;
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        NativeSegmentButton& button = *buttons_[index];
        const bool on = static_cast<int>(index) == selected_;
        if (button.active() != on)
            button.setActive(on);
        button.setSegmentOn(on);
        if (!button.title().isEmpty())
            button.setFont(systemFont(13, on ? QFont::DemiBold : QFont::Medium));
    }
}

void NativeSlidingSegments::segmentPressed(int index) {
    if (index == selected_)
        return;
    setSelectedSegment(index);
    if (selected_ == index)
        callStored(action_);
}

QSize NativeSlidingSegments::sizeHint() const {
    return cluster_->sizeHint();
}

QSize NativeSlidingSegments::minimumSizeHint() const {
    return cluster_->minimumSizeHint();
}

} // namespace zav
