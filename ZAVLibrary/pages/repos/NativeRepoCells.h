#pragma once

#include "controls/buttons/NativeButton.h"

#include <QWidget>

namespace zav {

class MainQueue;
class NativeWaveformView;

// The small views of the repository page's tables and sources list. They only lay out and draw; the page
// fills them. Made in code on the main thread.

// A square image button of a preview cell: 32 × 32 whatever its title or image.
class NativeRepoIconButton final : public NativeButton {
    Q_OBJECT

public:
    using NativeButton::NativeButton;
    QSize sizeHint() const override { return {32, 32}; }
    QSize minimumSizeHint() const override { return {32, 32}; }
};

// The waveform cell of a downloads row: a compact waveform without region selection, 12 in from either
// side, 30 high and centred vertically.
class NativeRepoWaveCell final : public QWidget {
    Q_OBJECT

public:
    explicit NativeRepoWaveCell(MainQueue& queue, QWidget* parent = nullptr);
    NativeWaveformView& waveform() const { return *waveform_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NativeWaveformView* waveform_; // a child
};

// The preview cell of the downloads and results rows: a play button 32 × 32, centred. Its handler does
// nothing until the page gives it one.
class NativeRepoPreviewCell final : public QWidget {
    Q_OBJECT

public:
    explicit NativeRepoPreviewCell(QWidget* parent = nullptr);
    NativeRepoIconButton& button() const { return *button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NativeRepoIconButton* button_; // a child
};

// The rounded background behind a row of the sources list: radius 10, "#EFEFF2" light, "#333337" dark,
// drawn over the whole bounds in the appearance of the moment.
class NativeSourceRowWell final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSourceRowWell(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
