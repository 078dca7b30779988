/*
 * Checks the byte layout of the timer's control channel in both directions: the 12-byte requests,
 * and the plain and whole status replies that answer them. Most tests are table driven: a data
 * function adds rows of input and expected outcome, and the test of the same name fetches a row
 * and runs the codec on it. Expected bytes are mostly written out as hex, so a change to both
 * encoder and decoder that still round-trips would fail here. Decoding is also fed cut, surplus,
 * reordered and unknown records, to pin down what is kept, dropped or refused.
 */
#include "ControlRecordQt.h"

#include <QDebug>
#include <QTest>

#include <climits>

// Qt Test calls the private slots by name. A slot ending in _data is not a test itself but fills
// the table for the slot without that ending, so the two must be renamed together. The two tests
// without such a partner run once.
class tst_ControlRecord : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void take_data();
    void take();
    void takeAcrossReads_data();
    void takeAcrossReads();
    void wellFormed_data();
    void wellFormed();
    void statusReply_data();
    void statusReply();
    void statusReplies_data();
    void statusReplies();
    void wholeStatusReply();
    void wholeStatusReplyCutsTexts();
    void wholeStatusReplies_data();
    void wholeStatusReplies();
};

void tst_ControlRecord::encode_data() {
    QTest::addColumn<QList<ControlRequest>>("records");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("none") << QList<ControlRequest>{} << QByteArray();
    // With its defaults, record() fills both the second and the third field with 1. Each field is
    // a 32-bit little-endian word, so 0x7dc becomes dc 07 00 00.
    QTest::newRow("stop, little-endian") << QList<ControlRequest>{record(StopMessage)}
                                         << QByteArray::fromHex("dc070000 01000000 01000000");
    // The twelve bytes all differ, so a swapped field or a wrong byte order cannot go unnoticed:
    // 0x04030201 must come out as 01 02 03 04.
    QTest::newRow("all bytes of each field placed")
        << QList<ControlRequest>{record(0x04030201, 0x08070605, 0x0c0b0a09)}
        << QByteArray::fromHex("01020304 05060708 090a0b0c");
    QTest::newRow("order kept") << QList<ControlRequest>{record(EndMessage),
                                                         record(RestartMessage, 0, 0xFFFFFFFF)}
                                << QByteArray::fromHex("db070000 01000000 01000000"
                                                       "dd070000 00000000 ffffffff");
    // The result is dereferenced at once, so these rows need AddMessage to have an entry among the
    // control words.
    const ControlWord& add = *findControlWord(AddMessage);
    // forWord() supplies the mark 1 itself and takes signed seconds: 60 is 0x3c, and -1 fills the
    // last field with ff.
    QTest::newRow("seconds added, two's complement")
        << QList<ControlRequest>{ControlRequest::forWord(add, 60), ControlRequest::forWord(add, -1)}
        << QByteArray::fromHex("df070000 01000000 3c000000"
                               "df070000 01000000 ffffffff");
}

void tst_ControlRecord::encode() {
    QFETCH(QList<ControlRequest>, records);
    QFETCH(QByteArray, bytes);
    // The leading :: is needed because inside this class the plain name finds the test slot, not
    // the function under test. The same holds for take and statusReplies below. Hex with spaces
    // makes a failed comparison readable.
    QCOMPARE(::encode(records).toHex(' '), bytes.toHex(' '));
}

void tst_ControlRecord::take_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<ControlRequest>>("records");
    QTest::addColumn<QByteArray>("rest");

    const QByteArray stop = QByteArray::fromHex("dc070000 01000000 01000000");
    const QByteArray restart = QByteArray::fromHex("dd070000 01000000 01000000");
    const QByteArray end = QByteArray::fromHex("db070000 01000000 01000000");

    QTest::newRow("empty") << QByteArray() << QList<ControlRequest>{} << QByteArray();
    QTest::newRow("one") << stop << QList<ControlRequest>{record(StopMessage)} << QByteArray();
    QTest::newRow("three in order")
        << restart + end + stop
        << QList<ControlRequest>{record(RestartMessage), record(EndMessage), record(StopMessage)}
        << QByteArray();
    // The dialog's handlers compare the parameters with 1; the channel passes them as sent.
    QTest::newRow("parameters other than 1 kept")
        << QByteArray::fromHex("dc070000 02000000 00000001")
        << QList<ControlRequest>{record(StopMessage, 2, 0x01000000)} << QByteArray();
    // Five bytes do not make a record, so nothing is returned and the bytes stay in the buffer for
    // the next read.
    QTest::newRow("partial record only") << stop.left(5) << QList<ControlRequest>{} << stop.left(5);
    QTest::newRow("partial tail kept")
        << end + stop.left(11) << QList<ControlRequest>{record(EndMessage)} << stop.left(11);
    // The number is compared over its full 32 bits. Bytes 00 00 07 db are the End number in
    // big-endian order and read as 0xdb070000, while db 07 01 00 reads as 0x107db; neither may
    // pass for 0x7db. Unknown records are still consumed whole, so the End record behind them is
    // found.
    QTest::newRow("unknown numbers dropped")
        << QByteArray::fromHex("00000000 01000000 01000000"
                               "da070000 01000000 01000000") +
               ::encode({record(UnusedMessage)}) +
               QByteArray::fromHex("000007db 01000000 01000000"
                                   "db070100 01000000 01000000") +
               end
        << QList<ControlRequest>{record(EndMessage)} << QByteArray();
    // Twelve ff bytes form a complete record with an unknown number and are dropped. The three at
    // the end are kept, because a record is judged once all its bytes are there.
    QTest::newRow("unknown between known, tail kept")
        << stop + QByteArray(12, '\xff') + restart + QByteArray(3, '\xff')
        << QList<ControlRequest>{record(StopMessage), record(RestartMessage)}
        << QByteArray(3, '\xff');
}

