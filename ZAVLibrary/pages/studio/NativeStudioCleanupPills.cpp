/*
 * Keeps the toolbar's clean-up pills in step with the session and turns presses on them into
 * session calls or menus. `bind` takes the pills as weak pointers, subscribes to the session and
 * paints a first state; from then on a relevant change recomputes all five states from the
 * selected layer, the loudness target and the running isolation. Presses travel the other way
 * through the closures `handler` returns. The Clean up menu presses the pills themselves instead
 * of calling the session, so a menu entry and its pill share one path.
 */
#include "pages/studio/NativeStudioCleanupPills.h"

#include "controls/menus/NativeCommandMenu.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioChange.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioCleanupPills.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"

#include <QMenu>

namespace zav {

namespace {

constexpr int kCleanupMenuWidth = 240;

// Writes one computed state onto one pill. A null pill (not bound yet, or already destroyed) is
// skipped, so a caller can pass its weak pointers without testing them.
void applyCleanupPill(NativeStudioPill* pill, const StudioCleanupPillState& state) {
    if (pill == nullptr) {
        return;
    }
    pill->setOn(state.on);
    // The title is compared first because a new one changes the pill's size hint and asks the
    // toolbar for a new layout; a refresh with the same text costs no relayout.
    if (pill->title() != QString::fromStdString(state.title)) {
        pill->setTitle(QString::fromStdString(state.title));
        pill->updateGeometry();
    }
    // An empty tip means "keep the tip the pill has", not "clear it". `refreshCleanupButtons`
    // relies on this for the Clean up pill.
    if (!state.tip.empty()) {
        pill->setToolTip(QString::fromStdString(state.tip));
    }
    // `enabled` has three cases: true, false, and unset, which leaves the pill as it was.
    if (state.enabled) {
        pill->setEnabled(*state.enabled);
    }
    pill->update();
}

// The menu has no Qt parent, so the returned pointer is its owner and must outlive its time on
// screen.
std::unique_ptr<QMenu> cleanupMenuOf(const StudioMenuModel& model, const QString& title) {
    auto menu = std::make_unique<QMenu>();
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(kCleanupMenuWidth);
    menu->setTitle(title);
    appendStudioMenu(*menu, model);
    return menu;
}

} // namespace

NativeStudioCleanupPills::NativeStudioCleanupPills(StudioSession& session, QObject* parent)
    : QObject(parent)
    , session_(session) {
    setObjectName(QStringLiteral("studioCleanupPills"));
}

NativeStudioCleanupPills::~NativeStudioCleanupPills() = default;

// The closures look the pills up at press time, so they can be made before `bind` runs. A pill of
// another kind gets an empty function, which the caller has to test before calling.
std::function<void()> NativeStudioCleanupPills::handler(StudioToolbarPill which) {
    QPointer<NativeStudioCleanupPills> self(this);
    // Wraps an action so that it does nothing once this object is gone; a toolbar pill may hold
    // the closure longer than this object lives.
    const auto guarded = [self](auto body) {
        return [self, body] {
            if (self) {
                body(*self);
            }
        };
    };
    using P = StudioToolbarPill;
    using K = StudioEffect::Kind;
    switch (which) {
    case P::loudness:
        return guarded([](NativeStudioCleanupPills& pills) { pills.showLoudnessMenu(); });
    case P::denoise:
        return guarded([](NativeStudioCleanupPills& pills) { pills.session_.toggleRemoveNoise(); });
    case P::isolateVoice:
        return guarded([](NativeStudioCleanupPills& pills) { pills.session_.toggleIsolation(K::isolateVoice); });
    case P::isolateSounds:
        return guarded([](NativeStudioCleanupPills& pills) { pills.session_.toggleIsolation(K::isolateSounds); });
    case P::cleanUp:
        return guarded([](NativeStudioCleanupPills& pills) { pills.showCleanupMenu(); });
    default:
        return {};
    }
}

void NativeStudioCleanupPills::bind(const StudioEditorWidgets& editor) {
    using P = StudioToolbarPill;
    loudness_ = editor.pill(P::loudness);
    denoise_ = editor.pill(P::denoise);
    isolateVoice_ = editor.pill(P::isolateVoice);
    isolateSounds_ = editor.pill(P::isolateSounds);
    cleanUp_ = editor.pill(P::cleanUp);
    QPointer<NativeStudioCleanupPills> self(this);
    // `life_` is the token that ties the subscription to this object, and the weak pointer guards
    // the call itself.
    session_.observe(life_, [self](const StudioChange& change) {
        if (self) {
            self->applyChange(change);
        }
    });
    // Paints the pills now, so they don't show their default look until the next change arrives.
    refreshCleanupButtons();
}

// The kind of change only decides whether to refresh. The refresh rereads everything from the
// session, so no data is taken from the change.
void NativeStudioCleanupPills::applyChange(const StudioChange& change) {
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::inspector:
    case K::selection:
    case K::opened:
    case K::history:
    case K::isolation:
    case K::mixed:
        refreshCleanupButtons();
        break;
    default:
        break;
    }
}

