/*
 * Keeps a stack of effect controls in step with the selected layer and turns each control's
 * movement into a session edit. A session change runs through applyChange and refreshSelected to
 * refreshEffects, which compares the layer's signature with effectsShown_, rebuilds the columns if
 * they differ, and then writes the current values in update. Rebuilding fills the slider, toggle
 * and pad collections that update reads, so it has to come first. Control callbacks don't touch
 * those collections: they call the session with a layer id and an effect id, and the resulting
 * change comes back through the same path. Menus are built on demand and held in menu_, one at a
 * time.
 */
#include "pages/studio/NativeStudioEffectsPanel.h"

#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioPageViews.h"
#include "platform/MainQueue.h"
#include "studio/session/StudioChange.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioEffectsPanel.h"
#include "studio/views/NativeStudioBouncePad.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioMotionPad.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioXYPad.h"
#include "studio/views/StudioSliderFactories.h"
#include "studio/views/StudioViewUtilities.h"

#include <QAccessible>
#include <QFont>
#include <QLayout>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr int kEffectIconSide = 14;
constexpr int kEffectColumnSpacing = 8;
constexpr int kEffectHeaderSpacing = 6;
constexpr int kEffectColumnGap = 12;
constexpr double kEffectAppearStagger = 0.03;
// Slider positions closer together than this count as equal. A stored 0.3 against a computed 0.1 +
// 0.2 differs by about 6e-17, so update leaves the slider alone.
constexpr double kEffectPositionSlack = 1e-9;

QString effectText(const std::string& text) {
    return QString::fromStdString(text);
}

// The kind's icon, 14 points square, in the muted colour.
class StudioEffectKindIcon final : public QWidget {
public:
    explicit StudioEffectKindIcon(const QString& symbol)
        : symbol_(symbol) {
        setFixedSize(kEffectIconSide, kEffectIconSide);
        // Clicks on the icon fall through to the header beneath it, since the icon has no action
        // of its own.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint rather than kept, so a repaint after an appearance
        // change picks up the new shade.
        const QImage tinted = drawTintedImage(symbolImage(symbol_), NativePalette::textSecondary().resolve());
        drawIcon(painter, QRectF(0, 0, kEffectIconSide, kEffectIconSide), tinted);
    }

private:
    QString symbol_;
};

// Builds both the header rows and the columns. A vertical stack stretches each view to its own
// width, so sliders and pads fill the column; a horizontal one leaves widths alone and centres its
// views across the row.
NativeStackView* effectStack(const std::vector<QWidget*>& views, Qt::Orientation orientation, int spacing) {
    auto* stack = new NativeStackView(orientation);
    stack->setSpacing(spacing);
    stack->setStackAlignment(orientation == Qt::Vertical ? StackAlignment::leading : StackAlignment::center);
    for (QWidget* view : views) {
        stack->addArrangedView(*view);
        if (orientation == Qt::Vertical) {
            stack->setMatchesStackWidth(*view, true);
        }
    }
    return stack;
}

// Eleven ticks from 0.0 to 1.0. Dividing the integer by ten, instead of adding 0.1 repeatedly,
// keeps rounding errors from piling up and makes the last tick exactly 1.0.
std::vector<double> effectSliderTicks() {
    std::vector<double> ticks;
    for (int i = 0; i <= 10; ++i) {
        ticks.push_back(i / 10.0);
    }
    return ticks;
}

} // namespace

// Being a QObject child of the holder, the panel is deleted along with it. The session and queue
// are held by reference and must outlive the panel. The closing refresh shows a layer that is
// already selected, without waiting for the first change.
NativeStudioEffectsPanel::NativeStudioEffectsPanel(StudioSession& session, MainQueue& queue, NativeStackView& holder)
    : QObject(&holder)
    , session_(session)
    , queue_(queue)
    , holder_(&holder) {
    setObjectName(QStringLiteral("studioEffectsPanel"));
    holder.setSpacing(kEffectColumnSpacing);
    holder.setStackAlignment(StackAlignment::leading);
    QPointer<NativeStudioEffectsPanel> self(this);
    // The observation is registered against life_, a token this panel owns, and the callback also
    // checks a QPointer, so a notification that arrives after the panel has gone does nothing.
    session_.observe(life_, [self](const StudioChange& change) {
        if (self) {
            self->applyChange(change);
        }
    });
    refreshSelected();
}

