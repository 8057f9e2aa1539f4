/*
 * Carries the search options between three forms: the stored JSON values, an
 * `ExplorerSearchOptions` struct and the widgets of the dialog's form. Reading turns stored texts
 * into positions in the value tables and puts a default where a value is absent or of the wrong
 * type; the form shows a struct and `values` reads the widgets back into one; writing turns the
 * positions into stored texts again. The pop-ups show titles while the state holds values, so a
 * title table and its value table must keep the same order and length.
 */
#include "pages/explorer/ExplorerSearchOptions.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zav {

namespace {

// The type is tested before `get<bool>`, which throws for a value that is not a Boolean. A stored
// number 0 or the text "false" therefore counts as on, just like an absent value.
bool storedCheck(const nlohmann::json* stored) {
    return stored != nullptr && stored->is_boolean() ? stored->get<bool>() : true;
}

std::string storedText(const nlohmann::json* stored) {
    return stored != nullptr && stored->is_string() ? stored->get<std::string>() : std::string();
}

template <std::size_t N>
QStringList titles(const std::array<std::string_view, N>& values) {
    QStringList list;
    for (const std::string_view value : values) {
        // The size is passed along because a string_view does not promise a closing zero byte.
        list.push_back(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    return list;
}

NativeLabel* formLabel(const QString& text, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setFont(fontForTextStyle(TextStyle::body));
    label->setTextColour(NativePalette::textPrimary());
    return label;
}

} // namespace

ExplorerSearchOptions
readExplorerSearchOptions(const std::function<const nlohmann::json*(const std::string&)>& lookup) {
    ExplorerSearchOptions options;
    // A stored "keyword" gives 2; an unknown text gives 0, which is "balanced".
    options.mode = explorerOptionIndex(lookup("native:search-mode"), kExplorerSearchModes);
    options.columns = explorerOptionIndex(lookup("native:search-columns"), kExplorerSearchColumns);
    options.translate = storedCheck(lookup("native:search-translate"));
    options.thesaurus = storedCheck(lookup("native:search-thesaurus"));
    options.exact = storedText(lookup("native:search-exact"));
    options.exclude = storedText(lookup("native:search-exclude"));
    return options;
}

std::vector<std::pair<std::string, nlohmann::json>>
explorerSearchOptionWrites(const ExplorerSearchOptions& options) {
    // Clamps the position before it is used as an index. With the three modes, -1 stores
    // "balanced" and 7 stores "keyword".
    const auto pick = [](const auto& values, int index) {
        const int last = static_cast<int>(values.size()) - 1;
        return std::string(values[static_cast<std::size_t>(std::clamp(index, 0, last))]);
    };
    // The types must match what the reader accepts: texts for the two positions, JSON Booleans for
    // the checks. A check written as text would read back as on, whatever it said.
    return {{"native:search-mode", pick(kExplorerSearchModes, options.mode)},
            {"native:search-columns", pick(kExplorerSearchColumns, options.columns)},
            {"native:search-translate", options.translate},
            {"native:search-thesaurus", options.thesaurus},
            {"native:search-exact", options.exact},
            {"native:search-exclude", options.exclude}};
}

NativeExplorerSearchOptionsForm::NativeExplorerSearchOptionsForm(const ExplorerSearchOptions& options,
                                                                 QWidget* parent)
    : QWidget(parent) {
    setFixedSize(360, 336);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const auto row = [this, stack](const QString& title, NativePopup* popup) {
        auto* line = new QHBoxLayout();
        line->setSpacing(12);
        line->addWidget(formLabel(title, this));
        line->addWidget(popup);
        line->addStretch(1);
        stack->addLayout(line);
    };

    mode_ = new NativePopup(this);
    mode_->addItems(titles(kExplorerSearchModeTitles));
    // The items are added first, since the stored position selects among them.
    mode_->selectItem(options.mode);
    mode_->setAccessibleName(QStringLiteral("Meaning uses"));
    row(QStringLiteral("Meaning uses"), mode_);
    columns_ = new NativePopup(this);
    columns_->addItems(titles(kExplorerSearchColumnTitles));
    columns_->selectItem(options.columns);
    columns_->setAccessibleName(QStringLiteral("Search in"));
    row(QStringLiteral("Search in"), columns_);

    translate_ = new NativeCheck(QStringLiteral("Translate Portuguese queries"),
                                 options.translate ? CheckState::on : CheckState::off, {}, this);
    translate_->setFont(systemFont(13));
    stack->addWidget(translate_);
    thesaurus_ = new NativeCheck(QStringLiteral("Include synonyms"),
                                 options.thesaurus ? CheckState::on : CheckState::off, {}, this);
    thesaurus_->setFont(systemFont(13));
    stack->addWidget(thesaurus_);

    const auto field = [this, stack](const QString& title, const QString& placeholder,
                                     const std::string& text) {
        stack->addWidget(formLabel(title, this));
        auto* edit = new QLineEdit(QString::fromStdString(text));
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(title);
        // The layout gives the released surface this form as its parent, so the form deletes it.
        stack->addWidget(wrapInInputSurface(*edit).release());
        return edit;
    };
    exact_ = field(QStringLiteral("Required phrases"), QStringLiteral("Exact phrases, comma separated"),
                   options.exact);
    exclude_ = field(QStringLiteral("Excluded words"), QStringLiteral("Exclude words, comma separated"),
                     options.exclude);
    // The form's height is fixed; the stretch takes what is left over and keeps the rows together
    // at the top.
    stack->addStretch(1);
}

// The texts are taken as typed, with no trimming and no splitting at the commas.
ExplorerSearchOptions NativeExplorerSearchOptionsForm::values() const {
    ExplorerSearchOptions options;
    options.mode = mode_->indexOfSelectedItem();
    options.columns = columns_->indexOfSelectedItem();
    options.translate = translate_->state() == CheckState::on;
    options.thesaurus = thesaurus_->state() == CheckState::on;
    options.exact = exact_->text().toStdString();
    options.exclude = exclude_->text().toStdString();
    return options;
}

} // namespace zav
