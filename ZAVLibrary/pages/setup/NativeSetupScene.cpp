/*
 * Draws a 520 by 260 stage of layers and moves it along by counting ticks. rebuild() makes the
 * layers for the scene's kind and keeps raw pointers to the ones that change later: the typed
 * text, the result rows and the highlight. Each timer tick calls step(), which compares tick_ with
 * fixed moments, changes layers or gives them animations, and asks for a repaint; paintEvent()
 * then draws the stage at the queue's present time. After the last moment restart() builds a new
 * stage, so no layer pointer may be used across a rebuild.
 */
#include "pages/setup/NativeSetupScene.h"

#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"

#include <QPainter>

#include <chrono>
#include <cmath>

namespace zav {
namespace {

// The colours of one build of a scene, resolved under the appearance of that moment.
struct SceneColours {
    bool dark = false;
    QColor primary;
    QColor secondary;
    QColor separator;
    QColor accent;
    QColor keycap;
    QColor waveRest;
    QColor selection;
    QColor alertRed;

    // Reads the appearance once and resolves each colour against it, so one build can't mix light
    // and dark values. The result is a snapshot: layers coloured from it keep their colours until
    // they are built or filled again.
    static SceneColours now() {
        const Appearance appearance = NativePalette::currentAppearance();
        SceneColours colours;
        colours.dark = appearance.dark;
        colours.primary = NativePalette::textPrimary().resolve(appearance);
        colours.secondary = NativePalette::textSecondary().resolve(appearance);
        colours.separator = NativePalette::hairline().resolve(appearance);
        colours.accent = NativePalette::accent().resolve(appearance);
        colours.keycap = NativePalette::controlFill().resolve(appearance);
        colours.waveRest = NativePalette::textTertiary().resolve(appearance);
        colours.selection = NativePalette::accentWash().resolve(appearance);
        colours.alertRed = NativePalette::danger().resolve(appearance);
        return colours;
    }
};

// Replaces the colour's own alpha instead of multiplying it, so a colour that was already
// translucent ends at exactly `value`.
QColor alpha(QColor colour, double value) {
    colour.setAlphaF(static_cast<float>(value));
    return colour;
}

// The frame is in the parent layer's coordinates. Names matter: step() and showStillFrame() look
// layers up by them and skip what they don't find, so a renamed layer loses its animation without
// any error.
std::unique_ptr<SceneLayer> layerAt(const QRectF& frame, const QString& name = QString()) {
    auto layer = std::make_unique<SceneLayer>();
    layer->frame = frame;
    layer->name = name;
    return layer;
}

std::unique_ptr<SceneLayer> textLayer(const QRectF& frame, const QString& text, int size, QFont::Weight weight,
                                      const QColor& colour, bool centred = false) {
    auto layer = layerAt(frame);
    layer->text = text;
    layer->font = systemFont(size, weight);
    layer->textColour = colour;
    layer->centredText = centred;
    return layer;
}

std::unique_ptr<SceneLayer> panel(const QRectF& frame, const SceneColours& colours, const QString& name) {
    auto layer = layerAt(frame, name);
    layer->cornerRadius = 14;
    layer->background = colours.dark ? QColor(0x1F, 0x1F, 0x23) : QColor(Qt::white);
    layer->border = alpha(colours.accent, colours.dark ? 0.55 : 0.35);
    layer->shadow = colours.accent;
    layer->shadowOpacity = colours.dark ? 0.45 : 0.25;
    layer->shadowRadius = 22;
    return layer;
}

// The 18 high text is centred by hand: in a 36 high cap it starts at (36 - 18) / 2 = 9.
std::unique_ptr<SceneLayer> keycap(const QRectF& frame, const QString& text, const SceneColours& colours) {
    auto layer = layerAt(frame, QStringLiteral("key"));
    layer->cornerRadius = 8;
    layer->background = colours.keycap;
    layer->border = colours.separator;
    layer->shadow = Qt::black;
    layer->shadowOpacity = 0.25;
    layer->shadowOffset = {0, 2};
    layer->add(textLayer(QRectF(0, (frame.height() - 18) / 2, frame.width(), 18), text, 14, QFont::DemiBold,
                         colours.primary, true));
    return layer;
}

// The circle has its centre at 5.5 and a radius of 5.5, so its rim crosses the diagonal at about
// 9.4; the handle starts at 9.5, just touching it.
std::unique_ptr<SceneLayer> searchGlyph(QPointF at, const SceneColours& colours) {
    auto layer = layerAt(QRectF(at, QSizeF(15, 15)));
    layer->path.addEllipse(QRectF(0, 0, 11, 11));
    layer->path.moveTo(9.5, 9.5);
    layer->path.lineTo(14, 14);
    layer->stroke = colours.secondary;
    layer->lineWidth = 1.6;
    return layer;
}

// Draws one 2 wide bar every 4 units, so a width of 80 gives 20 bars; with `played` the first 10
// take the accent. The heights come from a sine of seed and index, not from audio, so the same
// seed gives the same wave in each build.
std::unique_ptr<SceneLayer> miniWave(const QRectF& frame, int seed, bool played, const SceneColours& colours) {
    auto layer = layerAt(frame);
    const int bars = static_cast<int>(std::floor(frame.width() * 0.25));
    for (int i = 0; i < bars; ++i) {
        // The factor stays between 0.2 and 1, so no bar vanishes or leaves the frame. Bar 0 has a
        // sine of 0 and gets the minimum: 3.6 in a frame 18 high.
        const double height = (std::abs(std::sin((seed + 3) * i * 0.37)) * 0.8 + 0.2) * frame.height();
        auto bar = layerAt(QRectF(4.0 * i, (frame.height() - height) / 2, 2, height));
        bar->cornerRadius = 1;
        bar->background = played && i < bars / 2 ? colours.accent : colours.waveRest;
        layer->add(std::move(bar));
    }
    return layer;
}

// Positions on the right are measured back from the row's width: at 424 the chip spans 228 to 290
// and the wave 304 to 408. The play triangle is centred on y 22, the middle of a 44 high row.
std::unique_ptr<SceneLayer> resultRow(const QRectF& frame, const NativeSetupScene::Row& row, int seed,
                                      const SceneColours& colours) {
    const double width = frame.width();
    auto layer = layerAt(frame);
    auto play = layerAt(QRectF(0, 0, width, frame.height()), QStringLiteral("play"));
    play->path.moveTo(18, 17);
    play->path.lineTo(26, 22);
    play->path.lineTo(18, 27);
    play->path.closeSubpath();
    play->fill = alpha(colours.secondary, 0.6);
    layer->add(std::move(play));
    layer->add(textLayer(QRectF(38, 7, width - 170, 16), row.title, 12, QFont::Medium, colours.primary));
    layer->add(textLayer(QRectF(38, 23, width - 170, 14), row.detail, 10, QFont::Normal, colours.secondary));
    if (!row.chip.isEmpty()) {
        auto chip = layerAt(QRectF(width - 196, 12, 62, 20), QStringLiteral("chip"));
        chip->cornerRadius = 10;
        chip->background = alpha(colours.accent, colours.dark ? 0.25 : 0.14);
        chip->add(textLayer(QRectF(0, 3, 62, 14), row.chip, 10, QFont::Medium, colours.primary, true));
        layer->add(std::move(chip));
    }
    layer->add(miniWave(QRectF(width - 120, 13, 104, 18), seed, false, colours));
    // Rows start hidden; revealRows() or showStillFrame() makes them visible.
    layer->opacity = 0;
    return layer;
}

} // namespace

QString NativeSetupScene::kindName(Kind kind) {
    switch (kind) {
    case Kind::quick:
        return QStringLiteral("quick");
    case Kind::describe:
        return QStringLiteral("describe");
    case Kind::send:
        return QStringLiteral("send");
    }
    // Reached only by a value outside the enum, since each listed kind returns above.
    return QStringLiteral("quick");
}

// The lists are function statics, so the returned reference stays valid between calls. The send
// scene has no result list and gets the empty one.
const std::vector<NativeSetupScene::Row>& NativeSetupScene::rowsOf(Kind kind) {
    static const std::vector<Row> quick = {
        {QStringLiteral("door_slam_heavy_wood.wav"), QStringLiteral("Foley · Doors · 1.8 s"), {}},
        {QStringLiteral("metal_door_impact_02.wav"), QStringLiteral("Foley · Doors · 2.3 s"), {}},
        {QStringLiteral("warehouse_door_close.aif"), QStringLiteral("Foley · Doors · 3.1 s"), {}},
    };
    static const std::vector<Row> describe = {
        {QStringLiteral("creak_old_cabinet_03.wav"), QStringLiteral("Foley · 2.6 s"), QStringLiteral("creak")},
        {QStringLiteral("wood_door_squeak_short.wav"), QStringLiteral("Foley · 0.9 s"), QStringLiteral("wooden")},
        {QStringLiteral("barn_door_open_slow.wav"), QStringLiteral("Foley · 4.2 s"), QStringLiteral("door")},
        {QStringLiteral("floorboard_step_creak.wav"), QStringLiteral("Foley · 1.1 s"), QStringLiteral("creak")},
    };
    static const std::vector<Row> none;
    return kind == Kind::quick ? quick : kind == Kind::describe ? describe : none;
}

QString NativeSetupScene::queryOf(Kind kind) {
    return kind == Kind::quick      ? QStringLiteral("heavy door slam")
           : kind == Kind::describe ? QStringLiteral("short wooden door creak")
                                    : QString();
}

// "Ctrl+Alt+Space" loses "Space", then the trailing "+", and gives "Ctrl+Alt" and "space". The
// match is case-sensitive, and the result has one or two entries, which rebuild() relies on when
// it computes the width of the caps.
std::vector<QString> NativeSetupScene::keycapTexts(const QString& shortcut) {
    if (!shortcut.contains(QStringLiteral("Space"))) {
        return {shortcut};
    }
    QString rest = shortcut;
    rest.remove(QStringLiteral("Space"));
    while (rest.endsWith(QLatin1Char('+')) || rest.endsWith(QLatin1Char(' '))) {
        rest.chop(1);
    }
    return {rest, QStringLiteral("space")};
}

NativeSetupScene::NativeSetupScene(Kind kind, QString shortcut, MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , shortcut_(std::move(shortcut))
    , queue_(queue) {
    setAccessibleName(QStringLiteral("Demonstration: ") + kindName(kind));
    // Clicks pass through to whatever lies beneath, as the scene only shows and takes no input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stage must exist even without a parent, because stage() and paintEvent() dereference it
    // unchecked.
    rebuild();
    // A parent given to the constructor is set while the base class is being built, when this
    // class's event() can't be called yet, so the start has to be made here.
    if (inWindow()) {
        windowChanged();
    }
}

NativeSetupScene::~NativeSetupScene() {
    *alive_ = false;
    stopTimer();
}

// Animation start times and painting both use this clock. Taking either from another clock would
// put the animations out of step with the ticks.
double NativeSetupScene::now() const {
    return std::chrono::duration<double>(queue_.now().time_since_epoch()).count();
}

// Having a parent is enough, even if that parent is hidden; a scene without one counts only while
// it is a visible window itself.
bool NativeSetupScene::inWindow() const {
    return parentWidget() != nullptr || (isWindow() && isVisible());
}

void NativeSetupScene::stopTimer() {
    timer_.cancel();
    timer_ = TimerHandle();
}

// Stops the old timer before anything else, so repeated calls can't leave two timers advancing the
// same tick_. Leaving a window ends there; entering one starts again from the first frame.
void NativeSetupScene::windowChanged() {
    stopTimer();
    if (!inWindow()) {
        return;
    }
    rebuild();
    if (SystemAccessibility::shared().reduceMotion()) {
        showStillFrame();
        return;
    }
    // The tick holds a bare `this`, so it also carries a weak reference to alive_, which expires
    // with the scene and turns a late tick into nothing.
    std::weak_ptr<bool> alive = alive_;
    timer_ = queue_.every(MainQueue::Seconds(kTickSeconds), [this, alive] {
        if (!alive.expired()) {
            step();
        }
    });
}

bool NativeSetupScene::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // ParentChange covers both gaining and losing a parent. Show matters only for a scene that is
    // its own window, since inWindow() asks for visibility just in that case.
    if (event->type() == QEvent::ParentChange || (event->type() == QEvent::Show && isWindow())) {
        windowChanged();
    } else if (event->type() == NativePalette::appearanceChangeEvent()) {
        // Colours are stored in the layers, so a new appearance needs a new build. That sets tick_
        // back to 0, and a running timer carries on from there.
        rebuild();
        update();
    }
    return handled;
}

// Replacing stage_ destroys the old layers, so the raw pointers into it are cleared along with it.
// The send branch returns early and leaves typed_ and highlight_ null and rows_ empty, which the
// helpers check for.
void NativeSetupScene::rebuild() {
    const SceneColours colours = SceneColours::now();
    stage_ = layerAt(QRectF(0, 0, 520, 260));
    rows_.clear();
    highlight_ = nullptr;
    typed_ = nullptr;
    tick_ = 0;
    typedText_.clear();
    SceneLayer& stage = *stage_;
    if (kind_ == Kind::send) {
        auto timeline = layerAt(QRectF(40, 120, 440, 128), QStringLiteral("timeline"));
        timeline->cornerRadius = 12;
        timeline->background = colours.dark ? QColor(0x19, 0x19, 0x1C) : QColor(0xF2, 0xF2, 0xF5);
        timeline->border = colours.separator;
        struct Track {
            double x, y, width;
            const char* hex;
        };
        for (const Track& track : {Track{16, 10, 150, "#7A8BB8"}, Track{190, 10, 170, "#7A8BB8"},
                                   Track{16, 50, 120, "#6E9C7F"}, Track{250, 90, 140, "#B08A6A"}}) {
            auto lane = layerAt(QRectF(track.x, track.y, track.width, 28));
            lane->cornerRadius = 6;
            lane->background = alpha(QColor(QString::fromLatin1(track.hex)), colours.dark ? 0.55 : 0.4);
            timeline->add(std::move(lane));
        }
        auto playhead = layerAt(QRectF(200, 0, 2, 128));
        playhead->background = alpha(colours.alertRed, 0.8);
        timeline->add(std::move(playhead));
        // The clip sits directly after the playhead (200 + 2 = 202), in the lane of the third
        // track, which ends at 136 and leaves the place free. It stays invisible until the card
        // has arrived.
        auto landed = layerAt(QRectF(202, 50, 120, 28), QStringLiteral("landed"));
        landed->cornerRadius = 6;
        landed->background = alpha(colours.accent, 0.85);
        landed->shadow = colours.accent;
        landed->shadowOpacity = 0.8;
        landed->shadowRadius = 12;
        landed->opacity = 0;
        timeline->add(std::move(landed));
        stage.add(std::move(timeline));
        auto card = panel(QRectF(120, 14, 280, 54), colours, QStringLiteral("card"));
        card->add(textLayer(QRectF(14, 10, 170, 16), QStringLiteral("door_slam_heavy_wood.wav"), 12, QFont::Medium,
                            colours.primary));
        card->add(
            textLayer(QRectF(14, 28, 170, 14), QStringLiteral("1.8 s · edited"), 10, QFont::Normal, colours.secondary));
        card->add(miniWave(QRectF(186, 18, 80, 18), 2, true, colours));
        stage.add(std::move(card));
        stage.add(keycap(QRectF(420, 22, 52, 36), QStringLiteral("⌘↩"), colours));
        update();
        return;
    }
    QRectF panelFrame(40, 18, 440, 236);
    if (kind_ == Kind::quick) {
        const std::vector<QString> keys = keycapTexts(shortcut_);
        // Two caps take 2 * 64 + 10 = 138, so the first starts at (520 - 138) / 2 = 191 and the
        // second 74 further, at 265. The subtraction of 1 is unsigned and needs at least one cap.
        const double total = static_cast<double>(keys.size()) * 64 + static_cast<double>(keys.size() - 1) * 10;
        double x = (520 - total) / 2;
        for (const QString& key : keys) {
            stage.add(keycap(QRectF(x, 6, 64, 36), key, colours));
            x += 74;
        }
        // Below the caps there is room for three rows: the last ends at 52 + 2 * 46 + 44 = 188 of
        // 196. The taller default panel holds the four of the describe scene, ending at 234 of
        // 236.
        panelFrame = QRectF(40, 58, 440, 196);
    }
    auto box = panel(panelFrame, colours, QStringLiteral("panel"));
    box->add(searchGlyph({18, 15}, colours));
    auto typed = textLayer(QRectF(42, 13, 380, 20), QString(), 15, QFont::Normal, colours.primary);
    // The pointer stays good when `box` moves into the stage later, as moving the owner doesn't
    // move the layer itself.
    typed_ = &box->add(std::move(typed));
    auto line = layerAt(QRectF(0, 44, 440, 1));
    line->background = colours.separator;
    box->add(std::move(line));
    auto highlight = layerAt(QRectF(8, 52, 424, 44));
    highlight->cornerRadius = 10;
    highlight->background = colours.selection;
    highlight->border = alpha(colours.accent, 0.3);
    highlight->opacity = 0;
    highlight_ = &box->add(std::move(highlight));
    const auto& rows = rowsOf(kind_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The offset gives the describe rows seeds 5 to 8, so their waves differ from those of the
        // quick rows, 0 to 2.
        const int seed = kind_ == Kind::quick ? static_cast<int>(i) : static_cast<int>(i) + 5;
        rows_.push_back(&box->add(resultRow(QRectF(8, 52 + 46.0 * static_cast<double>(i), 424, 44), rows[i], seed,
                                            colours)));
    }
    stage.add(std::move(box));
    update();
}

// Stores the final opacity at once and lets the animations play from the starting values, so the
// layer is simply visible when they are over. Properties with a single value use the first number
// of each pair; the second stays 0.
void NativeSetupScene::reveal(SceneLayer& layer, double delay) {
    const double begin = now() + delay;
    layer.addAnimation({QStringLiteral("fade"), SceneProperty::opacity, {{0, 0}, {1, 0}}, begin, 0.3, sceneCurve()});
    layer.addAnimation({QStringLiteral("rise"), SceneProperty::translationY, {{6, 0}, {0, 0}}, begin, 0.35, sceneCurve()});
    layer.opacity = 1;
}

// Shows as many characters as ticks have passed since `start`: with start 9, tick 14 shows 5,
// "heavy". Ticks before the start or beyond the full text change nothing, so step() can call it on
// each tick.
void NativeSetupScene::typeText(const QString& text, int start) {
    const int typedCount = tick_ - start;
    if (typedCount < 0 || typedCount > text.size() || !typed_) {
        return;
    }
    typedText_ = text.left(typedCount);
    typed_->text = typedText_;
}

// Each row starts `spacing` seconds after the one above: at 0.08 the third begins 0.16 s after the
// first.
void NativeSetupScene::revealRows(double spacing) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        reveal(*rows_[i], spacing * static_cast<double>(i));
    }
}

