/*
 * Turns a message into one stderr line and a modal box, both worded by errorBoxText. The line is
 * flushed before the box blocks.
 */
#include "shell/ErrorReport.h"

#include "platform/LocaleCodec.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>

QString errorBoxText(const QString& message) {
    // back() needs at least one character, hence the empty check first; "Disk full" becomes "Disk
    // full.", while "Failed!" stays.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QByteArray errorLine(const QString& message) {
    QString line = errorBoxText(message);
    // A path may hold line breaks; the journal keeps one line per message.
    for (QChar& character : line) {
        if (character == u'\n' || character == u'\r')
            character = u' ';
    }
    return "tindravel: " + encodeLocaleText(line) + '\n';
}

void showErrorBox(const QString& message) {
    const QByteArray line = errorLine(message);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    // A widget still grabbing the mouse would keep receiving the clicks meant for the box.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}
