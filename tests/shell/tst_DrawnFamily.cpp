#include "shell/DrawnFamily.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

// The family a label's font names in place of a missing one must draw exactly what Qt's own
// search for the missing one draws.
class tst_DrawnFamily : public QObject {
    Q_OBJECT
private slots:
    void drawsWhatQtDraws_data();
    void drawsWhatQtDraws();
    void namesAnInstalledStandIn();
    void keepsAnInstalledOrEmptyFamily();
};

void tst_DrawnFamily::drawsWhatQtDraws_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("hint");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("bold");
    const int any = QFont::AnyStyle;
    QTest::newRow("message design family") << "MS UI Gothic" << any << false << false;
    QTest::newRow("time design family")
        << "Lucida Console" << int(QFont::TypeWriter) << false << false;
    QTest::newRow("italic bold time") << "Lucida Console" << int(QFont::TypeWriter) << true << true;
    QTest::newRow("fontconfig alias") << "Times New Roman" << any << false << false;
    QTest::newRow("serif hint") << "No Such Family" << int(QFont::Serif) << true << false;
    QTest::newRow("generic name") << "monospace" << any << false << false;
    QTest::newRow("installed family") << "DejaVu Sans" << int(QFont::TypeWriter) << false << false;
    // A setting naming "A, B" is drawn in B where A is missing.
    QTest::newRow("list after a missing family")
        << "No Such Family, DejaVu Serif" << int(QFont::TypeWriter) << false << false;
}

void tst_DrawnFamily::drawsWhatQtDraws() {
    QFETCH(QString, family);
    QFETCH(int, hint);
    QFETCH(bool, italic);
    QFETCH(bool, bold);
    QFont asked(family);
    asked.setStyleHint(QFont::StyleHint(hint));
    asked.setItalic(italic);
    asked.setBold(bold);
    asked.setPixelSize(27);
    QFont drawn = asked;
    drawInStandIn(drawn);

    const QFontInfo expected(asked);
    const QFontInfo actual(drawn);
    QCOMPARE(actual.family(), expected.family());
    QCOMPARE(actual.styleName(), expected.styleName());
    QCOMPARE(actual.fixedPitch(), expected.fixedPitch());
    QCOMPARE(actual.pixelSize(), expected.pixelSize());
}

// The design families are missing here (the tests install DejaVu alone): each is drawn in an
// installed family that Qt then finds without a search of its own.
void tst_DrawnFamily::namesAnInstalledStandIn() {
    for (const QString& family :
         {QStringLiteral("MS UI Gothic"), QStringLiteral("Lucida Console")}) {
        QVERIFY(!QFontDatabase::hasFamily(family));
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        const QString standIn = drawnFamily(font);
        QVERIFY2(QFontDatabase::hasFamily(standIn), qPrintable(standIn));
    }
}

void tst_DrawnFamily::keepsAnInstalledOrEmptyFamily() {
    QCOMPARE(drawnFamily(QFont(QStringLiteral("dejavu sans mono"))),
             QStringLiteral("dejavu sans mono"));
    QFont unnamed;
    unnamed.setFamilies({});
    QCOMPARE(drawnFamily(unnamed), QString());
}

QTEST_MAIN(tst_DrawnFamily)
#include "tst_DrawnFamily.moc"
