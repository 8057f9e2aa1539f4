/*
 * Builds the page where a script is turned into a generated voice and connects its widgets to the
 * model objects behind it. User actions go from widget handlers to `page_` or `samples_`;
 * controlsChanged copies the state of `page_` back into the widgets, with `syncing_` raised so
 * that the copying isn't taken for user input. The page is built at the first call of view or
 * headerActions, and controlsChanged does nothing before that. The remaining methods pass state,
 * dialogs, activity and history status on to the library model, the replaceable services and the
 * loading view.
 */
#include "pages/voice/NativeVoiceController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/motion/NativeLoadingView.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeScriptTextView.h"
#include "design/ColourHelpers.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/voice/NativeOutlinedScrollView.h"
#include "pages/voice/NativeVoiceHero.h"
#include "pages/voice/NativeVoiceHistoryTable.h"
#include "platform/FileManager.h"
#include "platform/FolderBookmark.h"
#include "storage/app/ApplicationFolders.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceFormat.h"
#include "voice/VoicePlace.h"
#include "voice/VoiceSamples.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace zav {
namespace {

constexpr double kSpeedStep = 0.05;

QStringList toQStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

// Makes the menu show `titles` with `selected` chosen. The items are rebuilt only when the titles
// or their order differ, so a refresh that changes nothing but the choice leaves them in place;
// the selection is applied either way.
void fillMenu(NativePopup& menu, const std::vector<std::string>& titles, int selected) {
    const QStringList wanted = toQStrings(titles);
    QStringList shown;
    for (const QString& title : menu.itemTitles()) {
        shown << title;
    }
    if (shown != wanted) {
        menu.removeAllItems();
        menu.addItems(wanted);
    }
    menu.selectItem(selected);
}

// The colour is handed over as a palette entry and not as a resolved QColor, so the label isn't
// tied here to the appearance at the time it is made.
std::unique_ptr<NativeLabel> makeControlLabel(const QString& text, TextStyle style, bool secondary) {
    auto label = std::make_unique<NativeLabel>(text);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(secondary ? NativePalette::textSecondary() : NativePalette::textPrimary());
    return label;
}

// A value label beside a slider: body text in the secondary colour that gives way first.
NativeLabel* makeValueLabel(const QString& text) {
    auto* label = makeControlLabel(text, TextStyle::body, true).release();
    // With the Ignored policy the layout disregards the label's own width, so a long value can't
    // widen the card; it gets what the other views in the row leave.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    makeSingleLine(*label);
    return label;
}

// The column of a card: its section title, then the views added to the layout, `spacing` apart.
std::pair<std::unique_ptr<QWidget>, QVBoxLayout*> cardColumn(const QString& title, int spacing) {
    auto content = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(content.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(sectionTitleLabel(title).release());
    // The layout belongs to the widget, so the plain pointer stays valid after the move for as
    // long as the widget lives. Callers go on adding rows through it before they wrap the content
    // in a card.
    return {std::move(content), layout};
}

// The script's font: the 15-pixel serif when the system has one, else the 13-pixel system font.
QFont scriptFont() {
    const QStringList families = QFontDatabase::families();
    // The first installed family in this order wins: with both Noto Serif and Liberation Serif
    // present, Noto Serif is used.
    for (const QString& family : {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif"),
                                  QStringLiteral("Liberation Serif")}) {
        if (families.contains(family)) {
            QFont font(family);
            font.setPixelSize(15);
            return font;
        }
    }
    return systemFont(13);
}

} // namespace

// ---- The application's services ------------------------------------------------------------------------

NativeVoiceController::Services NativeVoiceController::applicationServices() {
    // The speech callbacks share one engine, held by reference, so preparing it and rendering with
    // it concern the same object.
    Services services;
    SpeechEngine& engine = SpeechEngine::shared();
    services.prepareSpeech = [&engine] { return engine.prepare(); };
    services.renderSpeech = speakWith(engine);
    services.presentAlert = [](const NativeAlert& alert) { return zav::presentAlert(alert); };
    // Takes a copy of `presentAlert` as it stands here. Replacing `services.presentAlert` later
    // changes the other alerts but not this confirmation, which needs replacing separately.
    services.confirmTrash = [present = services.presentAlert](const std::vector<LibrarySnapshot::Item>& items) {
        NativeAlert alert;
        alert.messageText = items.size() == 1
                                ? QStringLiteral("Move “%1” to the Trash?").arg(QString::fromStdString(items[0].name))
                                : QStringLiteral("Move %1 generated voices to the Trash?").arg(items.size());
        QStringList names;
        // At most five file names are listed and the rest are counted: for 7 items the text holds
        // five names and then "and 2 more", joined by commas.
        for (std::size_t i = 0; i < items.size() && i < 5; ++i) {
            names << QString::fromStdString(items[i].file);
        }
        if (items.size() > 5) {
            names << QStringLiteral("and %1 more").arg(items.size() - 5);
        }
        alert.informativeText = names.join(QStringLiteral(", "));
        alert.addButton(QStringLiteral("Move to Trash"));
        alert.addButton(QStringLiteral("Cancel"));
        // Only the first button added, "Move to Trash", counts as consent; any other response
        // gives false. Adding a button before it would change what is confirmed.
        return present(alert) == kAlertFirstButtonResponse;
    };
    services.sampleFolder = voiceSampleFolder();
    services.promptForText = [](const std::string& message, const std::string& text) -> std::optional<std::string> {
        const auto answer = zav::promptForText(QString::fromStdString(message), QString::fromStdString(text));
        // An answer without a value comes back as nullopt, which callers can tell apart from an
        // answer that is an empty text.
        return answer ? std::optional<std::string>(answer->toStdString()) : std::nullopt;
    };
    services.presentError = [](const Failure& failure) { zav::presentError(failure); };
    services.reveal = [](const std::vector<std::filesystem::path>& files) { revealFilesInFileManager(files); };
    services.downloads = [] { return userDownloadsFolder(); };
    return services;
}

// ---- The page ------------------------------------------------------------------------------------------

NativeVoiceController::NativeVoiceController(NativeLibraryModel& model, MainQueue& queue, Services services)
    : model_(model)
    , queue_(queue)
    , services_(std::move(services))
    , library_(voiceLibraryOf(model))
    , page_(*this, queue, *library_, services_.renderSpeech)
    , samples_(page_, *this, *library_, queue, services_.prepareSpeech, services_.renderSpeech,
               services_.sampleFolder.empty() ? voiceSampleFolder() : services_.sampleFolder) {
    // The heading is made here and not with the page, since it can end up under another parent.
    // `heroOwner_` frees it until headerActions gives it away; `hero_` is the pointer used for
    // updates in either case.
    heroOwner_ = std::make_unique<NativeVoiceHero>();
    heroOwner_->setObjectName(QStringLiteral("voiceHero"));
    hero_ = heroOwner_.get();
}

NativeVoiceController::~NativeVoiceController() {
    // The views go first; nothing they report on the way reaches the model.
    syncing_ = true;
    // The handlers' guarded pointers are cleared only by the QObject base destructor, so they
    // still count as valid while this body runs. The flags, set before anything is deleted, are
    // what hold back the handlers that test them.
    restoringHistorySelection_ = true;
    endHistoryDrag();
    // The heading can be in three states. Still in `heroOwner_`, it is freed by that member; given
    // away but without a parent, it is deleted here; under a parent, it belongs to that parent and
    // must be left alone.
    if (hero_ && hero_->parentWidget() == nullptr && !heroOwner_) {
        delete hero_.data();
    }
    // The page is deleted in the body, while the members are still alive, because widget callbacks
    // such as the table's row count read them through `this`. Nothing happens if the page was
    // never built.
    delete view_.data();
}

QWidget& NativeVoiceController::view() {
    if (!view_) {
        buildPage();
    }
    return *view_;
}

// Hands out the page's heading for use outside the page, building the page first if needed. Later
// calls return the same widget.
QWidget* NativeVoiceController::headerActions() {
    view();
    // The window takes the heading into its header; it is deleted with the page when it was never taken.
    if (heroOwner_) {
        // From here on a parent widget is expected to own the heading. The destructor covers the
        // case where none took it, so the released pointer is dropped on purpose.
        heroOwner_.release();
    }
    return hero_.data();
}

// Creates the controls first, then the cards that arrange them, and fills them last. The order
// matters: the card builders use the control pointers without testing them, and so does
// controlsChanged once `view_` is set, which happens at the very start.
void NativeVoiceController::buildPage() {
    // Handlers capture this guarded pointer and not `this`, so an action that arrives after the
    // controller is gone does nothing.
    QPointer<NativeVoiceController> self(this);
    auto* page = new QWidget();
    view_ = page;
    page->setObjectName(QStringLiteral("voicePage"));

    // The menus.
    language_ = new NativePopup();
    language_->setHandler([self](NativePopup& menu) {
        // Selecting an item from code during a refresh must not come back as a choice by the user,
        // hence the test of `syncing_`; the other menus do the same.
        if (self && !self->syncing_) {
            self->page_.chooseLanguage(menu.indexOfSelectedItem());
        }
    });
    voice_ = new NativePopup();
    voice_->setHandler([self](NativePopup& menu) {
        if (self && !self->syncing_) {
            self->page_.chooseVoice(menu.indexOfSelectedItem());
        }
    });
    place_ = new NativePopup();
    // The places are filled in once, here. Unlike the other three menus this one isn't refilled by
    // controlsChanged, which only moves its selection.
    place_->addItems(toQStrings(page_.placeTitles()));
    place_->setHandler([self](NativePopup& menu) {
        if (self && !self->syncing_) {
            self->page_.choosePlace(menu.indexOfSelectedItem());
        }
    });
    preset_ = new NativePopup();
    preset_->setAccessibleName(QStringLiteral("Voice preset"));
    preset_->setHandler([self](NativePopup& menu) {
        if (self && !self->syncing_) {
            self->page_.choosePreset(menu.indexOfSelectedItem());
        }
    });

    // The sliders: their actions round to the step, then report the value.
    speed_ = new NativeSlider(VoicePageModel::kSpeedMinimum, VoicePageModel::kSpeedMaximum, 1.0);
    speed_->setHandler([self](double value) {
        if (!self) {
            return;
        }
        // Rounds to the nearest multiple of 0.05: a raw value of 1.13 is 22.6 steps, which becomes
        // 23 steps, or 1.15. The slider is then set to the rounded value, so that it and the model
        // agree.
        const double rounded = std::round(value / kSpeedStep) * kSpeedStep;
        self->speed_->setDoubleValue(rounded);
        self->page_.setSpeed(rounded);
    });
    speed_->setAccessibilityValueFormatter(
        [](double value) { return std::optional<QString>(QString::fromStdString(formatDouble("%.2f times", value))); });
    pitch_ = new NativeSlider(-VoicePageModel::kPitchRange, VoicePageModel::kPitchRange, 0);
    // The filled part of the track starts at zero, the middle of the symmetric range, so raising
    // and lowering the pitch fill in opposite directions.
    pitch_->setFillOrigin(0);
    pitch_->setHandler([self](double value) {
        if (!self) {
            return;
        }
        // Pitch moves in whole semitones: 2.4 becomes 2. Halves go away from zero, so 1.5 becomes
        // 2 and -1.5 becomes -2.
        const double rounded = std::round(value);
        self->pitch_->setDoubleValue(rounded);
        self->page_.setPitch(rounded);
    });
    // The plus flag keeps the sign on raised values, so 3 is read as "+3 semitones" and can't be
    // confused with -3.
    pitch_->setAccessibilityValueFormatter([](double value) {
        return std::optional<QString>(QString::fromStdString(formatDouble("%+.0f semitones", value)));
    });
    speedLabel_ = makeValueLabel(QString::fromStdString(page_.speedLabel()));
    pitchLabel_ = makeValueLabel(QString::fromStdString(page_.pitchLabel()));
    message_ = makeValueLabel(QString());

    // The name field.
    name_ = new QLineEdit();
    name_->setAccessibleName(QStringLiteral("Name in the library (optional)"));
    name_->setPlaceholderText(QStringLiteral("e.g. Airport announcement"));
    // QLineEdit emits textEdited for typing but not for setText, so filling the field from the
    // model isn't reported here.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!syncing_) {
            page_.setName(text.toStdString());
        }
    });

    // The script editor.
    text_ = new NativeScriptTextView();
    text_->setFont(scriptFont());
    text_->setFrameShape(QFrame::NoFrame);
    text_->setTextContainerInset(QSizeF(12, 12));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setAccessibleName(QStringLiteral("Voice script"));
    // The viewport and the style sheet below both leave the background unpainted, so the rounded
    // fill drawn by NativeOutlinedScrollView shows through behind the text.
    text_->viewport()->setAutoFillBackground(false);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Unlike the name field's signal, textChanged is also emitted by setPlainText. Without the
    // `syncing_` test, loading a script from the model would be written straight back to it.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (!syncing_) {
            page_.setScript(text_->toPlainText().toStdString());
        }
    });

    // The buttons.
    generate_ = new NativeButton(QStringLiteral("Generate voice"), QStringLiteral("waveform.badge.plus"), [self] {
        if (self) {
            // One button both starts and stops: while the page is busy a click cancels, otherwise
            // it starts. controlsChanged changes its title and accessible name to match.
            self->page_.busy() ? self->page_.cancelGeneration() : self->page_.startGeneration(true);
        }
    });
    generate_->setTreatment(ButtonTreatment::voice);
    generate_->setFixedHeight(34);
    generate_->setObjectName(QStringLiteral("voiceGenerate"));
    sample_ = new NativeButton(QStringLiteral("Preview settings"), QStringLiteral("play.fill"), [self] {
        if (self) {
            // Uses the same call as the generate button but passes false, and never cancels.
            self->page_.startGeneration(false);
        }
    });
    sample_->setObjectName(QStringLiteral("voicePreviewSettings"));
    presetSample_ = new NativeButton(QString(), QStringLiteral("play.fill"), [self] {
        if (self) {
            self->samples_.previewPresetSample();
        }
    });
    presetSample_->setObjectName(QStringLiteral("voicePresetSample"));
    presetSample_->setToolTip(QStringLiteral("Hear the selected preset"));
    presetSample_->setAccessibleName(QStringLiteral("Preview voice preset"));
    struct PresetAction {
        const char* title;
        const char* symbol;
        const char* label;
        void (VoicePageModel::*action)();
    };
    // The order of this list fixes the indexes in `presetButtons_`: 0 Save, 1 Delete, 2 Update, 3
    // Rename. buildSettingsCard places the buttons by these numbers, so a change here needs one
    // there.
    for (const PresetAction& entry : {PresetAction{"Save…", "plus", "Save voice preset", &VoicePageModel::savePreset},
                                      PresetAction{"Delete…", "trash", "Delete voice preset", &VoicePageModel::deletePreset},
                                      PresetAction{"Update…", "arrow.clockwise", "Update voice preset", &VoicePageModel::updatePreset},
                                      PresetAction{"Rename…", "pencil", "Rename voice preset", &VoicePageModel::renamePreset}}) {
        auto* button = new NativeButton(QString::fromUtf8(entry.title), QString::fromUtf8(entry.symbol),
                                        [self, action = entry.action] {
                                            if (self) {
                                                (self->page_.*action)();
                                            }
                                        });
        button->setTreatment(ButtonTreatment::subtle);
        button->setAccessibleName(QString::fromUtf8(entry.label));
        presetButtons_.push_back(button);
    }

    // The history list, its buttons and bar.
    QWidget* historyCard = buildHistoryCard();
    hero_->setObjectName(QStringLiteral("voiceHero"));

    // Assembly: the page scroll holds the page stack, which holds the main row.
    auto* stack = new QWidget();
    stack->setObjectName(QStringLiteral("workspacePageStack"));
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(24, 8, 24, 24);
    stackLayout->setSpacing(24);
    auto* mainRow = new QHBoxLayout();
    mainRow->setSpacing(16);
    auto* left = new QVBoxLayout();
    left->setSpacing(16);
    QWidget* scriptCard = buildScriptCard();
    left->addWidget(scriptCard);
    // The stretch gives the history card the spare height of the left column.
    left->addWidget(historyCard, 1);
    mainRow->addLayout(left, 1);
    QWidget* settingsCard = buildSettingsCard();
    // Aligned to the top, the settings card keeps its natural height and doesn't stretch to match
    // the left column.
    mainRow->addWidget(settingsCard, 0, Qt::AlignTop);
    stackLayout->addLayout(mainRow, 1);
    auto scroll = makeVerticalScrollView(*stack);
    scroll->setObjectName(QStringLiteral("voicePageScroll"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll.release());

    // Fill and restore, the hidden message line, the list, then the voice model.
    page_.build();
    message_->setObjectName(QStringLiteral("voiceMessage"));
    // Though hidden, the label keeps its text, and showMessage compares new messages with it to
    // tell whether they have changed.
    message_->hide();
    reloadHistory();
    samples_.prepareVoiceModel();
    // Runs after the voice model's preparation has been asked for, because the heading's status
    // takes `samples_.preparingModel()` into account.
    controlsChanged();
    refreshPresetSampleButton();
}

