#pragma once

// A repository page over a private library model on the manual main queue, with the Freesound key in a
// secret store the test scripts (memory by default). Background key reads run on the same queue, so a
// test decides when they end.
#include "QtTestSupport.h"
#include "controls/dialogs/NativeAlert.h"
#include "model/ModelFixture.h"
#include "pages/repos/NativeReposController.h"
#include "platform/NumberFormat.h"
#include "platform/SecretService.h"
#include "platform/UserDefaults.h"

#include "design/NativePalette.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// A secret store whose reads the test may make fail; writes and removals may be refused.
struct ReposScriptedSecrets {
    std::optional<NativeCredentialRead> failure; // answered instead of the stored key
    std::int32_t writeStatus = SecretStatus::success;
    std::int32_t removeStatus = SecretStatus::success;
    std::optional<std::string> stored;
    int reads = 0;
    int interactiveReads = 0;

    std::unique_ptr<NativeCredentialStore> store() {
        return std::make_unique<NativeCredentialStore>(
            [this](const std::string&, const std::string&, bool interactive) {
                ++reads;
                interactiveReads += interactive ? 1 : 0;
                if (failure) {
                    return *failure;
                }
                return stored ? NativeCredentialRead::available(*stored) : NativeCredentialRead::missing();
            },
            [this](const std::string&, const std::string&, const std::string& value, bool) {
                if (writeStatus == SecretStatus::success) {
                    stored = value;
                }
                return writeStatus;
            },
            [this](const std::string&, const std::string&) {
                if (removeStatus == SecretStatus::success) {
                    stored.reset();
                }
                return removeStatus;
            });
    }
};

class ReposPageFixture : public ModelFixture {
protected:
    void SetUp() override {
        open();
        std::filesystem::create_directories(folder / "library" / "Downloads");
        model->library().rootURLOverride = folder / "library";
        credentials = secrets.store();
        setFormattingLocale("en_US");
    }
    void TearDown() override {
        setFormattingLocale("");
        page.reset();
        ModelFixture::TearDown();
    }

    NativeReposController::Services pageServices(bool background = true) {
        NativeReposController::Services services;
        services.credentials = credentials.get();
        services.keyService = "com.zavlib.mac";
        services.key = freesoundStoreKeyAccess(*credentials, services.keyService);
        services.key.loadsInBackground = background;
        services.key.provider = [this, provider = services.key.provider] {
            ++providerCalls;
            return provider();
        };
        services.background = &queue;
        services.cloud.defaults = &cloudDefaults;
        services.cloud.chooser = [this](const CloudStore::FolderPanel& panel) {
            chooserTitles.push_back(panel.title);
            return chosenFolder;
        };
        return services;
    }

    // Makes the page (not yet built), recording toasts' texts, opened links and drags.
    void makePage(NativeReposController::Services services) {
        page = std::make_unique<NativeReposController>(*model, queue, std::move(services));
        NativeReposController::Hooks hooks;
        hooks.openURL = [this](const std::string& url) { openedURLs.push_back(url); };
        hooks.presentError = [this](const std::string& message) { errors.push_back(message); };
        hooks.present = [this](const NativeAlert& alert) {
            alerts.push_back(alert.messageText.toStdString());
            if (answers.empty()) {
                return alertResponse(alert.cancelIndex());
            }
            auto answer = std::move(answers.front());
            answers.pop_front();
            return answer(alert);
        };
        hooks.runDrag = [this](std::unique_ptr<QMimeData> data) {
            dragged = std::move(data);
            heldDuringDrag = page->holdsDragAccess();
            return Qt::IgnoreAction;
        };
        page->setHooks(hooks);
    }
    void makePage() { makePage(pageServices()); }

    // Builds the page and shows it as a window.
    QWidget& show(int width = 1100, int height = 720) {
        QWidget& view = page->view();
        view.resize(width, height);
        test::showActive(view);
        settle();
        return view;
    }

