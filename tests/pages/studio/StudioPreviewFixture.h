#pragma once

// The editor page with a one-layer sound, and a short 16:9 test-pattern movie the tests attach as its
// reference video (made with the ffmpeg tool).
#include "StudioLookFixture.h"
#include "TemporaryFolder.h"
#include "TestClips.h"

#include "composition/engine/StudioVideoAnalysis.h"
#include "pages/studio/NativeStudioVideoPreview.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/views/NativeStudioPreviewSplit.h"
#include "studio/views/NativeStudioSplitView.h"

#include <QSplitter>

namespace zav::testing {

class StudioPreviewFixture : public StudioLookFixture {
protected:
    template <typename T = QWidget>
    T* find(const QString& name) {
        return page->editPage()->findChild<T*>(name);
    }
    const StudioEditorWidgets& editor() { return page->editor(); }
    const StudioPreviewWidgets& preview() { return page->previewWidgets(); }
    NativeStudioPreviewSplit& split() { return *preview().previewSplit; }
    QWidget& pane() { return *preview().videoPane; }

    // A one-layer sound open in the editor, every posted step run.
    void openSound() {
        openOneLayerSound();
        settle();
    }
    // Renders, reads, posted steps and layouts until nothing is left.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            while (utility.runPending() > 0) {
            }
            drain();
            test::runPostedEvents();
        }
    }
    // Attaches a 16:9 test pattern as the open sound's reference video.
    void attachVideo() {
        const std::filesystem::path clip = movies.path() / "Harbour.mp4";
        if (!std::filesystem::exists(clip)) {
            ASSERT_TRUE(makeVideoClip(clip, "testsrc=s=320x180:r=25:d=2"));
        }
        page->session().setReferenceVideo(StudioVideoAnalysis::inspect(clip));
        settle();
        // The player's decoder hands its first frame over from its own thread.
        if (preview().videoPreview && !pane().isHidden()) {
            queue.runUntil([&] { return !preview().videoPreview->picture().isNull(); }, MainQueue::Seconds(10));
            settle();
        }
    }

    TemporaryFolder movies{"studio-preview-movies"};
};

} // namespace zav::testing
