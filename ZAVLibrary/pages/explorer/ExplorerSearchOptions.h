#pragma once

#include <nlohmann/json.hpp>

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLineEdit;

// The search settings the Explorer lets the user steer: the sort of the options bar and the six values
// of the "Search options" dialog, as the state dictionary stores them. The page keeps no copy: every
// refresh and every opening of the dialog reads them again.
namespace zav {

class NativeCheck;
class NativePopup;

inline constexpr std::array<std::string_view, 3> kExplorerSortValues = {"relevance", "az", "za"};
inline constexpr std::array<std::string_view, 3> kExplorerSearchModes = {"balanced", "describe", "keyword"};
inline constexpr std::array<std::string_view, 3> kExplorerSearchModeTitles = {"Smart", "Descriptions first",
                                                                              "Keywords only"};
inline constexpr std::array<std::string_view, 4> kExplorerSearchColumns = {"all", "name", "tags", "category"};
inline constexpr std::array<std::string_view, 4> kExplorerSearchColumnTitles = {"All columns", "Names",
                                                                                "Tags", "Pools"};

// The item a stored value selects among `values`: its position, or the first item for a value that is
// absent (null), not a text or not one of them.
template <std::size_t N>
int explorerOptionIndex(const nlohmann::json* stored, const std::array<std::string_view, N>& values) {
    if (stored != nullptr && stored->is_string()) {
        const std::string& text = stored->get_ref<const std::string&>();
        for (std::size_t index = 0; index < N; ++index) {
            if (values[index] == text) {
                return static_cast<int>(index);
            }
        }
    }
    return 0;
}

// The dialog's values. A check shows a stored Boolean as it is and anything else as on; a field shows a
// stored text, or nothing for anything else.
struct ExplorerSearchOptions {
    int mode = 0;
    int columns = 0;
    bool translate = true;
    bool thesaurus = true;
    std::string exact;
    std::string exclude;

    friend bool operator==(const ExplorerSearchOptions&, const ExplorerSearchOptions&) = default;
};

// Reads the values through `lookup` (the state value of a key, or null when absent).
ExplorerSearchOptions
readExplorerSearchOptions(const std::function<const nlohmann::json*(const std::string&)>& lookup);

// What "Apply" stores, key and value, in the order they are written: mode, columns, translate,
// synonyms, required phrases, excluded words. "Reset" stores the same keys with the defaults
// (`ExplorerSearchOptions{}`).
std::vector<std::pair<std::string, nlohmann::json>>
explorerSearchOptionWrites(const ExplorerSearchOptions& options);

// The dialog's accessory, 360 × 336: "Meaning uses" and "Search in" pop-ups, the translate and synonym
// switches, and the required-phrase and excluded-word fields in input surfaces.
class NativeExplorerSearchOptionsForm final : public QWidget {
public:
    explicit NativeExplorerSearchOptionsForm(const ExplorerSearchOptions& options, QWidget* parent = nullptr);

    ExplorerSearchOptions values() const;

    NativePopup& modePopup() const { return *mode_; }
    NativePopup& columnsPopup() const { return *columns_; }
    NativeCheck& translateCheck() const { return *translate_; }
    NativeCheck& thesaurusCheck() const { return *thesaurus_; }
    QLineEdit& exactField() const { return *exact_; }
    QLineEdit& excludeField() const { return *exclude_; }

private:
    NativePopup* mode_;
    NativePopup* columns_;
    NativeCheck* translate_;
    NativeCheck* thesaurus_;
    QLineEdit* exact_;
    QLineEdit* exclude_;
};

} // namespace zav
