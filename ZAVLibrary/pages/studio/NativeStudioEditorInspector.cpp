// The editor's inspector: its sliders, pills and labels, the variation strip shown under the preview,
// the four foldable sections and the column that holds them under its bar.
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/NativeStudioEffectsPanel.h"

#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioSoundSliders.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/StudioSliderFactories.h"
#include "studio/views/StudioViewUtilities.h"
#include "studio/views/layers/StudioInspectorFolding.h"
#include "studio/views/layers/StudioLayerSliderBinding.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// Sizes in Qt's device-independent pixels. The row height is fixed, while the three widths below
// are maximums, so shorter content may take less room.
constexpr int kStudioVariationRowHeight = 64;
constexpr int kStudioLayerTitleWidth = 200;
constexpr int kStudioDetailsWidth = 272;
constexpr int kStudioInspectorEmptyWidth = 200;
constexpr int kStudioAccessoryInset = 20;

// The fixed value text of an inspector slider by its caption; the percent text for the others.
NativeStudioSlider::Format studioInspectorFormat(const StudioSliderSpec& spec) {
    switch (spec.caption) {
    case StudioSliderCaption::tempo:
        return studioSliderFormat(StudioSliderText::tempo);
    case StudioSliderCaption::bars:
        return studioSliderFormat(StudioSliderText::bars);
    case StudioSliderCaption::semitones:
        return studioSliderFormat(StudioSliderText::semitones);
    case StudioSliderCaption::balance:
        return studioSliderFormat(StudioSliderText::balance);
    case StudioSliderCaption::seconds:
        return studioSliderFormat(StudioSliderText::seconds);
    case StudioSliderCaption::levelReduction:
        return studioSliderFormat(StudioSliderText::levelReduction);
    case StudioSliderCaption::macro:
        // The range is copied into the closure, so the format stays usable after the spec
        // reference has gone out of scope.
        return [low = spec.low, high = spec.high](double value) {
            return QString::fromStdString(studioMacroCaption(low, high, value));
        };
    // A caption added to the enum without its own case lands here and reads as a percentage.
    default:
        return studioSliderFormat(StudioSliderText::percent);
    }
}

// Applies the parts of a spec that are not handed over when the slider is made. Ticks, reset value
// and object name are optional: when the spec leaves one out, the slider keeps what its factory
// gave it. Tooltip and tint are set in every case.
void configureStudioSlider(NativeStudioSlider& slider, const StudioSliderSpec& spec) {
    if (!spec.defaultTicks) {
        slider.setTicks(spec.ticks);
    }
    if (spec.reset) {
        // The reset value is copied out of the spec. It is wrapped in an optional because the
        // handler may also answer with no value, as the detail sliders do once the controller is
        // gone.
        slider.setResetValue([reset = *spec.reset] { return std::optional(reset); });
    }
    if (!spec.identifier.empty()) {
        slider.setObjectName(QString::fromStdString(spec.identifier));
    }
    slider.setToolTip(QString::fromStdString(spec.tip));
    slider.setTint(NativePalette::accent());
}

// Returns a released pointer, so the caller has to put the label into a parent, which then owns
// it.
NativeLabel* studioSmallLabel(const QString& text) {
    auto label = makeWrappingLabel(text, TextStyle::body, true);
    label->setFont(systemFont(11));
    makeSingleLine(*label);
    // The fixed horizontal policy keeps a row from stretching the label beyond its size hint. The
    // vertical policy is read back after makeSingleLine, so whatever that call left there is kept.
    label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
    return label.release();
}

// Stacks the views from top to bottom and stretches them to the stack's width, apart from
// `except`, which keeps its own width at the leading edge. With the default null no view is
// exempt. The views are dereferenced, so none may be null.
NativeStackView* studioColumnStack(const std::vector<QWidget*>& views, int spacing, const QWidget* except = nullptr) {
    auto* stack = new NativeStackView(Qt::Vertical);
    stack->setSpacing(spacing);
    stack->setStackAlignment(StackAlignment::leading);
    for (QWidget* view : views) {
        stack->addArrangedView(*view);
        if (view != except) {
            stack->setMatchesStackWidth(*view, true);
        }
    }
    return stack;
}

} // namespace

