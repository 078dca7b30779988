#pragma once

#include "config/DialogSettings.h"

#include <QString>
#include <span>
#include <variant>

// A value as setting.ini stores it: integers and colours, texts, font styles.
using SettingValue = std::variant<qint32, QString, FontStyles>;

// How a key is stored and what it measures; storageOf says which kinds are integers in the file.
enum class SettingKind {
    Position, // pixels, wherever the window system puts the window
    Pixels,
    Points,
    Charset,   // one byte: 384 reads as 128 and -1 as 255
    IconIndex, // an index outside the stock icons leaves the icon; always saved as the default
    Seconds,
    Milliseconds,
    Color,    // a colour name or number
    Text,     // the text as stored, blanks at either end dropped
    FontName, // an empty name leaves the font
    Message,  // line breaks stored as <br>
    Style,    // four 0/1 characters
};

// How the file keeps a value: an integer (read by the integer-text rule, written in decimal) or
// a text of the kind's own form (a colour's name, <br> for line breaks, four 0/1 flags).
enum class SettingStorage { Integer, Text };

// Every kind has its case, and no default: a new kind does not compile (-Wswitch, warnings as
// errors) until it says how it is stored.
constexpr SettingStorage storageOf(SettingKind kind) {
    switch (kind) {
    case SettingKind::Position:
    case SettingKind::Pixels:
    case SettingKind::Points:
    case SettingKind::Charset:
    case SettingKind::IconIndex:
    case SettingKind::Seconds:
    case SettingKind::Milliseconds:
        return SettingStorage::Integer;
    case SettingKind::Color:
    case SettingKind::Text:
    case SettingKind::FontName:
    case SettingKind::Message:
    case SettingKind::Style:
        return SettingStorage::Text;
    }
    return SettingStorage::Text; // not reached: the cases above name every kind
}

// What a key missing from setting.ini takes.
enum class WhenMissing {
    KeepCurrent, // the value held at that moment, which at start-up is the design value
    TakeDesign,  // the design value, whatever is held
    TakeDefault, // a default of its own (the key's Default)
};

// Where a key's value lives in DialogSettings, read and written as the file's value.
struct SettingField {
    SettingValue (*get)(const DialogSettings&);
    void (*set)(DialogSettings&, const SettingValue&);
};

// One key of setting.ini.
//
// Default, used by TakeDefault only, is what a key missing from the file gives where that is
// another value than the design: the window's title is the application's, "Tindravel", until the
// settings give the window one, and "TindRavel" when setting.ini has none; the message reads
// "Message" until then and "message" when the key is missing; likewise the icon and the timer's
// values, which the dialog has none of before the settings.
struct SettingKey {
    QString section;
    QString key;
    SettingKind kind;
    WhenMissing missing;
    SettingField field;
    SettingValue defaultValue = {};
};

// Every key, in the order the file is read and written.
std::span<const SettingKey> settingKeys();

// What a key missing from the file gives, with current the values held at that moment.
SettingValue missingKeyValue(const SettingKey& key, const DialogSettings& current);
