/*
 * Tracks running activities, logs how they ended, and holds the latest notice and finished result
 * for observers to show. An activity enters through begin, is updated by progress, and leaves
 * through finish or cancel, which take it out together with its stopper and use its age to decide
 * whether it leaves a trace. Updates for an id that is not in the list are ignored. Progress
 * broadcasts are thinned out with one delayed delivery on the queue, which also supplies the
 * times. No lock is taken, so the calls must not overlap on different threads. Callbacks are
 * copied before they run, because they may call back in and change the state.
 */
#include "storage/app/NativeActivityCenter.h"

#include "platform/Uuid.h"
#include "storage/app/NativeFeedback.h"

#include <algorithm>
#include <cstddef>

namespace zav {
namespace {

// recordTask builds ids with this prefix, and visibilityThreshold and finish test for it, so all
// three depend on the same text.
constexpr std::string_view kTaskPrefix = "task:";
constexpr std::string_view kStudioPrefix = "studio-";
constexpr std::string_view kEllipsis = "\u2026";

// Decodes the UTF-8 character that starts at `at`; malformed bytes decode as themselves, one at a time.
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    // Plain char may be signed, and then a byte such as 0xE2 would be negative and fail the
    // comparisons below.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t count = 1;
    char32_t value = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        count = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        // Bytes from 0xF8 up also land here and count as one byte, since they start no valid
        // sequence.
        count = lead < 0xF0 ? 3 : 1;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        count = 2;
        value = lead & 0x1F;
    }
    // Covers ASCII, a byte that cannot lead, and a sequence cut off by the end of the text.
    if (count == 1 || at + count > text.size()) {
        length = 1;
        return lead;
    }
    for (std::size_t index = 1; index < count; ++index) {
        const auto next = static_cast<unsigned char>(text[at + index]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        // Each following byte adds six bits: E2 80 A6 starts as 0x02, becomes 0x80, then 0x2026,
        // the ellipsis.
        value = (value << 6) | (next & 0x3F);
    }
    length = count;
    return value;
}

// White space and line breaks: the separators of every kind, the control characters from tab to
// carriage return, and the next-line character.
bool isWhitespaceOrNewline(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool isEllipsisOrFullStop(char32_t c) {
    return c == U'.' || c == 0x2026;
}

// Returns a view into `text`, so the result is valid only while the caller's string lives.
template <typename Predicate>
std::string_view trimCharacters(std::string_view text, Predicate matches) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = 1;
        if (!matches(decodeAt(text, start, length))) {
            break;
        }
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t begin = end - 1;
        // Steps back over continuation bytes to the lead byte, since the text can only be decoded
        // forwards.
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
            --begin;
        }
        std::size_t length = 1;
        const char32_t c = decodeAt(text, begin, length);
        if (begin + length != end) {
            // A stray continuation byte: it is not white space, an ellipsis or a full stop.
            break;
        }
        if (!matches(c)) {
            break;
        }
        end = begin;
    }
    return text.substr(start, end - start);
}

std::string_view trimWhitespace(std::string_view text) {
    return trimCharacters(text, isWhitespaceOrNewline);
}

// The form in which status texts are compared: no blanks, ellipses or full stops around them.
std::string_view comparisonKey(std::string_view text) {
    // Blanks go first, so that a full stop or ellipsis before them is at the end: "Checking
    // library… " becomes "Checking library…" and then "Checking library".
    return trimCharacters(trimWhitespace(text), isEllipsisOrFullStop);
}

std::string removeEllipses(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    while (true) {
        const std::size_t found = text.find(kEllipsis, from);
        // When no ellipsis is left, the length npos takes the whole rest of the text.
        result.append(
            text.substr(from, found == std::string_view::npos ? std::string_view::npos : found - from));
        if (found == std::string_view::npos) {
            return result;
        }
        from = found + kEllipsis.size();
    }
}