// Puts the script editor, the name field, the action buttons and the hidden message line into one
// card. It places controls that buildPage has made already, so it must not run before them; the
// released card belongs to the layout it is added to.
QWidget* NativeVoiceController::buildScriptCard() {
    auto [content, layout] = cardColumn(QStringLiteral("Script"), 12);
    // The well makes `text_` its own child, so only the well is added to the layout.
    auto* editor = new NativeOutlinedScrollView(*text_, adaptiveHexColour("#FFFFFF", "#2C2C30"));
    editor->setObjectName(QStringLiteral("voiceScriptEditor"));
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(editor, 1);
    auto* nameLabel = makeControlLabel(QStringLiteral("Name"), TextStyle::caption1, true).release();
    layout->addWidget(nameLabel);
    layout->addWidget(wrapInInputSurface(*name_).release());
    auto* cluster = new NativeControlCluster({{sample_}}, nullptr, false, false);
    auto* bar = new NativeActionBar({cluster, generate_}, 8);
    layout->addWidget(bar);
    layout->addWidget(message_);
    auto card = makeCard(std::move(content), std::nullopt, 16);
    card->setMinimumWidth(230);
    return card.release();
}

// Makes the list of generated voices with its model, its action buttons and the card around them.
// The table asks this controller for its rows and reports clicks, drags, deletion and viewport
// changes back to it.
QWidget* NativeVoiceController::buildHistoryCard() {
    QPointer<NativeVoiceController> self(this);
    table_ = new NativeVoiceHistoryTable();
    tableModel_ = new VoiceHistoryTableModel(table_);
    // The row count is read from `history_` at each call, so the model keeps no count of its own
    // that could fall out of step.
    tableModel_->rows = [this] { return static_cast<int>(history_.generated().size()); };
    tableModel_->dragData = [this](const std::vector<int>& rows) { return historyDragData(rows); };
    table_->setModel(tableModel_);
    styleNativeTable(*table_, 40);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAccessibleName(QStringLiteral("Generated voices"));
    table_->setObjectName(QStringLiteral("voiceHistory"));
    table_->setOnDeleteSelection([self] {
        if (self) {
            self->trashHistoryItems();
        }
    });
    table_->onClick = [self](int row, Qt::KeyboardModifiers modifiers, int clicks) {
        if (self) {
            self->previewHistoryRow(row, modifiers, clicks);
        }
    };
    // A controller that is gone answers false, the same as a drag that is refused.
    table_->onDragBegin = [self] { return self && self->beginHistoryDrag(); };
    table_->onDragEnd = [self] {
        if (self) {
            self->endHistoryDrag();
        }
    };
    table_->onViewportChange = [self] {
        if (self) {
            self->placeHistoryCells();
        }
    };
    // Must come after setModel, because a Qt view gets a new selection model each time a model is
    // set. Connected earlier, there would be nothing to listen to; if the model is ever replaced,
    // the connection has to be made again.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { historySelectionDidChange(); });
    historyScroll_ = new NativeTableScrollView(*table_, QStringLiteral("Your generated voices appear here."), queue_);
    historyScroll_->setObjectName(QStringLiteral("voiceHistoryScroll"));
    historyScroll_->setMinimumHeight(84);
    // The same 40 as the row height given to styleNativeTable above, so the loading view's rows
    // match the real ones; change both together.
    historyScroll_->loadingView().setRowHeight(40);
    // The service is optional; without it the loading view is left as it is.
    if (services_.announce) {
        historyScroll_->loadingView().setAnnounce(services_.announce);
    }

    for (const auto& [title, symbol] : {std::pair{"Save a copy", "square.and.arrow.down"},
                                        std::pair{"Reveal", "folder"}, std::pair{"Move to Trash…", "trash"}}) {
        // Made without a handler; the handlers are attached below by position, so the order of the
        // titles must match indexes 0, 1 and 2.
        historyButtons_.push_back(new NativeButton(QString::fromUtf8(title), QString::fromUtf8(symbol)));
    }
    historyButtons_[0]->setHandler([self] {
        if (self) {
            self->saveHistoryCopies();
        }
    });
    historyButtons_[1]->setHandler([self] {
        if (self) {
            self->revealHistoryItems();
        }
    });
    historyButtons_[2]->setHandler([self] {
        if (self) {
            self->trashHistoryItems();
        }
    });
    historyActions_ = new NativeActionBar({historyButtons_.begin(), historyButtons_.end()}, 8);
    historyActions_->setObjectName(QStringLiteral("voiceHistoryActions"));
    QSizePolicy keepsRoom = historyActions_->sizePolicy();
    // The bar keeps its space in the layout while hidden, so the list beneath it doesn't jump when
    // the bar comes and goes.
    keepsRoom.setRetainSizeWhenHidden(true);
    historyActions_->setSizePolicy(keepsRoom);

    auto [content, layout] = cardColumn(QStringLiteral("Generated voices"), 8);
    layout->addWidget(historyActions_);
    layout->addWidget(historyScroll_, 1);
    auto card = makeCard(std::move(content), std::nullopt, 16);
    card->setObjectName(QStringLiteral("voiceHistoryCard"));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return card.release();
}

