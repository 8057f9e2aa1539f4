#pragma once

// The settings page over a model whose sent-audio store is the real one, in the model's folder, with a
// Trash that is a folder of the test (or refuses when told), and a preview cache of the test's own.
#include "SettingsPageFixture.h"
#include "controls/buttons/NativeButton.h"
#include "delivery/NativeDeliveryServices.h"
#include "delivery/NativeSentAudioStore.h"
#include "pages/settings/NativeStoragePage.h"
#include "platform/NumberFormat.h"

#include <QAction>
#include <QMenu>

#include <fstream>

namespace zav::testing {

class StorageFixture : public SettingsPageFixture {
protected:
    void SetUp() override {
        setFormattingLocale("en_US");
        NativeLibraryModel::Services real = services();
        real.delivery = std::shared_ptr<DeliveryServices>(makeDeliveryServices());
        model = NativeLibraryModel::make(queue, real, folder);
        model->onChange = [this] { events.push_back("change"); };
        store().setTrash([this](const std::filesystem::path& file) {
            if (refuseTrash) {
                throw std::runtime_error("refused");
            }
            std::filesystem::rename(file, trash / file.filename());
        });
        std::filesystem::create_directories(trash);
        pageServices.previewCache = folder / "cache";
    }
    void TearDown() override {
        setFormattingLocale("");
        SettingsPageFixture::TearDown();
    }

    NativeSentAudioStore& store() { return dynamic_cast<NativeSentAudioStore&>(model->sentAudio()); }

    // A copy in the store with a record, last used `daysAgo` before the queue's clock.
    void sent(const std::string& path, std::vector<std::string> uses, int daysAgo,
              std::optional<std::string> soundID = std::nullopt) {
        const std::filesystem::path file = store().directory() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << std::string(1000, 'x');
        NativeSentRecord record;
        record.path = path;
        record.title = std::filesystem::path(path).stem().string();
        record.soundID = std::move(soundID);
        record.uses = std::move(uses);
        record.created = record.lastUsed = queue.date() - std::chrono::hours(24 * daysAgo);
        store().records().push_back(record);
        store().save();
    }

    NativeStoragePage& storage() {
        page().showSection("storage");
        return page().storage();
    }
    std::vector<bool> enabledButtons() {
        std::vector<bool> enabled;
        for (NativeButton* button : storage().actionButtons()) {
            enabled.push_back(button->isEnabled());
        }
        return enabled;
    }
    std::vector<QString> menuTitles() {
        std::vector<QString> titles;
        for (QAction* action : storage().menu().actions()) {
            titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return titles;
    }

    std::filesystem::path trash = folder / "Trash";
    bool refuseTrash = false;
};

} // namespace zav::testing
