/*
 * Checks the JSON text that statusJson makes from a CountdownStatus, and the remainingPercentage
 * it is compared with. Each test builds its input through status() and either compares the raw
 * line or reads it back through parsed(), which also insists on the one-line form. Raw comparison
 * pins key order and escaping, which a JSON reader hides; reading back pins the values. The _data
 * slots fill the tables from which QTest runs the slot of the same name once per row.
 */
#include "launcher/StatusJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <climits>

namespace {

// The defaults suit tests that look only at the numbers. The default message holds a line break of
// its own, so even those lines must escape one in the tooltip to stay a single line.
CountdownStatus status(bool running, qint32 remaining, qint32 total, qint32 beepStart = 30,
                       std::string title = "Tea", std::string message = "Tea\ntime") {
    CountdownStatus status{running, remaining};
    status.totalSeconds = total;
    status.beepStartSeconds = beepStart;
    status.title = std::move(title);
    status.message = std::move(message);
    return status;
}

// The line as a bar reads it: one JSON object and a line break, nothing else.
QJsonObject parsed(const std::string& line) {
    // The empty check has to come first, since back() on an empty string is undefined. The first
    // line break must also be the last character: "{}\n" has size 3 and finds it at 2.
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
        qFatal("not one line: %s", line.c_str());
    // QTest's checking macros leave a function with a plain return, which cannot compile here
    // because an object is returned. qFatal is used instead, and it ends the whole run, not just
    // the current row.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("not a JSON object (%s): %s", qPrintable(error.errorString()), line.c_str());
    return document.object();
}

} // namespace

// The JSON line of timer=status=json and timer=watch=json: every field, the texts escaped
// whatever they hold, the percentage's limits.
class tst_StatusJson : public QObject {
    Q_OBJECT
private slots:
    void example();
    void fields_data();
    void fields();
    void texts_data();
    void texts();
    void percentage_data();
    void percentage();
};

void tst_StatusJson::example() {
    // Compared byte for byte, so a reordered key or an added space fails here. The numbers: 192 s
    // is 3 min 12 s, and 192 * 100 / 240 is 80.
    QCOMPARE(statusJson(status(true, 192, 240)),
             R"({"text":"00:03:12","alt":"running","tooltip":"Tea\nTea\ntime","class":["running"],)"
             R"("percentage":80,"state":"running","remaining":192,"total":240})"
             "\n");
}

void tst_StatusJson::fields_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<qint32>("remaining");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<qint32>("beepStart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("classes");

    QTest::newRow("running") << true << 192 << 240 << 30 << "00:03:12" << QStringList{"running"};
    QTest::newRow("stopped") << false << 100 << 240 << 30 << "00:01:40" << QStringList{"stopped"};
    // "ending" needs strictly less than beepStart: 30 against 30 is still plain "running", 29 gets
    // the extra class.
    QTest::newRow("at the tone start: not yet ending")
        << true << 30 << 240 << 30 << "00:00:30" << QStringList{"running"};
    QTest::newRow("below it: ending")
        << true << 29 << 240 << 30 << "00:00:29" << QStringList{"running", "ending"};
    QTest::newRow("stopped below it")
        << false << 5 << 240 << 30 << "00:00:05" << QStringList{"stopped", "ending"};
    QTest::newRow("time up") << true << 0 << 240 << 30 << "00:00:00"
                             << QStringList{"running", "ending"};
    // With beepStart 0 the time left is never below it at zero, so "ending" stays away even when
    // time is up.
    QTest::newRow("no tones") << true << 0 << 240 << 0 << "00:00:00" << QStringList{"running"};
    // 90000 s is 25 hours. Only the text stops at 24:00:00; the remaining field still carries
    // 90000.
    QTest::newRow("a day or more")
        << true << 90000 << 90000 << 30 << "24:00:00" << QStringList{"running"};
}

void tst_StatusJson::fields() {
    QFETCH(bool, running);
    QFETCH(qint32, remaining);
    QFETCH(qint32, total);
    QFETCH(qint32, beepStart);
    QFETCH(QString, text);
    QFETCH(QStringList, classes);

    const QJsonObject object = parsed(statusJson(status(running, remaining, total, beepStart)));
    const QString state = running ? QStringLiteral("running") : QStringLiteral("stopped");
    // A new key in the line fails here until this count and the checks below are extended.
    QCOMPARE(object.keys().size(), 8);
    QCOMPARE(object.value("text").toString(), text);
    QCOMPARE(object.value("alt").toString(), state);
    QCOMPARE(object.value("state").toString(), state);
    QCOMPARE(object.value("tooltip").toString(), QStringLiteral("Tea\nTea\ntime"));
    QCOMPARE(object.value("class").toVariant().toStringList(), classes);
    QCOMPARE(object.value("remaining").toInteger(), remaining);
    QCOMPARE(object.value("total").toInteger(), total);
    // Shows only that the line carries the function's result; the expected numbers themselves are
    // pinned in percentage_data().
    QCOMPARE(object.value("percentage").toInteger(), remainingPercentage(remaining, total));
}

