#pragma once

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QStyle>
#include <QWidget>

// Where an icon of iconSize goes in an area of areaSize: centred as if shrunk in proportion to
// fit, while the icon itself is always drawn at its own size and cut off by the area.
QPoint iconPlacement(QSize iconSize, QSize areaSize);

// The style's own picture for a stock icon, never the desktop icon theme's: the style would
// ask the theme first, by names of its own choosing.
QIcon styleOwnIcon(const QStyle& style, QStyle::StandardPixmap which);

// The desktop icon theme's picture of a freedesktop icon name, or a null icon. Only a theme
// that the desktop (its platform theme) or the program names is asked: without one, Qt would
// fall back to hicolor, whose first lookup reads and parses its whole index (more than the
// rest of the dialog's start-up sequence together) to find none of these icons.
QIcon desktopThemeIcon(const QString& name);

// Shows one icon at its own size, never scaled; the window shows around and through it.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(QWidget* parent);

    // name says which icon this is, for tests and screen readers.
    void setIcon(const QIcon& icon, const QString& name);
    bool hasIcon() const { return !m_picture.isNull(); }
    QString iconName() const { return m_name; }
    // The picture as shown, at the standard size.
    QPixmap icon() const { return m_picture; }
    // The top-left corner of the icon inside this widget, as painted.
    QPoint iconPosition() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    QString m_name;
};