// Arranges the settings from top to bottom: the preset with its sample button, the three menus,
// the two sliders, then the preset buttons under a separator. Like the script card it only places
// controls that exist already.
QWidget* NativeVoiceController::buildSettingsCard() {
    auto [content, layout] = cardColumn(QStringLiteral("Voice settings"), 12);
    auto* presetRow = new QHBoxLayout();
    presetRow->setSpacing(8);
    presetRow->addWidget(preset_, 1, Qt::AlignVCenter);
    presetRow->addWidget(presetSample_, 0, Qt::AlignVCenter);
    layout->addLayout(presetRow);

    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(12);
    int row = 0;
    for (const auto& [title, menu] : {std::pair{QStringLiteral("Language"), language_},
                                      std::pair{QStringLiteral("Voice"), voice_},
                                      std::pair{QStringLiteral("Place"), place_}}) {
        auto* label = makeControlLabel(title, TextStyle::caption1, false).release();
        makeSingleLine(*label);
        // Ties the visible title to its menu for assistive technology, as these menus are given no
        // accessible name of their own here.
        linkAccessibilityTitle(*label, *menu);
        grid->addWidget(label, row, 0, Qt::AlignVCenter);
        grid->addWidget(menu, row, 1, Qt::AlignVCenter);
        grid->setRowMinimumHeight(row, 32);
        ++row;
    }
    // Only the menu column grows, so the three menus share one width whatever the lengths of their
    // titles.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    for (const auto& [title, slider, value] :
         {std::tuple{QStringLiteral("Speed"), speed_, speedLabel_}, std::tuple{QStringLiteral("Pitch"), pitch_, pitchLabel_}}) {
        auto* valueRow = new QHBoxLayout();
        valueRow->setSpacing(12);
        auto* label = makeControlLabel(title, TextStyle::body, false).release();
        linkAccessibilityTitle(*label, *slider);
        valueRow->addWidget(label, 0, Qt::AlignVCenter);
        // The value label takes all the width that the title leaves; its own width is ignored, so
        // changing digits don't shift the row.
        valueRow->addWidget(value, 1, Qt::AlignVCenter);
        layout->addLayout(valueRow);
        layout->addWidget(slider);
    }
    auto* line = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::separator(), 0, false, false);
    line->setFixedHeight(1);
    layout->addWidget(line);
    layout->addWidget(makeControlLabel(QStringLiteral("Your presets"), TextStyle::caption1, true).release());
    auto* buttons = new QGridLayout();
    buttons->setSpacing(8);
    // The indexes follow the order of creation and not the reading order, which is Save, Update,
    // Rename, Delete.
    buttons->addWidget(presetButtons_[0], 0, 0); // Save…
    buttons->addWidget(presetButtons_[2], 0, 1); // Update…
    buttons->addWidget(presetButtons_[3], 1, 0); // Rename…
    buttons->addWidget(presetButtons_[1], 1, 1); // Delete…
    buttons->setColumnStretch(0, 1);
    buttons->setColumnStretch(1, 1);
    for (NativeButton* button : presetButtons_) {
        // Together with the equal column stretches this gives the four buttons the same width,
        // whatever their titles.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);
    auto card = makeCard(std::move(content), adaptiveHexColour("#FFFFFF", "#27272A"), 16);
    card->setObjectName(QStringLiteral("voiceSettingsCard"));
    card->setFixedWidth(300);
    return card.release();
}

