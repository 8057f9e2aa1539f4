/*
 * Shows an icon with a menu in the system tray and takes it away again. `setVisible` creates the
 * menu and the tray item together and drops them together, so a set `item_` means that both exist.
 * The actions call the owner's callbacks, and `menuNeedsUpdate` rewrites the first action each
 * time the menu is about to open, so it shows the shortcut of that moment. The icon is a tinted
 * resource image, or a drawn one when that image cannot be loaded.
 */
#include "quicksearch/NativeStatusItem.h"

#include "design/NativePalette.h"
#include "platform/BundleInfo.h"
#include "platform/StoredCallback.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace zav {
namespace {

constexpr qreal kIconSide = 18;

// A point given with y upward in the 18-point square.
QPointF upward(qreal x, qreal y) {
    // Qt's y grows downward, so a height of 15.5 becomes 18 - 15.5 = 2.5 from the top.
    return {x, kIconSide - y};
}

QImage tinted(const QImage& image, const QColor& colour) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // `SourceIn` keeps the alpha of the image and replaces its colour, so only the shape of the
    // picture matters.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), colour);
    return result;
}

} // namespace

NativeStatusItem::NativeStatusItem(Callbacks callbacks, QString displayName)
    : callbacks_(std::move(callbacks))
    , displayName_(std::move(displayName)) {}

NativeStatusItem::~NativeStatusItem() = default;

void NativeStatusItem::setVisible(bool visible) {
    // Asking for the state it already has does nothing, so repeated calls do not build a second
    // item.
    if (visible && !item_) {
        buildMenu();
        item_ = std::make_unique<QSystemTrayIcon>();
        const bool dark = NativePalette::currentAppearance().dark;
        QIcon icon;
        // Gives the icon an 18-pixel and a 36-pixel picture, from which Qt can choose by the
        // screen's scale.
        icon.addPixmap(QPixmap::fromImage(menuBarIcon(dark, 1)));
        icon.addPixmap(QPixmap::fromImage(menuBarIcon(dark, 2)));
        item_->setIcon(icon);
        item_->setToolTip(displayName_);
        item_->setContextMenu(menu_.get());
        item_->show();
    } else if (!visible && item_) {
        item_->hide();
        // The tray item does not own its context menu, so it has to go before the menu it points
        // to.
        item_.reset();
        menu_.reset();
    }
}

void NativeStatusItem::buildMenu() {
    menu_ = std::make_unique<QMenu>();
    // Must stay the first action, because `menuNeedsUpdate` finds it by position.
    QAction* search = menu_->addAction(QStringLiteral("Quick search"));
    search->setObjectName(QStringLiteral("statusQuickSearch"));
    QObject::connect(search, &QAction::triggered, search, [this] {
        callStored(callbacks_.search);
    });
    QAction* open = menu_->addAction(QStringLiteral("Open ") + displayName_);
    QObject::connect(open, &QAction::triggered, open, [this] {
        callStored(callbacks_.open);
    });
    menu_->addSeparator();
    QAction* quit = menu_->addAction(QStringLiteral("Quit Completely"));
    quit->setObjectName(QStringLiteral("statusQuitCompletely"));
    QObject::connect(quit, &QAction::triggered, quit, [this] {
        callStored(callbacks_.quitCompletely);
    });
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { menuNeedsUpdate(); });
}

void NativeStatusItem::menuNeedsUpdate() {
    if (!menu_ || menu_->actions().isEmpty()) {
        return;
    }
    QAction* first = menu_->actions().front();
    // A missing callback counts as no shortcut: the action is then disabled and says so.
    const std::optional<NativeHotKey> held = callbacks_.shortcut ? callbacks_.shortcut() : std::nullopt;
    if (!held) {
        first->setText(QStringLiteral("Quick search (disabled)"));
        first->setEnabled(false);
        return;
    }
    first->setText(QStringLiteral("Quick search    ") + QString::fromStdString(held->desktopText()));
    first->setEnabled(true);
}

QImage NativeStatusItem::menuBarIcon(bool dark, qreal scale) {
    const QColor colour = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QString file = QString::fromStdString((resourcesFolder() / "menu-bar-icon.png").string());
    QImage resource(file);
    if (resource.isNull()) {
        return drawnIcon(colour, scale);
    }
    const int side = qRound(kIconSide * scale);
    // Keeping the aspect ratio means that a picture that is not square comes out smaller than
    // `side` in one direction.
    QImage sized = resource.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage result = tinted(sized, colour);
    result.setDevicePixelRatio(scale);
    return result;
}

QImage NativeStatusItem::drawnIcon(const QColor& colour, qreal scale) {
    const int side = qRound(kIconSide * scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // The lens: the oval in the rectangle at (2.5, 5.5), 10 × 10, given with y upward.
    const QPointF lensTopLeft = upward(2.5, 5.5 + 10);
    painter.setPen(QPen(colour, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(lensTopLeft, QSizeF(10, 10)));
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    // Runs from (11, 11) to (15.5, 15.5) in Qt's coordinates. The lens has its centre at (7.5,
    // 7.5) and a radius of 5, so the handle starts about at its edge.
    painter.drawLine(upward(11, 7), upward(15.5, 2.5));
    painter.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap));
    // Three upright bars inside the lens, 2, 5 and 3 high, with the tallest on its centre line.
    painter.drawLine(upward(5, 9.5), upward(5, 11.5));
    painter.drawLine(upward(7.5, 8), upward(7.5, 13));
    painter.drawLine(upward(10, 9), upward(10, 12));
    painter.end();
    // Set after painting because the painter was already scaled by hand; setting it earlier would
    // apply the scale twice.
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace zav