NativeStudioEffectsPanel::~NativeStudioEffectsPanel() = default;

// Finds the panel by the object name set in the constructor. The search stays at direct children,
// so a panel belonging to a stack nested deeper in the holder is not returned by mistake.
NativeStudioEffectsPanel* NativeStudioEffectsPanel::of(const QWidget& holder) {
    return holder.findChild<NativeStudioEffectsPanel*>(QStringLiteral("studioEffectsPanel"), Qt::FindDirectChildrenOnly);
}

// Lets through the kinds of change that lead to a refresh here; the rest are ignored. A refresh is
// cheap when the signature still matches, because then just the values are written.
void NativeStudioEffectsPanel::applyChange(const StudioChange& change) {
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::inspector:
    case K::selection:
    case K::opened:
    case K::history:
    case K::detailRows:
        refreshSelected();
        break;
    default:
        break;
    }
}

void NativeStudioEffectsPanel::refreshSelected() {
    if (const auto layer = session_.selectedLayer()) {
        refreshEffects(*layer, NativePalette::accent());
        return;
    }
    // Nothing selected: the section shows nothing, and the next layer rebuilds.
    StudioLayer none;
    // A default-constructed layer may come with contents of its own, so the id and effects are
    // cleared before it stands in for an empty section.
    none.id.clear();
    none.effects.clear();
    // An empty effectsShown_ means the section has already been cleared, so repeated changes with
    // no selection don't rebuild again.
    if (!effectsShown_.empty()) {
        rebuild(none);
        // The rebuild has just stored the blank layer's signature. Clearing it restores the empty
        // marker that the check above relies on.
        effectsShown_.clear();
    }
}

void NativeStudioEffectsPanel::refreshEffects(const StudioLayer& layer, const DynamicColour& tint) {
    if (!holder_) {
        return;
    }
    // The update below runs in both cases: new pads start with placeholder values and new pills
    // without their on/off state, and it is update that gives them the layer's real ones.
    if (studioEffectsSignature(layer) != effectsShown_) {
        rebuild(layer);
    }
    update(layer, tint);
}

void NativeStudioEffectsPanel::rebuild(const StudioLayer& layer) {
    rebuilds_ += 1;
    effectsShown_ = studioEffectsSignature(layer);
    // The old columns go after the running handler returns: a column's own button may have asked for this.
    for (QWidget* view : holder_->arrangedViews()) {
        // Deletion is deferred, so the old column is taken out of the layout and hidden at once;
        // otherwise it would take up room beside its replacement until the event loop runs.
        holder_->layout()->removeWidget(view);
        view->hide();
        view->deleteLater();
    }
    // The old controls still exist at this point. Emptying the collections keeps update from
    // writing to them, and makeColumn then adds the new ones.
    effectSliders_.clear();
    effectToggles_.clear();
    effectPads_.clear();
    const std::vector<StudioEffectColumnModel> columns = studioEffectColumns(layer);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        QWidget* column = makeColumn(layer.id, columns[i], i);
        holder_->addArrangedView(*column);
        holder_->setMatchesStackWidth(*column, true);
        // Columns stand 12 apart, while the holder's general spacing is 8, which separates one
        // effect from the next more than the controls within it.
        holder_->setCustomSpacing(kEffectColumnGap, *column);
    }
}