void tst_ControlRecord::take() {
    QFETCH(QByteArray, input);
    QFETCH(QList<ControlRequest>, records);
    QFETCH(QByteArray, rest);

    // take() removes what it consumed from its argument, so it works on a copy and the leftover is
    // checked afterwards.
    QByteArray buffer = input;
    QCOMPARE(::take(buffer), records);
    QCOMPARE(buffer.toHex(' '), rest.toHex(' '));
}

// A stream socket may hand over the bytes in any slices; the records must come out the same.
void tst_ControlRecord::takeAcrossReads_data() {
    QTest::addColumn<int>("sliceSize");

    // Four records make 48 bytes. The sizes cover slices below a record, exactly one (12), just
    // over one or two (13 and 25), and the whole stream at once (1000).
    for (int size : {1, 5, 7, 11, 12, 13, 25, 1000})
        QTest::newRow(qPrintable(QStringLiteral("slices of %1").arg(size))) << size;
}

void tst_ControlRecord::takeAcrossReads() {
    QFETCH(int, sliceSize);

    // The second record has an unknown number. It must vanish without shifting the records after
    // it, wherever the slices fall.
    const QList<ControlRequest> sent{record(StopMessage), record(0xDEADBEEF),
                                     record(RestartMessage, 7, 9), record(EndMessage)};
    const QByteArray stream = ::encode(sent);

    QByteArray buffer;
    QList<ControlRequest> received;
    for (qsizetype offset = 0; offset < stream.size(); offset += sliceSize) {
        buffer.append(stream.mid(offset, sliceSize));
        received += ::take(buffer);
        // After each call less than one record may remain; otherwise a complete record would wait
        // until more bytes arrive.
        QVERIFY(size_t(buffer.size()) < ControlRecordSize);
    }
    // The unknown record, sent[1], is missing from the expected list.
    QCOMPARE(received, (QList<ControlRequest>{sent[0], sent[2], sent[3]}));
    QVERIFY(buffer.isEmpty());
}

// The dialog acts on a request only when it carries what a second start writes for its word:
// the mark, and 1 or the seconds.
void tst_ControlRecord::wellFormed_data() {
    QTest::addColumn<ControlRequest>("request");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QString>("word");

    QTest::newRow("stop") << record(StopMessage) << true << "timer=stop";
    // The word is still reported for a request that is not well formed, as wordText() does not
    // depend on the check.
    QTest::newRow("stop, other mark") << record(StopMessage, 2, 1) << false << "timer=stop";
    QTest::newRow("stop, a value") << record(StopMessage, 1, 60) << false << "timer=stop";
    QTest::newRow("status, value 0") << record(StatusMessage, 1, 0) << false << "timer=status";
    QTest::newRow("add 60") << record(AddMessage, 1, 60) << true << "timer=add=60";
    // The value travels unsigned and is read back as signed: quint32(-1000) is 0xFFFFFC18 and must
    // print as -1000.
    QTest::newRow("add -1000") << record(AddMessage, 1, quint32(-1000)) << true
                               << "timer=add=-1000";
    QTest::newRow("add 0") << record(AddMessage, 1, 0) << true << "timer=add=0";
    QTest::newRow("add the most") << record(AddMessage, 1, 0x7FFFFFFF) << true
                                  << "timer=add=2147483647";
    QTest::newRow("take the most")
        << record(AddMessage, 1, 0x80000001) << true << "timer=add=-2147483647";
    // The accepted range is symmetric, from -2147483647 to 2147483647. The bit pattern 0x80000000
    // is the one signed value without a positive counterpart, so it is refused.
    QTest::newRow("add -2^31, out of range")
        << record(AddMessage, 1, 0x80000000) << false << "timer=add=-2147483648";
    QTest::newRow("add, other mark") << record(AddMessage, 0, 60) << false << "timer=add=60";
    // A number without a control word gives an empty text.
    QTest::newRow("unknown number") << record(0xE007) << false << "";
}

