#pragma once

#include "config/FontStyleCode.h"

#include <QString>
#include <span>
#include <variant>

// A value as the dialog holds it and setting.ini stores it: integers and colours, texts, font
// styles.
using SettingValue = std::variant<qint32, QString, FontStyles>;

// The title of the application: every error box carries it.
QString ApplicationTitle();

// Every key of setting.ini, in the order the file is read and written.
enum class DesignKey {
    Left,
    Top,
    Width,
    Height,
    Color,
    Title,
    Message,
    IconIndex,
    MessageFontName,
    MessageFontSize,
    MessageFontCharset,
    MessageFontColor,
    MessageFontStyle,
    TimeFontName,
    TimeFontSize,
    TimeFontCharset,
    TimeFontColor,
    TimeFontStyle,
    TotalSeconds,
    BeepStart,
    BeepInterval,
};

enum class DesignUnit {
    Position, // pixels, wherever the window system puts the window
    Pixels,
    Color,
    Text,
    IconIndex,
    Points,
    Charset,
    StyleCode,
    Seconds,
    Milliseconds,
};

// What a key missing from setting.ini takes.
enum class WhenMissing {
    KeepCurrent, // the dialog's value at that moment, which at start-up is the design value
    TakeDesign,  // the design value, whatever the dialog holds
    TakeDefault, // a default of its own (see DesignValue)
};

// One design value of the dialog, in the unit setting.ini stores it in.
//
// Design is what the dialog shows from its creation until the settings are read, so also when
// start-up stops before them. Default, used by TakeDefault only, is what a key missing from the
// file gives where that is another value: the window's title is the application's, "Tindravel",
// until the settings give the window one, and "TindRavel" when setting.ini has none; the message
// reads "Message" until then and "message" when the key is missing; likewise the icon and the
// timer's values, which the dialog has none of before the settings.
struct DesignValue {
    DesignKey Name;
    QString Section;
    QString Key;
    DesignUnit Unit;
    SettingValue Design;
    WhenMissing Missing = WhenMissing::KeepCurrent;
    SettingValue Default = {};
};

// All rows, in the order of the file.
std::span<const DesignValue> DesignTable();
const DesignValue& Design(DesignKey name);

qint32 DesignInteger(DesignKey name);
QString DesignText(DesignKey name);
FontStyles DesignStyle(DesignKey name);