// ---- The controls --------------------------------------------------------------------------------------

void NativeVoiceController::controlsChanged() {
    // The model objects may report changes before the page exists; buildPage calls this method
    // itself at the end, so nothing is lost by returning.
    if (!view_) {
        return;
    }
    // The former value is kept and put back at the end. In a nested call the flag thus stays
    // raised until the outermost refresh is done, where a plain reset to false would lower it too
    // early.
    const bool wasSyncing = std::exchange(syncing_, true);
    fillMenu(*language_, page_.languageTitles(), page_.languageIndex());
    fillMenu(*voice_, page_.voiceTitles(), page_.voiceIndex());
    place_->selectItem(page_.placeIndex());
    fillMenu(*preset_, page_.presetTitles(), page_.presetIndex());
    speed_->setDoubleValue(page_.speed());
    pitch_->setDoubleValue(page_.pitch());
    speedLabel_->setText(QString::fromStdString(page_.speedLabel()));
    pitchLabel_->setText(QString::fromStdString(page_.pitchLabel()));
    const QString script = QString::fromStdString(page_.scriptText());
    // setPlainText puts the cursor back at the start and clears the undo history, so it is called
    // only when the text really differs. Otherwise a refresh while the user types would disturb
    // the editing.
    if (text_->toPlainText() != script) {
        text_->setPlainText(script);
    }
    const QString name = QString::fromStdString(page_.nameText());
    // Compared first for the same reason: setText would move the cursor to the end of the name.
    if (name_->text() != name) {
        name_->setText(name);
    }
    const VoicePageModel::Buttons& buttons = page_.buttons();
    generate_->setTitle(QString::fromStdString(buttons.generateTitle));
    generate_->setAccessibleName(QString::fromStdString(buttons.generateAccessibilityLabel));
    generate_->setEnabled(buttons.generateEnabled);
    sample_->setEnabled(buttons.previewEnabled);
    // Compares with the last message taken from the model and not with the label's text. A text
    // that showMessage has put there since then stays until the model's own message changes.
    if (page_.message() != shownModelMessage_) {
        shownModelMessage_ = page_.message();
        message_->setText(QString::fromStdString(shownModelMessage_));
    }
    syncing_ = wasSyncing;
    // Comes last because it reads the selected titles from the menus, which are up to date only
    // after the filling above.
    refreshVoiceStatus();
}

