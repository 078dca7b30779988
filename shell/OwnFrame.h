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
    // Frames a window that exists (winId() made it): the window grows by the title bar, so that
    // its inside keeps its size.
    explicit OwnFrame(QWidget& window);

    // Natively under Wayland the title bar is the compositor's where it offers the decoration
    // protocol and asks for the title bar to be its own (sway, KWin); elsewhere (weston, mutter,
    // cage, which offers the protocol and leaves the title bar to the window) Qt 6.4 draws one,
    // with minimise, maximise and close buttons whatever the window asks, and Qt knows which only
    // at the window's first configure. Watches the window's first exposure for Qt's frame and,
    // where it finds one, puts the window's own frame in its place before anything is drawn, and
    // tells adopted of it. Under X11 it watches nothing: a window manager frames the window.
    static void replaceToolkitTitleBar(QWidget& window,
                                       std::function<void(OwnFrame& frame)> adopted);

    // The title as the title bar shows it, as the window's title would.
    void setTitle(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    OwnTitleBar* m_titleBar;
    QPointer<QObject> m_filteredWindow; // the window's QWindow, and a new one if it is made anew
};

// Which edges of a window of that size a pointer at position is on, counting a border of that
// width inside each.
Qt::Edges edgesAt(QPoint position, QSize size, int border);
