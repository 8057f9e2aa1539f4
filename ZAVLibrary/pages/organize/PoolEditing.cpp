/*
 * Runs the prompts through which a person renames, recolours, creates or deletes a pool. The
 * dialogs are reached through PoolBoardPrompts, which calls a supplied callback or falls back to
 * the application's own dialog. An edit works on a copy of the stored JSON: applyPoolEdit changes
 * the copy, and only when it returns true is the copy written back and the model's onChange
 * called, in that order. The menu just runs the closures it is given, while the colour well
 * reports its colour to the edit dialog through a callback.
 */
#include "pages/organize/PoolEditing.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/NameTitle.h"
#include "controls/text/NativeLabel.h"
#include "design/ColourHelpers.h"
#include "design/MenuSymbolIcon.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/PoolColumnRules.h"
#include "platform/NumberFormat.h"
#include "platform/StoredCallback.h"
#include "projects/views/ProjectAddPrompt.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr char kPoolEditsKey[] = "zavlib:pooledits";
constexpr char kMiscPoolID[] = "misc";

const DynamicColour& poolDialogLabelColour() {
    static const DynamicColour colour = adaptiveHexColour("#1D1D1F", "#F2F2F5");
    return colour;
}

NativeLabel* makePoolDialogLabel(const QString& text, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setFont(fontForTextStyle(TextStyle::body));
    label->setTextColour(poolDialogLabelColour());
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalStretch(0);
    label->setSizePolicy(policy);
    return label;
}

