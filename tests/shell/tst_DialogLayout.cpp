#include "DialogFixture.h"

#include "shell/IconView.h"
#include "shell/PaintedLabel.h"
#include "shell/ProgramIcon.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

namespace {

// The layout rule for a client area of this size: the time strip along the bottom with a margin
// of 3 all round, the icon area 57 wide on the left above it, the message area the rest.
void verifyLayout(const CountdownDialog& dialog, QSize client) {
    QCOMPARE(dialog.size(), client);
    const int line = timeLabelOf(dialog).lineHeight();
    QVERIFY(line > 0);
    const int upper = client.height() - line - 6;
    QCOMPARE(timeLabelOf(dialog).geometry(),
             QRect(3, client.height() - 3 - line, client.width() - 6, line));
    QCOMPARE(iconViewOf(dialog).geometry(), QRect(0, 0, 57, upper));
    QCOMPARE(messageLabelOf(dialog).geometry(), QRect(57, 0, client.width() - 57, upper));
}

bool hasPixel(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

} // namespace

// The dialog's geometry: the layout rule at design size, after font changes and resizing,
// where the icon goes in its area, the icon table, the double-click and the first showing.
class tst_DialogLayout : public QObject {
    Q_OBJECT
private slots:
    void designLayout();
    void largerTimeFontMakesStripTaller();
    void designFontsDrawWithStandIns();
    void layoutFollowsSize();
    void iconPlacementInArea_data();
    void iconPlacementInArea();
    void iconInDialog();
    void iconTable_data();
    void iconTable();
    void stockIconsIgnoreIconTheme();
    void applicationIconIsTheProgramsOwn();
    void doubleClick_data();
    void doubleClick();
    void firstShowingCentresOnce();
    void colours_data();
    void colours();
};

void tst_DialogLayout::designLayout() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    verifyLayout(*dialog, QSize(316, 115));
    QCOMPARE(timeLabelOf(*dialog).geometry().width(), 310);
    QCOMPARE(messageLabelOf(*dialog).geometry().width(), 259);
    QCOMPARE(dialog->objectName(), QStringLiteral("countdownDialog"));
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
}

// The design families are not installed on the test machine: the time still draws in a
// monospace face and the message in the desktop's font, while the names stay the design's.
void tst_DialogLayout::designFontsDrawWithStandIns() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    QCOMPARE(dialog->currentSettings().timeFont.name, QStringLiteral("Lucida Console"));
    QCOMPARE(dialog->currentSettings().messageFont.name, QStringLiteral("MS UI Gothic"));
    const QFontInfo time(timeLabelOf(*dialog).font());
    const QFontInfo message(messageLabelOf(*dialog).font());
    QVERIFY2(time.fixedPitch(), qPrintable(time.family()));
    QCOMPARE(message.family(), QFontInfo(QApplication::font()).family());
    QCOMPARE(time.pixelSize(), 27);
    QCOMPARE(message.pixelSize(), 29);

    // A family that is installed is drawn as named.
    const QString installed = QFontInfo(QApplication::font()).family();
    changeSettings(*dialog, [&](DialogSettings& settings) { settings.timeFont.name = installed; });
    QCOMPARE(QFontInfo(timeLabelOf(*dialog).font()).family(), installed);
}

void tst_DialogLayout::largerTimeFontMakesStripTaller() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    const int designLine = timeLabelOf(*dialog).lineHeight();
    const int designIconHeight = iconViewOf(*dialog).height();

    changeSettings(*dialog, [](DialogSettings& settings) { settings.timeFont.size = 40; });
    QCOMPARE(dialog->currentSettings().timeFont.size, 40);
    QVERIFY(timeLabelOf(*dialog).lineHeight() > designLine);
    verifyLayout(*dialog, QSize(316, 115));
    QVERIFY(iconViewOf(*dialog).height() < designIconHeight);

    // The message font plays no part in the layout.
    const QRect timeStrip = timeLabelOf(*dialog).geometry();
    changeSettings(*dialog, [](DialogSettings& settings) { settings.messageFont.size = 40; });
    QCOMPARE(timeLabelOf(*dialog).geometry(), timeStrip);
}

