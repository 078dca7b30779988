#include "DialogFixture.h"

#include "shell/IconView.h"
#include "shell/PaintedLabel.h"
#include "shell/ProgramIcon.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <utility>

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

// An icon theme of plain colours, named as the desktop's for the time of a test, or no theme
// named: red information, blue error, and neither warning nor computer.
class ColourIconTheme {
public:
    ColourIconTheme()
        : m_searchPaths(QIcon::themeSearchPaths()), m_themeName(QIcon::themeName()),
          m_fallbackThemeName(QIcon::fallbackThemeName()) {
        // The same pictures as hicolor, Qt's fallback theme, which a desktop that names no
        // theme must not be asked for.
        for (const char* themeName : {"colours", "hicolor"}) {
            const QDir theme(m_folder.filePath(QLatin1String(themeName)));
            QDir().mkpath(theme.filePath(QStringLiteral("32x32")));
            QFile index(theme.filePath(QStringLiteral("index.theme")));
            if (index.open(QIODevice::WriteOnly))
                index.write("[Icon Theme]\nName=" + QByteArray(themeName) +
                            "\nDirectories=32x32\n\n[32x32]\nSize=32\n");
            index.close();
            for (const auto& [name, colour] :
                 {std::pair{"dialog-information", Qt::red}, std::pair{"dialog-error", Qt::blue}}) {
                QImage picture(32, 32, QImage::Format_RGB32);
                picture.fill(colour);
                picture.save(
                    theme.filePath(QStringLiteral("32x32/%1.png").arg(QLatin1String(name))), "PNG");
            }
        }
    }
    ~ColourIconTheme() {
        QIcon::setThemeName(m_themeName);
        QIcon::setFallbackThemeName(m_fallbackThemeName);
        QIcon::setThemeSearchPaths(m_searchPaths);
    }
    // Names the theme as the desktop's; or no theme, as Qt tells it on a bare X server: the
    // fallback theme, hicolor, in its place.
    void select(bool named) {
        QIcon::setThemeSearchPaths({m_folder.path()});
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        QIcon::setThemeName(named ? QStringLiteral("colours") : QStringLiteral("hicolor"));
    }

private:
    QTemporaryDir m_folder;
    QStringList m_searchPaths;
    QString m_themeName;
    QString m_fallbackThemeName;
};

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
    void stockIconsFromIconTheme_data();
    void stockIconsFromIconTheme();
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
// an application (Qt's logo in Fusion), nor an icon theme's.
void tst_DialogLayout::applicationIconIsTheProgramsOwn() {
    ColourIconTheme theme;
    theme.select(true);
    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("icon=0")});
    const QImage shown = iconViewOf(*dialog).icon().toImage();
    QCOMPARE(shown.size(), QSize(32, 32));
    QCOMPARE(shown, programIcon().pixmap(QSize(32, 32), 1.0).toImage());
    const QImage styleOwn =
        styleOwnIcon(*dialog->style(), QStyle::SP_TitleBarMenuButton).pixmap(32, 1.0).toImage();
    QVERIFY(shown != styleOwn.convertToFormat(shown.format()));
}

void tst_DialogLayout::stockIconsFromIconTheme_data() {
    QTest::addColumn<bool>("themeNamed");
    QTest::addColumn<qint32>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour"); // invalid: the style's own picture

    QTest::newRow("information from the theme") << true << 4 << "information" << QColor(Qt::red);
    QTest::newRow("error from the theme") << true << 1 << "error" << QColor(Qt::blue);
    QTest::newRow("7, error from the theme") << true << 7 << "error" << QColor(Qt::blue);
    QTest::newRow("warning, which the theme lacks") << true << 3 << "warning" << QColor();
    QTest::newRow("computer, which the theme lacks") << true << 5 << "computer" << QColor();
    QTest::newRow("no theme named") << false << 4 << "information" << QColor();
}

// Icons 1 to 7 are the desktop icon theme's where it has them, by their freedesktop names, and
// the style's own pictures elsewhere; a desktop that names no theme is not looked up.
void tst_DialogLayout::stockIconsFromIconTheme() {
    QFETCH(bool, themeNamed);
    QFETCH(qint32, index);
    QFETCH(QString, name);
    QFETCH(QColor, colour);

    ColourIconTheme theme;
    theme.select(themeNamed);
    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("icon=%1").arg(index)});
    const QImage shown = iconViewOf(*dialog).icon().toImage().convertToFormat(QImage::Format_RGB32);

    QCOMPARE(iconViewOf(*dialog).iconName(), name);
    QCOMPARE(shown.size(), QSize(32, 32));
    if (colour.isValid()) {
        QCOMPARE(shown.pixelColor(16, 16), colour);
        return;
    }
    const QStyle::StandardPixmap which[] = {QStyle::SP_CustomBase,
                                            QStyle::SP_MessageBoxCritical,
                                            QStyle::SP_MessageBoxQuestion,
                                            QStyle::SP_MessageBoxWarning,
                                            QStyle::SP_MessageBoxInformation,
                                            QStyle::SP_ComputerIcon};
    const QImage styleOwn = styleOwnIcon(*dialog->style(), which[index])
                                .pixmap(QSize(32, 32), 1.0)
                                .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, styleOwn);
    QVERIFY(!hasPixel(shown, Qt::red));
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
