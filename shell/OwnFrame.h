#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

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

    // Natively under Wayland a compositor may offer the decoration protocol and still leave the
    // title bar to the window (cage does), and Qt learns that only at the window's first
    // configure, then draws its own title bar. Watches the window's first exposure for Qt's
    // frame and, where it finds one, puts a frame of the window's own in its place before
    // anything is drawn: the window grows by the title bar, so that its inside keeps its size,
    // and adopted is told of the frame. Elsewhere it watches nothing.
    static void replaceToolkitTitleBar(QWidget& window,
                                       std::function<void(OwnFrame& frame)> adopted);

    // The title as the title bar shows it, as the window's title would.
    void setTitle(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct OnShownWindow {};
    OwnFrame(QWidget& window, OnShownWindow);
    void frameWindow();

    QWidget& m_window;
    OwnTitleBar* m_titleBar;
    QPointer<QObject> m_filteredWindow; // the window's QWindow once it exists
};

// Which edges of a window of that size a pointer at position is on, counting a border of that
// width inside each.
Qt::Edges edgesAt(QPoint position, QSize size, int border);