void tst_DialogLayout::layoutFollowsSize() {
    DialogFixture fixture;
    fixture.writeFile(QStringLiteral("setting.ini"), "[window]\r\nwidth=400\r\nheight=200\r\n");
    auto dialog = fixture.createDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    verifyLayout(*dialog, QSize(400, 200));

    dialog->resize(250, 90);
    QTRY_COMPARE(dialog->size(), QSize(250, 90));
    verifyLayout(*dialog, QSize(250, 90));
}

void tst_DialogLayout::iconPlacementInArea_data() {
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QPoint>("corner");

    QTest::newRow("design area") << QSize(32, 32) << QSize(57, 82) << QPoint(12, 25);
    QTest::newRow("exact fit") << QSize(32, 32) << QSize(32, 32) << QPoint(0, 0);
    QTest::newRow("odd margins") << QSize(32, 32) << QSize(35, 37) << QPoint(1, 2);
    QTest::newRow("area lower than the icon") << QSize(32, 32) << QSize(57, 20) << QPoint(18, 0);
    QTest::newRow("area narrower than the icon") << QSize(32, 32) << QSize(20, 57) << QPoint(0, 18);
    QTest::newRow("area smaller both ways") << QSize(32, 32) << QSize(10, 15) << QPoint(0, 2);
    QTest::newRow("empty area") << QSize(32, 32) << QSize(0, 0) << QPoint(0, 0);
    QTest::newRow("wide icon") << QSize(64, 32) << QSize(40, 40) << QPoint(0, 10);
    QTest::newRow("wide icon, low area") << QSize(64, 32) << QSize(40, 10) << QPoint(10, 0);
    QTest::newRow("tall icon") << QSize(16, 64) << QSize(40, 32) << QPoint(16, 0);
    QTest::newRow("tall icon, narrow area") << QSize(30, 40) << QSize(20, 100) << QPoint(0, 37);
}

void tst_DialogLayout::iconPlacementInArea() {
    QFETCH(QSize, icon);
    QFETCH(QSize, area);
    QFETCH(QPoint, corner);
    QCOMPARE(iconPlacement(icon, area), corner);
}

void tst_DialogLayout::iconInDialog() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    QVERIFY(iconViewOf(*dialog).hasIcon());
    const int line = timeLabelOf(*dialog).lineHeight();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // The design icon area, whatever the time font's line height here.
    dialog->resize(316, 82 + line + 6);
    QTRY_COMPARE(iconViewOf(*dialog).size(), QSize(57, 82));
    QCOMPARE(iconViewOf(*dialog).iconPosition(), QPoint(12, 25));

    // A window too low for the icon: the corner moves as if the icon were shrunk to fit, and
    // the icon is cut off at the bottom of its area.
    dialog->resize(316, 20 + line + 6);
    QTRY_COMPARE(iconViewOf(*dialog).size(), QSize(57, 20));
    QCOMPARE(iconViewOf(*dialog).iconPosition(), QPoint(18, 0));
}

void tst_DialogLayout::iconTable_data() {
    QTest::addColumn<qint32>("index");
    QTest::addColumn<QString>("icon"); // empty: the icon stays as it was

    QTest::newRow("0") << 0 << "application";
    QTest::newRow("1") << 1 << "error";
    QTest::newRow("2") << 2 << "question";
    QTest::newRow("3") << 3 << "warning";
    QTest::newRow("4") << 4 << "information";
    QTest::newRow("5") << 5 << "computer";
    QTest::newRow("6") << 6 << "warning";
    QTest::newRow("7") << 7 << "error";
    QTest::newRow("8") << 8 << "";
    QTest::newRow("9") << 9 << "";
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("INT_MIN") << INT_MIN << "";
    QTest::newRow("INT_MAX") << INT_MAX << "";
}

