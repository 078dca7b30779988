/*
 * Checks the control words from both ends: what the command-line parser makes of them and what the
 * shells offer for them. Two data-driven tests pass argument lists through
 * controlRequestsForArguments and compare the resulting records, one by message number and one by
 * the seconds carried. The third takes its expectations from the ControlWords table and runs the
 * bash, zsh and fish completion scripts against it through shellCompletions. No state passes
 * between the tests, since each row builds its own word list or asks the shell afresh.
 */
#include "launcher/ControlWords.h"

#include "ShellCompletions.h"

#include <QMap>
#include <QSet>
#include <QTest>

// Which records a second start forwards for its command line, and in which order.
class tst_ControlWords : public QObject {
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void seconds_data();
    void seconds();
    void completionOffersEveryWord_data();
    void completionOffersEveryWord();
};

void tst_ControlWords::records_data() {
    QTest::addColumn<QStringList>("arguments"); // without the program path
    QTest::addColumn<QList<quint32>>("messages");

    // The words and the actions are not named alike: timer=end gives CloseDialog and timer=restart
    // gives ResumeCountdown. Expected lists are built through messageNumberOf, so the rows hold
    // whatever the numbers are.
    const quint32 end = messageNumberOf(ControlAction::CloseDialog);
    const quint32 stop = messageNumberOf(ControlAction::StopCountdown);
    const quint32 restart = messageNumberOf(ControlAction::ResumeCountdown);
    const quint32 status = messageNumberOf(ControlAction::ReportStatus);
    QTest::newRow("no arguments") << QStringList{} << QList<quint32>{};
    QTest::newRow("stop") << QStringList{"timer=stop"} << QList<quint32>{stop};
    QTest::newRow("stop, restart")
        << QStringList{"timer=stop", "timer=restart"} << QList<quint32>{stop, restart};
    QTest::newRow("restart, stop")
        << QStringList{"timer=restart", "timer=stop"} << QList<quint32>{restart, stop};
    // Repeats are not merged: two equal words give two records.
    QTest::newRow("stop twice") << QStringList{"timer=stop", "timer=stop"}
                                << QList<quint32>{stop, stop};
    // A closing record is the last one; whatever follows timer=end yields nothing, while words
    // before it still count.
    QTest::newRow("end stops the walk")
        << QStringList{"timer=end", "timer=stop"} << QList<quint32>{end};
    QTest::newRow("stop, end, restart")
        << QStringList{"timer=stop", "timer=end", "timer=restart"} << QList<quint32>{stop, end};
    QTest::newRow("status") << QStringList{"timer=status"} << QList<quint32>{status};
    QTest::newRow("status among the others, in order")
        << QStringList{"timer=stop", "timer=status", "timer=restart"}
        << QList<quint32>{stop, status, restart};
    QTest::newRow("status after end not looked at")
        << QStringList{"timer=end", "timer=status"} << QList<quint32>{end};
    QTest::newRow("status letter case")
        << QStringList{"timer=Status", "TIMER=STATUS"} << QList<quint32>{};
    // A word that is no control word is skipped without ending the walk, so timer=restart is still
    // found after caption=x.
    QTest::newRow("other words between")
        << QStringList{"time=90", "timer=stop", "caption=x", "timer=restart"}
        << QList<quint32>{stop, restart};
    QTest::newRow("letter case") << QStringList{"Timer=stop", "timer=STOP", "TIMER=END",
                                                "timer=Restart"}
                                 << QList<quint32>{};
    QTest::newRow("one character more or fewer")
        << QStringList{"timer=sto", "timer=stopp", "timer=ends", "timer=restar"}
        << QList<quint32>{};
    // Words are matched exactly, with no trimming at either end or around the '='.
    QTest::newRow("blanks kept inside quotes")
        << QStringList{"timer=stop ", " timer=stop", "timer= end", "timer =end"}
        << QList<quint32>{};
    QTest::newRow("bare prefix") << QStringList{"timer=", "timer"} << QList<quint32>{};
    // U+FF53 is the full-width form of 's'. It must not be folded to the ASCII letter.
    QTest::newRow("full-width letters")
        << QStringList{QStringLiteral("timer=\uFF53top")} << QList<quint32>{};
}

void tst_ControlWords::records() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<quint32>, messages);

    // Argument 0 is the program path and never a control word, even when it looks like one.
    std::vector<std::u16string> words{u"timer=end"};
    // The real arguments start at element 1. If element 0 were read as well, its timer=end would
    // stop the walk and every row would give just the closing record.
    for (const QString& argument : arguments)
        words.push_back(argument.toStdU16String());
    QList<quint32> numbers;
    for (const ControlRequest& record : controlRequestsForArguments(words)) {
        QCOMPARE(record.mark, 1u);
        // None of these rows uses timer=add, so each record carries the plain value 1; seconds()
        // covers the values that vary.
        QCOMPARE(record.value, 1u);
        numbers.append(record.messageNumber);
    }
    QCOMPARE(numbers, messages);
}

