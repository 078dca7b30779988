/*
 * Checks how a line of text becomes a Tone and which tones count as playable. The parser rows show
 * that a comma decides whether there is a tone at all, while a frequency or duration that cannot
 * be read falls back to 100 without touching the other. Range is not the parser's concern: it
 * returns a duration of -200 as read, and isPlayable turns negative durations down.
 */
#include "core/ToneList.h"

#include <QTest>

// Lets the test table carry the optional as a column, which QFETCH reads back by its metatype.
Q_DECLARE_METATYPE(std::optional<Tone>)

namespace {

// The table checks a value's type against its column, so a bare Tone would not fit; the return
// type wraps it in the optional.
std::optional<Tone> played(qint32 frequency, qint32 duration) {
    return Tone{frequency, duration};
}

} // namespace

class tst_ToneList : public QObject {
    Q_OBJECT
private slots:
    void parsesLine_data();
    void parsesLine();
    void isPlayable_data();
    void isPlayable();
};

void tst_ToneList::parsesLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<Tone>>("tone");

    const std::optional<Tone> none;
    QTest::newRow("frequency and duration") << "440,200" << played(440, 200);
    QTest::newRow("blanks before the duration") << "440, 200" << played(440, 200);
    QTest::newRow("blanks before both") << "  440,   200" << played(440, 200);
    QTest::newRow("blank after the frequency") << "440 ,200" << played(100, 200);
    QTest::newRow("blank after the duration") << "440,200 " << played(440, 100);
    // The split is at the first comma, which leaves "200,300" as the duration, and that is no
    // number.
    QTest::newRow("second comma spoils the duration") << "440,200,300" << played(440, 100);
    QTest::newRow("a lone comma") << "," << played(100, 100);
    QTest::newRow("no frequency") << ",200" << played(100, 200);
    QTest::newRow("no duration") << "440," << played(440, 100);
    // 1 * 256 + 11 * 16 + 8 = 440, and 12 * 16 + 8 = 200.
    QTest::newRow("hexadecimal") << "$1B8,$C8" << played(440, 200);
    QTest::newRow("0x prefix") << "0x1b8,0XC8" << played(440, 200);
    QTest::newRow("signs") << "+440,-200" << played(440, -200);
    QTest::newRow("32-bit hexadecimal is negative") << "440,FFFFFFFF" << played(440, 100);
    QTest::newRow("dollar FFFFFFFF") << "440,$FFFFFFFF" << played(440, -1);
    QTest::newRow("decimal out of range") << "2147483648,200" << played(100, 200);
    QTest::newRow("tab is no blank") << "\t440,200" << played(100, 200);
    QTest::newRow("words") << "high,long" << played(100, 100);
    QTest::newRow("no comma") << "440" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks") << "    " << none;
    QTest::newRow("semicolon is no comma") << "440;200" << none;
}

void tst_ToneList::parsesLine() {
    QFETCH(QString, line);
    QFETCH(std::optional<Tone>, tone);

    const std::optional<Tone> parsed = parseToneLine(line);
    QCOMPARE(parsed.has_value(), tone.has_value());
    // The comparison above has returned if only one side holds a tone, so here both can be
    // dereferenced.
    if (tone) {
        QCOMPARE(parsed->frequency, tone->frequency);
        QCOMPARE(parsed->duration, tone->duration);
    }
}

void tst_ToneList::isPlayable_data() {
    QTest::addColumn<qint32>("frequency");
    QTest::addColumn<qint32>("duration");
    QTest::addColumn<bool>("playable");

    QTest::newRow("ordinary") << 440 << 200 << true;
    QTest::newRow("lowest frequency") << 37 << 200 << true;
    QTest::newRow("below lowest") << 36 << 200 << false;
    QTest::newRow("highest frequency") << 32767 << 200 << true;
    QTest::newRow("above highest") << 32768 << 200 << false;
    QTest::newRow("zero frequency") << 0 << 200 << false;
    QTest::newRow("negative frequency") << -440 << 200 << false;
    QTest::newRow("zero duration") << 440 << 0 << true;
    QTest::newRow("negative duration") << 440 << -1 << false;
    QTest::newRow("longest duration") << 440 << std::numeric_limits<qint32>::max() << true;
}

void tst_ToneList::isPlayable() {
    QFETCH(qint32, frequency);
    QFETCH(qint32, duration);
    QFETCH(bool, playable);

    // The leading :: reaches the free function, which the slot of the same name hides.
    QCOMPARE(::isPlayable(Tone{frequency, duration}), playable);
}

QTEST_GUILESS_MAIN(tst_ToneList)
#include "tst_ToneList.moc"