void tst_DialogLayout::iconTable() {
    QFETCH(qint32, index);
    QFETCH(QString, icon);

    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("icon=2")});
    QCOMPARE(iconViewOf(*dialog).iconName(), QStringLiteral("question"));
    const QImage before = iconViewOf(*dialog).grab().toImage();

    changeSettings(*dialog, [&](DialogSettings& settings) { settings.iconIndex = index; });
    if (icon.isEmpty()) {
        QCOMPARE(iconViewOf(*dialog).iconName(), QStringLiteral("question"));
        QCOMPARE(iconViewOf(*dialog).grab().toImage(), before);
        return;
    }
    QCOMPARE(iconViewOf(*dialog).iconName(), icon);
    QVERIFY(iconViewOf(*dialog).hasIcon());
    // Every stock icon is 32 x 32, drawn unscaled in the middle of its area.
    QCOMPARE(iconViewOf(*dialog).iconPosition(),
             QPoint(12, (iconViewOf(*dialog).height() - 32) / 2));
    if (index != 2)
        QVERIFY(iconViewOf(*dialog).grab().toImage() != before);
}

// Icon 0, the generic application icon, is the program's own, never the style's picture for
// an application (Qt's logo in Fusion).
void tst_DialogLayout::applicationIconIsTheProgramsOwn() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("icon=0")});
    const QImage shown = iconViewOf(*dialog).icon().toImage();
    QCOMPARE(shown.size(), QSize(32, 32));
    QCOMPARE(shown, programIcon().pixmap(QSize(32, 32), 1.0).toImage());
    const QImage styleOwn =
        styleOwnIcon(*dialog->style(), QStyle::SP_TitleBarMenuButton).pixmap(32, 1.0).toImage();
    QVERIFY(shown != styleOwn.convertToFormat(shown.format()));
}

// An icon theme with its own pure red information icon: the dialog still shows the style's
// picture, and the application goes on following the desktop's settings.
void tst_DialogLayout::stockIconsIgnoreIconTheme() {
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    const QDir theme(themes.filePath(QStringLiteral("red")));
    QVERIFY(QDir().mkpath(theme.filePath(QStringLiteral("32x32"))));
    QFile index(theme.filePath(QStringLiteral("index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=red\nDirectories=32x32\n\n[32x32]\nSize=32\n");
    index.close();
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(theme.filePath(QStringLiteral("32x32/dialog-information.png")), "PNG"));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("red"));
    const QImage themed =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32).toImage();

    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("icon=4")});
    const QImage shown = iconViewOf(*dialog).grab().toImage();
    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);

    // The theme is there for whoever asks it: only the dialog does not.
    QVERIFY(hasPixel(themed, Qt::red));
    QCOMPARE(iconViewOf(*dialog).iconName(), QStringLiteral("information"));
    QVERIFY(!hasPixel(shown, Qt::red));
    QVERIFY(QGuiApplication::desktopSettingsAware());
}

void tst_DialogLayout::doubleClick_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QPoint>("where"); // null: the middle of the target
    QTest::addColumn<bool>("leftButton");
    QTest::addColumn<int>("closes");

    QTest::newRow("time") << "timeLabel" << QPoint() << true << 1;
    QTest::newRow("message") << "messageLabel" << QPoint() << true << 1;
    QTest::newRow("icon") << "iconView" << QPoint() << true << 1;
    QTest::newRow("margin below the time") << "countdownDialog" << QPoint(150, 114) << true << 1;
    QTest::newRow("margin left of the time") << "countdownDialog" << QPoint(1, 100) << true << 1;
    QTest::newRow("right button on the time") << "timeLabel" << QPoint() << false << 0;
    QTest::newRow("right button on the margin")
        << "countdownDialog" << QPoint(1, 100) << false << 0;
}

