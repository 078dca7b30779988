#include "config/SettingKeys.h"
#include "config/StartupOptions.h"
#include "platform/ControlRecord.h"

#include "../SourceText.h"
#include "ShellCompletions.h"

#include <QRegularExpression>
#include <QTest>

// The man page, --help, README and the completions are written by hand; the start-up options,
// the control words and the settings keys they name must be the program's own (the
// startupOptions, ControlWords and SettingKeys tables), no more and no fewer. README shows every
// control word in use.
namespace {

QString manPage() {
    return sourceFile("assets/tindravel.1.in");
}

QStringList sorted(QStringList items) {
    items.sort();
    return items;
}

QStringList tableWords() {
    QStringList words;
    for (const ControlWord& word : ControlWords)
        words.append(QString::fromLatin1(word.text.data(), qsizetype(word.text.size())));
    return sorted(words);
}

QStringList tableKeys() {
    QStringList keys;
    for (const SettingKey& key : settingKeys())
        keys.append(key.section + u'/' + key.key);
    return sorted(keys);
}

// The lines from the one that starts with first up to the one before the next that starts with
// end (or the last line).
QStringList linesBetween(const QString& text, const QString& first, const QString& end) {
    const QStringList lines = text.split(u'\n');
    QStringList part;
    bool inside = false;
    for (const QString& line : lines) {
        if (inside && line.startsWith(end))
            break;
        inside = inside || line.startsWith(first);
        if (inside)
            part.append(line);
    }
    return part;
}

// Every word of a text that has the form of a control word: one of the table's options
// ("timer"), "=", a value. A word with a new option would go unseen here, but then the table's
// word would be missing.
QStringList controlWordsIn(const QStringList& lines) {
    QStringList options;
    for (const QString& word : tableWords())
        options.append(QRegularExpression::escape(word.section(u'=', 0, 0)));
    options.removeDuplicates();
    const QRegularExpression form(
        QStringLiteral("\\b(%1)=[a-z]+(=[a-z]+)?\\b").arg(options.join(u'|')));
    QStringList words;
    for (const auto& match : form.globalMatch(lines.join(u'\n')))
        words.append(match.captured());
    words.removeDuplicates();
    return sorted(words);
}

// The arguments of a troff request line, quotes removed: ".BR left \", \" top" gives
// "left", ", ", "top".
QStringList requestArguments(const QString& line) {
    static const QRegularExpression argument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QStringList arguments;
    const qsizetype blank = line.indexOf(u' ');
    for (const auto& match : argument.globalMatch(blank < 0 ? QString() : line.mid(blank)))
        arguments.append(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
    return arguments;
}

// What a request line sets in bold: all of .B, and every other argument of the requests that
// alternate bold with roman or italic.
QStringList boldWords(const QString& line) {
    const QString request = line.section(u' ', 0, 0);
    const QStringList arguments = requestArguments(line);
    int first = 0;
    int step = 2;
    if (request == u".B")
        step = 1;
    else if (request == u".RB" || request == u".IB")
        first = 1;
    else if (request != u".BR" && request != u".BI")
        return {};
    QStringList words;
    for (qsizetype i = first; i < arguments.size(); i += step)
        words.append(arguments[i]);
    return words;
}

// The man page's list of setting.ini's sections and keys as "section/key": each tagged
// paragraph names its sections in brackets in the tag, and its keys in bold in the text.
QStringList manPageKeys() {
    const QStringList lines =
        linesBetween(manPage(), QStringLiteral(".I setting.ini"), QStringLiteral(".RE"));
    static const QRegularExpression sectionName(QStringLiteral(R"(\[([a-z_]+)\])"));
    static const QRegularExpression keyName(QStringLiteral("^[a-z_]+$"));
    QStringList keys;
    QStringList sections;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == u".TP" && i + 1 < lines.size()) {
            sections.clear();
            for (const auto& match : sectionName.globalMatch(lines[++i]))
                sections.append(match.captured(1));
            continue;
        }
        for (const QString& word : boldWords(lines[i])) {
            for (const QString& section : sections) {
                if (keyName.match(word).hasMatch())
                    keys.append(section + u'/' + word);
            }
        }
    }
    keys.removeDuplicates();
    return sorted(keys);
}

// A control word as the table holds it: a word that takes seconds is written with them
// ("timer=add=N", "timer=add=" in bold before the italic number); "timer=status=json" is a
// word of its own.
QString tableForm(const QString& written) {
    static const QRegularExpression value(QStringLiteral("=([A-Z]\\w*)?$"));
    return QString(written).remove(value);
}

// The words the man page's CONTROL WORDS section gives a paragraph each.
QStringList manPageWordParagraphs() {
    const QStringList lines =
        linesBetween(manPage(), QStringLiteral(".SH CONTROL WORDS"), QStringLiteral(".SH "));
    QStringList words;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == u".TP")
            words.append(tableForm(boldWords(lines[i + 1]).join(u' ')));
    }
    return sorted(words);
}