// timer=add=N: N by the integer rule, within the most the time shows either way; a word whose
// N is no such integer is no control word.
void tst_ControlWords::seconds_data() {
    QTest::addColumn<QStringList>("arguments"); // without the program path
    QTest::addColumn<QList<qint32>>("seconds");

    QTest::newRow("sixty") << QStringList{"timer=add=60"} << QList<qint32>{60};
    QTest::newRow("taken off") << QStringList{"timer=add=-1000"} << QList<qint32>{-1000};
    QTest::newRow("plus sign, blanks before")
        << QStringList{"timer=add=+5", "timer=add=  7"} << QList<qint32>{5, 7};
    // Three prefixes mark hexadecimal: "$", "0x" and a bare "x". For example, $3C is 3 * 16 + 12 =
    // 60.
    QTest::newRow("hexadecimal") << QStringList{"timer=add=$3C", "timer=add=0x10", "timer=add=xff"}
                                 << QList<qint32>{60, 16, 255};
    QTest::newRow("32 bits, two's complement")
        << QStringList{"timer=add=$FFFFFFFF"} << QList<qint32>{-1};
    // Adding nothing is still a request and gives a record of its own, unlike a word that is
    // refused.
    QTest::newRow("zero") << QStringList{"timer=add=0"} << QList<qint32>{0};
    QTest::newRow("the most either way")
        << QStringList{"timer=add=2147483647", "timer=add=-2147483647"}
        << QList<qint32>{2147483647, -2147483647};
    // The range is symmetric: -2147483648 would fit in 32 bits but is refused, and so is
    // $80000000, which has the same bit pattern.
    QTest::newRow("beyond the most") << QStringList{"timer=add=2147483648", "timer=add=-2147483648",
                                                    "timer=add=$80000000", "timer=add=99999999999"}
                                     << QList<qint32>{};
    // Blanks are accepted before the number but not after it, and the whole rest of the word must
    // be the number: "60s" is not read as 60.
    QTest::newRow("no integer") << QStringList{"timer=add=abc", "timer=add=",    "timer=add",
                                               "timer=add=60s", "timer=add=1.5", "timer=add=60 ",
                                               "timer=add=--5", "timer=add==5"}
                                << QList<qint32>{};
    QTest::newRow("letter case") << QStringList{"Timer=add=5", "timer=ADD=5"} << QList<qint32>{};
    QTest::newRow("several, in order")
        << QStringList{"timer=add=60", "timer=stop", "timer=add=-5"} << QList<qint32>{60, -5};
}

void tst_ControlWords::seconds() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<qint32>, seconds);

    std::vector<std::u16string> words{u"tindravel"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdU16String());
    QList<qint32> added;
    for (const ControlRequest& request : controlRequestsForArguments(words)) {
        // Other control words may stand in between, as timer=stop does in the last row; their
        // records are passed over here.
        if (request.messageNumber != messageNumberOf(ControlAction::AddSeconds))
            continue;
        QCOMPARE(request.mark, 1u);
        QVERIFY(request.isWellFormed());
        // The cast brings the sign back: a value of 0xFFFFFFFF is compared as -1.
        added.append(qint32(request.value));
    }
    QCOMPARE(added, seconds);
}

// Each row needs its shell installed. If the shell cannot be run or exits with an error,
// shellCompletions::run calls qFatal, which ends the whole test program and not just the row.
void tst_ControlWords::completionOffersEveryWord_data() {
    QTest::addColumn<QString>("shell");
    QTest::newRow("bash") << QStringLiteral("bash");
    QTest::newRow("zsh") << QStringLiteral("zsh");
    QTest::newRow("fish") << QStringLiteral("fish");
}

// The completion scripts are written by hand; each must offer the words the program knows after
// their option ("timer="), no more.
void tst_ControlWords::completionOffersEveryWord() {
    QFETCH(QString, shell);
    QMap<QString, QSet<QString>> valuesByOption; // "timer" -> {"stop", ...}
    for (const ControlWord& word : ControlWords) {
        const QString text = QString::fromLatin1(word.text.data(), qsizetype(word.text.size()));
        const qsizetype equals = text.indexOf(u'=');
        // The split below needs a non-empty option before the first '='. Only that first one
        // divides, so any later '=' stays in the value.
        QVERIFY2(equals > 0, qPrintable(text));
        // A word that takes seconds is offered up to its '='.
        valuesByOption[text.left(equals)].insert(
            text.mid(equals + 1) + (word.takesSeconds ? QStringLiteral("=") : QString()));
    }
    for (auto option = valuesByOption.cbegin(); option != valuesByOption.cend(); ++option) {
        const QString prefix = option.key() + u'=';
        QStringList offered;
        if (shell == u"bash") {
            // With an empty word under the cursor, the option itself must be offered before its
            // values can be.
            QVERIFY2(
                shellCompletions::bash({QStringLiteral("tindravel"), QString()}).contains(prefix),
                qPrintable(prefix));
            // Bash splits words at '=' by default, so the option and the '=' arrive as separate
            // words and the replies are bare values.
            offered = shellCompletions::bash(
                {QStringLiteral("tindravel"), option.key(), QStringLiteral("=")});
        } else if (shell == u"zsh") {
            QVERIFY2(shellCompletions::zsh(QStringLiteral("tindravel ")).contains(prefix),
                     qPrintable(prefix));
            // These replies are compared as they come, so they too must be values without the
            // "timer=" in front.
            offered = shellCompletions::zsh(QStringLiteral("tindravel ") + prefix);
        } else {
            // Fish returns whole words, so the prefix is cut off: "timer=stop" becomes "stop".
            for (const QString& word :
                 shellCompletions::fish(QStringLiteral("tindravel ") + prefix))
                offered.append(word.mid(prefix.size()));
        }
        // Named, so that a failure says which word is missing or too many.
        const QSet<QString> offeredSet(offered.begin(), offered.end());
        // Turning the list into a set hides duplicates, so a value offered twice is caught here by
        // the differing sizes.
        QCOMPARE(QStringList(offeredSet.begin(), offeredSet.end()).size(), offered.size());
        QStringList missing, extra;
        for (const QString& value : option.value())
            if (!offeredSet.contains(value))
                missing.append(prefix + value);
        for (const QString& value : offeredSet)
            if (!option.value().contains(value))
                extra.append(prefix + value);
        QCOMPARE(missing.join(u' '), QString());
        QCOMPARE(extra.join(u' '), QString());
    }
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ControlWords)
#include "tst_ControlWords.moc"