void NativeVoiceController::refreshVoiceStatus() {
    // The heading can be destroyed apart from the page, by the parent that took it, so both are
    // tested.
    if (!hero_ || !view_) {
        return;
    }
    // The wording comes from the titles shown in the menus and the state of the page model, so the
    // heading names what the user sees selected.
    const VoiceHeroText text =
        voiceHeroText(page_.busy(), page_.ready(), samples_.preparingModel(), voice_->titleOfSelectedItem().toStdString(),
                      language_->titleOfSelectedItem().toStdString(), place_->titleOfSelectedItem().toStdString(),
                      place_->indexOfSelectedItem(), page_.speed(), page_.voices().size());
    hero_->setStatus(QString::fromStdString(text.title), text.status);
    hero_->setToolTip(QString::fromStdString(text.toolTip));
    hero_->setAccessibleDescription(QString::fromStdString(text.toolTip));
}

void NativeVoiceController::refreshPresetSampleButton() {
    if (!presetSample_) {
        return;
    }
    const VoicePageSamples::Button button = samples_.button();
    const QString toolTip = QString::fromStdString(button.toolTip);
    presetSample_->setEnabled(button.enabled);
    // With a recipe the sample's text describes the button, and the menu shows the selected
    // preset's own tip. Without one the sample's text goes on the preset menu instead.
    if (button.hasRecipe) {
        presetSample_->setToolTip(toolTip);
        presetSample_->setAccessibleDescription(toolTip);
        presetSample_->setAccessibleName(QStringLiteral("Preview voice preset"));
        const int index = page_.presetIndex();
        // Guards both ends: a negative index, or one past the last tip, leaves the menu's tip as
        // it was. With three tips, 0 to 2 are accepted.
        if (index >= 0 && static_cast<std::size_t>(index) < page_.presetToolTips().size()) {
            preset_->setToolTip(QString::fromStdString(page_.presetToolTips()[static_cast<std::size_t>(index)]));
        }
    } else {
        preset_->setToolTip(toolTip);
        preset_->setAccessibleDescription(toolTip);
    }
}