// An empty name counts as blank too, because all_of is true for an empty range. Other white space,
// such as a line break, counts as text.
bool isBlankName(const QString& name) {
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

// ---- Prompts --------------------------------------------------------------------------------------------

int PoolBoardPrompts::presentAlert(const NativeAlert& alert) const {
    // The zav:: prefix is needed: inside the class the plain name means this member, which would
    // call itself.
    return present ? present(alert) : zav::presentAlert(alert);
}

std::optional<QString> PoolBoardPrompts::askText(const QString& message) const {
    if (promptForText) {
        return promptForText(message);
    }
    // The fallback prompt shows its alert through presentAlert, so a caller that sets only
    // `present` still catches the text prompt. Without zav:: the name would mean the unset member.
    return zav::promptForText(message, QString(), QString(),
                              [this](const NativeAlert& alert) { return presentAlert(alert); });
}

std::optional<QColor> PoolBoardPrompts::askColour(const QColor& initial, QWidget* parent) const {
    if (chooseColour) {
        return chooseColour(initial, parent);
    }
    const QColor chosen = QColorDialog::getColor(initial, parent, QStringLiteral("Color"));
    // QColorDialog returns an invalid colour when the person cancels; that becomes an empty
    // optional here.
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

AddToProjectPrompts& PoolBoardPrompts::projectPrompts() const {
    // One instance, made on first use, serves every PoolBoardPrompts without its own. A supplied
    // object is returned by reference, so it lives only as long as a shared pointer to it is held.
    static NativeAddToProjectPrompts application;
    return addToProject ? *addToProject : application;
}

// ---- Colour text ----------------------------------------------------------------------------------------

QColor systemAccentColour() {
    QColor accent = NativePalette::accent().resolve();
    accent.setAlpha(255);
    return accent;
}

QString hexColourText(const QColor& colour) {
    // The steps run in order: convert to RGB, clamp wide-gamut values, replace an invalid result
    // with the accent colour, then write the text.
    QColor rgb = colour.isValid() ? colour.toRgb() : QColor();
    if (colour.isValid() && colour.spec() == QColor::ExtendedRgb) {
        // Wide-gamut components are brought to the edge of sRGB.
        rgb = QColor::fromRgbF(std::clamp(colour.redF(), 0.0F, 1.0F), std::clamp(colour.greenF(), 0.0F, 1.0F),
                               std::clamp(colour.blueF(), 0.0F, 1.0F));
    }
    if (!rgb.isValid()) {
        rgb = systemAccentColour().toRgb();
    }
    const auto component = [](float value) {
        // A value that is not finite becomes 0 before the cast, since converting NaN to int is
        // undefined. A component of 0.5 gives 127.5, which is cut to 127 and written as 7f.
        const double clamped = std::isfinite(value) ? std::clamp(static_cast<double>(value), 0.0, 1.0) : 0.0;
        return static_cast<int>(std::trunc(clamped * 255.0));
    };
    return QString::asprintf("#%02x%02x%02x", component(rgb.redF()), component(rgb.greenF()),
                             component(rgb.blueF()));
}

// ---- The stored edits -----------------------------------------------------------------------------------

nlohmann::json storedPoolEdits(const nlohmann::json* value) {
    if (value == nullptr || !value->is_object()) {
        return nlohmann::json::object();
    }
    // This is a copy, so changing it leaves the model's value alone until the caller stores the
    // result.
    return *value;
}

bool applyPoolEdit(nlohmann::json& edits, const std::string& poolID, PoolEditChoice choice, const QString& name,
                   const QColor& colour) {
    // Indexing a JSON array or number with a text key throws, so any other shape is replaced
    // first. This happens for cancel as well, even though it returns false.
    if (!edits.is_object()) {
        edits = nlohmann::json::object();
    }
    switch (choice) {
    case PoolEditChoice::cancel:
        return false;
    case PoolEditChoice::save: {
        // Checked before the lookup below, because operator[] inserts a null entry for a pool that
        // has none and a refused save must not leave one behind.
        if (isBlankName(name)) {
            return false;
        }
        nlohmann::json& entry = edits[poolID];
        // A new entry is null at this point and turns into an object. An existing object is kept,
        // and with it the keys this function does not write.
        if (!entry.is_object()) {
            entry = nlohmann::json::object();
        }
        entry["name"] = name.toStdString();
        entry["color"] = hexColourText(colour).toStdString();
        return true;
    }
    case PoolEditChoice::reset: {
        // find is used instead of operator[], so resetting a pool without edits adds no entry.
        const auto found = edits.find(poolID);
        if (found != edits.end()) {
            if (found->is_object()) {
                found->erase("name");
                found->erase("color");
                // An entry holding only "name" and "color" is now empty and goes away entirely;
                // one that also has a "description" stays with just that key.
                if (found->empty()) {
                    edits.erase(found);
                }
            } else {
                edits.erase(found);
            }
        }
        // Reset reports true even when nothing was found, so the caller still stores the edits and
        // announces a change.
        return true;
    }
    }
    return false;
}

// ---- Dialogs --------------------------------------------------------------------------------------------

QString deletePoolMessage(const std::string& name) {
    return QStringLiteral("Delete the pool \u2018") + QString::fromStdString(name) + QStringLiteral("\u2019?");
}

QString deletePoolInformativeText(std::size_t count, const std::string& miscName) {
    QString text;
    if (count > 0) {
        text = QStringLiteral("Its ") +
               QString::fromStdString(formatCounted(static_cast<std::int64_t>(count), "sound", "sounds")) +
               QStringLiteral(" move to ") + QString::fromStdString(miscName) + QStringLiteral(".");
    } else {
        text = QStringLiteral("It has no sounds.");
    }
    // The warning closes both cases: a count of 0 reads "It has no sounds. The pool can't be
    // brought back."
    return text + QStringLiteral(" The pool can't be brought back.");
}

// Seeds the values from the model, builds the form, waits for the answer, then applies it to the
// stored edits. A cancelled dialog or a blank name leaves the model untouched.
void editPool(NativeLibraryModel& model, const std::string& poolID, const PoolBoardPrompts& prompts) {
    // 1.
    if (isFolderColumn(poolID)) {
        return;
    }
    // 2.–3. The dialog's values are followed here: the accessory may be gone once it answers.
    struct Typed {
        QString name;
        QColor colour;
    };
    // The field's and the well's handlers each hold a copy of this pointer, so the last values can
    // be read after both widgets are destroyed.
    auto typed = std::make_shared<Typed>();
    typed->name = QString::fromStdString(model.poolName(poolID));
    const std::optional<QColor> stored = parseHexColour(model.storedPoolColor(poolID));
    // A stored colour that does not parse gives way to the accent colour. Pressing Save without
    // touching the well then writes that accent down as fixed hex text.
    typed->colour = stored ? *stored : systemAccentColour();

    // Created without a parent, since it is the alert that may take it over; the check after the
    // dialog deals with the case where nothing did.
    auto* accessory = new QWidget;
    accessory->setObjectName(QStringLiteral("poolEditForm"));
    accessory->setFixedSize(280, 120);
    auto* stack = new QVBoxLayout(accessory);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(makePoolDialogLabel(QStringLiteral("Name"), accessory));
    auto* field = new QLineEdit(typed->name, accessory);
    field->setObjectName(QStringLiteral("poolEditName"));
    field->setFixedWidth(260);
    QObject::connect(field, &QLineEdit::textChanged, field, [typed](const QString& text) { typed->name = text; });
    stack->addWidget(field, 0, Qt::AlignLeft);
    stack->addWidget(makePoolDialogLabel(QStringLiteral("Color"), accessory));
    // `prompts` is captured by reference, so the well must not open its chooser after this
    // function has returned.
    auto* well = new NativePoolColourWell(
        typed->colour, [&prompts](const QColor& initial, QWidget* parent) { return prompts.askColour(initial, parent); },
        accessory);
    well->setObjectName(QStringLiteral("poolEditColour"));
    well->setAccessibleName(QStringLiteral("Color"));
    // The well does not call this for its starting colour, which is why the shared value is filled
    // in beforehand.
    well->onChange = [typed](const QColor& colour) { typed->colour = colour; };
    stack->addWidget(well, 0, Qt::AlignLeft);
    // Must be set before the alert runs: it turns null if the accessory is destroyed along with
    // the dialog.
    QPointer<QWidget> guarded(accessory);

    NativeAlert alert;
    alert.messageText = QStringLiteral("Edit pool");
    // The order of the buttons matters: the answer is matched by position below, with 0 as Save
    // and 2 as Reset. Any other response, Cancel included, counts as cancel.
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.addButton(QStringLiteral("Reset"));
    alert.accessory = accessory;
    alert.initialFocus = field;
    const int response = prompts.presentAlert(alert);
    // Still alive and without a parent means no window adopted the form, as when a supplied
    // callback answers without showing it. Otherwise its parent deletes it, and deleting it here
    // too would be wrong.
    if (guarded && guarded->parent() == nullptr) {
        delete guarded.data(); // never shown
    }

    // 4.–7.
    const PoolEditChoice choice = response == alertResponse(0)   ? PoolEditChoice::save
                                  : response == alertResponse(2) ? PoolEditChoice::reset
                                                                 : PoolEditChoice::cancel;
    // Read only after the dialog has closed, so edits to other pools stored while it was open are
    // not overwritten by an older copy.
    nlohmann::json edits = storedPoolEdits(model.stateValue(kPoolEditsKey));
    if (!applyPoolEdit(edits, poolID, choice, typed->name, typed->colour)) {
        return;
    }
    // 8.
    model.setStateValue(kPoolEditsKey, std::move(edits));
    // Called after the state is set, so listeners that read the model see the new name and colour.
    callStored(model.onChange);
}

bool confirmDeletePool(NativeLibraryModel& model, const std::string& poolID, const PoolBoardPrompts& prompts) {
    // Sounds of a deleted pool are said to move to this one, so it is refused here as well as
    // being disabled in the menu.
    if (poolID == kMiscPoolID) {
        return false;
    }
    const std::size_t count = model.poolSoundCount(poolID);
    NativeAlert alert;
    alert.messageText = deletePoolMessage(model.poolName(poolID));
    alert.informativeText = deletePoolInformativeText(count, model.poolName(kMiscPoolID));
    alert.addButton(QStringLiteral("Delete pool"));
    alert.addButton(QStringLiteral("Cancel"));
    // Only the first button deletes; every other response leaves the pool as it is.
    if (prompts.presentAlert(alert) != alertResponse(0)) {
        return false;
    }
    model.deletePool(poolID);
    return true;
}

void newPoolFromPrompt(NativeLibraryModel& model, const PoolBoardPrompts& prompts) {
    // Only a cancelled prompt stops here. An answer that is present but empty still reaches
    // createCustomPool.
    if (const std::optional<QString> name = prompts.askText(QStringLiteral("New pool"))) {
        (void)model.createCustomPool(name->toStdString());
    }
}

// ---- The pool menu --------------------------------------------------------------------------------------

void stylePoolBoardMenu(QMenu& menu) {
    menu.setFont(systemFont(13));
    menu.setMinimumWidth(240);
}

std::unique_ptr<QMenu> makePoolMenu(const QString& poolName, const std::string& poolID, PoolMenuActions actions,
                                    QWidget* parent) {
    // The caller owns the menu through the returned pointer. If a parent is given, the menu must
    // be destroyed before it, because the parent would delete its child as well.
    auto menu = std::make_unique<QMenu>(titleForName(poolName), parent);
    menu->setObjectName(QStringLiteral("poolMenu"));
    stylePoolBoardMenu(*menu);
    // `menu` is captured by reference, which suffices as the helper is used only within this
    // function. The connected slot keeps just its own closure.
    const auto add = [&menu](const QString& title, const QString& symbol, std::function<void()> run) {
        QAction* action = menu->addAction(menuSymbolIcon(symbol, title), title);
        QObject::connect(action, &QAction::triggered, menu.get(), [run = std::move(run)] {
            callStored(run);
        });
        return action;
    };
    add(QStringLiteral("Rename and color\u2026"), QStringLiteral("pencil"), std::move(actions.edit));
    add(QStringLiteral("New pool\u2026"), QStringLiteral("plus"), std::move(actions.newPool));
    menu->addSeparator();
    // The helper returns the action so that this one item can be switched off for the catch-all
    // pool.
    add(QStringLiteral("Delete pool\u2026"), QStringLiteral("trash"), std::move(actions.remove))
        ->setEnabled(poolID != kMiscPoolID);
    return menu;
}

// ---- The colour well ------------------------------------------------------------------------------------

NativePoolColourWell::NativePoolColourWell(QColor colour,
                                           std::function<std::optional<QColor>(const QColor&, QWidget*)> choose,
                                           QWidget* parent)
    : QWidget(parent)
    , colour_(std::move(colour))
    , choose_(std::move(choose)) {
    setFixedSize(44, 24);
    // Strong focus lets both Tab and a click focus the well, which the key handling below depends
    // on.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Choose the pool's color"));
}

void NativePoolColourWell::setColour(const QColor& colour) {
    // An invalid or unchanged colour is dropped without a repaint or a callback, so a handler that
    // sets the same colour again does not loop.
    if (!colour.isValid() || colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
    callStored(onChange, colour_);
}

void NativePoolColourWell::choose() {
    if (!choose_) {
        return;
    }
    // The chooser may run its own event loop, during which the well can be destroyed. The guarded
    // pointer is then null and no member is touched.
    QPointer<NativePoolColourWell> self(this);
    const std::optional<QColor> chosen = choose_(colour_, window());
    if (self && chosen) {
        setColour(*chosen);
    }
}

void NativePoolColourWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(outer, 6, 6);
    painter.fillPath(frame, NativePalette::controlFill().resolve(appearance));
    painter.setPen(QPen(NativePalette::separator().resolve(appearance), 1));
    painter.drawPath(frame);
    QPainterPath swatch;
    // At 44 × 24 the frame measures 43 × 23, so 4 off each side leaves a swatch of 35 × 15.
    swatch.addRoundedRect(outer.adjusted(4, 4, -4, -4), 3, 3);
    painter.fillPath(swatch, colour_);
    if (hasFocus()) {
        painter.setPen(QPen(NativePalette::accent().resolve(appearance), 2));
        // A 2-wide pen reaches 1 to either side of its path, so an inset of 1 keeps the ring
        // within the widget. No brush is set, so the swatch stays visible.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void NativePoolColourWell::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the well does nothing, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        choose();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NativePoolColourWell::keyPressEvent(QKeyEvent* event) {
    // Handled keys return before the base class, which would pass them up to the parent, where a
    // QDialog takes Return as its default button. Key_Enter is the keypad's key.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zav