// Builds one effect's column and, as a side effect, registers its toggle, pad and sliders for
// update. The index goes into object names alone; edits use the ids, so they still reach the right
// effect if its place in the chain changes.
QWidget* NativeStudioEffectsPanel::makeColumn(const std::string& layerID, const StudioEffectColumnModel& model,
                                              std::size_t index) {
    // The callbacks below capture this copy. The model belongs to a local vector in rebuild and is
    // gone by the time a control is used.
    const std::string effectID = model.effectID;
    QPointer<NativeStudioEffectsPanel> self(this);
    // A plain pointer is enough because each callback that uses it first checks that the panel is
    // alive, and the session must outlive the panel.
    StudioSession* session = &session_;

    // 1–5. The header row.
    auto* icon = new StudioEffectKindIcon(effectText(model.symbol));
    auto title = makeWrappingLabel(effectText(model.name), TextStyle::body, false);
    title->setFont(systemFont(12, QFont::DemiBold));
    title->setTextColour(NativePalette::textPrimary());
    title->setToolTip(effectText(model.tip));
    // Preferred lets a long name shrink below its natural width, leaving room for the two pills;
    // the label's own vertical policy is kept.
    title->setSizePolicy(QSizePolicy::Preferred, title->sizePolicy().verticalPolicy());
    // The on/off pill and the remove button: each edits its effect by id, as one step.
    const auto headerPill = [&](const QString& title, std::optional<QString> symbol, NativeStudioPill::Style style,
                                void (StudioSession::*edit)(const std::string&, const std::string&),
                                QAccessible::Role role, const std::string& label, const char* tip, const QString& name) {
        // The edit arrives as a pointer to a session method, so one handler serves both pills. It
        // captures by value because this helper's arguments no longer exist when the pill is
        // clicked.
        auto* pill = new NativeStudioPill(title, std::move(symbol), style,
                                          [self, session, layerID, effectID, edit] {
                                              if (self) {
                                                  (session->*edit)(layerID, effectID);
                                              }
                                          },
                                          role, effectText(label));
        pill->setTint(NativePalette::accent());
        pill->setSmall(true);
        pill->setToolTip(QString::fromUtf8(tip));
        pill->setObjectName(name.arg(index));
        return pill;
    };
    NativeStudioPill* toggle =
        headerPill(effectText(model.toggleTitle), std::nullopt, NativeStudioPill::Style::bordered,
                   &StudioSession::toggleLayerEffect, QAccessible::CheckBox, model.toggleLabel,
                   StudioEffectTexts::toggleTip, QStringLiteral("studioEffectToggle-%1"));
    // Stored under the effect id so that update can switch it between On and Off. The remove pill
    // isn't stored, since nothing about it changes after it is made.
    effectToggles_[effectID] = toggle;
    NativeStudioPill* remove =
        headerPill(QString(), QStringLiteral("trash"), NativeStudioPill::Style::plain, &StudioSession::removeLayerEffect,
                   QAccessible::Button, model.removeLabel, StudioEffectTexts::removeTip,
                   QStringLiteral("studioEffectRemove-%1"));
    // The label has to live on after this function, so its unique_ptr is released here instead of
    // deleting it at the closing brace.
    NativeStackView* header =
        effectStack({icon, title.release(), makeStudioFlexibleSpace(), toggle, remove}, Qt::Horizontal, kEffectHeaderSpacing);
    header->setObjectName(QStringLiteral("studioEffect-%1").arg(index));
    std::vector<QWidget*> items{header};

    // 6. The pad, and "Shapes" under a motion path.
    NativeStudioEffectPad* pad = nullptr;
    const QString help = effectText(model.pad.help);
    switch (model.pad.kind) {
    case StudioEffectPadKind::filter: {
        auto* xy = new NativeStudioXYPad(help);
        // The centre is a starting point that lasts until the update following the rebuild writes
        // the effect's own x and y.
        xy->setX(0.5);
        xy->setY(0.5);
        xy->setTopStrip(true);
        xy->setBottomStrip(true);
        xy->setObjectName(QStringLiteral("studioFilterPad"));
        // Both coordinates travel in one call, so a diagonal move is a single edit. The final flag
        // is passed on for the session to tell a movement in progress from its end.
        xy->setOnChange([self, session, layerID, effectID](double x, double y, bool final) {
            if (self) {
                session->setLayerEffectValues(layerID, effectID, {{"x", x}, {"y", y}}, final);
            }
        });
        pad = xy;
        break;
    }
    case StudioEffectPadKind::motion: {
        auto* motion = new NativeStudioMotionPad(help);
        motion->setTopStrip(true);
        motion->setBottomStrip(true);
        motion->setObjectName(QStringLiteral("studioMotionPad"));
        // The flag is dropped because setLayerEffectPath takes none: each path the pad reports is
        // handed over in the same way.
        motion->setOnChange([self, session, layerID, effectID](const NativeStudioMotionPad::Path& path, bool) {
            if (self) {
                session->setLayerEffectPath(layerID, effectID, path);
            }
        });
        pad = motion;
        break;
    }
    case StudioEffectPadKind::bounce: {
        auto* bounce = new NativeStudioBouncePad(help);
        bounce->setDrop(0.3);
        bounce->setBounciness(0.6);
        // Fallback ranges, used for a value the kind doesn't list among its parameters. Where it
        // does, the loop below replaces them with the parameter's own bounds, so pad and slider
        // cover the same span.
        bounce->setDropRange({0.06, 0.8});
        bounce->setBounceRange({0.2, 0.9});
        for (const StudioEffectParameter& parameter : StudioEffect::parameters(model.kind)) {
            if (parameter.key == "drop") {
                bounce->setDropRange({parameter.lower, parameter.upper});
            } else if (parameter.key == "bounciness") {
                bounce->setBounceRange({parameter.lower, parameter.upper});
            }
        }
        bounce->setTopStrip(true);
        bounce->setObjectName(QStringLiteral("studioBouncePad"));
        bounce->setOnChange([self, session, layerID, effectID](double drop, double bounciness, bool final) {
            if (self) {
                session->setLayerEffectValues(layerID, effectID, {{"drop", drop}, {"bounciness", bounciness}}, final);
            }
        });
        pad = bounce;
        break;
    }
    case StudioEffectPadKind::none:
        break;
    }
    // A kind without a pad leaves no entry in the map, so update has nothing to skip for it.
    if (pad != nullptr) {
        effectPads_[effectID] = pad;
        items.push_back(pad);
    }
    if (model.shapes) {
        auto* shapes = new NativeStudioPill(QString::fromUtf8(StudioEffectTexts::shapesTitle), QStringLiteral("chevron.down"),
                                            NativeStudioPill::Style::bordered, {}, QAccessible::Button,
                                            QString::fromUtf8(StudioEffectTexts::shapesLabel));
        shapes->setTint(NativePalette::accent());
        shapes->setSmall(true);
        shapes->setToolTip(QString::fromUtf8(StudioEffectTexts::shapesTip));
        shapes->setObjectName(QStringLiteral("studioEffectShapes"));
        QPointer<NativeStudioPill> button(shapes);
        // Set after construction because the handler needs the pill itself, as the anchor for the
        // menu. Both the panel and the pill are checked, since a rebuild can delete the pill while
        // the panel lives on.
        shapes->setHandler([self, button, layerID, effectID] {
            if (self && button) {
                self->showReadyMadePaths(*button, effectID, layerID);
            }
        });
        items.push_back(effectStack({shapes, makeStudioFlexibleSpace()}, Qt::Horizontal, kEffectHeaderSpacing));
    }

    // 7. One slider per parameter.
    const auto& parameters = StudioEffect::parameters(model.kind);
    // Slider models and parameters are paired by position, so both lists must be in the same
    // order. The loop stops at the shorter one: three models with two parameters give two sliders.
    for (std::size_t p = 0; p < model.sliders.size() && p < parameters.size(); ++p) {
        const StudioEffectSliderModel& slider = model.sliders[p];
        NativeStudioSlider* made =
            makeParameterSlider(queue_, effectText(slider.name), parameters[p], slider.position).release();
        made->setTicks(effectSliderTicks());
        made->setToolTip(effectText(slider.tip));
        made->setObjectName(QStringLiteral("studioEffectSlider-%1-%2").arg(index).arg(effectText(slider.key)));
        made->setTint(NativePalette::accent());
        // Captures the reset position by value, as the model it comes from doesn't outlive the
        // rebuild.
        made->setResetValue([reset = slider.resetPosition] { return std::optional(reset); });
        // Passes on the slider's position, not the parameter's own value. That is the same scale
        // on which update later compares the slider with the layer.
        made->setOnChange([self, session, layerID, effectID, key = slider.key](double position, bool final) {
            if (self) {
                session->setLayerEffectParameter(layerID, effectID, key, position, final);
            }
        });
        effectSliders_.push_back({effectID, slider.key, made});
        items.push_back(made);
    }

    // 8. The column.
    NativeStackView* column = effectStack(items, Qt::Vertical, kEffectColumnSpacing);
    column->setObjectName(QStringLiteral("studioEffectColumn-%1").arg(index));
    return column;
}

