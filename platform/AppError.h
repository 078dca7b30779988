#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's one error type: a message text meant for the error box.
class AppError : public std::exception {
public:
    explicit AppError(const QString& message) : Text(message), Utf8(message.toUtf8()) {}

    const QString& Message() const noexcept { return Text; }
    const char* what() const noexcept override { return Utf8.constData(); }

private:
    QString Text;
    QByteArray Utf8;
};
