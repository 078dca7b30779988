/*
 * Supplies the fixed title that a new DialogSettings starts with.
 */
#include "config/DialogSettings.h"

QString applicationTitle() {
    return QStringLiteral("Tindravel");
}
