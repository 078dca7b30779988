#include "shell/OwnFrame.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

// A window that counts the presses and double-clicks its frame leaves to it.
class CountingWindow : public QWidget {
public:
    int presses = 0;
    int doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

// The frame of a window that exists, as the dialog's is made.
OwnFrame* frameOf(QWidget& window) {
    window.winId();
    return new OwnFrame(window);
}

// A shown window of 200 x 100 inside its frame.
struct FramedWindow {
    CountingWindow window;
    OwnFrame* frame = frameOf(window);

    FramedWindow() {
        window.resize(QSize(200, 100).grownBy(window.contentsMargins()));
        window.show();
    }
    QWidget* titleBar() const { return window.findChild<QWidget*>(QStringLiteral("ownTitleBar")); }
};

QImage titleBarPicture(const QString& title) {
    FramedWindow framed;
    framed.frame->setTitle(title);
    return framed.titleBar()->grab().toImage();
}

} // namespace

// The frame the dialog draws for itself: its title bar, and the edges that resize the window.
class tst_OwnFrame : public QObject {
    Q_OBJECT
private slots:
    void edgesAt_data();
    void edgesAt();
    void titleBarAlongTheTopInTheMargins();
    void titleBarShowsTheTitle();
    void doubleClickOnTheTitleBarReachesTheWindow();
    void pressOnAnEdgeResizesInsteadOfReachingTheWindow();
    void cursorShowsTheEdge();
};

void tst_OwnFrame::edgesAt_data() {
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<Qt::Edges>("edges");

    // A window of 100 x 50 with a border of 5.
    QTest::newRow("inside") << QPoint(50, 25) << Qt::Edges();
    QTest::newRow("just inside the border") << QPoint(5, 5) << Qt::Edges();
    QTest::newRow("left") << QPoint(4, 25) << Qt::Edges(Qt::LeftEdge);
    QTest::newRow("right") << QPoint(95, 25) << Qt::Edges(Qt::RightEdge);
    QTest::newRow("just left of the right border") << QPoint(94, 25) << Qt::Edges();
    QTest::newRow("top") << QPoint(50, 0) << Qt::Edges(Qt::TopEdge);
    QTest::newRow("bottom") << QPoint(50, 49) << Qt::Edges(Qt::BottomEdge);
    QTest::newRow("top left") << QPoint(0, 0) << (Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("bottom right") << QPoint(99, 49) << (Qt::BottomEdge | Qt::RightEdge);
}

void tst_OwnFrame::edgesAt() {
    QFETCH(QPoint, position);
    QFETCH(Qt::Edges, edges);
    QCOMPARE(::edgesAt(position, QSize(100, 50), 5), edges);
}

void tst_OwnFrame::titleBarAlongTheTopInTheMargins() {
    FramedWindow framed;
    QVERIFY(framed.window.windowFlags() & Qt::FramelessWindowHint);
    QWidget* bar = framed.titleBar();
    QVERIFY(bar);
    QVERIFY(bar->height() >= 16); // the icon's height at least
    QCOMPARE(framed.window.contentsMargins(), QMargins(0, bar->height(), 0, 0));
    QCOMPARE(framed.window.contentsRect().size(), QSize(200, 100));
    QCOMPARE(bar->geometry(), QRect(0, 0, 200, bar->height()));
    framed.window.resize(300, 150);
    QCOMPARE(bar->geometry(), QRect(0, 0, 300, bar->height()));
}

void tst_OwnFrame::titleBarShowsTheTitle() {
    const QImage untitled = titleBarPicture(QString());
    QCOMPARE(titleBarPicture(QString()), untitled);
    QVERIFY(titleBarPicture(QStringLiteral("Tea")) != untitled);
    QVERIFY(titleBarPicture(QStringLiteral("Tea")) != titleBarPicture(QStringLiteral("Eggs")));
}

void tst_OwnFrame::doubleClickOnTheTitleBarReachesTheWindow() {
    FramedWindow framed;
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    const QPoint middle = framed.titleBar()->rect().center();
    QTest::mouseDClick(framed.titleBar(), Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(framed.window.doubleClicks, 1);
    // Its presses are the title bar's own: they may start a move.
    QCOMPARE(framed.window.presses, 0);
}

void tst_OwnFrame::pressOnAnEdgeResizesInsteadOfReachingTheWindow() {
    FramedWindow framed;
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    // Through the window system, as a real press comes.
    QWindow* handle = framed.window.windowHandle();
    const QRect inside = framed.window.contentsRect();
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inside.center());
    QCOMPARE(framed.window.presses, 1);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                      QPoint(inside.center().x(), framed.window.height() - 1));
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(1, inside.center().y()));
    QCOMPARE(framed.window.presses, 1);
    // Another button at the edge is the window's as anywhere else.
    QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier, QPoint(1, inside.center().y()));
    QCOMPARE(framed.window.presses, 2);
}

void tst_OwnFrame::cursorShowsTheEdge() {
    FramedWindow framed;
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    const int middleY = framed.window.contentsRect().center().y();
    QTest::mouseMove(&framed.window, QPoint(framed.window.width() - 1, middleY));
    QCOMPARE(framed.window.cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(&framed.window, QPoint(1, 1)); // QPoint(0, 0) would mean the middle
    QCOMPARE(framed.window.cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(&framed.window, framed.window.contentsRect().center());
    QCOMPARE(framed.window.cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(tst_OwnFrame)
#include "tst_OwnFrame.moc"
