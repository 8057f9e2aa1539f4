#pragma once

#include "design/NativeSurface.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The workspace's player dock: the floating transport under the page, its panel and the rules the
// window controller refreshes it by (WorkspacePlayer.cpp). Main thread only.
namespace zav {

class NativeButton;
class NativeCheck;
class NativeLabel;
class NativeMenuButton;
class NativePlayerSendButton;
class NativePopup;
class NativeSlider;
class NativeWaveformView;
class NativeActionBar;
class NativeControlCluster;

// ---- Rules -------------------------------------------------------------------------------------------

// "All channels" followed by "Left" and "Right" for two channels, "Channel 1" … "Channel n" for more.
QStringList playerChannelTitles(std::int64_t channelCount);
// The pool's name, the file's upper-cased extension and the tags, empty parts dropped, joined by " · ".
QString transportDetailText(const QString& poolName, const QString& fileName,
                            const std::vector<std::string>& tags);
// "m:ss.hh / m:ss.hh".
QString transportTimeText(double position, double duration);
// The proposed name of a saved region: the display name without its last extension, then "-region.wav".
QString regionFileName(const QString& displayName);
// Whether the send button goes icon-only in a panel of `panelWidth`: (width − 24, never below 0) is less
// than `threshold` plus the button's full width.
bool sendButtonIsCompact(int panelWidth, int threshold, int fullWidth);
// The two-letter badge of an editor id ("after-effects" → "Ae").
QString editorBadge(const QString& editorID);

// ---- Views -------------------------------------------------------------------------------------------

// The player's panel: a rounded surface that reports every new width.
class NativePlayerSurface final : public NativeSurface {
    Q_OBJECT

public:
    explicit NativePlayerSurface(QWidget* parent = nullptr);
    std::function<void(int width)> prepareWidth;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The container under the page host: it clips its panel and is as high as the panel while expanded,
// 0 while collapsed.
class NativePlayerDock final : public QWidget {
    Q_OBJECT

public:
    explicit NativePlayerDock(NativePlayerSurface* transport, QWidget* parent = nullptr);

    NativePlayerSurface& transport() const { return *transport_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }
    int heightConstant() const { return height_; }
    void setHeightConstant(int height);
    // The panel's fitting height.
    int fittingHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NativePlayerSurface* transport_;
    bool expanded_ = false;
    int height_ = 0;
};

// The controls of the panel, made by `NativeWindowController::makePlayerPanel` and owned by the panel.
struct PlayerPanelParts {
    NativePlayerSurface* panel = nullptr;
    NativeButton* play = nullptr;
    NativeCheck* loopButton = nullptr;
    NativeSlider* volume = nullptr;
    NativeLabel* time = nullptr;
    NativePopup* channels = nullptr;
    NativePlayerSendButton* defaultSendButton = nullptr;
    NativeMenuButton* destinationMenu = nullptr;
    NativeButton* clearRegion = nullptr;
    NativeButton* saveRegion = nullptr;
    NativeButton* fxButton = nullptr;
    NativeButton* addTag = nullptr;
    NativeButton* close = nullptr;
    NativeLabel* titleLabel = nullptr;
    NativeLabel* transportDetail = nullptr;
    NativeWaveformView* waveform = nullptr;
    NativeControlCluster* clusterA = nullptr;
    NativeControlCluster* clusterB = nullptr;
    NativeActionBar* actionBar = nullptr;
    std::vector<QWidget*> libraryPlayerActions;
    int sendThreshold = 0;
};

// Where a saved region goes: asks for a file, proposing `name`; none when cancelled.
class RegionFilePicker {
public:
    virtual ~RegionFilePicker() = default;
    virtual std::optional<std::filesystem::path> chooseRegionFile(QWidget* window, const QString& name) = 0;
};

// The desktop's save dialog, following the application's appearance; no file type imposed.
class DialogRegionFilePicker final : public RegionFilePicker {
public:
    std::optional<std::filesystem::path> chooseRegionFile(QWidget* window, const QString& name) override;
};

} // namespace zav
