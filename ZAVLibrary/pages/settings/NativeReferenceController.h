#pragma once

#include "controls/buttons/NativeSlidingSegments.h"
#include "pages/host/WorkspacePages.h"
#include "settings/HelpCatalog.h"

#include <QPointer>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The two help screens of the window: the how-to page ("howto"), the catalogued actions by topic, and
// the guide ("guide"), an article of sections that explains the library, the workflows and sound
// design, filled with the library's counts and filtered by the header search. Main thread only.
namespace zav {

class NativeHowToContent;
class NativeLibraryModel;
class NativeStackView;

// One guide body as bulleted lines: system 13 regular in the primary colour with the bullets in the
// secondary colour and shortcut texts in semibold; line spacing 3, paragraph spacing 6, a hanging
// indent of 16.
std::unique_ptr<QTextDocument> helpGuideBody(const QString& text);

// The guide's article: the sections shown for the trimmed query, filled with the counts, a hairline
// between two sections.
std::unique_ptr<NativeStackView> makeGuideArticle(const std::vector<GuideSection>& sections, std::int64_t sounds,
                                                  std::int64_t packs, bool comparisonBuild, std::string_view trimmedQuery);

// A guide body on the page: the document above, as tall as it needs for its width.
class NativeGuideBodyView final : public QWidget {
public:
    explicit NativeGuideBodyView(std::unique_ptr<QTextDocument> document, QWidget* parent = nullptr);
    const QTextDocument& document() const { return *document_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<QTextDocument> document_;
    // Laying the text out is the costly part: the last width asked for and its height, and the hint.
    mutable std::optional<std::pair<int, int>> heightCache_;
    mutable std::optional<QSize> hintCache_;
};

class NativeReferenceController final : public ReferencePage {
public:
    NativeReferenceController(NativeLibraryModel& model, bool guide);
    ~NativeReferenceController() override;

    QWidget& view() override;
    bool isViewLoaded() const override { return view_ != nullptr; }
    bool providesHeaderActions() const override { return true; }
    QWidget* headerActions() override;
    std::optional<QString> workspaceSubtitle() const override;

    void buildGuide(const QString& searchText) override;
    void setGuideHeader(NativeSlidingSegments* bar) override;

    bool guide() const { return guide_; }
    NativeStackView& stack() const { return *stack_; }
    const std::optional<std::string>& guideSignature() const { return guideSignature_; }
    NativeHowToContent* howToContent() const { return howToContent_; }
    // How often the guide's article was built.
    int guideBuilds() const { return guideBuilds_; }

    std::function<void()> onTour;
    std::function<void()> onPractice;

private:
    void loadView();
    void rebuildGuide(const QString& query);

    NativeLibraryModel& model_;
    bool guide_;
    QPointer<NativeSlidingSegments> guideHeader_;
    std::unique_ptr<QWidget> view_;
    NativeStackView* stack_; // owned by the view once it is loaded, else by `pendingStack_`
    std::unique_ptr<NativeStackView> pendingStack_;
    std::optional<std::string> guideSignature_;
    NativeHowToContent* howToContent_ = nullptr;
    int guideBuilds_ = 0;
};

} // namespace zav
