#pragma once

#include "controls/buttons/NativeButton.h"
#include "controls/layout/LayoutKit.h"
#include "controls/text/NativeLabel.h"
#include "settings/HelpCatalog.h"

#include <QImage>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// The small views the how-to page's topic cards are made of: a shortcut drawn as a key, a feature's
// row with its icon, keycaps, note and action button, the hairline between rows, and a fixed or fitted
// label of the page's action bar. Built in code; main thread only.
namespace zav {

class NativeStackView;

// A wrapping label of the help pages (a label keeps its own measurements while what they depend on
// stays, so a page of hundreds of rows laid out again at every keystroke measures no text anew).
class NativeHelpLabel final : public NativeLabel {
public:
    using NativeLabel::NativeLabel;
};

// `makeWrappingLabel`'s label.
std::unique_ptr<NativeHelpLabel> makeHelpLabel(const QString& text, TextStyle style, bool secondary);

// A template symbol 16 × 16 drawn in a colour resolved at every paint (so appearance changes need no work).
class NativeHelpSymbolView final : public QWidget {
public:
    NativeHelpSymbolView(const QString& symbol, QWidget* parent = nullptr);
    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QImage image_;
};

// A shortcut drawn as a key: its text centred on a rounded keycap 22 high.
class NativeHelpKeycap final : public QWidget {
public:
    explicit NativeHelpKeycap(const QString& text, QWidget* parent = nullptr);

    NativeLabel& label() const { return *label_; }
    // The keycap's width for `text` in `font`: the text's width rounded up plus 12, at least 22.
    static int keycapWidth(const QString& text, const QFont& font);
    QSize sizeHint() const override;

private:
    NativeLabel* label_;
};

// A row's action button: a symbol alone, 32 × 32.
class NativeHelpActionButton final : public NativeButton {
public:
    NativeHelpActionButton(const QString& symbol, Handler handler, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
};

// The symbol a row's action button shows for a feature name.
QString helpActionSymbol(const std::string& featureName);

// One feature of a topic card.
class NativeHelpFeatureRow final : public QWidget {
public:
    NativeHelpFeatureRow(NativeHelpFeature feature, std::function<void(const QString& name)> onAction,
                         QWidget* parent = nullptr);

    const NativeHelpFeature& feature() const { return feature_; }
    NativeLabel& descriptionLabel() const { return *descriptionLabel_; }
    NativeHelpSymbolView* icon() const { return icon_; }
    NativeHelpActionButton* actionButton() const { return actionButton_; }
    NativeLabel* titleLabel() const { return title_; }
    NativeLabel* noteLabel() const { return note_; }
    const std::vector<NativeHelpKeycap*>& keycaps() const { return keycaps_; }

private:
    NativeHelpFeature feature_;
    NativeLabel* descriptionLabel_ = nullptr;
    NativeHelpSymbolView* icon_ = nullptr;
    NativeHelpActionButton* actionButton_ = nullptr;
    NativeLabel* title_ = nullptr;
    NativeLabel* note_ = nullptr;
    std::vector<NativeHelpKeycap*> keycaps_;
};

// The hairline between two rows of a card: the border colour at 60 %.
class NativeHelpSeparator final : public QWidget {
public:
    explicit NativeHelpSeparator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label of the page's action bar, `fixedWidth` wide when set, else as wide as its text; 18 high. The
// action bar sizes it as a spacer (no 32-pixel minimum).
class NativeHelpMetadata final : public QWidget, public NativeActionRowSpacer {
public:
    NativeHelpMetadata(NativeLabel& label, std::optional<qreal> fixedWidth, QWidget* parent = nullptr);

    NativeLabel& label() const { return *label_; }
    std::optional<qreal> fixedWidth() const { return fixedWidth_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    NativeLabel* label_;
    std::optional<qreal> fixedWidth_;
};

} // namespace zav
