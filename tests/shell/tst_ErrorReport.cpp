/*
 * Checks how an error message is worded for its two outputs, the message box and the line for
 * stderr. The wording is tested as tables: a _data slot fills the rows and Qt Test runs the slot
 * of the same name once for each. Both outputs follow the same full stop rule, so a change to it
 * shows up in both tables. The box itself is opened for real, and a timer reads and answers it.
 */
#include "shell/ErrorReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The error box: its caption, its text with the full stop rule, its icon and its one button.
class tst_ErrorReport : public QObject {
    Q_OBJECT
private slots:
    void boxText_data();
    void boxText();
    void errorBoxLooks();
    void stderrLine_data();
    void stderrLine();
};

void tst_ErrorReport::boxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // With no last character to judge, the text stays empty rather than becoming a lone full stop.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ends in a blank") << "ファイル /x/beep.txt は開けません。 No such file "
                                     << "ファイル /x/beep.txt は開けません。 No such file ";
    QTest::newRow("ends in a letter") << "''abc'' は整数ではありません"
                                      << "''abc'' は整数ではありません.";
    QTest::newRow("ends in an ASCII letter") << "abc"
                                             << "abc.";
    QTest::newRow("ends in a full stop") << "abc."
                                         << "abc.";
    QTest::newRow("ends in a bracket") << "abc)"
                                       << "abc)";
    QTest::newRow("ends in a minus") << "abc-"
                                     << "abc-";
    // A slash takes the stop although a bracket and a minus do not, so the rule is not simply to
    // leave punctuation alone.
    QTest::newRow("ends in a slash") << "abc/"
                                     << "abc/.";
    QTest::newRow("ends in a digit") << "error 5"
                                     << "error 5.";
    QTest::newRow("ends in a line break") << "abc\n"
                                          << "abc\n";
    // The emoji is two UTF-16 units in a QString; the stop goes after the second and must not
    // split them.
    QTest::newRow("ends in a surrogate pair") << "abc\U0001F600"
                                              << "abc\U0001F600.";
}

void tst_ErrorReport::boxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

void tst_ErrorReport::errorBoxLooks() {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    bool modal = false;
    // The box is modal: look at it from inside its own event loop, then close it.
    QTimer closer;
    // The timer repeats, so a timeout that comes before the box is visible finds nothing and the
    // next one looks again.
    connect(&closer, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            modal = box->isModal();
            // The click ends the box's loop, so everything to be compared is copied out first.
            box->button(QMessageBox::Ok)->click();
            closer.stop();
        }
    });
    // Must start before the box opens, since the next call returns only once the box is answered.
    closer.start(10);
    showErrorBox(QStringLiteral("''abc'' は整数ではありません"));

    QCOMPARE(caption, QStringLiteral("Tindravel"));
    QCOMPARE(caption, applicationTitle());
    QCOMPARE(text, QStringLiteral("''abc'' は整数ではありません."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    QVERIFY(modal);
}

// The line a journal or script reads: the box's text on one line, in the locale's charset
// (the tests run under C.UTF-8).
void tst_ErrorReport::stderrLine_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("ends in a blank")
        << "ファイル /x/beep.txt は開けません。 No such file "
        << QByteArray("tindravel: ファイル /x/beep.txt は開けません。 No such file \n");
    QTest::newRow("full stop added as in the box")
        << "Not enough timers available" << QByteArray("tindravel: Not enough timers available.\n");
    // Each break character becomes one blank: "\n" gives one, "\r\n" gives two. Only the closing
    // "\n" ends the line.
    QTest::newRow("line breaks in a path")
        << "Cannot open file /x/a\nb\r\nc: No such file or directory"
        << QByteArray("tindravel: Cannot open file /x/a b  c: No such file or directory.\n");
}

void tst_ErrorReport::stderrLine() {
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    QCOMPARE(errorLine(message), line);
}

QTEST_MAIN(tst_ErrorReport)
#include "tst_ErrorReport.moc"
