/*
 * Checks which messages routeToolkitMessages() lets through to the handler installed before it.
 * recordMessage plays that earlier handler and adds each message it gets to the list "written",
 * which the tests compare as a whole. The handler is installed once for all tests, while the list
 * and the filter rules are reset before each.
 */
#include "shell/ToolkitMessages.h"

#include <QLoggingCategory>
#include <QTest>

namespace {
// What reaches the handler in place before the routing: standard error, in the program.
QStringList written;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Critical messages would be recorded as "warning" too; only debug and info are told apart
    // from the rest.
    const char* kind = type == QtDebugMsg ? "debug" : type == QtInfoMsg ? "info" : "warning";
    written.append(QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(kind), QLatin1String(context.category), message));
}

Q_LOGGING_CATEGORY(ProgramLog, "tindravel.test", QtInfoMsg)
Q_LOGGING_CATEGORY(PlatformLog, "qt.qpa.test", QtInfoMsg)
} // namespace

// The toolkit's messages leave standard error to the program's own lines, and come back in
// a debug category when the logging rules ask for it.
class tst_ToolkitMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void toolkitKeepsQuiet();
    void programStillSpeaks();
    void rulesBringTheToolkitBack();

private:
    QtMessageHandler m_previous = nullptr;
};

void tst_ToolkitMessages::initTestCase() {
    // This has to come before the routing, which passes messages on to the handler it finds in
    // place.
    m_previous = qInstallMessageHandler(recordMessage);
    routeToolkitMessages();
}

void tst_ToolkitMessages::init() {
    // Filter rules hold for the whole process, so those set by one test would otherwise reach the
    // next.
    QLoggingCategory::setFilterRules(QString());
    written.clear();
}

void tst_ToolkitMessages::cleanupTestCase() {
    qInstallMessageHandler(m_previous);
}

void tst_ToolkitMessages::toolkitKeepsQuiet() {
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qCWarning(PlatformLog) << "OpenType support missing";
    qCritical("a critical word");
    QCOMPARE(written, QStringList());
}

void tst_ToolkitMessages::programStillSpeaks() {
    qCWarning(ProgramLog, "one");
    qCInfo(ProgramLog, "two");
    QCOMPARE(written, (QStringList{"warning tindravel.test one", "info tindravel.test two"}));
}

void tst_ToolkitMessages::rulesBringTheToolkitBack() {
    QLoggingCategory::setFilterRules(QStringLiteral("tindravel.toolkit.debug=true"));
    qWarning("plain");
    qCWarning(PlatformLog, "shaping");
    // The warnings come back as debug messages, with their first category moved into the text; a
    // plain qWarning has the category "default".
    QCOMPARE(written, (QStringList{"debug tindravel.toolkit default: plain",
                                   "debug tindravel.toolkit qt.qpa.test: shaping"}));
}

QTEST_GUILESS_MAIN(tst_ToolkitMessages)
#include "tst_ToolkitMessages.moc"
