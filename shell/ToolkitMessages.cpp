/*
 * Puts routeMessage in front of the message handler already in place, which handlerBelow keeps and
 * through which each message that is let through still leaves.
 */
#include "shell/ToolkitMessages.h"

#include <QLoggingCategory>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(toolkitLog, "tindravel.toolkit", QtInfoMsg)

QtMessageHandler handlerBelow = nullptr;

bool isProgramCategory(const char* category) {
    // Ten characters take in the dot, so a category such as "tindravelx" does not match.
    return category && std::strncmp(category, "tindravel.", 10) == 0;
}

void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg || isProgramCategory(context.category)) {
        handlerBelow(type, context, message);
        return;
    }
    if (!toolkitLog().isDebugEnabled())
        return;
    // The toolkit's own category stays readable in front of its words.
    const QMessageLogContext routed(context.file, context.line, context.function,
                                    toolkitLog().categoryName());
    const char* origin = context.category ? context.category : "default";
    handlerBelow(QtDebugMsg, routed, QString::fromLatin1(origin) + QStringLiteral(": ") + message);
}

} // namespace

void routeToolkitMessages() {
    // Installed twice, routeMessage would get itself back as handlerBelow and call itself without
    // end.
    if (handlerBelow == nullptr)
        handlerBelow = qInstallMessageHandler(routeMessage);
}
