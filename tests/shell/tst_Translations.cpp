/*
 * Tests the choice of languages, the catalogues in the program folder and the documents that list
 * the languages. messageLanguages is fed made-up locale variables; installTranslations gets ready
 * lists of languages, and its effect is read from the error messages that shownMessages() builds.
 * The translators stay installed as children of the application object until cleanup() deletes
 * them. TINDRAVEL_LANGUAGES is the yardstick for the catalogue sources and the documents alike.
 */
#include "shell/Translations.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include "../SourceText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>

// The messages in the user's language: the languages come from the locale variables as the C
// library reads them, the catalogue is found beside the program or in the installed data
// folder, Japanese gives the platform's own Japanese error texts byte for byte, every other
// catalogue keeps each message's blanks, and a language without one keeps the English texts.
class tst_Translations : public QObject {
    Q_OBJECT
private slots:
    void languages_data();
    void languages();
    void messages_data();
    void messages();
    void everyCatalogueFillsTheBlanks_data();
    void everyCatalogueFillsTheBlanks();
    void everyCatalogueDescribesTheLabels_data();
    void everyCatalogueDescribesTheLabels();
    void everySourceCatalogueIsBuilt();
    void documentsNameEveryLanguage_data();
    void documentsNameEveryLanguage();
    void installedCatalogueIsFound();
    void cleanup();

private:
    static QStringList shownMessages();
};

