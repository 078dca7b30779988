/*
 * Reports one error twice from the same message, first as a line on stderr and then as a modal
 * box, with both texts finished by ErrorBoxText.
 */
#include "shell/ErrorReport.h"

#include "platform/LocaleCodec.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>

QString ErrorBoxText(const QString& message) {
    // The emptiness test comes first because back() needs a character. "Disk full" gains a full
    // stop; "Error (5)" does not.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QByteArray ErrorLine(const QString& message) {
    QString line = ErrorBoxText(message);
    // A path may hold line breaks; the journal keeps one line per message.
    for (QChar& character : line) {
        if (character == u'\n' || character == u'\r')
            character = u' ';
    }
    return "tindravel: " + EncodeLocaleText(line) + '\n';
}

void ShowErrorBox(const QString& message) {
    // Written and flushed before exec() blocks, so the line is out while the box still waits.
    const QByteArray line = ErrorLine(message);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}