void NativeStudioCleanupPills::refreshCleanupButtons() {
    const auto layer = session_.selectedLayer();
    // Without a selected layer a null pointer goes in, and the states are then those for the whole
    // sound. The pointer is used during this call alone.
    StudioCleanupPillStates states =
        studioCleanupPills(layer ? &*layer : nullptr, session_.mix().loudness, session_.renderWork().isolating,
                           session_.separationAvailable());
    // Runs after the states are computed, so it overrides whatever they said about being enabled.
    if (session_.mix().layers.empty()) {
        // A sound without layers has nothing to clean up or match (the inspector's empty state).
        for (StudioCleanupPillState* pill : {&states.loudness, &states.denoise, &states.isolateVoice,
                                             &states.isolateSounds, &states.cleanUp}) {
            pill->enabled = false;
        }
    }
    applyCleanupPill(loudness_, states.loudness);
    applyCleanupPill(denoise_, states.denoise);
    applyCleanupPill(isolateVoice_, states.isolateVoice);
    applyCleanupPill(isolateSounds_, states.isolateSounds);
    StudioCleanupPillState cleanUp = states.cleanUp;
    cleanUp.tip.clear(); // the Clean up pill keeps its own tip
    applyCleanupPill(cleanUp_, cleanUp);
}

std::unique_ptr<QMenu> NativeStudioCleanupPills::makeLoudnessMenu() {
    QPointer<NativeStudioCleanupPills> self(this);
    // Built afresh from the current target each time. The chosen entry comes back as an optional,
    // so a choice without a target reaches the session as an empty value.
    return cleanupMenuOf(studioLoudnessMenu(session_.mix().loudness,
                                            [self](std::optional<double> lufs) {
                                                if (self) {
                                                    self->session_.setLoudnessTarget(lufs);
                                                }
                                            }),
                         QStringLiteral("Match loudness"));
}

std::unique_ptr<QMenu> NativeStudioCleanupPills::makeCleanupMenu() {
    std::vector<StudioCleanupMenuPill> pills;
    // Titles and on, enabled and hidden flags are copied when the menu is built, so a menu already
    // open doesn't follow later changes. Pills that are unbound or gone are left out.
    for (NativeStudioPill* pill : {denoise_.data(), isolateVoice_.data(), isolateSounds_.data()}) {
        if (pill == nullptr) {
            continue;
        }
        // The entry's action may run after the toolbar has been rebuilt, so it holds the pill
        // weakly.
        QPointer<NativeStudioPill> held(pill);
        pills.push_back({pill->title().toStdString(), pill->isOn(), pill->isEnabled(), pill->isHidden(), [held] {
                             if (held) {
                                 held->performPress();
                             }
                         }});
    }
    return cleanupMenuOf(studioCleanupMenu(pills), QStringLiteral("Clean up"));
}

void NativeStudioCleanupPills::showLoudnessMenu() {
    if (loudness_ == nullptr) {
        return;
    }
    // The member keeps the menu alive after this method returns and lets `openMenu` find it.
    // Assigning a new menu destroys the previous one.
    menu_ = makeLoudnessMenu();
    presentActionsMenu(*menu_, *loudness_, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioCleanupPills::showCleanupMenu() {
    if (cleanUp_ == nullptr) {
        return;
    }
    menu_ = makeCleanupMenu();
    presentActionsMenu(*menu_, *cleanUp_, {}, true, NativeInputOrigin::pointer);
}

} // namespace zav