void tst_ControlRecord::wellFormed() {
    QFETCH(ControlRequest, request);
    QFETCH(bool, wellFormed);
    QFETCH(QString, word);
    QCOMPARE(request.isWellFormed(), wellFormed);
    QCOMPARE(QString::fromStdString(request.wordText()), word);
}

void tst_ControlRecord::statusReply_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<qint32>("remaining");
    QTest::addColumn<QByteArray>("bytes");

    // The second field carries the running state as 1 or 0 and the third the remaining seconds:
    // 192 is 0xc0.
    QTest::newRow("running") << true << 192 << QByteArray::fromHex("de070000 01000000 c0000000");
    QTest::newRow("stopped") << false << 0 << QByteArray::fromHex("de070000 00000000 00000000");
    QTest::newRow("negative, two's complement")
        << false << -3 << QByteArray::fromHex("de070000 00000000 fdffffff");
    QTest::newRow("largest") << true << INT_MAX
                             << QByteArray::fromHex("de070000 01000000 ffffff7f");
    QTest::newRow("smallest") << true << INT_MIN
                              << QByteArray::fromHex("de070000 01000000 00000080");
}

void tst_ControlRecord::statusReply() {
    QFETCH(bool, running);
    QFETCH(qint32, remaining);
    QFETCH(QByteArray, bytes);

    const CountdownStatus status{running, remaining};
    QCOMPARE(QByteArray::fromStdString(encodeStatusReply(status)).toHex(' '), bytes.toHex(' '));
    // Decoding must give back an equal status. The fields a plain reply does not carry stay at
    // their defaults on both sides.
    QVERIFY(::statusReplies(bytes.toStdString(), 1) == std::vector<CountdownStatus>{status});
}

void tst_ControlRecord::statusReplies_data() {
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");

    const QByteArray running = QByteArray::fromHex("de070000 01000000 c0000000");
    const QByteArray stopped = QByteArray::fromHex("de070000 00000000 fdffffff");
    QTest::newRow("one answer") << 1 << running << true;
    QTest::newRow("two answers") << 2 << running + stopped << true;
    // No questions and no bytes is a success with an empty list, which differs from the refusal in
    // the next row.
    QTest::newRow("no question, nothing back") << 0 << QByteArray() << true;
    QTest::newRow("nothing back") << 1 << QByteArray() << false;
    // A reply is accepted as a whole or not at all: the byte count must match the number of
    // questions exactly, with nothing missing and nothing left over.
    QTest::newRow("cut short") << 1 << running.left(11) << false;
    QTest::newRow("one answer of two") << 2 << running << false;
    QTest::newRow("an answer too many") << 1 << running + stopped << false;
    QTest::newRow("unknown message in place of one")
        << 2 << running + QByteArray::fromHex("00000000 01000000 c0000000") << false;
    QTest::newRow("other known message")
        << 1 << QByteArray::fromHex("dc070000 01000000 01000000") << false;
    // The state must be exactly 0 or 1; other non-zero values are not read as running.
    QTest::newRow("state 2") << 1 << QByteArray::fromHex("de070000 02000000 c0000000") << false;
    QTest::newRow("state all ones")
        << 1 << QByteArray::fromHex("de070000 ffffffff c0000000") << false;
}

void tst_ControlRecord::statusReplies() {
    QFETCH(int, questions);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);

    const auto replies = ::statusReplies(bytes.toStdString(), size_t(questions));
    QCOMPARE(replies.has_value(), taken);
    // A refused reply holds no list, so the checks below would have nothing to read.
    if (!taken)
        return;
    QCOMPARE(replies->size(), size_t(questions));
    std::string encoded;
    // Encoding the decoded list again must reproduce the input, which checks both values and order
    // without another column.
    for (const CountdownStatus& status : *replies)
        encoded += encodeStatusReply(status);
    QCOMPARE(QByteArray::fromStdString(encoded).toHex(' '), bytes.toHex(' '));
}

namespace {

// The line break in the message shows that texts are delimited by their size fields and not by a
// separator.
CountdownStatus wholeStatus() {
    CountdownStatus status{true, 192};
    status.totalSeconds = 240;
    status.beepStartSeconds = 30;
    status.title = "Tea";
    status.message = "Tea\ntime";
    return status;
}

QByteArray wholeReply(const CountdownStatus& status, quint32 query) {
    return QByteArray::fromStdString(encodeWholeStatusReply(status, query));
}

} // namespace

