#include "launcher/CommandLine.h"

#include <QByteArrayList>
#include <QFile>
#include <QTest>

#include <clocale>
#include <vector>

namespace {

QStringList asText(const std::vector<std::u16string>& arguments) {
    QStringList text;
    for (const std::u16string& argument : arguments)
        text.append(QStringView(argument).toString());
    return text;
}

} // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void asciiArgumentsNeedNoConverter();
    void arguments_data();
    void arguments();
    void noArgumentsAtAll();
};

void tst_CommandLine::initTestCase() {
    // The decoding follows the locale; pin it to UTF-8.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
}

// A second start with plain options in a UTF-8 locale loads no character-set module; this
// runs before any non-ASCII argument has made the C library load one.
void tst_CommandLine::asciiArgumentsNeedNoConverter() {
    const char* const argv[] = {"/opt/t/tindravel", "timer=stop", nullptr};
    QCOMPARE(asText(commandLineArguments(2, argv)),
             (QStringList{"/opt/t/tindravel", "timer=stop"}));
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    // The C library maps its list of modules with the locale; a module itself is a .so.
    for (const QByteArray& line : maps.readAll().split('\n'))
        QVERIFY2(!(line.contains("/gconv/") && line.endsWith(".so")), line.constData());
}

void tst_CommandLine::arguments_data() {
    QTest::addColumn<QByteArrayList>("argv");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("program only") << QByteArrayList{"/opt/t/tindravel"}
                                  << QStringList{"/opt/t/tindravel"};
    QTest::newRow("options in order") << QByteArrayList{"prog", "time=240", "message=Tea<br>time"}
                                      << QStringList{"prog", "time=240", "message=Tea<br>time"};
    QTest::newRow("empty arguments dropped")
        << QByteArrayList{"prog", "", "timer=stop", "", "", "timer=end", ""}
        << QStringList{"prog", "timer=stop", "timer=end"};
    QTest::newRow("only empty arguments") << QByteArrayList{"prog", "", ""} << QStringList{"prog"};
    QTest::newRow("blanks and quotes kept as given")
        << QByteArrayList{"prog", "caption=Two words", " ", "\"q\""}
        << QStringList{"prog", "caption=Two words", " ", "\"q\""};
    QTest::newRow("non-ASCII decoded")
        << QByteArrayList{"/tmp/\xe3\x81\x82/prog", "message=\xe7\xb5\x82\xe4\xba\x86"}
        << QStringList{QStringLiteral("/tmp/\u3042/prog"), QStringLiteral("message=\u7D42\u4E86")};
    QTest::newRow("leading U+FEFF is text")
        << QByteArrayList{"prog", "\xEF\xBB\xBFmessage=x"}
        << QStringList{"prog", QStringLiteral("\uFEFFmessage=x")};
    QTest::newRow("invalid byte becomes U+FFFD")
        << QByteArrayList{"prog", "a\xff"} << QStringList{"prog", QStringLiteral("a\uFFFD")};
    QTest::newRow("empty program path stays element 0")
        << QByteArrayList{"", "timer=stop"} << QStringList{"", "timer=stop"};
}

void tst_CommandLine::arguments() {
    QFETCH(QByteArrayList, argv);
    QFETCH(QStringList, expected);

    std::vector<const char*> pointers;
    for (const QByteArray& argument : argv)
        pointers.push_back(argument.constData());
    pointers.push_back(nullptr);

    QCOMPARE(asText(commandLineArguments(int(argv.size()), pointers.data())), expected);
}

void tst_CommandLine::noArgumentsAtAll() {
    // A process may be started with an empty argv; element 0 must still exist.
    const char* const argv[] = {nullptr};
    QCOMPARE(asText(commandLineArguments(0, argv)), QStringList{QString()});
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
