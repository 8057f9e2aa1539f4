/*
 * Builds one of two help screens, chosen for good by the `guide` flag: a scrolling guide article
 * or the how-to page. The view is made at the first call of `view()`, and `buildGuide` does
 * nothing before that. Later calls of `buildGuide` pass the search text to the how-to page or,
 * when the guide's signature has changed, throw the old article away and build a new one from the
 * catalogue. Each section body becomes a text document held by a widget that lays it out for its
 * width, remembers the height and recolours the text on an appearance change.
 */
#include "pages/settings/NativeReferenceController.h"

#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/settings/NativeHelpViews.h"
#include "pages/settings/NativeHowToContent.h"
#include "platform/BundleInfo.h"
#include "platform/Utf8.h"
#include "settings/HelpCatalog.h"
#include "storage/app/ApplicationFolders.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <set>

namespace zav {

// ---- Guide body --------------------------------------------------------------------------------------

std::unique_ptr<QTextDocument> helpGuideBody(const QString& text) {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setDefaultFont(systemFont(13));
    QTextCursor cursor(document.get());
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    paragraph.setBottomMargin(6);
    // The first line starts at 16 - 16 = 0, where the bullet stands, and wrapped lines start at
    // 16. The tab stop brings the text after the bullet to that same edge, so the three values
    // must change together.
    paragraph.setLeftMargin(16);
    paragraph.setTextIndent(-16);
    paragraph.setTabPositions({QTextOption::Tab(16, QTextOption::LeftTab)});
    QTextCharFormat regular;
    regular.setFont(systemFont(13));
    regular.setForeground(NativePalette::textPrimary().resolve());
    QTextCharFormat bullet = regular;
    bullet.setForeground(NativePalette::textSecondary().resolve());
    QTextCharFormat semibold = regular;
    semibold.setFont(systemFont(13, QFont::DemiBold));

    const std::vector<GuideLine> lines = guideBodyLines(text.toStdString());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const GuideLine& line = lines[index];
        // A new document already holds one empty paragraph. The first line takes it over, because
        // `insertBlock` would leave a blank paragraph on top.
        if (index == 0) {
            cursor.setBlockFormat(paragraph);
        } else {
            cursor.insertBlock(paragraph);
        }
        cursor.insertText(QStringLiteral("•"), bullet);
        cursor.insertText(QStringLiteral("\t"), regular);
        // `from` is where the text not yet inserted begins. For "Press Space now" with the range 6
        // to 11 the loop inserts "Press " in regular and "Space" in semibold, and the call after
        // it adds " now". The ranges must ascend without overlap, since `start - from` is used as
        // a length. They count UTF-8 bytes, so they have to begin and end between two characters.
        std::size_t from = 0;
        for (const auto& [start, end] : line.semibold) {
            cursor.insertText(QString::fromStdString(line.text.substr(from, start - from)), regular);
            cursor.insertText(QString::fromStdString(line.text.substr(start, end - start)), semibold);
            from = end;
        }
        cursor.insertText(QString::fromStdString(line.text.substr(from)), regular);
    }
    if (!lines.empty()) {
        // The last paragraph's spacing would only pad the section below.
        QTextBlockFormat last = paragraph;
        last.setBottomMargin(0);
        // The cursor still stands in the paragraph inserted last, so no other one is changed.
        cursor.setBlockFormat(last);
    }
    return document;
}

NativeGuideBodyView::NativeGuideBodyView(std::unique_ptr<QTextDocument> document, QWidget* parent)
    : QWidget(parent)
    , document_(std::move(document)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The text is painted directly, without a child label, so this name is what a screen reader is
    // given.
    setAccessibleName(document_->toPlainText());
    document_->setTextWidth(640);
}

// Measuring leaves the document laid out at `width`, even though the method is const. Other code
// must not assume that the document still has the width it is painted at.
int NativeGuideBodyView::heightForWidth(int width) const {
    if (heightCache_ && heightCache_->first == width) {
        return heightCache_->second;
    }
    document_->setTextWidth(width);
    // Rounded up, so that a height of 81.2 gives 82 and the last line is not cut.
    heightCache_ = std::pair(width, static_cast<int>(std::ceil(document_->size().height())));
    return heightCache_->second;
}