// The whole reply, byte by byte: the plain record with the query's number, the total, the tone
// start and the title's size, the title, the message's size, the message.
void tst_ControlRecord::wholeStatusReply() {
    const QByteArray bytes = wholeReply(wholeStatus(), StatusJsonMessage);
    // The total 240 is f0, the tone start 30 is 1e, and the title has 3 bytes. The message size
    // follows the title, and its 8 bytes include the line break.
    QCOMPARE(bytes.toHex(' '), (QByteArray::fromHex("e0070000 01000000 c0000000"
                                                    "f0000000 1e000000 03000000") +
                                "Tea" + QByteArray::fromHex("08000000") + "Tea\ntime")
                                   .toHex(' '));
    std::string buffer = bytes.toStdString();
    // The request tells the decoder which number and layout to expect; the reply is removed from
    // the buffer once taken.
    const StatusReplyTaken taken = takeStatusReply(buffer, record(StatusJsonMessage));
    QVERIFY(taken.result == StatusReplyTaken::Result::Taken);
    QCOMPARE(taken.status, wholeStatus());
    QVERIFY(buffer.empty());
}

// A text beyond the limit is cut at a character's start, so the reply stays valid UTF-8.
void tst_ControlRecord::wholeStatusReplyCutsTexts() {
    CountdownStatus status = wholeStatus();
    // The last character takes two bytes and straddles the limit, so it is dropped entirely and
    // the title ends one byte short of the limit. The message is plain ASCII and is cut exactly at
    // the limit.
    status.title = std::string(CountdownStatus::MaxTextBytes - 1, 'a') + "\xC3\xBC"; // ü
    status.message = std::string(CountdownStatus::MaxTextBytes + 5, 'b');
    std::string buffer = wholeReply(status, WatchMessage).toStdString();
    const StatusReplyTaken taken = takeStatusReply(buffer, record(WatchMessage));
    QVERIFY(taken.result == StatusReplyTaken::Result::Taken);
    QCOMPARE(taken.status.title, std::string(CountdownStatus::MaxTextBytes - 1, 'a'));
    QCOMPARE(taken.status.message, std::string(CountdownStatus::MaxTextBytes, 'b'));
}

void tst_ControlRecord::wholeStatusReplies_data() {
    QTest::addColumn<QList<ControlRequest>>("requests");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("answers"); // -1: not taken

    const CountdownStatus status = wholeStatus();
    const QByteArray json = wholeReply(status, StatusJsonMessage);
    const QByteArray plain = QByteArray::fromStdString(encodeStatusReply(status));
    // Three requests but two answers: stop gets no reply, so the decoder must skip it when
    // matching replies to requests.
    const QList<ControlRequest> both{record(StopMessage), record(StatusMessage),
                                     record(StatusJsonMessage)};
    QTest::newRow("plain and whole, in order") << both << plain + json << 2;
    QTest::newRow("whole and plain, in order")
        << QList<ControlRequest>{record(StatusJsonMessage), record(StatusMessage)} << json + plain
        << 2;
    QTest::newRow("out of order") << both << json + plain << -1;
    QTest::newRow("a plain reply to a whole query")
        << QList<ControlRequest>{record(StatusJsonMessage)} << plain << -1;
    // The layout is the same, but the first field must repeat the number of the query that was
    // asked.
    QTest::newRow("another whole query's number")
        << QList<ControlRequest>{record(StatusJsonMessage)} << wholeReply(status, WatchMessage)
        << -1;
    QTest::newRow("cut in the message") << both << plain + json.chopped(1) << -1;
    // The first 24 bytes are fixed fields, so 26 bytes end after two of the title's three.
    QTest::newRow("cut in the title") << both << plain + json.left(26) << -1;
    QTest::newRow("a byte too many") << both << plain + json + 'x' << -1;
    QByteArray oversized = json;
    // The title's size is the sixth 32-bit field, hence offset 20. The bytes 01 40 00 00 read as
    // 16385.
    oversized.replace(20, 4, QByteArray::fromHex("01400000")); // the limit and one more
    QTest::newRow("title size beyond the limit") << both << plain + oversized << -1;
}

void tst_ControlRecord::wholeStatusReplies() {
    QFETCH(QList<ControlRequest>, requests);
    QFETCH(QByteArray, bytes);
    QFETCH(int, answers);

    // This overload takes the requests themselves instead of a count, because the length of each
    // reply depends on which query it answers.
    const auto replies = ::statusReplies(bytes.toStdString(), {requests.begin(), requests.end()});
    QCOMPARE(replies.has_value(), answers >= 0);
    if (replies) {
        QCOMPARE(int(replies->size()), answers);
        // back() needs at least one reply, so an accepted row must expect one or more answers.
        // Every accepted row answers with the same status, hence the fixed values.
        QCOMPARE(replies->back().running, true);
        QCOMPARE(replies->back().remainingSeconds, 192);
    }
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ControlRecord)
#include "tst_ControlRecord.moc"
