/*
 * Puts RouteMessage in front of the message handler that was installed before, which HandlerBelow
 * keeps and which does all the writing. RouteMessage itself decides only whether a message goes on
 * and under which category.
 */
#include "shell/ToolkitMessages.h"

#include <QLoggingCategory>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(ToolkitLog, "tindravel.toolkit", QtInfoMsg)

QtMessageHandler HandlerBelow = nullptr;

bool IsProgramCategory(const char* category) {
    // The ten characters compared include the dot, so "tindravelx" is no match.
    return category && std::strncmp(category, "tindravel.", 10) == 0;
}

void RouteMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg || IsProgramCategory(context.category)) {
        HandlerBelow(type, context, message);
        return;
    }
    if (!ToolkitLog().isDebugEnabled())
        return;
    // The toolkit's own category stays readable in front of its words.
    const QMessageLogContext routed(context.file, context.line, context.function,
                                    ToolkitLog().categoryName());
    const char* origin = context.category ? context.category : "default";
    HandlerBelow(QtDebugMsg, routed, QString::fromLatin1(origin) + QStringLiteral(": ") + message);
}

} // namespace

void RouteToolkitMessages() {
    // Installs once: a second install would return RouteMessage as the handler below, and it would
    // then call itself without end.
    if (HandlerBelow == nullptr)
        HandlerBelow = qInstallMessageHandler(RouteMessage);
}