void tst_StatusJson::texts_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("tooltip");    // as a JSON reader reads it back
    QTest::addColumn<QByteArray>("written"); // as the line holds it

    QTest::newRow("quotes and backslashes") << QByteArray(R"(say "hi")") << QByteArray(R"(C:\tea\)")
                                            << R"(say "hi")"
                                               "\n"
                                               R"(C:\tea\)"
                                            << QByteArray(R"("say \"hi\"\nC:\\tea\\")");
    // 0x7f is not escaped: JSON requires escapes only below 0x20, so it stands in the line as a
    // raw byte.
    QTest::newRow("control characters")
        << QByteArray("a\tb") << QByteArray("\x01\x1f\r\x7f", 4) << "a\tb\n\x01\x1f\r\x7f"
        << QByteArray(R"("a\tb\n\u0001\u001f\r)"
                      "\x7f\"");
    // The explicit length 3 keeps the bytes after the NUL, where a plain C string would end at
    // "x".
    QTest::newRow("a NUL inside") << QByteArray("x\0y", 3) << QByteArray()
                                  << QStringLiteral("x") + QChar(0) + "y\n"
                                  << QByteArray(R"("x\u0000y\n")");
    QTest::newRow("non-ASCII stays UTF-8")
        << QByteArray("Tee grün") << QByteArray("お茶 🍵") << "Tee grün\nお茶 🍵"
        << QByteArray("\"Tee grün\\nお茶 🍵\"");
    // The literals are split before "b" because it is a hex digit and would otherwise be read as
    // part of the \x escape. 0xff can never occur in UTF-8, and 0xc3 lacks its second byte; each
    // becomes one U+FFFD.
    QTest::newRow("invalid UTF-8 becomes U+FFFD") << QByteArray("a\xff"
                                                                "b")
                                                  << QByteArray("\xc3") << "a\uFFFDb\n\uFFFD"
                                                  << QByteArray("\"a\xEF\xBF\xBD"
                                                                "b\\n\xEF\xBF\xBD\"");
    // These three bytes would encode U+D800. Each byte is replaced separately, hence three U+FFFD
    // and not one.
    QTest::newRow("an encoded surrogate is invalid")
        << QByteArray("\xed\xa0\x80") << QByteArray() << "\uFFFD\uFFFD\uFFFD\n"
        << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\\n\"");
    // The line break between title and message stays even when both are empty.
    QTest::newRow("empty") << QByteArray() << QByteArray() << "\n" << QByteArray(R"("\n")");
}

void tst_StatusJson::texts() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, message);
    QFETCH(QString, tooltip);
    QFETCH(QByteArray, written);

    const std::string line =
        statusJson(status(true, 10, 20, 30, title.toStdString(), message.toStdString()));
    QCOMPARE(parsed(line).value("tooltip").toString(), tooltip);
    const std::string field = ",\"tooltip\":";
    // Cuts out the raw value between the two keys, so "class" must directly follow "tooltip". A
    // text cannot imitate the end mark, since its quotes are escaped.
    const std::size_t at = line.find(field) + field.size();
    QCOMPARE(QByteArray::fromStdString(line.substr(at, line.find(",\"class\":") - at)), written);
}

void tst_StatusJson::percentage_data() {
    QTest::addColumn<qint32>("remaining");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<int>("percentage");

    QTest::newRow("whole") << 240 << 240 << 100;
    // 23900 / 240 is 99.58, cut to 99, so 100 is not shown once a second has gone. By the same
    // rule 1 of 240 gives 0 while time is still left.
    QTest::newRow("rounded down") << 239 << 240 << 99;
    QTest::newRow("just above zero") << 1 << 240 << 0;
    QTest::newRow("example") << 192 << 240 << 80;
    QTest::newRow("none left") << 0 << 240 << 0;
    QTest::newRow("added past the total") << 500 << 240 << 100;
    // Without a positive total there is nothing to divide by: any time left counts as 100, none as
    // 0.
    QTest::newRow("no total, time left") << 60 << 0 << 100;
    QTest::newRow("no total, none left") << 0 << 0 << 0;
    QTest::newRow("negative total") << 60 << -5 << 100;
    // INT_MAX * 100 does not fit in 32 bits, so the calculation needs a wider type.
    QTest::newRow("largest, no overflow") << INT_MAX << INT_MAX << 100;
    QTest::newRow("largest total") << INT_MAX / 2 << INT_MAX << 49;
}

void tst_StatusJson::percentage() {
    QFETCH(qint32, remaining);
    QFETCH(qint32, total);
    QFETCH(int, percentage);
    QCOMPARE(remainingPercentage(remaining, total), percentage);
    // The same number must come out of the function and out of the line.
    QCOMPARE(parsed(statusJson(status(true, remaining, total))).value("percentage").toInteger(),
             percentage);
}

QTEST_APPLESS_MAIN(tst_StatusJson)
#include "tst_StatusJson.moc"
