#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's one error type: a message text meant for the error box.
class AppError : public std::exception {
public:
    explicit AppError(const QString& message) : m_text(message), m_utf8(message.toUtf8()) {}

    const QString& message() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