QSize NativeGuideBodyView::sizeHint() const {
    // The width is rounded up as well, since a narrower one could wrap the longest line: 412.3
    // gives 413, while 900 is held at 640.
    if (!hintCache_) {
        // The ideal width is measured at 640, the widest a body is usually shown.
        const int width = static_cast<int>(std::ceil(std::min<qreal>(document_->idealWidth(), 640)));
        hintCache_ = QSize(width, heightForWidth(width));
    }
    return *hintCache_;
}

void NativeGuideBodyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A measurement may have left the document at another width than the widget has, and painting
    // it so would break the lines in the wrong places. When the widths agree, no new layout is
    // made.
    if (document_->textWidth() != width()) {
        document_->setTextWidth(width());
    }
    document_->drawContents(&painter);
}

bool NativeGuideBodyView::event(QEvent* event) {
    // Colours are set into the text: an appearance change sets them again.
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        // Fonts and text stay as they are, so the cached height and size hint remain right.
        QTextCursor cursor(document_.get());
        for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextFragment part = fragment.fragment();
                QTextCharFormat format = part.charFormat();
                // While its colour differs from that of the tab after it, the bullet forms a
                // fragment of its own and can be told by its text. The format holds a resolved
                // colour, not the palette entry, which is why it does not follow the appearance by
                // itself.
                const bool isBullet = part.text() == QStringLiteral("•");
                format.setForeground((isBullet ? NativePalette::textSecondary() : NativePalette::textPrimary()).resolve());
                cursor.setPosition(part.position());
                cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
        }
        update();
    }
    return QWidget::event(event);
}

// ---- Controller --------------------------------------------------------------------------------------

NativeReferenceController::NativeReferenceController(NativeLibraryModel& model, bool guide)
    : model_(model)
    , guide_(guide)
    , pendingStack_(std::make_unique<NativeStackView>(Qt::Vertical)) {
    // This pointer stays valid when the guide's `loadView` hands the stack to the scroll view. The
    // how-to page never does that, and there `pendingStack_` goes on owning it.
    stack_ = pendingStack_.get();
}

// Defined here, where the stack's full type is known: `std::unique_ptr` cannot delete a type that
// is only declared, as it is in the header.
NativeReferenceController::~NativeReferenceController() = default;

std::optional<QString> NativeReferenceController::workspaceSubtitle() const {
    if (guide_) {
        return QStringLiteral("The library, workflows and sound design explained.");
    }
    return std::nullopt;
}

QWidget* NativeReferenceController::headerActions() {
    // The controller does not own the bar. Once the bar is destroyed the `QPointer` is null, and
    // so is the result.
    return guideHeader_.data();
}

void NativeReferenceController::setGuideHeader(NativeSlidingSegments* bar) {
    guideHeader_ = bar;
}

QWidget& NativeReferenceController::view() {
    if (!view_) {
        loadView();
    }
    return *view_;
}

void NativeReferenceController::loadView() {
    if (guide_) {
        view_ = std::make_unique<QWidget>();
        stack_->setStackAlignment(StackAlignment::leading);
        stack_->setSpacing(24);
        stack_->setEdgeInsets(QMargins(24, 24, 24, 24));
        stack_->setObjectName(QStringLiteral("workspacePageStack"));
        auto scroll = makeVerticalScrollView(*pendingStack_.release());
        auto card = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(),
                                                    16, true, true);
        card->setBorderColour(NativePalette::cardBorder());
        card->setObjectName(QStringLiteral("guideArticle"));
        pinToEdges(*scroll.release(), *card, 0);
        pinToEdgesWithInsets(*card.release(), *view_, 8, 24, 24, 24);
        // `view_` has to be set by now, since `buildGuide` returns at once without it.
        buildGuide(QString());
        return;
    }
    auto surface = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0,
                                                   false, false);
    // `view_` owns the surface, so when the controller is gone the surface is too. The action
    // handler tests this pointer first and then ends a late call without touching `this`.
    QPointer<QWidget> alive(surface.get());
    auto content = std::make_unique<NativeHowToContent>(model_.catalog(), [this, alive](const QString& name) {
        if (alive && onAction) {
            onAction(name);
        }
    });
    howToContent_ = content.get();
    howToContent_->setSoundActionsAvailable(!model_.selectedItems().empty() || model_.currentItem().has_value());
    pinToEdges(*content.release(), *surface, 0);
    view_ = std::move(surface);
}