namespace {

// The languages the build makes catalogues for (CMake's TINDRAVEL_LANGUAGES).
QStringList builtLanguages() {
    // Skipping empty parts keeps doubled or trailing blanks in the definition from counting as
    // languages.
    return QStringLiteral(TINDRAVEL_LANGUAGES).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// A catalogue added to the sources but not to TINDRAVEL_LANGUAGES would never be built.
void tst_Translations::everySourceCatalogueIsBuilt() {
    QStringList sources;
    // For "tindravel_ja.ts", sliced(10) leaves "ja.ts" and chopped(3) leaves "ja".
    for (const QString& name : QDir(QStringLiteral(TINDRAVEL_SOURCE_DIR "assets/translations"))
                                   .entryList({QStringLiteral("tindravel_*.ts")}, QDir::Files))
        sources.append(name.sliced(10).chopped(3)); // "tindravel_" and ".ts"
    QStringList built = builtLanguages();
    // Neither the folder listing nor the build's list promises a common order, so both are sorted
    // before they are compared.
    sources.sort();
    built.sort();
    // Two empty lists would compare equal and prove nothing.
    QVERIFY(!built.isEmpty());
    QCOMPARE(sources.join(u' '), built.join(u' '));
}

// The desktop entry and the metainfo are translated into the same languages as the messages,
// and README and the man page name each of them.
void tst_Translations::documentsNameEveryLanguage_data() {
    QTest::addColumn<QStringList>("named");

    // Collects what the pattern's first group captures, as a sorted list without repeats, since
    // one language tag can stand on many elements. The multiline option lets ^ match at the start
    // of each line and not just at the start of the text.
    const auto languagesIn = [](const QString& text, const QString& pattern) {
        QStringList found;
        const QRegularExpression tag(pattern, QRegularExpression::MultilineOption);
        for (const auto& match : tag.globalMatch(text))
            found.append(match.captured(1));
        found.removeDuplicates();
        found.sort();
        return found;
    };
    const QString desktop = sourceFile("assets/org.tindravel.tindravel.desktop");
    // With the key "Comment", a line starting "Comment[de]=" gives "de", while the untranslated
    // "Comment=" does not match. Each key has its own row, so a language missing from one key is
    // not hidden by the others.
    for (const char* key : {"GenericName", "Comment", "Keywords"}) {
        QTest::addRow("desktop entry %s", key)
            << languagesIn(desktop, QStringLiteral("^%1\\[([^]]+)\\]=").arg(QLatin1String(key)));
    }
    QTest::newRow("metainfo") << languagesIn(
        sourceFile("assets/org.tindravel.tindravel.metainfo.xml.in"),
        QStringLiteral("xml:lang=\"([^\"]+)\""));

    // The built languages whose English names the sentence that lists them holds.
    const auto namedIn = [](const QString& text, const QString& start) {
        // The sentence runs from the start phrase up to the next full stop. If the phrase is not
        // there, the sentence is empty and names no language, so rewording it in the document
        // makes the row fail.
        const qsizetype at = text.indexOf(start);
        const QString sentence = at < 0 ? QString() : text.mid(at, text.indexOf(u'.', at) - at);
        QStringList named;
        for (const QString& language : builtLanguages()) {
            // simplified() turns line breaks into single blanks, so a name wrapped over two lines
            // is still found. Only the language counts, not the territory: "pt_BR" is looked for
            // as "Portuguese".
            if (sentence.simplified().contains(
                    QLocale::languageToString(QLocale(language).language())))
                named.append(language);
        }
        named.sort();
        return named;
    };
    QTest::newRow("README") << namedIn(sourceFile("README.md"), QStringLiteral("messages are in"));
    QTest::newRow("man page") << namedIn(sourceFile("assets/tindravel.1.in"),
                                         QStringLiteral("Messages are in"));
}

void tst_Translations::documentsNameEveryLanguage() {
    QFETCH(QStringList, named);
    QStringList built = builtLanguages();
    built.sort();
    QCOMPARE(named.join(u' '), built.join(u' '));
}

void tst_Translations::languages_data() {
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("expected");

    // The four variables stand in the order in which languages() fetches them, and {} leaves one
    // empty.
    struct Case {
        const char* name;
        QString lcAll, lcMessages, lang, language;
        QStringList expected;
    };
    // An entry gives its name without codeset or modifier, then its bare language, if not yet
    // listed. So "pt_BR:ko::zh_CN.UTF-8" gives pt_BR, pt, ko, zh_CN, zh: the empty entry between
    // the colons adds nothing, and the German of LANG is gone. In "de_AT:de_CH", "de" comes once,
    // straight after de_AT.
    const QList<Case> cases{
        {"nothing set", {}, {}, {}, {}, {}},
        {"LANG with codeset", {}, {}, "de_DE.UTF-8", {}, {"de_DE", "de"}},
        {"modifier dropped", {}, {}, "sr_RS@latin", {}, {"sr_RS", "sr"}},
        {"bare language", {}, {}, "ja", {}, {"ja"}},
        {"LC_MESSAGES over LANG", {}, "fr_FR.UTF-8", "de_DE.UTF-8", {}, {"fr_FR", "fr"}},
        {"LC_ALL over both", "ru_RU.UTF-8", "fr_FR", "de_DE", {}, {"ru_RU", "ru"}},
        {"LANGUAGE replaces the locale, in its order",
         {},
         {},
         "de_DE.UTF-8",
         "pt_BR:ko::zh_CN.UTF-8",
         {"pt_BR", "pt", "ko", "zh_CN", "zh"}},
        {"LANGUAGE repeats once", {}, {}, "de_DE", "de_AT:de_CH", {"de_AT", "de", "de_CH"}},
        {"LANGUAGE ignored under C", {}, {}, "C", "de", {}},
        {"LANGUAGE ignored under POSIX", {}, {}, "POSIX", "de", {}},
        {"LANGUAGE ignored with no locale", {}, {}, {}, "de", {}},
        {"LANGUAGE ignored under LC_ALL=C", "C", {}, "de_DE.UTF-8", "fr", {}},
        {"LANGUAGE followed under C.UTF-8", {}, {}, "C.UTF-8", "pt_BR", {"pt_BR", "pt"}},
        {"C.UTF-8 alone is English", {}, {}, "C.UTF-8", {}, {}},
        {"C inside LANGUAGE skipped", {}, {}, "it_IT", "C:it", {"it"}},
    };
    for (const Case& row : cases) {
        QTest::newRow(row.name) << row.lcAll << row.lcMessages << row.lang << row.language
                                << row.expected;
    }
}

void tst_Translations::languages() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QStringList, expected);

    // The keys are QByteArray so that the const char* names asked for are matched by their
    // characters, not by their addresses.
    const QHash<QByteArray, QString> variables{
        {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}, {"LANGUAGE", language}};
    // The variables come in through a callback, so the test need not change the environment of its
    // own process.
    QCOMPARE(messageLanguages([&](const char* name) { return variables.value(name).toUtf8(); }),
             expected);
}

void tst_Translations::messages_data() {
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("expected");

    // Asked for at run time, so the expected texts hold whatever wording the system has for this
    // error.
    const QString reason = systemErrorDescription(ENOENT);
    // The blank at the end of the first text and the doubled quotes in the fourth are part of what
    // is compared; tidying them up would break the test.
    const QStringList japanese{
        "ファイル /p/beep.txt は開けません。 " + reason + " ",
        "ファイル \"/p/setting.ini\" を作成できません。" + reason,
        "ストリームへの書き込みエラー",
        "''red'' は整数ではありません",
        "タイマーが足りません",
    };
    QTest::newRow("Japanese") << QStringList{"ja_JP", "ja"} << japanese;
    const QStringList english{
        "Cannot open file /p/beep.txt: " + reason,
        "Cannot create file \"/p/setting.ini\": " + reason,
        "Error writing to the stream",
        "'red' is not a valid integer value",
        "Not enough timers available",
    };
    QTest::newRow("English") << QStringList{"en_US", "en"} << english;
    QTest::newRow("Portuguese of Portugal, which has no catalogue")
        << QStringList{"pt_PT", "pt"} << english;
    QTest::newRow("no language") << QStringList{} << english;
    // The search must go on past two languages without a catalogue until it reaches "ja".
    QTest::newRow("second choice when the first has none")
        << QStringList{"pt_PT", "pt", "ja"} << japanese;
}