// The first column of --help's list of control words.
QStringList helpWordList() {
    const QStringList lines =
        linesBetween(helpText(), QStringLiteral("Control words"), QStringLiteral("  --help"));
    static const QRegularExpression entry(QStringLiteral(R"(^  (\S+)  )"));
    QStringList words;
    for (const QString& line : lines) {
        if (const auto match = entry.match(line); match.hasMatch())
            words.append(tableForm(match.captured(1)));
    }
    return sorted(words);
}

// The options' names, "time=" and so on, as the table holds them.
QStringList tableOptions() {
    QStringList names;
    for (const StartupOption& option : startupOptions())
        names.append(option.name);
    return sorted(names);
}

// Every match of the pattern's first group in the lines, each once.
QStringList captured(const QStringList& lines, const QString& pattern) {
    const QRegularExpression expression(pattern);
    QStringList found;
    for (const QString& line : lines) {
        for (const auto& match : expression.globalMatch(line))
            found.append(match.captured(1));
    }
    found.removeDuplicates();
    return sorted(found);
}

// The options a completion offers for an empty word: those ending in '=', less the control
// words' "timer=" (fish offers an icon as "icon=0", so each is cut after its first '=').
QStringList completedOptions(const QStringList& offered) {
    QStringList names;
    for (const QString& word : offered) {
        const qsizetype equals = word.indexOf(u'=');
        if (equals > 0)
            names.append(word.left(equals + 1));
    }
    names.removeAll(QStringLiteral("timer="));
    names.removeDuplicates();
    return sorted(names);
}

} // namespace

class tst_HelpAndManPage : public QObject {
    Q_OBJECT
private slots:
    void startupOptions_data();
    void startupOptions();
    void controlWords_data();
    void controlWords();
    void manPageNamesEverySettingsKey();
    void readmeShowsEveryWord();
};

void tst_HelpAndManPage::startupOptions_data() {
    QTest::addColumn<QStringList>("documented");
    const QString option = QStringLiteral("([a-z]+=)");
    QTest::newRow("--help usage") << captured(
        linesBetween(helpText(), QStringLiteral("Usage:"), QStringLiteral("       ")),
        QStringLiteral("\\[%1[A-Z]+\\]").arg(option));
    QTest::newRow("--help list") << captured(
        linesBetween(helpText(), QStringLiteral("Options"), QStringLiteral("Control words")),
        QStringLiteral("^  %1\\S*  ").arg(option));
    QTest::newRow("man page paragraphs")
        << captured(linesBetween(manPage(), QStringLiteral(".SH OPTIONS"), QStringLiteral(".SH ")),
                    QStringLiteral("^\\.BI %1 ").arg(option));
    QTest::newRow("README table") << captured(
        linesBetween(sourceFile("README.md"), QStringLiteral("## Options of the first start"),
                     QStringLiteral("## ")),
        QStringLiteral("^\\| `%1").arg(option));
    QTest::newRow("bash completion")
        << completedOptions(shellCompletions::bash({QStringLiteral("tindravel"), QString()}));
    QTest::newRow("zsh completion")
        << completedOptions(shellCompletions::zsh(QStringLiteral("tindravel ")));
    QTest::newRow("fish completion")
        << completedOptions(shellCompletions::fish(QStringLiteral("tindravel ")));
}

void tst_HelpAndManPage::startupOptions() {
    QFETCH(QStringList, documented);
    QCOMPARE(documented.join(u' '), tableOptions().join(u' '));
}

void tst_HelpAndManPage::controlWords_data() {
    QTest::addColumn<QStringList>("documented");

    QTest::newRow("--help usage") << controlWordsIn(
        linesBetween(helpText(), QStringLiteral("Usage:"), QStringLiteral("Opens")));
    QTest::newRow("--help list") << helpWordList();
    QTest::newRow("man page synopsis") << controlWordsIn(
        linesBetween(manPage(), QStringLiteral(".SH SYNOPSIS"), QStringLiteral(".SH ")));
    QTest::newRow("man page paragraphs") << manPageWordParagraphs();
}

void tst_HelpAndManPage::controlWords() {
    QFETCH(QStringList, documented);
    // Joined, so that a failure shows the whole lists.
    QCOMPARE(documented.join(u' '), tableWords().join(u' '));
}

void tst_HelpAndManPage::manPageNamesEverySettingsKey() {
    QCOMPARE(manPageKeys().join(u' '), tableKeys().join(u' '));
}

// Each word at least once as a user would type it.
void tst_HelpAndManPage::readmeShowsEveryWord() {
    const QString readme = sourceFile("README.md");
    QStringList missing;
    for (const QString& word : tableWords()) {
        if (!readme.contains(QStringLiteral("tindravel ") + word))
            missing.append(word);
    }
    QCOMPARE(missing, QStringList());
}

QTEST_GUILESS_MAIN(tst_HelpAndManPage)
#include "tst_HelpAndManPage.moc"