// Writes the layer's values into existing controls without adding or removing any, so it can be
// run again at no harm to the columns. Controls whose widget or effect has gone are passed over.
void NativeStudioEffectsPanel::update(const StudioLayer& layer, const DynamicColour& tint) {
    const DynamicColour& muted = NativePalette::textSecondary();
    // 4. Sliders: a position only when it differs; the tint always.
    for (const SliderEntry& entry : effectSliders_) {
        NativeStudioSlider* slider = entry.slider;
        const StudioEffect* effect = studioEffectWithID(layer, entry.effect);
        const auto position = studioEffectSliderPosition(layer, entry.effect, entry.key);
        if (slider == nullptr || effect == nullptr || !position) {
            continue;
        }
        // Rounding differences are not written back. At 0.30 against 0.31 the slider moves; at a
        // gap of 1e-12 it keeps its value and just the tint is refreshed.
        if (std::abs(slider->value() - *position) > kEffectPositionSlack) {
            slider->setValue(*position);
            slider->update();
        }
        slider->setTint(effect->bypassed ? muted : tint);
    }
    // 5. Pads take the effect's own values.
    for (const auto& [effectID, pad] : effectPads_) {
        const StudioEffect* effect = studioEffectWithID(layer, effectID);
        if (pad == nullptr || effect == nullptr) {
            continue;
        }
        pad->setTint(effect->bypassed ? muted : tint);
        const StudioEffectPadModel values = studioEffectPad(*effect);
        // The map holds the pads by their base class, so the concrete type decides which values
        // apply. Unlike the sliders, pads are compared exactly, as these values come straight from
        // the effect model.
        if (auto* xy = qobject_cast<NativeStudioXYPad*>(pad.data())) {
            if (xy->x() != values.x) {
                xy->setX(values.x);
            }
            if (xy->y() != values.y) {
                xy->setY(values.y);
            }
        } else if (auto* motion = qobject_cast<NativeStudioMotionPad*>(pad.data())) {
            if (motion->path() != values.path) {
                motion->setPath(values.path);
            }
        } else if (auto* bounce = qobject_cast<NativeStudioBouncePad*>(pad.data())) {
            if (bounce->drop() != values.drop) {
                bounce->setDrop(values.drop);
            }
            if (bounce->bounciness() != values.bounciness) {
                bounce->setBounciness(values.bounciness);
            }
        }
        // Repaints even when no value moved, because the tint may have changed with the bypass
        // state.
        pad->update();
    }
    // 6. The on/off pills: a missing effect shows on.
    for (const auto& [effectID, pill] : effectToggles_) {
        if (pill == nullptr) {
            continue;
        }
        const StudioEffect* effect = studioEffectWithID(layer, effectID);
        const bool bypassed = effect != nullptr && effect->bypassed;
        pill->setOn(!bypassed);
        // The pill keeps the layer's tint when its effect is bypassed, unlike the sliders and
        // pads; the title and the on state carry the difference.
        pill->setTint(tint);
        pill->setTitle(bypassed ? QStringLiteral("Off") : QStringLiteral("On"));
        // "Off" and "On" differ in width, so the layout is told to ask for the pill's size again.
        pill->updateGeometry();
        pill->update();
    }
}

