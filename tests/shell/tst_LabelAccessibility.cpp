/*
 * Checks what a screen reader gets for a label's caption. The table-driven test calls the free
 * function spokenText directly, while the other asks a real PaintedLabel for its accessible
 * interface and reads role, name, description and text from it. Both expect a line break to be
 * spoken as one blank, and the "&" marks to be resolved where the prefix is on.
 */
#include "shell/LabelAccessibility.h"
#include "shell/PaintedLabel.h"

#include <QAccessible>
#include <QtTest>

class tst_LabelAccessibility : public QObject {
    Q_OBJECT

private slots:
    void spokenText_data();
    void spokenText();
    void screenReaderSeesStaticText();
};

void tst_LabelAccessibility::spokenText_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("showPrefix");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("two lines") << "Tea\r\ntime" << true << "Tea time";
    QTest::newRow("lone CR and LF") << "a\rb\nc" << true << "a b c";
    QTest::newRow("prefix dropped") << "&Tea" << true << "Tea";
    QTest::newRow("double prefix is one") << "Fish && chips" << true << "Fish & chips";
    QTest::newRow("trailing prefix") << "Tea&" << true << "Tea";
    QTest::newRow("time label keeps &") << "a&&b&c" << false << "a&&b&c";
}

void tst_LabelAccessibility::spokenText() {
    QFETCH(QString, caption);
    QFETCH(bool, showPrefix);
    QFETCH(QString, spoken);
    // The leading :: picks the free function; inside the class the plain name would find this
    // slot, which takes no arguments.
    QCOMPARE(::spokenText(caption, showPrefix), spoken);
}

void tst_LabelAccessibility::screenReaderSeesStaticText() {
    QWidget window;
    auto* label = new PaintedLabel(true, &window);
    label->setAccessibleDescription(QStringLiteral("Message"));
    label->setText(QStringLiteral("Tea\r\n&time"));

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::StaticText);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Tea time"));
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Message"));

    // Its text can be read as text, too, not only as a name.
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    // "Tea", one blank for the CR LF pair and "time" without its "&": 3 + 1 + 4 = 8.
    QCOMPARE(text->characterCount(), 8);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Tea time"));
    QCOMPARE(text->text(4, 8), QStringLiteral("time"));

    // The interfaces fetched before the change are read again, so they must follow the label's
    // current text.
    label->setText(QStringLiteral("00:00:59"));
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("00:00:59"));
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("00:00:59"));
}

QTEST_MAIN(tst_LabelAccessibility)
#include "tst_LabelAccessibility.moc"
