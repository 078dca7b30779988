#include "shell/ProgramIcon.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTest>

// The program's own icon: its three pictures, the same as the PNGs they are built from, made
// without loading any image plugin (the window icon is set before the dialog's first paint,
// where a plugin load is pure delay).
class tst_ProgramIcon : public QObject {
    Q_OBJECT
private slots:
    void loadsNoImagePlugin(); // first: nothing before it may have loaded a plugin
    void hasItsThreeSizes();
    void picturesAreThePngs();
};

namespace {
bool imagePluginMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}
} // namespace

void tst_ProgramIcon::hasItsThreeSizes() {
    const QIcon icon = programIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {48, 48}}));
    for (int size : {16, 24, 48}) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // Drawn, not blank: the corner and the centre differ.
        QVERIFY(image.pixel(0, 0) != image.pixel(size / 2, size / 2));
    }
}

void tst_ProgramIcon::picturesAreThePngs() {
    const QIcon icon = programIcon();
    for (int size : {16, 24, 48}) {
        const QString png =
            QStringLiteral(TINDRAVEL_SOURCE_DIR "assets/icons/tindravel-%1.png").arg(size);
        const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(!expected.isNull(), qPrintable(png));
        const QImage shown = icon.pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown, expected);
    }
}

void tst_ProgramIcon::loadsNoImagePlugin() {
    QVERIFY2(!imagePluginMapped(), "an image plugin was loaded before the test");
    const QIcon icon = programIcon();
    QVERIFY(!icon.pixmap(QSize(16, 16), 1.0).isNull());
    QVERIFY(!imagePluginMapped());
}

QTEST_MAIN(tst_ProgramIcon)
#include "tst_ProgramIcon.moc"
