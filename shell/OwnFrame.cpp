#include "shell/OwnFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

namespace {
constexpr int EdgeBorder = 5; // pixels inside each edge that resize the window
constexpr int IconSize = 16;
constexpr int Padding = 4;

Qt::CursorShape cursorFor(Qt::Edges edges) {
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}
} // namespace

// The title bar: the window's icon and title, moved by a drag.
class OwnTitleBar : public QWidget {
public:
    explicit OwnTitleBar(QWidget& window) : QWidget(&window) {
        setObjectName(QStringLiteral("ownTitleBar"));
        setFixedHeight(std::max(IconSize, fontMetrics().height()) + 2 * Padding);
    }

    void setTitle(const QString& title) {
        m_title = title;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const int iconTop = (height() - IconSize) / 2;
        window()->windowIcon().paint(&painter, Padding, iconTop, IconSize, IconSize);
        const QRect textArea = rect().adjusted(2 * Padding + IconSize, 0, -Padding, 0);
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_title, Qt::ElideRight, textArea.width()));
    }

    // A press alone does not move the window, so that a double-click reaches the window.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || !m_pressedAt)
            return;
        if ((event->position().toPoint() - *m_pressedAt).manhattanLength() <
            QApplication::startDragDistance())
            return;
        m_pressedAt.reset();
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressedAt.reset(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        m_pressedAt.reset();
        event->ignore(); // on to the window
    }

private:
    QString m_title;
    std::optional<QPoint> m_pressedAt;
};

// Setting the flag on the widget would make its window anew: the widget's flags change without
// a word to the window system, and the window is told itself (Qt's Wayland plugin then drops
// its title bar on the spot).
OwnFrame::OwnFrame(QWidget& window)
    : QObject(&window), m_window(window), m_titleBar(new OwnTitleBar(window)) {
    window.overrideWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    window.windowHandle()->setFlags(window.windowFlags());
    m_filteredWindow = window.windowHandle();
    m_filteredWindow->installEventFilter(this);
    const QSize inside = window.size();
    window.setContentsMargins(0, m_titleBar->height(), 0, 0);
    window.resize(inside.grownBy(window.contentsMargins()));
    m_titleBar->setGeometry(0, 0, window.width(), m_titleBar->height());
    m_titleBar->show();
    // The title bar spans the window; the edges are watched in the window's own events, which
    // come before any of its widgets'.
    window.installEventFilter(this);
}

namespace {
// Waits for the first exposure of one window, then goes.
class FirstExposureWatch : public QObject {
public:
    FirstExposureWatch(QWindow& window, std::function<void()> exposed)
        : QObject(&window), m_exposed(std::move(exposed)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && !m_done) {
            m_done = true;
            m_exposed();
            deleteLater();
        }
        return false; // the exposure goes on, and draws what the window has become
    }

private:
    std::function<void()> m_exposed;
    bool m_done = false;
};
} // namespace

void OwnFrame::replaceToolkitTitleBar(QWidget& window,
                                      std::function<void(OwnFrame& frame)> adopted) {
    QWindow* handle = window.windowHandle();
    if (!handle || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // A compositor's title bar is no part of the window; the frame Qt draws is.
    new FirstExposureWatch(*handle, [&window, handle, adopted = std::move(adopted)] {
        if (handle->frameMargins().isNull() || window.windowFlags() & Qt::FramelessWindowHint)
            return;
        adopted(*new OwnFrame(window));
    });
}

void OwnFrame::setTitle(const QString& title) {
    m_titleBar->setTitle(title);
}

bool OwnFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        if (event->type() == QEvent::Resize)
            m_titleBar->setGeometry(0, 0, m_window.width(), m_titleBar->height());
        else if (event->type() == QEvent::WinIdChange && m_window.windowHandle() &&
                 m_filteredWindow != m_window.windowHandle()) {
            m_filteredWindow = m_window.windowHandle();
            m_filteredWindow->installEventFilter(this);
        }
        return false;
    }
    if (watched != m_filteredWindow)
        return false;
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (!press && event->type() != QEvent::MouseMove)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::Edges edges = edgesAt(mouse->position().toPoint(), m_window.size(), EdgeBorder);
    if (!press) {
        if (mouse->buttons() == Qt::NoButton) {
            if (edges)
                m_window.setCursor(cursorFor(edges));
            else
                m_window.unsetCursor();
        }
        return false;
    }
    if (!edges || mouse->button() != Qt::LeftButton)
        return false;
    m_window.windowHandle()->startSystemResize(edges);
    return true;
}

Qt::Edges edgesAt(QPoint position, QSize size, int border) {
    Qt::Edges edges;
    if (position.x() < border)
        edges |= Qt::LeftEdge;
    if (position.x() >= size.width() - border)
        edges |= Qt::RightEdge;
    if (position.y() < border)
        edges |= Qt::TopEdge;
    if (position.y() >= size.height() - border)
        edges |= Qt::BottomEdge;
    return edges;
}
