/*
 * Builds one slider row per detail of a layer and keeps the rows in step with the session. The
 * constructor creates the rows from their view models and wires each slider and key edit to the
 * session, which is the only place the values are changed. The session's change reports come back
 * through an observer to refresh, which reads the layer again and passes on only what differs. The
 * set of rows is fixed at construction; refresh updates rows but neither adds nor removes them.
 */
#include "studio/views/layers/NativeStudioDetailRows.h"

#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioDetailRows.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioSliderFactories.h"
#include "studio/views/timeline/NativeStudioDetailRow.h"

#include <QVBoxLayout>

#include <cmath>

namespace zav {
namespace {

// The switch has no default, so a compiler can warn when a shape is added without a case. Span
// leaves the switch and shares the final return, which also gives the function a result for a
// value outside the enumeration.
NativeStudioDetailRow::Shape detailRowShape(StudioDetailShape shape) {
    switch (shape) {
    case StudioDetailShape::fadeIn:
        return NativeStudioDetailRow::Shape::fadeIn;
    case StudioDetailShape::fadeOut:
        return NativeStudioDetailRow::Shape::fadeOut;
    case StudioDetailShape::span:
        break;
    }
    return NativeStudioDetailRow::Shape::span;
}

// Tells which session changes can alter what a row shows. Kinds not listed cause no refresh, so a
// new kind that affects layer values, keys or the cue has to be added here.
bool detailRowsFollow(StudioChange::Kind kind) {
    using K = StudioChange::Kind;
    switch (kind) {
    case K::detailRows:
    case K::inspector:
    case K::history:
    case K::laneItem:
    case K::mixed:
        return true;
    default:
        return false;
    }
}

} // namespace

// Ties a row to the detail it reads, so refresh can find the reading without going through names.
// The QPointer turns null by itself when the row widget is destroyed.
struct NativeStudioDetailRows::Binding {
    StudioDetailTarget target;
    QPointer<NativeStudioDetailRow> row;
};

NativeStudioDetailRows::NativeStudioDetailRows(StudioSession& session, MainQueue& queue, std::string layerID,
                                               QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , layerID_(std::move(layerID)) {
    setObjectName(QStringLiteral("studioDetailRows"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const auto index = session.document().indexOf(layerID_);
    // With an unknown layer the view stays empty and observes nothing.
    if (!index) {
        return;
    }
    const StudioLayer& layer = session.mix().layers[*index];
    const DynamicColour& colour = layerColour(layer.colour);
    // The callbacks below capture this pointer and a copy of the layer's id, not the layer
    // reference, which is only used while the rows are built.
    StudioSession* const target = &session_;
    for (const StudioDetailRowModel& model : makeDetailRows(layer, session.mix(), session.document().cue)) {
        const StudioDetailTarget rowTarget = model.target;
        auto slider = makeFormatSlider(
            queue, QString::fromStdString(model.name),
            [rowTarget](double position) { return QString::fromStdString(detailRowText(rowTarget, position)); },
            model.reading.position);
        slider->setObjectName(QString::fromStdString(model.identifier));
        slider->setToolTip(QString::fromStdString(model.tip));
        slider->setTint(colour);
        slider->setResetValue([reset = model.reset] { return std::optional(reset); });
        // Typed text is read by the detail's own format: volume for the level, fade text for both
        // fades. Other kinds get no parser here.
        if (rowTarget.kind == StudioDetailKind::level) {
            slider->setParse([](const QString& text) { return parseVolumeText(text.toStdString()); });
        } else if (rowTarget.kind == StudioDetailKind::fadeIn || rowTarget.kind == StudioDetailKind::fadeOut) {
            slider->setParse([](const QString& text) { return parseFadeText(text.toStdString()); });
        }
        // The slider reports value then final, while the session takes final before value. Keep
        // the swap when editing this call.
        slider->setOnChange([target, id = layerID_, rowTarget](double value, bool final) {
            target->setDetailValue(id, rowTarget, final, value);
        });
        // release() gives up the unique pointer, leaving the slider to the row, which is itself
        // created with this view as its parent.
        auto* row = new NativeStudioDetailRow(slider.release(), detailRowShape(model.shape), this);
        row->setObjectName(QString::fromStdString(model.identifier) + QStringLiteral("-row"));
        row->setColour(colour);
        row->setAnimatable(model.animatable);
        if (!model.rowTip.empty()) {
            row->setToolTip(QString::fromStdString(model.rowTip));
        }
        // Only animatable details carry keys, and refresh skips the keys of the others by the same
        // flag.
        if (model.animatable) {
            row->setOnKeys([target, id = layerID_, kind = rowTarget.kind](
                               const std::optional<std::vector<StudioKey>>& keys, bool finished) {
                target->setDetailKeys(id, kind, keys, finished);
            });
        }
        stack->addWidget(row);
        rows_.emplace_back(row);
        bindings_.push_back({rowTarget, row});
    }
    // The callback uses `this`, so it must not run after the view has gone; `life_`, which the
    // view owns, is handed over with it.
    session.observe(life_, [this](const StudioChange& change) {
        if (detailRowsFollow(change.kind)) {
            refresh();
        }
    });
    // The loop set only the slider positions. This first pass fills in keys, amounts, active state
    // and the timeline figures.
    refresh();
}

// Defined here because destroying the vector of bindings needs the complete Binding type, which
// the header only declares.
NativeStudioDetailRows::~NativeStudioDetailRows() = default;

// Matches the slider's name, not the widget's object name, which ends in "-row". The first match
// wins.
NativeStudioDetailRow* NativeStudioDetailRows::row(const QString& name) const {
    for (const QPointer<NativeStudioDetailRow>& row : rows_) {
        if (row && row->slider() != nullptr && row->slider()->name() == name) {
            return row;
        }
    }
    return nullptr;
}

void NativeStudioDetailRows::setSpan(StudioTimelineSpan span) {
    for (const QPointer<NativeStudioDetailRow>& row : rows_) {
        if (row) {
            row->setSpan(span);
        }
    }
}

// The function is passed on without a move, because each row in the loop needs its own use of it.
void NativeStudioDetailRows::setOnScroll(std::function<bool(QWheelEvent&)> onScroll) {
    for (const QPointer<NativeStudioDetailRow>& row : rows_) {
        if (row) {
            row->setOnScroll(onScroll);
        }
    }
}

// Compares before each set, so a row whose reading is unchanged receives no calls.
void NativeStudioDetailRows::refresh() {
    const auto index = session_.document().indexOf(layerID_);
    if (!index) {
        return;
    }
    const StudioMix& mix = session_.mix();
    const StudioLayer& layer = mix.layers[*index];
    // The span depends on the layer and the mix, not on a single detail, so one result serves the
    // whole loop.
    const StudioDetailSpan span = detailRowSpan(layer, mix);
    const double cue = session_.document().cue;
    for (const Binding& binding : bindings_) {
        NativeStudioDetailRow* row = binding.row;
        if (row == nullptr) {
            continue;
        }
        const StudioDetailReading reading = readDetailRow(binding.target, layer, mix, cue);
        // A key being dragged belongs to the row until its release.
        if (row->animatable() && !row->draggingKey() && row->keys() != reading.keys) {
            row->setKeys(reading.keys);
        }
        // A slider under the pointer keeps its value, or the refresh caused by its own edit could
        // pull it away. The tolerance ignores rounding: 0.50005 against 0.5 is left alone, 0.5002
        // is set.
        if (NativeStudioSlider* slider = row->slider(); slider != nullptr && !slider->dragging() &&
                                                        std::abs(slider->value() - reading.position) > 0.0001) {
            slider->setValue(reading.position);
        }
        if (row->amount() != reading.amount) {
            row->setAmount(reading.amount);
        }
        if (row->active() != reading.active) {
            row->setActive(reading.active);
        }
        if (row->total() != span.total) {
            row->setTotal(span.total);
        }
        if (row->offset() != span.offset) {
            row->setOffset(span.offset);
        }
        if (row->duration() != span.duration) {
            row->setDuration(span.duration);
        }
    }
}

} // namespace zav
