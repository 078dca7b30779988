#include "shell/WindowPlacement.h"

#include <QTest>

// The first showing's position: centred by the work area's size from the primary screen's
// corner, wherever that screen lies among the monitors, and never before the virtual screen.
class tst_WindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void centredOrigin_data();
    void centredOrigin();
};

void tst_WindowPlacement::centredOrigin_data() {
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QRect>("virtualScreen");
    QTest::addColumn<QPoint>("origin");

    const QRect single(0, 0, 1024, 768);
    QTest::newRow("one screen") << QSize(316, 152) << single << single << single
                                << QPoint(354, 308);
    // A bar shrinks the work area; its edge is not added: the gap counts from the screen's top.
    QTest::newRow("bar along the top")
        << QSize(316, 152) << QRect(0, 40, 1024, 728) << single << single << QPoint(354, 288);
    QTest::newRow("bar along the left")
        << QSize(316, 152) << QRect(64, 0, 960, 768) << single << single << QPoint(322, 308);

    // The primary monitor on the right of another: centred on it, not on the left one.
    const QRect right(960, 0, 960, 1080);
    const QRect both(0, 0, 1920, 1080);
    QTest::newRow("primary on the right")
        << QSize(316, 115) << right << right << both << QPoint(1282, 482);
    QTest::newRow("primary below another")
        << QSize(316, 152) << QRect(0, 768, 1024, 768) << QRect(0, 768, 1024, 768)
        << QRect(0, 0, 1024, 1536) << QPoint(354, 1076);
    // A monitor left of the primary one gives the virtual screen negative coordinates.
    QTest::newRow("primary right of a monitor at negative x")
        << QSize(316, 152) << single << single << QRect(-1280, 0, 2304, 1024) << QPoint(354, 308);
    QTest::newRow("primary at negative x")
        << QSize(316, 152) << QRect(-1920, 0, 1920, 1080) << QRect(-1920, 0, 1920, 1080)
        << QRect(-1920, 0, 3840, 1080) << QPoint(-1118, 464);

    // Larger than the work area: the corner stops at the virtual screen's edge.
    QTest::newRow("wider and taller than the screen")
        << QSize(1200, 900) << single << single << single << QPoint(0, 0);
    QTest::newRow("larger, with room left of the primary screen")
        << QSize(1200, 900) << single << single << QRect(-1280, -200, 2304, 1200)
        << QPoint(-88, -66);
    // -1 div 2 is 0, not -1: the half truncates toward zero.
    QTest::newRow("one pixel too wide")
        << QSize(1025, 769) << single << single << QRect(-100, -100, 1124, 868) << QPoint(0, 0);
    QTest::newRow("three pixels too wide")
        << QSize(1027, 771) << single << single << QRect(-100, -100, 1124, 868) << QPoint(-1, -1);
}

void tst_WindowPlacement::centredOrigin() {
    QFETCH(QSize, outer);
    QFETCH(QRect, workArea);
    QFETCH(QRect, primary);
    QFETCH(QRect, virtualScreen);
    QFETCH(QPoint, origin);
    QCOMPARE(centredWindowOrigin(outer, workArea, primary, virtualScreen), origin);
}

QTEST_APPLESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
