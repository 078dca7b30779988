#pragma once

#include <QString>

class AppError;

// The system's description of an errno value: strerror's text without trailing blanks, line
// breaks and full stops, so it reads well inside a longer message.
QString systemErrorDescription(int errorNumber);

// The error texts of the program, exactly as users and scripts see them.
AppError fileOpenError(const QString& path, int errorNumber);
AppError fileCreateError(const QString& path, int errorNumber);
AppError writeError();
AppError conversionError(const QString& text);
AppError timerError();
