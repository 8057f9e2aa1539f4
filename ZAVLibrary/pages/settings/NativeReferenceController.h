#pragma once

#include "controls/NativeSlidingSegments.h"
#include "shell/WorkspacePages.h"

#include <QPointer>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
