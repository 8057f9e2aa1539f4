#pragma once

#include "studio/session/StudioCopiedKeys.h"

// Studio's clipboard on the desktop's: data of one private type as its MIME type. Main thread only.
namespace zav {

class StudioClipboardPasteboard final : public StudioPasteboard {
public:
    void write(std::string_view type, const std::string& data) override;
    std::optional<std::string> read(std::string_view type) const override;
};

} // namespace zav