void NativeVoiceController::preparePresetSample(bool play) {
    samples_.preparePresetSample(play);
}

void NativeVoiceController::abandonPresetSample() {
    samples_.abandonPresetSample();
}

// Does more than save: the sample side is shut down first, then the page model stores its form.
void NativeVoiceController::saveForm() {
    samples_.shutDown();
    page_.saveForm();
}

// ---- The desktop ---------------------------------------------------------------------------------------

const nlohmann::json* NativeVoiceController::stateValue(const std::string& key) const {
    return model_.stateValue(key);
}

void NativeVoiceController::setStateValue(const std::string& key, nlohmann::json value) {
    model_.setStateValue(key, std::move(value));
}

// Returns a pointer into the model's catalog, not a copy, so it must not be kept across a change
// of the catalog. It is null when the catalog isn't a JSON object or has no "presets" entry.
const nlohmann::json* NativeVoiceController::catalogPresets() const {
    const nlohmann::json& catalog = model_.catalog();
    if (!catalog.is_object()) {
        return nullptr;
    }
    const auto found = catalog.find("presets");
    return found == catalog.end() ? nullptr : &*found;
}

std::optional<std::string> NativeVoiceController::promptForText(const std::string& message, const std::string& text,
                                                                const std::string&) {
    // Without a prompt service this answers as if no text had been given. The third argument isn't
    // used.
    return services_.promptForText ? services_.promptForText(message, text) : std::nullopt;
}

