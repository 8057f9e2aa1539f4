#pragma once

#include "composition/model/StudioEffect.h"
#include "design/DynamicColour.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace zav {

class MainQueue;
class NativeStackView;
class NativeStudioEffectPad;
class NativeStudioPill;
class NativeStudioSlider;
class StudioSession;
struct StudioChange;
struct StudioEffectColumnModel;
struct StudioLayer;

// The inspector's effects section: the selected layer's effect chain as columns in the holder (a header
// row with the kind's icon and name, an on/off pill and a remove button; the pad where the kind has one,
// with "Shapes" under a motion path; one slider per parameter), and the add-effect menu. The columns
// are rebuilt only when the layer or its list of effect ids changes; every other change is written into
// the controls that show. Every control edits its layer and effect by id through the session. It lives
// as a child of the holder and follows the session's changes on its own. Main thread only.
class NativeStudioEffectsPanel final : public QObject {
    Q_OBJECT

public:
    struct SliderEntry {
        std::string effect;
        std::string key;
        QPointer<NativeStudioSlider> slider;
    };

    NativeStudioEffectsPanel(StudioSession& session, MainQueue& queue, NativeStackView& holder);
    ~NativeStudioEffectsPanel() override;

    // Rebuilds or updates the columns for `layer`, the sliders and pads in `tint` (muted while bypassed).
    void refreshEffects(const StudioLayer& layer, const DynamicColour& tint);
    // The same for the selected layer; without one the holder empties.
    void refreshSelected();

    // The add-effect menu for the layer: "Visual", then "Procedural", every kind with its help sentence.
    std::unique_ptr<QMenu> makeAddEffectMenu(const std::string& layerID);
    // Shows the add-effect menu for the selected layer under `anchor`; nothing without one.
    void showAddEffectMenu(QWidget& anchor);
    // Appends the effect as one step; the new column slides in.
    void addEffect(StudioEffect::Kind kind, const std::string& layerID);
    // The ready-made paths under the "Shapes" button.
    std::unique_ptr<QMenu> makeReadyMadePathsMenu(const std::string& effectID, const std::string& layerID);
    void showReadyMadePaths(QWidget& button, const std::string& effectID, const std::string& layerID);

    // What shows, for tests.
    const std::vector<std::string>& effectsShown() const { return effectsShown_; }
    const std::vector<SliderEntry>& effectSliders() const { return effectSliders_; }
    const std::map<std::string, QPointer<NativeStudioPill>>& effectToggles() const { return effectToggles_; }
    const std::map<std::string, QPointer<NativeStudioEffectPad>>& effectPads() const { return effectPads_; }
    int rebuilds() const { return rebuilds_; }
    QMenu* openMenu() const { return menu_.get(); }

    // The panel a holder carries, or null.
    static NativeStudioEffectsPanel* of(const QWidget& holder);

private:
    void rebuild(const StudioLayer& layer);
    void update(const StudioLayer& layer, const DynamicColour& tint);
    QWidget* makeColumn(const std::string& layerID, const StudioEffectColumnModel& model, std::size_t index);
    void applyChange(const StudioChange& change);

    StudioSession& session_;
    MainQueue& queue_;
    QPointer<NativeStackView> holder_;
    std::vector<std::string> effectsShown_;
    std::vector<SliderEntry> effectSliders_;
    std::map<std::string, QPointer<NativeStudioPill>> effectToggles_;
    std::map<std::string, QPointer<NativeStudioEffectPad>> effectPads_;
    std::unique_ptr<QMenu> menu_;
    int rebuilds_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Puts the effects panel into `holder` and lets the Add pill open the add-effect menu.
NativeStudioEffectsPanel& attachStudioEffectsPanel(StudioSession& session, MainQueue& queue, NativeStackView& holder,
                                                   NativeStudioPill& add);

} // namespace zav