// ---- Menus

std::unique_ptr<QMenu> NativeStudioEffectsPanel::makeAddEffectMenu(const std::string& layerID) {
    // The chosen kind goes to the layer the menu was made for, even if the selection changes while
    // it is open. The caller owns the menu.
    auto menu = std::make_unique<QMenu>();
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(240);
    menu->setTitle(QStringLiteral("Add Effect"));
    QPointer<NativeStudioEffectsPanel> self(this);
    appendStudioMenu(*menu, studioEffectKindMenu(true, [self, layerID](StudioEffect::Kind kind) {
                         if (self) {
                             self->addEffect(kind, layerID);
                         }
                     }));
    return menu;
}

void NativeStudioEffectsPanel::showAddEffectMenu(QWidget& anchor) {
    const auto layer = session_.selectedLayer();
    if (!layer || session_.mix().layers.empty()) {
        return;
    }
    // Held as a member so that the menu outlives this call. Assigning a new one destroys the
    // previous menu.
    menu_ = makeAddEffectMenu(layer->id);
    presentActionsMenu(*menu_, anchor, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioEffectsPanel::addEffect(StudioEffect::Kind kind, const std::string& layerID) {
    session_.addEffect(kind, layerID);
    if (holder_) {
        // The new column is taken to be the last one, so this counts on the session's change
        // having reached the panel and rebuilt the columns before addEffect returned.
        const QList<QWidget*> columns = holder_->arrangedViews();
        if (!columns.isEmpty()) {
            animateAppear({columns.back()}, kEffectAppearStagger);
        }
    }
}

std::unique_ptr<QMenu> NativeStudioEffectsPanel::makeReadyMadePathsMenu(const std::string& effectID,
                                                                        const std::string& layerID) {
    auto menu = std::make_unique<QMenu>();
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(240);
    menu->setTitle(QString::fromUtf8(StudioEffectTexts::shapesTitle));
    QPointer<NativeStudioEffectsPanel> self(this);
    // A ready-made shape replaces the whole path through the same session call the motion pad
    // uses, and the pad then picks it up in update.
    appendStudioMenu(*menu, studioReadyMadePathsMenu([self, effectID, layerID](const std::vector<StudioEffect::Point>& points) {
                         if (self) {
                             self->session_.setLayerEffectPath(layerID, effectID, points);
                         }
                     }));
    return menu;
}

void NativeStudioEffectsPanel::showReadyMadePaths(QWidget& button, const std::string& effectID,
                                                 const std::string& layerID) {
    // Shares menu_ with the add-effect menu, so opening either one discards the other.
    menu_ = makeReadyMadePathsMenu(effectID, layerID);
    presentActionsMenu(*menu_, button, {}, true, NativeInputOrigin::pointer);
}

NativeStudioEffectsPanel& attachStudioEffectsPanel(StudioSession& session, MainQueue& queue, NativeStackView& holder,
                                                   NativeStudioPill& add) {
    // No delete is needed for this allocation: the holder is the panel's parent, and the returned
    // reference is valid while the holder lives.
    auto* panel = new NativeStudioEffectsPanel(session, queue, holder);
    QPointer<NativeStudioEffectsPanel> held(panel);
    QPointer<NativeStudioPill> anchor(&add);
    // The pill and the panel may be destroyed in either order, so the handler holds guarded
    // pointers to both and does nothing once one has gone.
    add.setHandler([held, anchor] {
        if (held && anchor) {
            held->showAddEffectMenu(*anchor);
        }
    });
    return *panel;
}

} // namespace zav
