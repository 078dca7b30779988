#include "DialogFixture.h"

#include "shell/IconView.h"

#include "../SourceText.h"
#include "../launcher/ShellCompletions.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

// The icons as the dialog shows them, "index name", for every index it takes.
QStringList programIcons() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    QStringList icons;
    for (qint32 index = 0; index < IconCount; ++index) {
        changeSettings(*dialog, [&](DialogSettings& settings) { settings.iconIndex = index; });
        icons.append(QString::number(index) + u' ' + iconViewOf(*dialog).iconName());
    }
    return icons;
}

// The list "0 application, 1 error, ..." that a text gives right after marker, as far as its
// items follow one another; line breaks and runs of blanks count as one blank.
QStringList iconListAfter(const QString& text, const QString& marker) {
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {QStringLiteral("(no \"%1\")").arg(marker)};
    QString rest = text.mid(at + marker.size()).simplified();
    static const QRegularExpression first(QStringLiteral(R"(^(\d+) ([a-z]+))"));
    static const QRegularExpression next(QStringLiteral(R"(^, (\d+) ([a-z]+))"));
    QStringList items;
    for (auto match = first.match(rest); match.hasMatch(); match = next.match(rest)) {
        items.append(match.captured(1) + u' ' + match.captured(2));
        rest.remove(0, match.capturedLength());
    }
    return items;
}

// The README's first example above its screenshot, and that screenshot.
constexpr auto Screenshot = "docs/dialog.png";

qint32 iconOfScreenshotExample() {
    const QString readme = sourceFile("README.md");
    const qsizetype image = readme.indexOf(QStringLiteral("](%1)").arg(QLatin1String(Screenshot)));
    static const QRegularExpression icon(QStringLiteral(R"(\bicon=(\d))"));
    QRegularExpressionMatch last;
    for (const auto& match : icon.globalMatch(readme.left(image)))
        last = match;
    return image < 0 || !last.hasMatch() ? -1 : last.captured(1).toInt();
}

// The largest difference of one colour channel between two images of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()),
                                std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    }
    return largest;
}

} // namespace

// What the documents say about the icons agrees with the dialog's icon table: the lists in
// --help, README, the man page and the bash completion, and the screenshot beside the README's
// example.
class tst_IconDocumentation : public QObject {
    Q_OBJECT
private slots:
    void listsNameEveryIcon_data();
    void listsNameEveryIcon();
    void completionOffersEveryIndex();
    void shellsOfferEveryIcon_data();
    void shellsOfferEveryIcon();
    void screenshotShowsTheExamplesIcon();
};

void tst_IconDocumentation::listsNameEveryIcon_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");

    QTest::newRow("--help") << helpText() << "\n  icon=D";
    QTest::newRow("README") << sourceFile("README.md") << "| `icon=D` | the icon:";
    QTest::newRow("man page") << sourceFile("assets/tindravel.1.in") << ".BI icon= digit\n";
}

void tst_IconDocumentation::listsNameEveryIcon() {
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QCOMPARE(iconListAfter(text, marker), programIcons());
}

void tst_IconDocumentation::completionOffersEveryIndex() {
    static const QRegularExpression values(QStringLiteral("\\bicon\\) values=\"([^\"]*)\""));
    const auto match = values.match(sourceFile("assets/tindravel.bash-completion"));
    QVERIFY(match.hasMatch());
    QStringList indexes;
    for (const QString& icon : programIcons())
        indexes.append(icon.section(u' ', 0, 0));
    QCOMPARE(match.captured(1).split(u' '), indexes);
}

void tst_IconDocumentation::shellsOfferEveryIcon_data() {
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<QStringList>("icons"); // "index name" as the completion describes them

    QTest::newRow("bash") << shellCompletions::bash({QStringLiteral("tindravel"),
                                                     QStringLiteral("icon"), QStringLiteral("=")})
                          << QStringList();
    static const QRegularExpression described(QStringLiteral(R"('(\d):([a-z]+)')"));
    QStringList zshIcons;
    for (const auto& match : described.globalMatch(sourceFile("assets/tindravel.zsh-completion")))
        zshIcons.append(match.captured(1) + u' ' + match.captured(2));
    QTest::newRow("zsh") << shellCompletions::zsh(QStringLiteral("tindravel icon=")) << zshIcons;
    QStringList fishIndexes, fishIcons;
    for (const QString& entry : shellCompletions::fishEntries(QStringLiteral("tindravel icon="))) {
        const QString index = entry.section(u'\t', 0, 0).section(u'=', 1);
        fishIndexes.append(index);
        fishIcons.append(index + u' ' + entry.section(u'\t', 1).section(u' ', 0, 0).toLower());
    }
    QTest::newRow("fish") << fishIndexes << fishIcons;
}

// What each shell offers after "icon=": every index of the table, in order, and where the
// completion names them, by their names.
void tst_IconDocumentation::shellsOfferEveryIcon() {
    QFETCH(QStringList, indexes);
    QFETCH(QStringList, icons);
    QStringList expectedIndexes;
    for (const QString& icon : programIcons())
        expectedIndexes.append(icon.section(u' ', 0, 0));
    QCOMPARE(indexes.join(u' '), expectedIndexes.join(u' '));
    if (!icons.isEmpty())
        QCOMPARE(icons.join(u", "), programIcons().join(u", "));
}

// The screenshot is the dialog at its design size, taken under X11 with the widget style the
// dialog has here; its icon is the one the example asks for, not any other of the table.
void tst_IconDocumentation::screenshotShowsTheExamplesIcon() {
    const QImage screenshot(QStringLiteral(TINDRAVEL_SOURCE_DIR) + QLatin1String(Screenshot));
    QVERIFY(!screenshot.isNull());
    const qint32 example = iconOfScreenshotExample();
    QVERIFY(isIconIndex(example));

    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    QCOMPARE(screenshot.size(), dialog->size());
    const QRect iconRect(
        iconViewOf(*dialog).mapTo(dialog.get(), iconViewOf(*dialog).iconPosition()), QSize(32, 32));
    const QImage shown = screenshot.copy(iconRect);
    QList<int> differences;
    QStringList report;
    for (qint32 index = 0; index < IconCount; ++index) {
        changeSettings(*dialog, [&](DialogSettings& settings) { settings.iconIndex = index; });
        differences.append(largestDifference(shown, dialog->grab().toImage().copy(iconRect)));
        report.append(QStringLiteral("%1: %2").arg(index).arg(differences.last()));
    }
    // The same pixels where the screenshot was made with this build; a few steps of leeway
    // for another build of the toolkit, while every other icon differs by far more.
    QVERIFY2(differences[example] <= 16,
             qPrintable(QStringLiteral("the example has icon=%1; largest difference from each "
                                       "icon: %2")
                            .arg(example)
                            .arg(report.join(QStringLiteral(", ")))));
}

QTEST_MAIN(tst_IconDocumentation)
#include "tst_IconDocumentation.moc"
