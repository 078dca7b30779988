#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class OwnTitleBar;

// The frame the dialog draws for itself where the window system draws none: the window goes
// frameless (so Qt draws nothing either) and shows a title bar of its own along its top, in its
// contents margins, with the window's icon and title and no buttons. Dragging the title bar
// moves the window and its edges resize it, both by the window system; a double-click on the
// title bar goes on to the window as a double-click anywhere else does.
class OwnFrame : public QObject {
public:
    // Before the window exists: the frameless flag counts only from its creation.
    explicit OwnFrame(QWidget& window);

    // The title as the title bar shows it, as the window's title would.
    void setTitle(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    OwnTitleBar* m_titleBar;
    QPointer<QObject> m_filteredWindow; // the window's QWindow once it exists
};

// Which edges of a window of that size a pointer at position is on, counting a border of that
// width inside each.
Qt::Edges edgesAt(QPoint position, QSize size, int border);