    // Runs posted events and the queue until both are quiet.
    void settle() {
        for (int round = 0; round < 6; ++round) {
            test::runPostedEvents();
            queue.runPending();
            if (page && page->downloadListingRunning()) {
                EXPECT_TRUE(queue.runUntil([this] { return !page->downloadListingRunning(); }));
            }
        }
        page->layoutColumns();
        page->placeCells();
    }

    // Writes a sound file into the library's Downloads folder, with a sidecar when `license` is given.
    void addDownload(const std::string& file, std::optional<std::string> license = std::nullopt,
                     const std::string& author = "") {
        const auto downloads = folder / "library" / "Downloads";
        std::ofstream(downloads / file, std::ios::binary) << std::string(4096, 'x');
        if (license) {
            Provenance provenance;
            provenance.file = file;
            provenance.source = "url";
            provenance.license = *license;
            provenance.licenseName = *license;
            provenance.author = author;
            const std::string stem = std::filesystem::path(file).stem().string();
            std::ofstream(downloads / (stem + ".provenance.json")) << provenance.encode();
        }
    }

    // Makes the download a scanned library sound with a stored waveform of `seconds`.
    void scanDownload(const std::string& file, double seconds) {
        auto items = model->items();
        LibrarySnapshot::Item item = itemAt("Downloads/" + file);
        items.push_back(item);
        model->content().setItems(items);
        model->content().resetDerivedState();
        PeaksByID peaks = model->peaks();
        PeakSnapshot peak;
        peak.d = seconds;
        peak.r = 48000;
        peak.c = 1;
        for (int slice = 0; slice < 90; ++slice) {
            peak.p.push_back(static_cast<std::uint8_t>(10 + (slice * 37) % 80));
        }
        peaks[item.id] = peak;
        model->setPeaks(peaks);
    }

    // The next alert answers with button `index` after `fill` saw it (a prompt's field, the grid's fields).
    void answer(int index, std::function<void(const NativeAlert&)> fill = {}) {
        answers.push_back([index, fill](const NativeAlert& alert) {
            if (fill) {
                fill(alert);
            }
            return alertResponse(index);
        });
    }
    // The next prompt is answered "Save" with `text` typed into its field.
    void answerText(const QString& text) {
        answer(0, [text](const NativeAlert& alert) { qobject_cast<QLineEdit*>(alert.accessory.data())->setText(text); });
    }

    std::filesystem::path downloadsFolder() const { return folder / "library" / "Downloads"; }

    // Pictures stacked top to bottom, 8 apart, on the window's background.
    static QImage stackedShots(const std::vector<QImage>& shots, int width) {
        int height = 0;
        for (const QImage& image : shots) {
            height += image.height() + 8;
        }
        QImage sheet(width, height, QImage::Format_RGB32);
        sheet.fill(NativePalette::windowBackground().resolve());
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage& image : shots) {
            painter.drawImage(0, y, image);
            y += image.height() + 8;
        }
        return sheet;
    }
    // The light picture on the left, the dark one on the right, on grey.
    static QImage lightBesideDark(const QImage& light, const QImage& dark) {
        QImage sheet(light.width() + 8 + dark.width(), std::max(light.height(), dark.height()), QImage::Format_RGB32);
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        painter.drawImage(0, 0, light);
        painter.drawImage(light.width() + 8, 0, dark);
        return sheet;
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> texts;
        for (const auto& entry : model->activity().log()) {
            texts.push_back(entry.message);
        }
        return texts;
    }

    ReposScriptedSecrets secrets;
    std::unique_ptr<NativeCredentialStore> credentials;
    std::unique_ptr<NativeReposController> page;
    UserDefaults cloudDefaults{folder / "cloud-defaults.json"};
    std::optional<std::filesystem::path> chosenFolder;
    std::vector<std::string> chooserTitles;
    std::deque<std::function<int(const NativeAlert&)>> answers;
    std::vector<std::string> alerts;
    std::vector<std::string> openedURLs;
    std::vector<std::string> errors;
    std::unique_ptr<QMimeData> dragged;
    bool heldDuringDrag = false;
    int providerCalls = 0;
};

} // namespace zav::testing