// Fades the highlight in on its first use and slides it afterwards, telling the two apart by the
// opacity on screen. Rows out of range are ignored.
void NativeSetupScene::moveHighlight(std::size_t row) {
    if (!highlight_ || row >= rows_.size()) {
        return;
    }
    const double target = rows_[row]->frame.center().y();
    const double height = highlight_->frame.height();
    if (highlight_->presentationValue(SceneProperty::opacity, now()) > 0) {
        // The start is read before the frame changes, so the slide begins where the highlight is
        // seen now, even in the middle of another move. positionY is the layer's centre, hence the
        // half height taken off to get the top.
        const double from = highlight_->presentationValue(SceneProperty::positionY, now());
        highlight_->addAnimation({QStringLiteral("move"), SceneProperty::positionY, {{from, 0}, {target, 0}}, now(),
                                  0.25, sceneCurve()});
        highlight_->frame.moveTop(target - height / 2);
    } else {
        highlight_->frame.moveTop(target - height / 2);
        reveal(*highlight_, 0);
    }
    // The colours of the last build aren't kept, so they are resolved again. Every row's triangle
    // is set, which also returns the previously chosen one to grey.
    const SceneColours colours = SceneColours::now();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (SceneLayer* play = rows_[i]->child(QStringLiteral("play"))) {
            play->fill = i == row ? colours.accent : alpha(colours.secondary, 0.6);
        }
    }
}