double secondsBetween(MainQueue::Clock::time_point from, MainQueue::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

std::string_view NativeActivityCenter::toString(Phase phase) {
    switch (phase) {
    case Phase::preparing:
        return "preparing";
    case Phase::running:
        return "running";
    case Phase::completing:
        return "completing";
    case Phase::completed:
        return "completed";
    case Phase::failed:
        return "failed";
    case Phase::cancelled:
        return "cancelled";
    }
    return "preparing";
}

NativeActivityCenter::NativeActivityCenter(MainQueue& queue)
    : queue_(queue) {}

NativeActivityCenter::~NativeActivityCenter() {
    if (progressDelivery_) {
        progressDelivery_->cancel();
    }
}

// The age in seconds an activity must reach to be listed, and to be logged when it is cancelled or
// ends in an unannounced success. Zero for tasks means they always qualify.
double NativeActivityCenter::visibilityThreshold(std::string_view id) {
    if (id.starts_with(kTaskPrefix)) {
        return 0;
    }
    if (id.starts_with(kStudioPrefix)) {
        return 0.15;
    }
    return 0.6;
}

std::vector<NativeActivityCenter::Activity>::iterator
NativeActivityCenter::findActivity(const std::string& id) {
    return std::find_if(activities_.begin(), activities_.end(),
                        [&](const Activity& activity) { return activity.id == id; });
}

double NativeActivityCenter::age(const Activity& activity) const {
    return secondsBetween(activity.startedClock, queue_.now());
}

void NativeActivityCenter::begin(const std::string& id, const std::string& title, std::int64_t total) {
    // Beginning an id again restarts its counts but keeps its phase, start time and place. Begun
    // at 0 s and again at 0.5 s, an id with the 0.6 s threshold is already old enough at 0.7 s.
    if (const auto existing = findActivity(id); existing != activities_.end()) {
        existing->title = title;
        existing->total = total;
        existing->done = 0;
    } else {
        activities_.push_back(Activity{Phase::preparing, id, title, 0, total, queue_.date(), queue_.now()});
    }
    // The last result is dropped so that it no longer counts as a showing message while new work
    // runs.
    finished_.reset();
    notifyObservers();
}

void NativeActivityCenter::progress(const std::string& id, std::int64_t done, std::int64_t total) {
    const auto activity = findActivity(id);
    if (activity == activities_.end()) {
        return;
    }
    activity->done = std::max<std::int64_t>(done, 0);
    activity->total = std::max<std::int64_t>(total, 0);
    // Late progress still updates the counts but does not pull a completing activity back to
    // running.
    if (activity->phase != Phase::completing) {
        activity->phase = Phase::running;
    }

    const auto interval = std::chrono::duration_cast<MainQueue::Clock::duration>(
        std::chrono::duration<double>(kProgressInterval));
    const auto now = queue_.now();
    // An update that comes at least one interval after the last broadcast goes out at once; a
    // sooner one waits for the delayed delivery.
    if (now >= lastProgressDelivery_ + interval) {
        lastProgressDelivery_ = now;
        notifyObservers();
        return;
    }
    // One pending delivery is enough, because the counts are already stored and observers find the
    // newest ones when it runs.
    if (progressDelivery_) {
        return;
    }
    // The queued block may outlive this object, so it checks the weak pointer before it touches
    // `this`.
    std::weak_ptr<const bool> alive = alive_;
    progressDelivery_ = queue_.after(interval, [this, alive] {
        if (!alive.expired()) {
            deliverProgress();
        }
    });
}

void NativeActivityCenter::deliverProgress() {
    // Cleared before the broadcast, so that an observer calling progress can schedule the next
    // delivery.
    progressDelivery_.reset();
    lastProgressDelivery_ = queue_.now();
    notifyObservers();
}

void NativeActivityCenter::finish(const std::string& requested, const std::string& message, bool succeeded,
                                  std::vector<std::string> details, bool announce, bool sounds) {
    // A copy: the caller may pass the entry's own id, which the removal below frees.
    const std::string id = requested;
    const auto found = findActivity(id);
    if (found == activities_.end()) {
        return;
    }
    // Copied before the erase, which makes the iterator invalid; age and log need the entry
    // afterwards.
    const Activity activity = *found;
    activities_.erase(found);
    stoppers_.erase(id);

    const bool quick = age(activity) < visibilityThreshold(id);
    const bool task = id.starts_with(kTaskPrefix);
    // A quick, unannounced success leaves no trace. A "studio-" activity that succeeds after 0.1 s
    // is under its 0.15 s and is only removed from the list.
    if (announce || !succeeded || !quick || task) {
        const auto outcome = succeeded ? LogEntry::Outcome::done : LogEntry::Outcome::failed;
        finished_ = Finished{message, succeeded};
        finishedAt_ = queue_.date();
        appendLog(activity, message, outcome, std::move(details));
        // A notice carries a sentence; a finish without one (an opened package) only ends the work.
        const bool noticed = (announce || !succeeded || task) &&
                             message.find_first_not_of(" \t\r\n") != std::string::npos;
        if (noticed) {
            // The new id tells this notice from an earlier one with the same text.
            notice_ = Notice{newUuidText(), message, outcome};
        }
        // Without a notice, the sound waits until the last activity has ended, so of two
        // unannounced successes only the second can sound. A failure overrides `sounds` but not
        // this first condition.
        if ((noticed || activities_.empty()) && (sounds || !succeeded)) {
            playCompletionSound(succeeded);
        }
    }
    notifyObservers();
}

void NativeActivityCenter::cancel(const std::string& requested) {
    // A copy: the caller may pass the entry's own id, which the removal below frees.
    const std::string id = requested;
    const auto found = findActivity(id);
    if (found == activities_.end()) {
        return;
    }
    const Activity activity = *found;
    std::erase_if(activities_, [&](const Activity& each) { return each.id == id; });
    // The stopper is dropped without being called; only stop calls it.
    stoppers_.erase(id);
    // Work cancelled before it was old enough to be listed is not logged.
    if (age(activity) >= visibilityThreshold(id)) {
        appendLog(activity, "Cancelled", LogEntry::Outcome::cancelled, {});
    }
    if (activities_.empty()) {
        finished_.reset();
    }
    notifyObservers();
}

void NativeActivityCenter::recordTask(const std::string& message, const std::optional<std::string>& title,
                                      bool succeeded, std::vector<std::string> details) {
    const std::string id = std::string(kTaskPrefix) + newUuidText();
    // Begin and finish run back to back, so observers are told twice. The prefix gives the task a
    // log entry whatever its age, and a notice although `announce` is false, unless the message is
    // blank.
    begin(id, title.value_or(message), 0);
    finish(id, message, succeeded, std::move(details), false);
}

void NativeActivityCenter::setStopper(const std::string& id, Callback stopper) {
    // Refusing unknown ids keeps a stopper from being stored for work that has already ended.
    if (findActivity(id) == activities_.end()) {
        return;
    }
    stoppers_[id] = std::move(stopper);
    notifyObservers();
}

void NativeActivityCenter::stop(const std::string& id) {
    const auto found = stoppers_.find(id);
    if (found == stoppers_.end()) {
        return;
    }
    // Taken out of the map before the call, because the stopper may itself call finish or cancel,
    // which erase from that map. A second stop then finds nothing. The activity stays listed until
    // one of those two removes it.
    const Callback stopper = std::move(found->second);
    stoppers_.erase(found);
    if (stopper) {
        stopper();
    }
    notifyObservers();
}

void NativeActivityCenter::postNotice(const std::string& message, LogEntry::Outcome outcome) {
    const std::string text(trimWhitespace(message));
    if (text.empty()) {
        return;
    }
    const Date now = queue_.date();
    // There is no activity behind a posted notice, so its text serves as title and message and
    // both times are the same.
    appendEntry(LogEntry{text, text, now, now, outcome, {}});
    notice_ = Notice{newUuidText(), text, outcome};
    notifyObservers();
}

void NativeActivityCenter::observe(const std::shared_ptr<const void>& owner, Callback block) {
    // Expired owners are pruned here as well as in each broadcast, so the list does not grow
    // between broadcasts. A null owner counts as expired, and its block is never called.
    std::erase_if(ownedObservers_, [](const OwnedObserver& observer) { return observer.owner.expired(); });
    ownedObservers_.push_back(OwnedObserver{owner, std::move(block)});
}

bool NativeActivityCenter::isShowingMessage(std::string_view text) const {
    const std::string_view key = comparisonKey(text);
    // Without this, a blank text would match the empty key that stands for no finished result
    // below.
    if (key.empty()) {
        return false;
    }
    // This text counts as showing whether or not such an activity is running.
    if (key == "Checking library") {
        return true;
    }
    for (const Activity& activity : activities_) {
        if (comparisonKey(activity.title) == key) {
            return true;
        }
    }
    return comparisonKey(finished_ ? std::string_view(finished_->message) : std::string_view()) == key;
}

std::vector<NativeActivityCenter::Activity> NativeActivityCenter::visibleActivities(Date date) const {
    // The age at `date`, measured on the monotonic clock up to now and on the wall clock beyond it.
    const double ahead = std::chrono::duration<double>(date - queue_.date()).count();
    std::vector<Activity> visible;
    for (const Activity& activity : activities_) {
        // With `date` 0.3 s ahead, an activity aged 0.4 s counts as 0.7 s and passes the 0.6 s
        // threshold, so a caller can ask what will be visible at a later moment.
        if (age(activity) + ahead >= visibilityThreshold(activity.id)) {
            visible.push_back(activity);
        }
    }
    return visible;
}

void NativeActivityCenter::appendLog(const Activity& activity, const std::string& message,
                                     LogEntry::Outcome outcome, std::vector<std::string> details) {
    appendEntry(LogEntry{removeEllipses(activity.title), message, activity.started, queue_.date(), outcome,
                         std::move(details)});
}

void NativeActivityCenter::appendEntry(LogEntry entry) {
    log_.push_back(std::move(entry));
    if (log_.size() > kLogLimit) {
        // Drops the oldest entries and keeps the newest kLogLimit.
        log_.erase(log_.begin(), log_.end() - static_cast<std::ptrdiff_t>(kLogLimit));
    }
    // At the limit the log's size no longer changes, but the revision still does.
    ++logRevision_;
}

void NativeActivityCenter::playCompletionSound(bool succeeded) {
    if (completionSound_) {
        // Copied so that the callback may replace completionSound_ while it runs.
        const auto sound = completionSound_;
        sound(succeeded);
    } else {
        NativeFeedback::play(succeeded ? NativeFeedback::Sound::done : NativeFeedback::Sound::problem);
    }
}

void NativeActivityCenter::notifyObservers() {
    // With no activity left, a pending progress delivery has nothing to add to this broadcast.
    if (activities_.empty() && progressDelivery_) {
        progressDelivery_->cancel();
        progressDelivery_.reset();
    }
    if (onChange_) {
        const Callback onChange = onChange_;
        onChange();
    }
    // Iterating over a copy lets an observer change the list; one added during the broadcast is
    // first called in the next.
    const std::vector<Callback> observers = observers_;
    for (const Callback& observer : observers) {
        observer();
    }
    std::erase_if(ownedObservers_, [](const OwnedObserver& observer) { return observer.owner.expired(); });
    const std::vector<OwnedObserver> owned = ownedObservers_;
    for (const OwnedObserver& observer : owned) {
        // An owner released by an earlier callback of this broadcast is not called; a live one is kept
        // alive for the length of its call.
        if (const auto keep = observer.owner.lock()) {
            observer.block();
        }
    }
}

} // namespace zav
