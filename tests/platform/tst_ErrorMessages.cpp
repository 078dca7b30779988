#include "platform/ErrorMessages.h"

#include "platform/LocaleCodec.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <clocale>

// The system's reason for an error comes in the locale's character set, which need not be
// UTF-8. The test compiles Japanese locales in three character sets with localedef (the machine
// need have none installed) and compares the reason under each with the one under UTF-8. A
// locale that cannot be built fails the test: skipping would hide the very fault it is for.
class tst_ErrorMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void reasonReadsTheSameInEveryCharset_data();
    void reasonReadsTheSameInEveryCharset();

private:
    void buildLocale(const QString& charmap);
    void switchTo(const QString& charmap);

    QTemporaryDir m_compiledLocales;
};

namespace {
const QString Source = QStringLiteral("ja_JP");

QByteArray localeName(const QString& charmap) {
    return (Source + u'.' + charmap).toLatin1();
}
} // namespace

void tst_ErrorMessages::initTestCase() {
    QVERIFY(m_compiledLocales.isValid());
    qunsetenv("LANGUAGE"); // it would pick the messages' language over the locale's
    for (const QString& charmap :
         {QStringLiteral("UTF-8"), QStringLiteral("EUC-JP"), QStringLiteral("SHIFT_JIS")})
        buildLocale(charmap);
}

void tst_ErrorMessages::cleanup() {
    qunsetenv("LOCPATH");
    QVERIFY(std::setlocale(LC_ALL, ""));
}

void tst_ErrorMessages::buildLocale(const QString& charmap) {
    QProcess build;
    build.setProcessChannelMode(QProcess::MergedChannels);
    // Shift-JIS is no superset of ASCII, which localedef warns of with a failing exit code.
    build.start(QStringLiteral("localedef"),
                {QStringLiteral("--no-warnings=ascii"), QStringLiteral("-i"), Source,
                 QStringLiteral("-f"), charmap,
                 m_compiledLocales.filePath(QString::fromLatin1(localeName(charmap)))});
    const bool built = build.waitForFinished(120000) &&
                       build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0;
    QVERIFY2(built,
             qPrintable(QStringLiteral("localedef could not build %1 (the locales "
                                       "package provides it): %2 %3")
                            .arg(QString::fromLatin1(localeName(charmap)), build.errorString(),
                                 QString::fromLocal8Bit(build.readAll()))));
}

void tst_ErrorMessages::switchTo(const QString& charmap) {
    qputenv("LOCPATH", QFile::encodeName(m_compiledLocales.path()));
    QVERIFY2(std::setlocale(LC_ALL, localeName(charmap).constData()),
             localeName(charmap).constData());
    QCOMPARE(localeCharsetName(), charmap.toLatin1());
}

void tst_ErrorMessages::reasonReadsTheSameInEveryCharset_data() {
    QTest::addColumn<QString>("charmap");
    QTest::addColumn<int>("errorNumber");

    for (const char* charmap : {"EUC-JP", "SHIFT_JIS"}) {
        QTest::addRow("%s, no such file", charmap) << QString::fromLatin1(charmap) << ENOENT;
        QTest::addRow("%s, permission denied", charmap) << QString::fromLatin1(charmap) << EACCES;
    }
}

void tst_ErrorMessages::reasonReadsTheSameInEveryCharset() {
    QFETCH(QString, charmap);
    QFETCH(int, errorNumber);

    switchTo(QStringLiteral("UTF-8"));
    if (QTest::currentTestFailed())
        return;
    const QString expected = systemErrorDescription(errorNumber);
    // An English reason would pass in any charset and prove nothing.
    const bool translated =
        std::any_of(expected.cbegin(), expected.cend(), [](QChar c) { return c.unicode() > 0x7F; });
    QVERIFY2(translated,
             qPrintable(QStringLiteral("libc's Japanese messages are missing (libc-l10n): ") +
                        expected));

    switchTo(charmap);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(systemErrorDescription(errorNumber), expected);
}

QTEST_GUILESS_MAIN(tst_ErrorMessages)
#include "tst_ErrorMessages.moc"