int NativeVoiceController::presentAlert(const std::string& message, const std::string& informative,
                                        const std::vector<std::string>& buttons) {
    NativeAlert alert;
    alert.messageText = QString::fromStdString(message);
    alert.informativeText = QString::fromStdString(informative);
    for (const auto& title : buttons) {
        alert.addButton(QString::fromStdString(title));
    }
    // With no alert service the answer is that of the alert's cancel button, so a question nobody
    // could see is never taken as agreed.
    return services_.presentAlert ? services_.presentAlert(alert) : alertResponse(alert.cancelIndex());
}

void NativeVoiceController::showMessage(const std::string& text, bool announce) {
    const QString shown = QString::fromStdString(text);
    // Worked out before the label is updated, since afterwards the two texts would always be
    // equal. Without a label each text counts as changed.
    const bool changed = message_ == nullptr || message_->text() != shown;
    if (message_) {
        message_->setText(shown);
    }
    // The label is updated in any case, but a notice is posted only for a non-empty text that
    // differs from the last one, so repeating a message doesn't repeat its notice.
    if (!announce || text.empty() || !changed) {
        return;
    }
    // Posted to the queue and not sent at once, so the test inside sees what the activity centre
    // shows by then. If it already shows this text, no second notice is made. The text is captured
    // by value because the caller's string may be gone.
    queue_.post([self = QPointer<NativeVoiceController>(this), text] {
        if (self && !self->model_.activity().isShowingMessage(text)) {
            self->model_.activity().postNotice(text, NativeActivityCenter::LogEntry::Outcome::notice);
        }
    });
}

