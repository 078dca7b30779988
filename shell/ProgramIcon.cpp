#include "shell/ProgramIcon.h"

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 48})
        icon.addFile(QStringLiteral(":/icons/tindravel-%1.png").arg(size), QSize(size, size));
    return icon;
}
