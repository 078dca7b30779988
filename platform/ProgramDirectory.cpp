#include "platform/ProgramDirectory.h"

#include <QByteArray>
#include <QFile>

#include <unistd.h>

QString ProgramDirectory() {
    // readlink does not say whether it truncated, so grow the buffer until the link fits.
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
        if (length < 0)
            return QString();
        if (length < target.size()) {
            target.truncate(length);
            break;
        }
        target.resize(target.size() * 2);
    }
    // Decoded the way Qt encodes file names again, so the path opens the same file.
    const QString path = QFile::decodeName(target);
    return path.left(path.lastIndexOf(u'/') + 1);
}