// The fade is added after rebuild() because it belongs to the new stage; before it, it would
// vanish with the old one.
void NativeSetupScene::restart() {
    rebuild();
    stage_->addAnimation({QStringLiteral("restart"), SceneProperty::opacity, {{0, 0}, {1, 0}}, now(), 0.35,
                          QEasingCurve::Linear});
}

// The closing update() also drives the animations: a fade of 0.35 s gets about five repaints at
// one tick each 0.07 s.
void NativeSetupScene::step() {
    ++tick_;
    const QString query = queryOf(kind_);
    const int length = static_cast<int>(query.size());
    // With the 15 characters of its query, typing fills ticks 9 to 24, the rows come at 26, the
    // highlight moves at 30, 40 and 50, and the loop ends at 77.
    if (kind_ == Kind::quick) {
        constexpr int kStart = 9;
        if (tick_ == 4) {
            // There may be two caps with the same name, so the loop presses each one; find() would
            // return a single layer.
            for (const auto& layer : stage_->sublayers) {
                if (layer->name == QStringLiteral("key")) {
                    layer->addAnimation({QStringLiteral("press"), SceneProperty::translationY, {{0, 0}, {2, 0}, {0, 0}},
                                         now(), 0.28, QEasingCurve::Linear});
                }
            }
        } else if (tick_ == 6) {
            if (SceneLayer* box = stage_->find(QStringLiteral("panel"))) {
                SceneAnimation pop{QStringLiteral("pop"), SceneProperty::scale, {{0.94, 0}, {1, 0}}, now(),
                                   sceneSpringDuration(), QEasingCurve::Linear};
                pop.spring = true;
                box->addAnimation(pop);
            }
        }
        typeText(query, kStart);
        if (tick_ == kStart + length + 2) {
            revealRows(0.08);
        } else if (tick_ == kStart + length + 6) {
            moveHighlight(0);
        } else if (tick_ == kStart + length + 16) {
            moveHighlight(1);
        } else if (tick_ == kStart + length + 26) {
            moveHighlight(0);
        } else if (tick_ > kStart + length + 52) {
            restart();
        }
    } else if (kind_ == Kind::describe) {
        // The query has 23 characters, so typing ends at tick 26, rows come at 28, chips grow at
        // 34, the highlight moves at 38 and 48, and the loop ends at 77.
        constexpr int kStart = 3;
        typeText(query, kStart);
        if (tick_ == kStart + length + 2) {
            revealRows(0.09);
        } else if (tick_ == kStart + length + 8) {
            for (SceneLayer* row : rows_) {
                if (SceneLayer* chip = row->child(QStringLiteral("chip"))) {
                    chip->addAnimation(
                        {QStringLiteral("glow"), SceneProperty::scale, {{0.85, 0}, {1, 0}}, now(), 0.3, sceneCurve()});
                }
            }
        } else if (tick_ == kStart + length + 12) {
            moveHighlight(0);
        } else if (tick_ == kStart + length + 22) {
            moveHighlight(1);
        } else if (tick_ > kStart + length + 50) {
            restart();
        }
    } else {
        SceneLayer* card = stage_->find(QStringLiteral("card"));
        SceneLayer* landed = stage_->find(QStringLiteral("landed"));
        if (card && landed) {
            if (tick_ == 8) {
                if (SceneLayer* key = stage_->find(QStringLiteral("key"))) {
                    key->addAnimation({QStringLiteral("press"), SceneProperty::translationY, {{0, 0}, {2, 0}, {0, 0}},
                                       now(), 0.28, QEasingCurve::Linear});
                }
            } else if (tick_ == 11) {
                // Kept before the frame moves below, since the travel must start at the old
                // centre. The target is the centre of "landed" in stage coordinates: 40 + 202 + 60
                // = 302 and 120 + 50 + 14 = 184; moving the timeline or the clip means changing it
                // in both places.
                const QPointF from = card->frame.center();
                card->addAnimation({QStringLiteral("travel"), SceneProperty::position, {from, {302, 184}}, now(),
                                    0.55, sceneCurve()});
                card->addAnimation({QStringLiteral("travelScale"), SceneProperty::scale, {{1, 0}, {0.42, 0}}, now(),
                                    0.55, sceneCurve()});
                card->addAnimation({QStringLiteral("travelFade"), SceneProperty::opacity, {{1, 0}, {0, 0}}, now(),
                                    0.55, sceneCurve()});
                card->frame.moveCenter({302, 184});
                card->scale = 0.42;
                card->opacity = 0;
            } else if (tick_ == 19) {
                reveal(*landed, 0);
                landed->addAnimation({QStringLiteral("flash"), SceneProperty::shadowRadius, {{26, 0}, {8, 0}}, now(),
                                      0.8, sceneCurve()});
            } else if (tick_ >= 53) {
                // `card` and `landed` point into the stage that this call destroys, so they must
                // not be used after it.
                restart();
            }
        }
    }
    update();
}

// Works on a fresh build and sets end values directly, without animations, since no timer runs to
// repaint them.
void NativeSetupScene::showStillFrame() {
    if (kind_ == Kind::send) {
        if (SceneLayer* card = stage_->find(QStringLiteral("card"))) {
            card->opacity = 0.35;
        }
        if (SceneLayer* landed = stage_->find(QStringLiteral("landed"))) {
            landed->opacity = 1;
        }
    } else {
        typedText_ = queryOf(kind_);
        if (typed_) {
            typed_->text = typedText_;
        }
        for (SceneLayer* row : rows_) {
            row->opacity = 1;
        }
        if (highlight_ && !rows_.empty()) {
            highlight_->opacity = 1;
            // Aligning the tops is enough here, because highlight and rows are both 44 high.
            highlight_->frame.moveTop(rows_.front()->frame.top());
        }
    }
    update();
}

void NativeSetupScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Layers keep the fixed 520 by 260 coordinates at any widget size. The two axes scale
    // separately, so a widget that isn't twice as wide as high stretches the picture.
    painter.scale(width() / 520.0, height() / 260.0);
    stage_->paint(painter, now());
}

} // namespace zav