void NativeVoiceController::beginActivity(const std::string& id, const std::string& title) {
    model_.activity().begin(id, title, 0);
}

void NativeVoiceController::finishActivity(const std::string& id, const std::string& message, bool succeeded,
                                           const std::vector<std::string>& details, bool announce) {
    model_.activity().finish(id, message, succeeded, details, announce);
}

void NativeVoiceController::cancelActivity(const std::string& id) {
    model_.activity().cancel(id);
}

bool NativeVoiceController::historyHasRows() const {
    return !history_.generated().empty();
}

void NativeVoiceController::setHistoryState(VoiceHistoryState state, const std::string& text, bool quiet,
                                            double delay) {
    // States can arrive before the history card is built; they are dropped, not stored.
    if (!historyScroll_) {
        return;
    }
    const QString shown = QString::fromStdString(text);
    NativeLoadingView::State next;
    // Translates the page's history state into the loading view's. Only loading uses `quiet`, and
    // cancelled carries no text, so `text` is ignored there; `delay` is passed on for all four.
    switch (state) {
    case VoiceHistoryState::loading:
        next = NativeLoadingView::State::loading(shown, quiet);
        break;
    case VoiceHistoryState::ready:
        next = NativeLoadingView::State::ready(shown);
        break;
    case VoiceHistoryState::error:
        next = NativeLoadingView::State::error(shown);
        break;
    case VoiceHistoryState::cancelled:
        next = NativeLoadingView::State::cancelled();
        break;
    }
    historyScroll_->loadingView().setState(next, delay);
}

} // namespace zav
