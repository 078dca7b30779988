#pragma once

#include <QString>

class AppError;

// The system's description of an errno value: strerror's text without trailing blanks, line
// breaks and full stops, so it reads well inside a longer message.
QString SystemErrorDescription(int errorNumber);

// The error texts of the program, exactly as users and scripts see them.
AppError FileOpenError(const QString& path, int errorNumber);
AppError FileCreateError(const QString& path, int errorNumber);
AppError WriteError();
AppError ConversionError(const QString& text);
AppError TimerError();