// Makes the widgets group by group, records those needed later in *editor_, and then hands the
// groups to makeFoldSection and the sections to makeInspectorColumn. The returned column has no
// parent yet, so the caller must place it. The folded titles in *editor_ have to be filled in
// beforehand, because the sections read them while being built.
QWidget* NativeStudioController::buildInspector() {
    StudioEditorWidgets& e = *editor_;
    MainQueue& queue = services_.mainQueue;
    // The widgets' callbacks can run after the controller is destroyed. QPointer turns null at
    // that point, and each lambda that captures it tests it first.
    QPointer<NativeStudioController> self(this);
    using S = StudioInspectorSlider;
    // Makes one slider from its spec and stores it in e.sliders at the enum's numeric value. A
    // second call for the same value would build another widget and overwrite the stored pointer,
    // so each one is built once here and the local pointer is reused for layout.
    const auto slider = [&](S which) {
        const StudioSliderSpec& spec = studioInspectorSlider(which);
        const QString name = QString::fromStdString(spec.name);
        // An empty format means the sound section has no special reading for this slider. It then
        // becomes a plain slider with the text chosen by caption; otherwise a state slider takes
        // over the format.
        NativeStudioSlider::Format reading = soundSectionFormat(which);
        NativeStudioSlider* made =
            (reading ? makeStateSlider(queue, name, QPointer<QObject>(this), std::move(reading), {}, spec.start)
                     : makeFormatSlider(queue, name, studioInspectorFormat(spec), spec.start))
                .release();
        configureStudioSlider(*made, spec);
        e.sliders[static_cast<std::size_t>(which)] = made;
        return made;
    };

    // 1. Tempo and bars, shown while the layer plays on a beat.
    NativeStudioSlider* tempo = slider(S::tempo);
    NativeStudioSlider* bars = slider(S::bars);
    e.tempoRow = studioColumnStack({tempo, bars}, 8);
    e.tempoRow->hide();

    // 2–3. The variation strip under the preview.
    auto* variationRow = new QWidget;
    variationRow->setObjectName(QStringLiteral("studioVariationRow"));
    variationRow->setFixedHeight(kStudioVariationRowHeight);
    e.variationRow = variationRow;
    auto* disclosure = new NativeStudioDisclosure(QStringLiteral("Variations"), true);
    disclosure->setHeadingFont(systemFont(13, QFont::DemiBold));
    disclosure->setToolTip(QString::fromUtf8(StudioEditorTexts::variationsDisclosureTip));
    e.variationsDisclosure = disclosure;
    NativeStudioPill* newSet = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::newSet),
                                                  weakly(this, &NativeStudioController::refreshVariationSet));
    newSet->setSmall(true);
    e.newSetPill = newSet;
    // The flexible space takes the spare width, which keeps the disclosure at one end and the pill
    // at the other.
    auto header = makeStack({disclosure, makeStudioFlexibleSpace(), newSet}, false, 8);
    NativeStackView* strip = studioColumnStack({header.release(), variationRow}, 8);
    auto* panel = new NativeStudioSectionPanel(NativePalette::textSecondary().resolve(), true);
    const int capHeight = QFontMetrics(systemFont(13, QFont::DemiBold)).capHeight();
    // The first inset depends on the heading font, and the other three stay at 12. With a cap
    // height of 9, 22 - 9 = 13 halves to 6 in integer division, and 12 - 6 leaves 6. With a cap
    // height of 4 the result would be 12 - 9 = 3, which is raised to the minimum of 4.
    pinToEdgesWithInsets(*strip, *panel, std::max(4, 12 - (22 - capHeight) / 2), 12, 12, 12);
    // This stack is not passed to a fold section or to the column. It leaves the function only
    // through e.variationStrip, hidden, to be placed and shown from there.
    NativeStackView* variations = studioColumnStack({panel}, 0);
    variations->setObjectName(QStringLiteral("studioVariations"));
    variations->hide();
    e.variationStrip = variations;

    // 4–5. Texture and look.
    QStringList textures;
    // The segments follow the order of studioTextureCharacters(), so a segment's index is also an
    // index into that list. The size is passed with the pointer, so the label's text does not have
    // to end in a null character.
    for (StudioSound::Character character : studioTextureCharacters()) {
        textures << QString::fromUtf8(characterLabel(character).data(),
                                      static_cast<qsizetype>(characterLabel(character).size()));
    }
    auto* texture = new NativeStudioSegmented(textures, QStringLiteral("Texture"));
    texture->setObjectName(QStringLiteral("studioTexture"));
    texture->setFills(true);
    texture->setToolTip(QString::fromUtf8(StudioEditorTexts::textureTip));
    // The new index is dropped, so setTexture has to find out the chosen segment for itself.
    texture->onChange = [self](int) {
        if (self) {
            self->setTexture();
        }
    };
    e.texture = texture;
    NativeStudioPill* look = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::look),
                                                weakly(this, &NativeStudioController::showLookMenu));
    look->setSmall(true);
    e.lookPopup = look;
    e.textureLabel = studioSmallLabel(QStringLiteral("Texture"));
    e.lookLabel = studioSmallLabel(QStringLiteral("Look"));
    NativeStudioSlider* trim = slider(S::startAt);
    NativeStudioPill* reverse = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::reverse),
                                                   weakly(this, &NativeStudioController::toggleReverse));
    e.reversePill = reverse;
    NativeStudioPill* beat = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::beat),
                                                weakly(this, &NativeStudioController::toggleBeat));
    e.beatPill = beat;
    // Kept only in *editor_; makeInspectorColumn later makes it small and puts it in the bar.
    e.detailsButton = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::details), weakly(this, &NativeStudioController::toggleDetails));
    NativeStudioSlider* pitch = slider(S::pitch);
    auto* title = new NativeLabel;
    title->setObjectName(QStringLiteral("studioLayerTitle"));
    title->setFont(systemFont(13, QFont::DemiBold));
    title->setTextColour(NativePalette::textPrimary());
    makeSingleLine(*title);
    // Caps the title so that a long layer name cannot take the bar's width from the pills beside
    // it.
    title->setMaximumWidth(kStudioLayerTitleWidth);
    e.layerTitle = title;

    auto lookRow = makeStack({e.lookLabel, look, makeStudioFlexibleSpace()}, false, 8);
    // The caption is the exempt view here, so it keeps its fixed width while the segments and the
    // look row fill the column.
    NativeStackView* textureGroup = studioColumnStack({e.textureLabel, texture, lookRow.release()}, 4, e.textureLabel);
    // 6. The beat row.
    auto beatRow = makeStack({beat, reverse, makeStudioFlexibleSpace()}, false, 8);

    // 7. Level, pan, the fades, duck, length.
    NativeStudioSlider* level = slider(S::volume);
    NativeStudioSlider* pan = slider(S::pan);
    NativeStudioSlider* fadeIn = slider(S::fadeIn);
    NativeStudioSlider* fadeOut = slider(S::fadeOut);
    NativeStudioSlider* duck = slider(S::duck);
    NativeStudioSlider* length = slider(S::length);
    // The five layer sliders change the selected layer and follow it.
    bindStudioLayerSliders(*session_, {level, pan, fadeIn, fadeOut, duck});

    // 8. The eleven detail sliders, each writing its field of the selected layer's sound.
    std::vector<QWidget*> details;
    for (const StudioDetailSliderSpec& detail : studioDetailSliders()) {
        // The field is copied because the callbacks below outlive the loop's reference to the
        // spec.
        const auto field = detail.field;
        NativeStudioSlider* made =
            makeFormatSlider(queue, QString::fromStdString(detail.name),
                             [field](double value) { return QString::fromStdString(studioSoundSliderText(field, value)); },
                             0)
                .release();
        // The spec gives a number of steps, which is turned into tick positions here.
        made->setTicks(studioStepTicks(detail.steps));
        made->setObjectName(QStringLiteral("studioSlider-%1").arg(QString::fromStdString(detail.name)));
        made->setToolTip(QString::fromStdString(detail.tip + StudioEditorTexts::detailTipEnd));
        made->setTint(NativePalette::accent());
        // Parsing is the counterpart of the format above and uses the same field, so typed text is
        // read by the rules of the value it belongs to.
        made->setParse([field](const QString& text) { return readStudioSoundSlider(field, text.toStdString()); });
        // The reset value is asked of the session at the moment it is needed, not stored when the
        // slider is built. Without a controller there is no value to return.
        made->setResetValue([self, field]() -> std::optional<double> {
            return self ? std::optional(self->session_->resetSoundValue(field)) : std::nullopt;
        });
        // The `final` flag is passed on with the value, so the session can tell a change still in
        // progress from the finished one.
        made->setOnChange([self, field](double value, bool final) {
            if (self) {
                self->session_->setSoundValue(field, value, final);
            }
        });
        // These sliders have no slot in e.sliders. Each is stored with its field instead, so later
        // code can match a slider to the sound value it shows.
        e.detailSliders.emplace_back(made, field);
        details.push_back(made);
    }
    NativeStudioSlider* size = slider(S::size);
    NativeStudioSlider* brightness = slider(S::brightness);

    // 9. The sound column with its More disclosure.
    const bool more = studioEditorSettings(session_->choices()).moreSliders;
    NativeStackView* detailStack = studioColumnStack(details, 8);
    detailStack->setObjectName(QStringLiteral("studioDetailSliders"));
    detailStack->setVisible(more);
    e.detailSlidersStack = detailStack;
    auto* moreDisclosure = new NativeStudioDisclosure(QStringLiteral("More"), more);
    moreDisclosure->setObjectName(QStringLiteral("studioMoreSliders"));
    moreDisclosure->setToolTip(QString::fromUtf8(StudioEditorTexts::moreDisclosureTip));
    moreDisclosure->setHandler(weakly(this, &NativeStudioController::toggleMoreSliders));
    e.moreDisclosure = moreDisclosure;
    // The disclosure sits directly above the stack it opens and keeps its own width, unlike the
    // sliders around it.
    NativeStackView* soundColumn =
        studioColumnStack({length, size, brightness, moreDisclosure, detailStack}, 8, moreDisclosure);

    // 10. The details text, the effects holder and its Add pill.
    auto detailsText = makeWrappingLabel({}, TextStyle::footnote, true);
    detailsText->setObjectName(QStringLiteral("studioDetails"));
    // A zero minimum lets the column become narrower than the text would ask for; the label wraps
    // instead.
    detailsText->setMinimumWidth(0);
    detailsText->setMaximumWidth(kStudioDetailsWidth);
    detailsText->hide();
    e.details = detailsText.release();
    auto* effects = new NativeStackView(Qt::Vertical);
    effects->setObjectName(QStringLiteral("studioEffectsHolder"));
    effects->setStackAlignment(StackAlignment::leading);
    e.effectsHolder = effects;
    // The pill is made with an empty handler and then given to attachStudioEffectsPanel together
    // with the holder. It is placed further down, as the accessory in the fourth section's
    // heading.
    NativeStudioPill* add = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::addEffect), {});
    add->setSmall(true);
    attachStudioEffectsPanel(*session_, queue, *effects, *add);
    e.addEffectPill = add;

    // 12. The four sections.
    const auto& specs = studioInspectorSections();
    QWidget* sound = makeFoldSection(specs[0], {textureGroup, pitch, trim, beatRow.release(), soundColumn, e.tempoRow},
                                     nullptr);
    e.soundSection = sound;
    QWidget* audio = makeFoldSection(specs[1], {level, pan, duck}, nullptr);
    QWidget* transitions = makeFoldSection(specs[2], {fadeIn, fadeOut}, nullptr);
    QWidget* effectsSection = makeFoldSection(specs[3], {effects}, add);
    // The name goes on the whole section; the heading inside it already has a name built from its
    // title.
    effectsSection->setObjectName(QStringLiteral("studioEffects"));

    // 13. The column.
    QWidget* column = makeInspectorColumn({sound, audio, transitions, effectsSection, e.details},
                                          {sound, audio, transitions, effectsSection});
    // These two calls take no arguments, so the widgets they work on must already be stored on the
    // controller. That is why they come after everything has been built.
    wireMacroSliders();
    wireSoundSection();
    return column;
}

