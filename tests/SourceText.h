#pragma once

#include "launcher/InformationText.h"

#include <QFile>
#include <QString>

// The documents as the repository holds them, and --help as the program prints it, for the
// tests that check what they say against the program's tables. TINDRAVEL_SOURCE_DIR is the
// repository's root with a trailing '/'.
inline QString sourceFile(const char* path) {
    QFile file(QStringLiteral(TINDRAVEL_SOURCE_DIR) + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path);
    return QString::fromUtf8(file.readAll());
}

inline QString helpText() {
    return QString::fromStdString(*informationText({u"tindravel", u"--help"}));
}
