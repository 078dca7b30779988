#pragma once

#include "config/ColorText.h"
#include "config/FontStyleCode.h"

#include <QString>

// The title of the application: every error box carries it.
QString ApplicationTitle();

// A label's font as setting.ini describes it.
struct LabelFont {
    QString Name;
    qint32 Size = 0;    // points
    quint8 Charset = 0; // kept for other programs that read the file
    ColorValue Color = 0;
    FontStyles Style;

    bool operator==(const LabelFont&) const = default;
};

// Everything setting.ini and the start-up options set on the dialog, in the units the file
// stores them in. The member initialisers are the design values: what the dialog shows from its
// creation until the settings are read, so also when start-up stops before them.
struct DialogSettings {
    // Where the window system puts the window: the dialog only reports it, at 0 until shown.
    qint32 Left = 0;
    qint32 Top = 0;
    // The size of the window's inside: a window manager adds its frame only once it is shown.
    qint32 Width = 316;
    qint32 Height = 115;
    ColorValue Color = TextToColor(QStringLiteral("clBtnFace"));
    QString Title = ApplicationTitle();
    QString Message = QStringLiteral("Message"); // line breaks as CR LF
    qint32 IconIndex = -1;                       // no icon until the settings choose one
    LabelFont MessageFont{
        QStringLiteral("MS UI Gothic"), 22, 128, TextToColor(QStringLiteral("clWindowText")), {}};
    LabelFont TimeFont{
        QStringLiteral("Lucida Console"), 20, 0, TextToColor(QStringLiteral("clWindowText")), {}};
    // The countdown has no length until the settings give it one.
    qint32 TotalSeconds = 0;
    qint32 BeepStartSeconds = 0;
    quint32 BeepInterval = 5000; // milliseconds

    bool operator==(const DialogSettings&) const = default;
};

// The dialog has eight stock icons; an index outside them leaves the icon as it is.
constexpr qint32 IconCount = 8;
constexpr bool IsIconIndex(qint32 index) {
    return index >= 0 && index < IconCount;
}
