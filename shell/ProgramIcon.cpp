#include "shell/ProgramIcon.h"

// programIcon16, programIcon24, programIcon48: the PNGs of assets/icons as pixels, made by
// the build (shell/tools/IconPixels.cpp), so that no PNG is inflated at start.
#include "ProgramIconPixels.h"

#include <QPixmap>

namespace {
void addPicture(QIcon& icon, const quint32* pixels, int size) {
    // Wraps the pixels where they are; the pixmap takes its own copy.
    const QImage picture(reinterpret_cast<const uchar*>(pixels), size, size,
                         size * int(sizeof(quint32)), QImage::Format_ARGB32_Premultiplied);
    icon.addPixmap(QPixmap::fromImage(picture));
}
} // namespace

QIcon programIcon() {
    QIcon icon;
    addPicture(icon, programIcon16, programIcon16Size);
    addPicture(icon, programIcon24, programIcon24Size);
    addPicture(icon, programIcon48, programIcon48Size);
    return icon;
}
