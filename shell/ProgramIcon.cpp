#include "shell/ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 48}) {
        // Read as PNG without probing: a probe (QIcon::addFile, or a reader told the format but
        // left to detect) loads every image plugin, gif, ico, jpeg and their libraries, to ask
        // each whether it reads the file before the built-in PNG reader gets it.
        QImageReader reader(QStringLiteral(":/icons/tindravel-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}