void NativeReferenceController::buildGuide(const QString& searchText) {
    // The signature stays unset here, so a call made too early cannot cause the first real build
    // to be skipped.
    if (!view_) {
        return;
    }
    if (!guide_) {
        // The selection or the current item may have changed since the last call, so the buttons
        // are set again even for an unchanged text.
        howToContent_->setSoundActionsAvailable(!model_.selectedItems().empty() || model_.currentItem().has_value());
        howToContent_->applyQuery(searchText);
        return;
    }
    std::string signature = zav::guideSignature(model_.libraryRevision(), model_.items().size(), searchText.toStdString());
    // Before the first build the stored signature is an empty optional, which equals no string, so
    // that build always runs.
    if (signature == guideSignature_) {
        return;
    }
    guideSignature_ = std::move(signature);
    rebuildGuide(searchText);
}

std::unique_ptr<NativeStackView> makeGuideArticle(const std::vector<GuideSection>& sections, std::int64_t sounds,
                                                  std::int64_t packs, bool comparisonBuild, std::string_view trimmedQuery) {
    auto article = std::make_unique<NativeStackView>(Qt::Vertical);
    article->setObjectName(QStringLiteral("guideSections"));
    article->setStackAlignment(StackAlignment::fill);
    article->setSpacing(24);
    for (const GuideSection& section : sections) {
        // The query is tested against the filled text, so a search matches what the reader sees,
        // counts included, and not the raw catalogue text.
        const std::string body = guideBodyFilled(section.body, sounds, packs, comparisonBuild);
        if (!guideSectionShown(section.title, body, trimmedQuery)) {
            continue;
        }
        auto* shown = new NativeStackView(Qt::Vertical);
        shown->setStackAlignment(StackAlignment::fill);
        shown->setSpacing(12);
        shown->setObjectName(QStringLiteral("guideSection"));
        auto title = makeWrappingLabel(QString::fromStdString(section.title), TextStyle::headline, false);
        title->setFont(systemFont(15, QFont::DemiBold));
        shown->addArrangedView(*title.release());
        shown->addArrangedView(*new NativeGuideBodyView(helpGuideBody(QString::fromStdString(body))));
        // Asks the article, not the loop index: if the first two sections are filtered out, the
        // third is the first one shown and gets no hairline above it.
        if (!article->arrangedViews().isEmpty()) {
            article->addArrangedView(*new NativeHelpSeparator);
        }
        article->addArrangedView(*shown);
    }
    return article;
}

void NativeReferenceController::rebuildGuide(const QString& query) {
    ++guideBuilds_;
    const auto& items = model_.items();
    // Packs are counted by distinct name: sounds from packs A, B and A give 2. The views point
    // into the model's items, which must not change before the count is taken.
    std::set<std::string_view> packs;
    for (const auto& item : items) {
        packs.insert(item.pack);
    }
    for (QWidget* old : stack_->arrangedViews()) {
        delete old;
    }
    auto article = makeGuideArticle(guideSections(model_.catalog()), static_cast<std::int64_t>(items.size()),
                                    static_cast<std::int64_t>(packs.size()),
                                    comparisonBuildTag(mainBundleInfo()).has_value(),
                                    trimmedWhitespaceAndNewlines(query.toStdString()));
    NativeStackView& shown = *article.release();
    stack_->addArrangedView(shown);
    // The outer stack aligns to the leading edge, so the article is tied to the stack's width here
    // and its text wraps to the space there is.
    stack_->setMatchesStackWidth(shown, true);
}

} // namespace zav
