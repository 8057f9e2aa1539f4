/*
 * Turns release-note JSON files into a catalog and decides when to show them, with a separate
 * helper for the taskbar badge. Each file passes through decode, which checks types, and isValid,
 * which checks content, before loadCatalog sorts the survivors by build. NativeWhatsNew::start
 * reads or seeds the stored record of builds and starts a timer, and tick compares that record
 * with the catalog until a prompt is allowed. present then opens the panel, whose closing calls
 * back into dismiss, and that saves the acknowledgement and stops the timer. The catalog order,
 * highest build first, is relied on when notes are opened on demand.
 */
#include "shell/NativeUpdates.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"
#include "platform/Utf8.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellLaunch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <regex>
#include <sstream>

namespace zav {

// Broadcasts the count as a D-Bus signal, so no reply comes back and nothing here tells whether a
// taskbar was listening. Without a session bus the call does nothing.
void NativeUpdates::setTaskbarBadge(int count) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/zavlib/launcher"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), static_cast<qint64>(count));
    // A zero or negative count is still sent, but marked as not visible, which hides the badge.
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << QStringLiteral("application://zav-library.desktop") << properties;
    bus.send(signal);
}

// Parses the whole string or gives 0, so "293" gives 293 and "-5" gives -5, while "293b" and a
// number beyond 64 bits both give 0.
std::int64_t currentBuildNumber(const nlohmann::json& info) {
    const auto found = info.find("CFBundleVersion");
    if (found == info.end() || !found->is_string()) {
        return 0;
    }
    std::string text = found->get<std::string>();
    if (text.empty()) {
        return 0;
    }
    // std::from_chars takes a minus sign but no plus sign, so one leading plus is dropped here. A
    // second sign is refused, otherwise "+-5" would be read as -5.
    if (text.front() == '+') {
        text.erase(text.begin());
        if (text.empty() || text.front() == '-' || text.front() == '+') {
            return 0;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error code catches text without digits and overflow, and the end
    // pointer catches trailing characters.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The order of this list is the order in which the panel shows sections. The list is also the set
// of names isValid accepts, so a title added here becomes required in each release file unless
// isValid exempts it.
const std::vector<std::string>& releaseSectionTitles() {
    static const std::vector<std::string> titles = {"New features", "Improvements", "Studio",
                                                    "Performance",  "Security",     "Fixes"};
    return titles;
}

// Checks only shape and types; an empty version or an unknown section title gets through here and
// is left to isValid. One wrong member or item refuses the whole release, so no partly filled
// notes are returned.
std::optional<NativeReleaseNotes> NativeReleaseNotes::decode(std::string_view text) {
    // Text that the UTF-8 helper would have to change is refused before parsing.
    if (wellFormedUtf8(text) != text) {
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object
    // and so fails the next test.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto version = value.find("version");
    const auto build = value.find("build");
    const auto date = value.find("date");
    const auto sections = value.find("sections");
    if (version == value.end() || !version->is_string() || build == value.end() ||
        !build->is_number_integer() || date == value.end() || !date->is_string() || sections == value.end() ||
        !sections->is_object()) {
        return std::nullopt;
    }
    NativeReleaseNotes notes;
    notes.version = version->get<std::string>();
    // JSON integers above the signed range are stored as unsigned, and reading 9223372036854775808
    // as std::int64_t would wrap to a negative build.
    if (build->is_number_unsigned() && build->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    notes.build = build->get<std::int64_t>();
    notes.date = date->get<std::string>();
    for (const auto& [title, items] : sections->items()) {
        if (!items.is_array()) {
            return std::nullopt;
        }
        // The entry is created even when the array is empty, so isValid can tell an empty section
        // from an absent one.
        std::vector<std::string>& list = notes.sections[title];
        for (const auto& item : items) {
            if (!item.is_string()) {
                return std::nullopt;
            }
            list.push_back(item.get<std::string>());
        }
    }
    return notes;
}

// Holds a release to the fixed set of sections: no unknown titles, and each known title present
// with at least one item that is not blank. The date is checked by its pattern alone, so
// "2025-02-30" passes and releaseHeading later shows it as written.
bool NativeReleaseNotes::isValid() const {
    static const std::regex dayPattern(R"(^\d{4}-\d{2}-\d{2}$)");
    if (build < 1 || version.empty() || !std::regex_match(date, dayPattern)) {
        return false;
    }
    const auto& titles = releaseSectionTitles();
    for (const auto& [title, items] : sections) {
        if (std::find(titles.begin(), titles.end(), title) == titles.end()) {
            return false;
        }
    }
    for (const std::string& title : titles) {
        const auto found = sections.find(title);
        if (found == sections.end()) {
            // "Performance" is the one section that may be absent. When present, it must meet the
            // same rules as the others.
            if (title != "Performance") {
                return false;
            }
            continue;
        }
        if (found->second.empty()) {
            return false;
        }
        for (const std::string& item : found->second) {
            if (trimmedWhitespaceAndNewlines(item).empty()) {
                return false;
            }
        }
    }
    return true;
}

std::filesystem::path NativeReleaseNotes::shippedFolder() {
    return resourcesFolder() / "Releases";
}

// A file that cannot be opened, decoded or validated is skipped without a report, so one bad file
// does not hide the other releases. A folder that cannot be listed gives an empty catalog.
std::vector<NativeReleaseNotes> NativeReleaseNotes::loadCatalog(const std::filesystem::path& folder) {
    std::vector<NativeReleaseNotes> catalog;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".json") {
            files.push_back(entry->path());
        }
    }
    // A failed step also ends the loop above, so the error is tested again here and a partial
    // listing is dropped instead of being used.
    if (error) {
        return {};
    }
    // The listing order of the folder is the name order here, so equal builds keep a stable order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream input(file, std::ios::binary);
        if (!input) {
            continue;
        }
        std::ostringstream text;
        text << input.rdbuf();
        if (auto notes = decode(text.str()); notes && notes->isValid()) {
            catalog.push_back(std::move(*notes));
        }
    }
    // The sort must be stable to keep the name order for equal builds. With a.json and b.json both
    // at build 300 and c.json at 310, the result is c, a, b.
    std::stable_sort(
        catalog.begin(), catalog.end(),
        [](const NativeReleaseNotes& a, const NativeReleaseNotes& b) { return a.build > b.build; });
    return catalog;
}

bool isPlaceholderSection(const std::vector<std::string>* items) {
    if (!items || items->empty()) {
        return true;
    }
    // A single item with real content makes the whole section count as news, and the panel then
    // lists its placeholder items too. "No fixes in this version." matches the second form.
    return std::all_of(items->begin(), items->end(), [](const std::string& item) {
        return item == "None." || (item.starts_with("No ") && item.ends_with("in this version."));
    });
}

QString releaseHeading(const std::string& version, const std::string& date) {
    const QDate day = QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyy-MM-dd"));
    QString dateText = QString::fromStdString(date);
    if (day.isValid()) {
        // The locale's long date without the weekday ("March 3, 2025").
        QString pattern = QLocale().dateFormat(QLocale::LongFormat);
        // Both spellings are removed because locales differ in the comma: "dddd, MMMM d, yyyy"
        // becomes "MMMM d, yyyy". A weekday placed elsewhere in the pattern stays.
        pattern.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
        dateText = QLocale().toString(day, pattern);
    }
    return QString::fromStdString(applicationName() + " " + version) + QStringLiteral(" · ") + dateText;
}

std::optional<NativeReleaseAcknowledgement>
NativeReleaseAcknowledgement::decode(const std::optional<nlohmann::json>& stored) {
    if (!stored || !stored->is_string()) {
        return std::nullopt;
    }
    const nlohmann::json value = nlohmann::json::parse(stored->get<std::string>(), nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto highest = value.find("highestBuild");
    const auto acknowledged = value.find("acknowledgedBuild");
    if (highest == value.end() || !highest->is_number_integer() || acknowledged == value.end() ||
        !acknowledged->is_number_integer()) {
        return std::nullopt;
    }
    return NativeReleaseAcknowledgement{highest->get<std::int64_t>(), acknowledged->get<std::int64_t>()};
}

// dump() yields text, and the return type wraps that text in a JSON string, the form decode
// expects. Changing one side alone would make saved records unreadable.
nlohmann::json NativeReleaseAcknowledgement::encode() const {
    return nlohmann::json({{"acknowledgedBuild", acknowledgedBuild}, {"highestBuild", highestBuild}}).dump();
}

NativeReleaseAcknowledgement NativeReleaseAcknowledgement::seed(std::int64_t current, bool setupPending) {
    constexpr std::int64_t kFirstNotedBuild = 293;
    // With build 300 and setup done, this gives {300, 293}, so notes for 294 to 300 are pending.
    // With setup pending it gives {300, 300}, and nothing is pending.
    return {current, setupPending || current < kFirstNotedBuild ? current : kFirstNotedBuild};
}

std::vector<NativeReleaseNotes> pendingNotes(const std::vector<NativeReleaseNotes>& catalog,
                                             std::int64_t current, std::int64_t highest,
                                             std::int64_t acknowledged) {
    // highest records the newest build that has run, so a smaller current means an older build was
    // started again, and it shows no notes.
    if (current < highest || acknowledged >= current) {
        return {};
    }
    std::vector<NativeReleaseNotes> pending;
    std::copy_if(catalog.begin(), catalog.end(), std::back_inserter(pending),
                 [&](const NativeReleaseNotes& notes) {
                     // The lower bound is exclusive and the upper inclusive. With acknowledged 297
                     // and current 300, a catalog of 301, 300, 298 and 297 gives 300 and 298.
                     return acknowledged < notes.build && notes.build <= current;
                 });
    std::stable_sort(
        pending.begin(), pending.end(),
        [](const NativeReleaseNotes& a, const NativeReleaseNotes& b) { return a.build > b.build; });
    return pending;
}

// ---- The sheet ------------------------------------------------------------------------------------

NativeReleasePanel::NativeReleasePanel(const std::vector<NativeReleaseNotes>& notes,
                                       std::function<void()> dismiss, QWidget* parent)
    : QDialog(parent, Qt::Sheet)
    , dismiss_(std::move(dismiss)) {
    // Window modality blocks the workspace window under the sheet but leaves the application's
    // other windows usable.
    setWindowModality(Qt::WindowModal);
    setAccessibleName(QStringLiteral("What’s new"));
    setObjectName(QStringLiteral("releasePanel"));
    auto* content = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::windowBackground(),
                                      16, false, false, this);
    auto* pin = new QVBoxLayout(this);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->addWidget(content);
    content->setFixedWidth(560);

    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    // release() gives up the smart pointer's ownership, and the layout then places the label under
    // its parent widget, which deletes it.
    outer->addWidget(makeWrappingLabel(QStringLiteral("What’s new"), TextStyle::title2, false).release());
    subtitle_ = notes.size() == 1 ? releaseHeading(notes.front().version, notes.front().date)
                                  : QString::fromStdString(applicationName()) + QStringLiteral(" · ") +
                                        QString::number(notes.size()) + QStringLiteral(" updates");
    outer->addWidget(makeWrappingLabel(subtitle_, TextStyle::body, true).release());

    list_ = new QWidget();
    list_->setObjectName(QStringLiteral("releaseList"));
    auto* stack = new QVBoxLayout(list_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    bool first = true;
    // Spacing 12 between views, 20 before a section title, 6 after it.
    const auto add = [&](QWidget* view, int spaceBefore) {
        // The first view gets no space above it. With two releases the gaps run: none before the
        // heading, 20 before a section title, 6 before its first item, 12 before the next item.
        if (!first) {
            stack->addSpacing(spaceBefore);
        }
        first = false;
        stack->addWidget(view);
    };
    for (const NativeReleaseNotes& release : notes) {
        // A single release is already named in the subtitle, so the list repeats headings only
        // when several releases are shown.
        if (notes.size() > 1) {
            const QString heading = releaseHeading(release.version, release.date);
            add(makeWrappingLabel(heading, TextStyle::title3, false).release(), 12);
            texts_ << heading;
        }
        for (const std::string& title : releaseSectionTitles()) {
            const auto found = release.sections.find(title);
            const std::vector<std::string>* items =
                found == release.sections.end() ? nullptr : &found->second;
            // An absent section arrives as a null pointer and counts as a placeholder, so the loop
            // below can dereference items.
            if (isPlaceholderSection(items)) {
                continue;
            }
            add(makeWrappingLabel(QString::fromStdString(title), TextStyle::headline, false).release(), 20);
            texts_ << QString::fromStdString(title);
            int before = 6;
            for (const std::string& item : *items) {
                add(makeWrappingLabel(QString::fromStdString(item), TextStyle::body, true).release(), before);
                texts_ << QString::fromStdString(item);
                before = 12;
            }
        }
    }
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("releaseScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list_);
    // QScrollArea::setWidget turns on background filling for the widget it takes, so these two
    // calls must follow it for the surface behind to show through.
    scroll->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    scroll_ = scroll;
    outer->addWidget(scroll);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addStretch(1);
    auto* done = new NativeButton(QStringLiteral("Done"), std::nullopt, [this] { reject(); });
    done->setTreatment(ButtonTreatment::brand);
    done->setPill(true);
    done->setObjectName(QStringLiteral("releaseDone"));
    row->addWidget(done, 0, Qt::AlignVCenter);
    outer->addLayout(row);

    // The list area fits its content between 100 and 360 high, and scrolls beyond.
    const int listHeight = list_->sizeHint().height();
    scroll->setFixedHeight(std::clamp(listHeight, 100, 360));
    adjustSize();
    done->setFocus();
}

void NativeReleasePanel::reject() {
    // Escape, and Return through Done, both end the sheet through its owner.
    if (dismiss_) {
        // The callback may destroy this panel, and dismiss_ with it, so a local copy is what runs.
        // Nothing after the call touches a member.
        auto dismiss = dismiss_;
        dismiss();
    } else {
        QDialog::reject();
    }
}

// ---- What's new -----------------------------------------------------------------------------------

NativeWhatsNew::NativeWhatsNew(MainQueue& queue, UserDefaults& defaults,
                               std::vector<NativeReleaseNotes> catalog, std::int64_t currentBuild)
    : queue_(queue)
    , defaults_(defaults)
    , catalog_(std::move(catalog))
    , currentBuild_(currentBuild) {}

// The sheet is deleted at once, since its callback points back to this object. The QPointer is
// null if the parent window has already destroyed the sheet.
NativeWhatsNew::~NativeWhatsNew() {
    timer_.cancel();
    if (sheet_) {
        delete sheet_.data();
    }
}

// Must run before present can show anything, because it sets the workspace. Running it again
// reloads the record and replaces the timer.
void NativeWhatsNew::start(NativeWindowController& workspace) {
    workspace_ = &workspace;
    state_ = NativeReleaseAcknowledgement::decode(defaults_.value(kKey));
    if (!state_) {
        state_ =
            NativeReleaseAcknowledgement::seed(currentBuild_, needsFirstRunSetup(workspace.model().state()));
    }
    // Raising the mark before saving lets a later launch of an older build see that a newer one
    // has run. It is never lowered here.
    state_->highestBuild = std::max(state_->highestBuild, currentBuild_);
    save();
    timer_.cancel();
    // The timer callback holds only a weak reference to alive_, so it can find that this object is
    // gone before it uses the captured pointer.
    std::weak_ptr<int> alive = alive_;
    timer_ = queue_.every(MainQueue::Seconds(1), [this, alive] {
        if (!alive.expired()) {
            tick();
        }
    });
}

void NativeWhatsNew::save() {
    if (state_) {
        defaults_.set(kKey, state_->encode());
    }
}

bool NativeWhatsNew::promptAllowed() const {
    if (canShowPrompt) {
        return canShowPrompt();
    }
    return workspace_ && workspace_->canShowPromptNow();
}

// While notes are pending, the timer keeps running and each tick tries again, so a prompt refused
// now can appear a second or more later. Once nothing is pending, the timer is cancelled.
void NativeWhatsNew::tick() {
    if (state_ &&
        !pendingNotes(catalog_, currentBuild_, state_->highestBuild, state_->acknowledgedBuild).empty()) {
        if (!workspace_) {
            return;
        }
        if (promptAllowed()) {
            present(true);
        }
        return;
    }
    timer_.cancel();
}

// Automatic calls show the pending releases together. On-demand calls ignore the acknowledgement
// and show just the newest release that is not above the running build.
void NativeWhatsNew::present(bool automatic) {
    // The timer keeps ticking while the sheet is open, so presenting_ is what prevents a second
    // sheet.
    if (presenting_ || !workspace_ || !promptAllowed()) {
        return;
    }
    std::vector<NativeReleaseNotes> shown;
    if (automatic) {
        if (state_) {
            shown = pendingNotes(catalog_, currentBuild_, state_->highestBuild, state_->acknowledgedBuild);
        }
    } else {
        for (const NativeReleaseNotes& notes : catalog_) {
            if (notes.build <= currentBuild_) {
                shown.push_back(notes);
                break; // the catalog runs highest first
            }
        }
    }
    if (shown.empty()) {
        return;
    }
    presenting_ = true;
    std::weak_ptr<int> alive = alive_;
    sheet_ = new NativeReleasePanel(
        shown,
        [this, alive] {
            if (!alive.expired()) {
                dismiss();
            }
        },
        &workspace_->window());
    // open() returns at once instead of running a nested event loop, so the result arrives later
    // through the dismiss callback.
    sheet_->open();
}

void NativeWhatsNew::dismiss() {
    if (!sheet_) {
        return;
    }
    NativeReleasePanel* sheet = sheet_;
    // Clearing the pointer before hiding makes a repeated dismiss return at its first test.
    // Deletion is deferred because this call usually comes from inside the sheet's own button or
    // key handling.
    sheet_ = nullptr;
    sheet->hide();
    sheet->deleteLater();
    presenting_ = false;
    if (state_) {
        // The running build is acknowledged, not the newest note shown: with build 300 and notes
        // up to 298, 300 is stored. The maximum keeps an older build from lowering the record, so
        // 305 stays 305.
        state_->acknowledgedBuild = std::max(state_->acknowledgedBuild, currentBuild_);
    }
    save();
    timer_.cancel();
}

} // namespace zav
