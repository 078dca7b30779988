/*
 * Supplies the title that a new DialogSettings starts with.
 */
#include "config/DialogSettings.h"

QString ApplicationTitle() {
    return QStringLiteral("Tindravel");
}
