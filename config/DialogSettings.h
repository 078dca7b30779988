#pragma once

#include "config/ColorText.h"
#include "config/FontStyleCode.h"

#include <QString>

// The title of the application: every error box carries it.
QString applicationTitle();

// A label's font as setting.ini describes it.
struct LabelFont {
    QString name;
    qint32 size = 0;    // points
    quint8 charset = 0; // kept for other programs that read the file
    ColorValue color = 0;
    FontStyles style;

    bool operator==(const LabelFont&) const = default;
};

// Everything setting.ini and the start-up options set on the dialog, in the units the file
// stores them in. The member initialisers are the design values: what the dialog shows from its
// creation until the settings are read, so also when start-up stops before them.
struct DialogSettings {
    // Where the window system puts the window: the dialog only reports it, at 0 until shown.
    qint32 left = 0;
    qint32 top = 0;
    // The size of the window's inside: a window manager adds its frame only once it is shown.
    qint32 width = 316;
    qint32 height = 115;
    ColorValue color = textToColor(QStringLiteral("clBtnFace"));
    QString title = applicationTitle();
    QString message = QStringLiteral("Message"); // line breaks as CR LF
    qint32 iconIndex = -1;                       // no icon until the settings choose one
    LabelFont messageFont{
        QStringLiteral("MS UI Gothic"), 22, 128, textToColor(QStringLiteral("clWindowText")), {}};
    LabelFont timeFont{
        QStringLiteral("Lucida Console"), 20, 0, textToColor(QStringLiteral("clWindowText")), {}};
    // The countdown has no length until the settings give it one.
    qint32 totalSeconds = 0;
    qint32 beepStartSeconds = 0;
    quint32 beepInterval = 5000; // milliseconds

    bool operator==(const DialogSettings&) const = default;
};

// The dialog has eight stock icons; an index outside them leaves the icon as it is.
constexpr qint32 IconCount = 8;
constexpr bool isIconIndex(qint32 index) {
    return index >= 0 && index < IconCount;
}
