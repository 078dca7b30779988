#include "shell/IconView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int StockIconSize = 32;
}

QPoint iconPlacement(QSize iconSize, QSize areaSize) {
    int w = iconSize.width();
    int h = iconSize.height();
    const int cw = areaSize.width();
    const int ch = areaSize.height();
    if ((w > cw || h > ch) && w > 0 && h > 0) {
        const double ratio = double(w) / h;
        if (w > h) {
            w = cw;
            h = int(cw / ratio);
            if (h > ch) {
                h = ch;
                w = int(ch * ratio);
            }
        } else {
            h = ch;
            w = int(ch * ratio);
            if (w > cw) {
                w = cw;
                h = int(cw / ratio);
            }
        }
    }
    return QPoint((cw - w) / 2, (ch - h) / 2);
}

QIcon styleOwnIcon(const QStyle& style, QStyle::StandardPixmap which) {
    // Styles consult the icon theme only for an application that follows the desktop's
    // settings; for this one call the dialog does not. Nothing else runs meanwhile.
    const bool desktopAware = QGuiApplication::desktopSettingsAware();
    QGuiApplication::setDesktopSettingsAware(false);
    const QIcon icon = style.standardIcon(which);
    QGuiApplication::setDesktopSettingsAware(desktopAware);
    return icon;
}

QIcon desktopThemeIcon(const QString& name) {
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QIcon::fallbackThemeName())
        return {};
    return QIcon::fromTheme(name);
}

IconView::IconView(QWidget* parent) : QWidget(parent) {}

void IconView::setIcon(const QIcon& icon, const QString& name) {
    m_name = name;
    setAccessibleName(name);
    // One device pixel per icon pixel: the stock icons are shown at their standard size.
    m_picture = icon.pixmap(QSize(StockIconSize, StockIconSize), 1.0);
    // pixmap() never enlarges, and some styles carry an icon only at 16 pixels (Fusion's
    // computer icon): bring it to the standard size, or it would sit off-centre and small.
    if (!m_picture.isNull() && m_picture.size() != QSize(StockIconSize, StockIconSize))
        m_picture = m_picture.scaled(StockIconSize, StockIconSize, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
    m_picture.setDevicePixelRatio(1.0);
    update();
}

QPoint IconView::iconPosition() const {
    return iconPlacement(m_picture.size(), size());
}

void IconView::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(iconPosition(), m_picture);
}

void IconView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
