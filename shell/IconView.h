#pragma once

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QStyle>
#include <QWidget>

// Where an icon of iconSize goes in an area of areaSize: centred as if shrunk in proportion to
// fit, while the icon itself is always drawn at its own size and cut off by the area.
QPoint IconPlacement(QSize iconSize, QSize areaSize);

// The style's own picture for a stock icon, never the desktop icon theme's: the first theme
// lookup reads and parses the theme's whole index, which cost more than the rest of the
// dialog's start-up sequence together.
QIcon StyleOwnIcon(const QStyle& style, QStyle::StandardPixmap which);

// Shows one icon at its own size, never scaled; the window shows around and through it.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(QWidget* parent);

    // name says which icon this is, for tests and screen readers.
    void SetIcon(const QIcon& icon, const QString& name);
    bool HasIcon() const { return !Picture.isNull(); }
    QString IconName() const { return Name; }
    // The picture as shown, at the standard size.
    QPixmap Icon() const { return Picture; }
    // The top-left corner of the icon inside this widget, as painted.
    QPoint IconPosition() const;

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap Picture;
    QString Name;
};