void tst_DialogLayout::doubleClick() {
    QFETCH(QString, target);
    QFETCH(QPoint, where);
    QFETCH(bool, leftButton);
    QFETCH(int, closes);

    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QWidget* widget =
        dialog->objectName() == target ? dialog.get() : dialog->findChild<QWidget*>(target);
    QVERIFY(widget);
    const Qt::MouseButton button = leftButton ? Qt::LeftButton : Qt::RightButton;
    QTest::mouseClick(widget, button, {}, where);
    QCOMPARE(dialog->closeRequests(), 0); // a single click does nothing
    QTest::mouseDClick(widget, button, {}, where);
    QCOMPARE(dialog->closeRequests(), closes);
}

void tst_DialogLayout::firstShowingCentresOnce() {
    DialogFixture fixture;
    fixture.writeFile(QStringLiteral("setting.ini"),
                      "[window]\r\nleft=5000\r\ntop=4000\r\nwidth=300\r\nheight=150\r\n");
    auto dialog = fixture.createDialog();
    QCOMPARE(dialog->currentSettings().left, 5000);
    QCOMPARE(dialog->currentSettings().top, 4000);

    dialog->showFirstTime();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Where the placement rule puts it (its cases are in tst_WindowPlacement).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint centre =
        centredWindowOrigin(dialog->frameGeometry().size(), screen->availableGeometry(),
                            screen->geometry(), screen->virtualGeometry());
    QTRY_COMPARE(dialog->pos(), centre);
    QCOMPARE(dialog->size(), QSize(300, 150));
    QVERIFY(dialog->isVisible());

    dialog->move(centre + QPoint(10, 20));
    QTRY_COMPARE(dialog->pos(), centre + QPoint(10, 20));
    dialog->showFirstTime();
    QTest::qWait(50);
    QCOMPARE(dialog->pos(), centre + QPoint(10, 20));
}

void tst_DialogLayout::colours_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QColor>("background"); // invalid: the desktop's button face
    QTest::addColumn<QColor>("time");       // invalid: the desktop's window text

    QTest::newRow("design") << QByteArray() << QColor() << QColor();
    QTest::newRow("named") << QByteArray(
                                  "[window]\r\ncolor=clRed\r\n[time]\r\nfontcolor=clBlue\r\n")
                           << QColor(255, 0, 0) << QColor(0, 0, 255);
    QTest::newRow("by value")
        << QByteArray("[window]\r\ncolor=$00FF8000\r\n[time]\r\nfontcolor=$0000FF00\r\n")
        << QColor(0, 0x80, 0xFF) << QColor(0, 255, 0);
}

void tst_DialogLayout::colours() {
    QFETCH(QByteArray, settings);
    QFETCH(QColor, background);
    QFETCH(QColor, time);
    if (!background.isValid())
        background = QApplication::palette().color(QPalette::Button);
    if (!time.isValid())
        time = QApplication::palette().color(QPalette::WindowText);

    DialogFixture fixture;
    if (!settings.isEmpty())
        fixture.writeFile(QStringLiteral("setting.ini"), settings);
    auto dialog = fixture.createDialog();
    QVERIFY(fixture.errors.isEmpty());

    // Both labels are filled with the window's colour, and so are the margins around the time.
    const QImage window = dialog->grab().toImage();
    QCOMPARE(window.pixelColor(1, dialog->height() - 1), background);
    const QImage timeLabel = timeLabelOf(*dialog).grab().toImage();
    QCOMPARE(timeLabel.pixelColor(0, 0), background);
    QCOMPARE(messageLabelOf(*dialog).grab().toImage().pixelColor(0, 0), background);
    QVERIFY(hasPixel(timeLabel, time));
}

QTEST_MAIN(tst_DialogLayout)
#include "tst_DialogLayout.moc"