// Builds a heading above a column of views and registers both under the section's title, which is
// the key toggleInspectorSection looks up. Titles must therefore be unique, since a repeated one
// would replace the earlier entry. A null accessory leaves the heading as it is.
QWidget* NativeStudioController::makeFoldSection(const StudioSectionSpec& spec, const std::vector<QWidget*>& views,
                                                 QWidget* accessory) {
    StudioEditorWidgets& e = *editor_;
    const QString title = QString::fromStdString(spec.title);
    auto* heading = new NativeStudioFoldHeading(title, QString::fromStdString(spec.symbol));
    heading->setShowsCount(false);
    heading->setObjectName(QStringLiteral("studioSection-%1").arg(title));
    heading->setToolTip(QString::fromStdString(studioSectionTip(spec.title)));
    NativeStackView* content = studioColumnStack(views, 8);
    // Content and heading take their state from the same flag, so a section folded earlier comes
    // back folded in both.
    const bool folded = e.foldedSections.contains(spec.title);
    content->setVisible(!folded);
    heading->setFolded(folded);
    QPointer<NativeStudioController> self(this);
    // The title is copied into the closure as a string, because `spec` is only a reference and the
    // toggle happens much later.
    heading->setOnToggle([self, title = spec.title] {
        if (self) {
            self->toggleInspectorSection(title);
        }
    });
    if (accessory != nullptr) {
        // The layout is set on the heading itself, so the accessory becomes its child and lies
        // within the heading's area. The stretch pushes it to the far end, and the right margin
        // keeps it 20 away from the edge.
        auto* across = new QHBoxLayout(heading);
        across->setContentsMargins(0, 0, kStudioAccessoryInset, 0);
        across->addStretch(1);
        across->addWidget(accessory, 0, Qt::AlignVCenter);
    }
    NativeStackView* section = studioColumnStack({heading, content}, 8);
    e.sections[spec.title] = {heading, content, section};
    return section;
}