void tst_Translations::messages() {
    QFETCH(QStringList, languages);
    QFETCH(QStringList, expected);

    installTranslations(TINDRAVEL_PROGRAM_DIR, languages);
    QCOMPARE(shownMessages(), expected);
}

// Each catalogue translates every message and keeps its path, reason and number.
void tst_Translations::everyCatalogueFillsTheBlanks_data() {
    QTest::addColumn<QString>("language");
    for (const QString& language : builtLanguages())
        QTest::newRow(qPrintable(language)) << language;
}

void tst_Translations::everyCatalogueFillsTheBlanks() {
    QFETCH(QString, language);

    // The English texts have to be taken before the catalogue is installed, as the messages follow
    // the translators in place when they are built.
    installTranslations(TINDRAVEL_PROGRAM_DIR, {});
    const QStringList english = shownMessages();
    installTranslations(TINDRAVEL_PROGRAM_DIR, {language});
    const QStringList shown = shownMessages();
    const QString reason = systemErrorDescription(ENOENT);
    // One list for each message, in the order of shownMessages(); the empty ones belong to the
    // messages that carry no value. A message added or moved there needs the same change here.
    const QList<QStringList> blanks{
        {"/p/beep.txt", reason}, {"/p/setting.ini", reason}, {}, {"red"}, {}};
    QCOMPARE(shown.size(), english.size());
    for (qsizetype index = 0; index < shown.size(); ++index) {
        // A message without a translation falls back to its English text, so equality means a
        // missing entry.
        QVERIFY2(shown[index] != english[index], qPrintable(shown[index]));
        for (const QString& blank : blanks[index])
            QVERIFY2(shown[index].contains(blank), qPrintable(shown[index]));
    }
}

// The descriptions a screen reader gives the dialog's labels have an entry in every catalogue
// (the French for "Message" is the English word, so the entry is what counts).
void tst_Translations::everyCatalogueDescribesTheLabels_data() {
    everyCatalogueFillsTheBlanks_data();
}

void tst_Translations::everyCatalogueDescribesTheLabels() {
    QFETCH(QString, language);

    // The catalogue is asked directly and not installed: QTranslator::translate() returns an empty
    // string for a missing entry, where tr() would fall back to the source text and hide the gap.
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral("tindravel_") + language,
                           QStringLiteral(TINDRAVEL_PROGRAM_DIR "translations")));
    for (const char* description : {"Remaining time", "Message"})
        QVERIFY2(!catalogue.translate("CountdownDialog", description).isEmpty(), description);
}

// The messages are built anew on each call, so they show the translators installed at that moment.
// The expected lists in messages_data() and the blanks in everyCatalogueFillsTheBlanks() are
// matched to them by position.
QStringList tst_Translations::shownMessages() {
    return {
        fileOpenError(QStringLiteral("/p/beep.txt"), ENOENT).message(),
        fileCreateError(QStringLiteral("/p/setting.ini"), ENOENT).message(),
        writeError().message(),
        conversionError(QStringLiteral("red")).message(),
        timerError().message(),
    };
}

// Installed, the program lives in libexec/tindravel/ and its catalogues in share/.
void tst_Translations::installedCatalogueIsFound() {
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString program = prefix.filePath(QStringLiteral("libexec/tindravel/"));
    const QString data = prefix.filePath(QStringLiteral("share/tindravel/translations"));
    // The program folder is made but gets no catalogue, so the Japanese text below has to come
    // from the data folder.
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QFile::copy(TINDRAVEL_PROGRAM_DIR "translations/tindravel_ja.qm",
                        data + QStringLiteral("/tindravel_ja.qm")));

    // The program folder is passed as bytes, so the path is first put into the encoding used for
    // file names.
    installTranslations(QFile::encodeName(program), {"ja_JP", "ja"});
    QCOMPARE(timerError().message(), QStringLiteral("タイマーが足りません"));
}

void tst_Translations::cleanup() {
    // Runs after each data row too. Deleting a QTranslator also takes it out of the application;
    // left in place, the Japanese one would still answer in a later row that expects English.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
}

QTEST_GUILESS_MAIN(tst_Translations)
#include "tst_Translations.moc"
