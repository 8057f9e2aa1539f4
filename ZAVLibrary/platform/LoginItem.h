#pragma once

#include "platform/Failure.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Opening the application when the person logs in: an entry in the desktop's autostart folder
// (freedesktop.org Desktop Application Autostart), which starts the program with --login-item.
// Main thread only.
namespace zav {

class LoginItem {
public:
    // What the desktop reports for the item. Linux desktops never ask to approve an autostart entry,
    // so `requiresApproval` only comes from stand-ins.
    enum class Status { enabled, requiresApproval, notRegistered, notFound };

    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    virtual Status status() const { return isEnabled() ? Status::enabled : Status::notRegistered; }
    // Registers or unregisters the item; the failure, if any (one finished sentence).
    virtual std::optional<Failure> setEnabled(bool enabled) = 0;
};

// The autostart entry `<folder>/<applicationId>.desktop`. It is enabled while the file exists and its
// [Desktop Entry] group does not say Hidden=true.
class AutostartLoginItem final : public LoginItem {
public:
    // The entry for `applicationId` in `$XDG_CONFIG_HOME/autostart`, starting `executable`.
    explicit AutostartLoginItem(std::string applicationId = "com.zavlib.mac",
                                std::filesystem::path executable = currentExecutable(),
                                std::string displayName = "ZAV Vorlek");

    const std::filesystem::path& entryFile() const { return entry_; }
    bool isEnabled() const override;
    std::optional<Failure> setEnabled(bool enabled) override;

    // The running program's own file, or "zav-library" when it cannot be read.
    static std::filesystem::path currentExecutable();

private:
    std::filesystem::path entry_;
    std::filesystem::path executable_;
    std::string displayName_;
};

// Turns opening at login on or off, only for the shipping application identifier "com.zavlib.mac"
// (under any other identifier nothing happens and no failure is answered).
std::optional<Failure> setOpenAtLogin(bool on, LoginItem& item, std::string_view applicationId);
// The same for this build's own identifier.
std::optional<Failure> setOpenAtLogin(bool on, LoginItem& item);

} // namespace zav
