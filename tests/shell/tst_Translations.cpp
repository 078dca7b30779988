#include "shell/Translations.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>

// The messages in the user's language: the catalogue is found beside the program or in the
// installed data folder, Japanese gives the texts users of the original know byte for byte,
// and any other language keeps the English source texts.
class tst_Translations : public QObject {
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void installedCatalogueIsFound();
    void cleanup();
};

void tst_Translations::messages_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("expected");

    const QString reason = SystemErrorDescription(ENOENT);
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan)
                              << QStringList{
                                     "ファイル /p/beep.txt は開けません。 " + reason + " ",
                                     "ファイル \"/p/setting.ini\" を作成できません。" + reason,
                                     "ストリームへの書き込みエラー",
                                     "''red'' は整数ではありません",
                                     "タイマーが足りません",
                                 };
    const QStringList english{
        "Cannot open file /p/beep.txt: " + reason,
        "Cannot create file \"/p/setting.ini\": " + reason,
        "Error writing to the stream",
        "'red' is not a valid integer value",
        "Not enough timers available",
    };
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << english;
    QTest::newRow("German, which has no catalogue") << QLocale(QLocale::German) << english;
}

void tst_Translations::messages() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, expected);

    QLocale::setDefault(locale);
    InstallTranslations(TINDRAVEL_PROGRAM_DIR);
    const QStringList shown{
        FileOpenError(QStringLiteral("/p/beep.txt"), ENOENT).Message(),
        FileCreateError(QStringLiteral("/p/setting.ini"), ENOENT).Message(),
        WriteError().Message(),
        ConversionError(QStringLiteral("red")).Message(),
        TimerError().Message(),
    };
    QCOMPARE(shown, expected);
}

// Installed, the program lives in libexec/tindravel/ and its catalogues in share/.
void tst_Translations::installedCatalogueIsFound() {
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString program = prefix.filePath(QStringLiteral("libexec/tindravel/"));
    const QString data = prefix.filePath(QStringLiteral("share/tindravel/translations"));
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QFile::copy(TINDRAVEL_PROGRAM_DIR "translations/tindravel_ja.qm",
                        data + QStringLiteral("/tindravel_ja.qm")));

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    InstallTranslations(QFile::encodeName(program));
    QCOMPARE(TimerError().Message(), QStringLiteral("タイマーが足りません"));
}

void tst_Translations::cleanup() {
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
}

QTEST_GUILESS_MAIN(tst_Translations)
#include "tst_Translations.moc"