// Joins the bar, the scrolling body and the empty message into one column. e.layerTitle and
// e.detailsButton must be set before the call, as both are used in the bar. Views in `spaced`
// should also be in `sections`, because the custom spacing refers to views the body already holds.
QWidget* NativeStudioController::makeInspectorColumn(const std::vector<QWidget*>& sections,
                                                     const std::vector<QWidget*>& spaced) {
    StudioEditorWidgets& e = *editor_;
    NativeStudioPill* remove = makeStudioSpecPill(studioInspectorPill(StudioInspectorPill::removeLayer),
                                                  weakly(this, &NativeStudioController::removeSelectedLayers));
    remove->setSmall(true);
    remove->setAlignsInk(false, true);
    e.removeLayerPill = remove;
    e.detailsButton->setSmall(true);
    std::unique_ptr<QWidget> bar =
        makeStudioBar({e.layerTitle, makeStudioFlexibleSpace(), e.detailsButton, remove}, QStringLiteral("studioInspectorBar"));
    // The plain pointer is noted while the unique_ptr still owns the bar. It stays valid after
    // release() below, since the object itself does not move.
    e.inspectorBar = bar.get();

    auto* body = new NativeStackView(Qt::Vertical);
    body->setObjectName(QStringLiteral("studioInspectorBody"));
    body->setSpacing(8);
    body->setStackAlignment(StackAlignment::leading);
    body->setEdgeInsets(QMargins(12, 0, 12, 12));
    for (QWidget* view : sections) {
        body->addArrangedView(*view);
        body->setMatchesStackWidth(*view, true);
    }
    for (QWidget* view : spaced) {
        // These views get a spacing of 12 in place of the body's usual 8. The details text is in
        // `sections` but not in this list, so it has no custom spacing of its own.
        body->setCustomSpacing(12, *view);
    }
    e.inspectorBody = body;
    auto scroll = makeVerticalScrollView(*body);
    scroll->setObjectName(QStringLiteral("studioInspectorScroll"));
    e.controlsCard = scroll.get();

    auto empty = makeWrappingLabel({}, TextStyle::body, true);
    empty->setObjectName(QStringLiteral("studioInspectorEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMaximumWidth(kStudioInspectorEmptyWidth);
    empty->hide();
    e.inspectorEmpty = empty.get();

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("studioInspector"));
    auto* grid = new QGridLayout(column);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Adding a widget to the grid makes `column` its parent, and Qt then deletes it with the
    // column. That is why ownership is released here.
    grid->addWidget(bar.release(), 0, 0);
    grid->addWidget(scroll.release(), 1, 0);
    // Shares the cell with the scroll view, so the message can appear centred where the controls
    // would be. It starts hidden.
    grid->addWidget(empty.release(), 1, 0, Qt::AlignCenter);
    // Extra height goes to the second row, so the bar keeps its own height when the inspector
    // grows.
    grid->setRowStretch(1, 1);
    return column;
}

// ---- Handlers of the inspector

void NativeStudioController::toggleInspectorSection(const std::string& title) {
    StudioEditorWidgets& e = *editor_;
    const auto found = e.sections.find(title);
    // An unknown title, or an entry whose heading or content is null, leaves everything unchanged.
    if (found == e.sections.end() || !found->second.heading || !found->second.content) {
        return;
    }
    // The qualifier is needed: inside this method the plain name would find the member function,
    // which hides the free function of the same name.
    zav::toggleInspectorSection(*session_, title, *found->second.heading, *found->second.content);
    // The session holds the list of folded titles. The copy in *editor_ is refreshed because
    // makeFoldSection reads it when it builds a section.
    e.foldedSections = session_->foldedSections();
}

void NativeStudioController::toggleMoreSliders() {
    StudioEditorWidgets& e = *editor_;
    // The session flips the stored choice and returns the new state. The widgets follow that
    // result instead of flipping their own, so they cannot drift apart from it.
    const bool open = session_->toggleMoreSliders();
    if (e.moreDisclosure) {
        e.moreDisclosure->setOpen(open);
    }
    if (e.detailSlidersStack) {
        e.detailSlidersStack->setVisible(open);
        // The appearing animation runs only on opening, after the stack has been made visible;
        // closing simply hides it.
        if (open) {
            animateAppear({e.detailSlidersStack}, 0.03);
        }
    }
}

void NativeStudioController::toggleDetails() {
    StudioEditorWidgets& e = *editor_;
    if (!e.details || !e.detailsButton) {
        return;
    }
    // isHidden() reports the label's own hidden state. isVisible() would also be false while a
    // parent is hidden, and a click would then be read the wrong way round.
    const bool show = e.details->isHidden();
    e.details->setVisible(show);
    e.detailsButton->setOn(show);
    // Called after the visibility has changed, so the refresh already finds the label in its new
    // state.
    refreshOutputSummary();
}

} // namespace zav
