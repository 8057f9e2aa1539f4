#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTableView;
class QTextBrowser;
class QWidget;

// The About window: the application's icon, name and version with a button to check for updates, and
// four sections chosen in a sidebar list (About, License, Contributors, Credits); Credits also shows
// the licence notices of the outside components this build ships, read from the resources' "Licenses"
// folder. One window, built on the first `show` and kept: closing only hides it, and the next `show`
// brings it back with the section last chosen. The section list never loses its selection.
// Main thread only.
namespace zav {

class NativeButton;
class NativeLabel;
class NativePopup;

class NativeAboutController final : public QObject {
    Q_OBJECT

public:
    enum class Section { about = 0, license = 1, contributors = 2, credits = 3 };
    static constexpr int kSectionCount = 4;

    // One licence notice of the Credits chooser: its title and its file in the "Licenses" folder.
    struct Notice {
        QString title;
        QString file;
    };
    // The notices this build ships, in the chooser's order (after "Acknowledgements").
    static const std::vector<Notice>& notices();

    static QString sectionTitle(Section section);
    static QString sectionSymbol(Section section);

    // "ZAV Vorlek", or "ZAV Vorlek A-251" in a comparison build.
    static QString productName(const nlohmann::json& info);
    // "Version " + the short version (else "Development") + " (" + the build (else "—") + ")".
    static QString versionText(const nlohmann::json& info);
    // The notice file's text read as UTF-8; none when it is missing, unreadable or not UTF-8.
    static std::optional<QString> loadLicenseNotice(const std::filesystem::path& folder,
                                                    const QString& fileName);
    static QString noticeFailureText();

    // A controller for the application described by `info` whose notices lie in `licensesFolder`.
    NativeAboutController(nlohmann::json info, std::filesystem::path licensesFolder);
    ~NativeAboutController() override;

    // The application's controller (its bundle information and resources), made on first use and kept
    // for the life of the process.
    static NativeAboutController& shared();

    // Builds the window when there is none, shows it and brings it to the front.
    // Shows the window; on opening it is centred on `over` (none: the application's main window).
    void show(QWidget* over = nullptr);
    QWidget* window() const { return window_.get(); }

    Section section() const { return section_; }
    // What choosing a row of the section list does; rows outside 0…3 are ignored.
    void selectSection(int row);
    // What choosing an item of the notice chooser does (0: "Acknowledgements").
    void chooseNotice(int index);
    // Shows the chosen section in the window (nothing before the window exists).
    void renderSection();

    // The update check the "Check for Updates…" button runs; the button is disabled while none is set.
    void setCheckForUpdates(std::function<void()> check);

    // The window's parts (none before it is built).
    QTableView* navigation() const;
    NativeLabel* heading() const;
    QTextBrowser* text() const;
    NativePopup* noticePicker() const;
    NativeButton* checkForUpdatesButton() const;
    NativeLabel* productLabel() const;
    NativeLabel* versionLabel() const;

private:
    struct Parts;

    void buildWindow();
    // Moves the window (of `frameSize` with its frame) over `over`, wholly on its screen.
    void placeOverMainWindow(QWidget* over, QSize frameSize);

    nlohmann::json info_;
    std::filesystem::path licensesFolder_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Parts> parts_;
    Section section_ = Section::about;
    std::function<void()> checkForUpdates_;
};

} // namespace zav
