#include "config/SettingsFile.h"

#include "config/ColorText.h"
#include "config/DialogSettings.h"
#include "config/FileLocations.h"
#include "config/FontStyleCode.h"
#include "config/IniDocument.h"
#include "config/LineBreakEscape.h"
#include "config/SettingKeys.h"
#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/LocaleCodec.h"

#include <cerrno>

#include <variant>

namespace {

bool StoredAsInteger(SettingKind kind) {
    return storageOf(kind) == SettingStorage::Integer;
}

// The window's place and size are also written when they were never read but the user moved
// or resized the window during the run: that position and size are the user's own.
bool IsGeometry(SettingKind kind) {
    return kind == SettingKind::Position || kind == SettingKind::Pixels;
}

// How a value of a text-stored kind is written to the file.
QString StoredText(SettingKind kind, const SettingValue& value) {
    switch (kind) {
    case SettingKind::Message:
        return EncodeLineBreaks(std::get<QString>(value));
    case SettingKind::Color:
        return ColorToText(std::get<qint32>(value));
    case SettingKind::Style:
        return FontStyleToCode(std::get<FontStyles>(value));
    default:
        break;
    }
    return std::get<QString>(value);
}

// How stored text becomes a value again; a colour text may raise the conversion error.
SettingValue ValueFromText(SettingKind kind, const QString& text) {
    switch (kind) {
    case SettingKind::Message:
        return DecodeLineBreaks(text);
    case SettingKind::Color:
        return TextToColor(text);
    case SettingKind::Style:
        return CodeToFontStyle(text);
    default:
        break;
    }
    return text;
}

SettingValue ReadValue(const IniDocument& document, const SettingKey& key,
                       const SettingValue& fallback) {
    if (StoredAsInteger(key.Kind))
        return document.ReadInteger(key.Section, key.Key, std::get<qint32>(fallback));
    return ValueFromText(key.Kind,
                         document.ReadString(key.Section, key.Key, StoredText(key.Kind, fallback)));
}

// An empty font name and an index that names no icon leave what is held.
bool LeavesValue(SettingKind kind, const SettingValue& value) {
    if (kind == SettingKind::FontName)
        return std::get<QString>(value).isEmpty();
    if (kind == SettingKind::IconIndex)
        return !IsIconIndex(std::get<qint32>(value));
    return false;
}

// What is written for a key: the icon is always written back as its default.
SettingValue SavedValue(const SettingKey& key, const DialogSettings& settings) {
    return key.Kind == SettingKind::IconIndex ? key.Default : key.Field.Get(settings);
}

void WriteValue(IniDocument& document, const SettingKey& key, const SettingValue& value) {
    if (StoredAsInteger(key.Kind))
        document.WriteInteger(key.Section, key.Key, std::get<qint32>(value));
    else
        document.WriteString(key.Section, key.Key, StoredText(key.Kind, value));
}

} // namespace

void SettingsFile::Load(DialogSettings& settings) {
    KeysRead = 0;
    const IniDocument document = IniDocument::Open(Path);
    for (const SettingKey& key : SettingKeys()) {
        const SettingValue value = ReadValue(document, key, MissingKeyValue(key, settings));
        if (!LeavesValue(key.Kind, value))
            key.Field.Set(settings, value);
        // Values of a file that was not read whole are not the file's: never save them. A line
        // that did not decode is read all the same and keeps its bytes while it is unchanged.
        if (document.Whole())
            ++KeysRead;
    }
}

void SettingsFile::Save(const DialogSettings& settings, bool movedByUser) const {
    IniDocument document = IniDocument::Open(SavePath);
    const bool saveFileExisted = document.Existed();
    // A new file of the user's starts as a copy of the one read, the administrator's document,
    // whole: sections and keys of its own, its encoding, values this run never got to read.
    if (!saveFileExisted && Path != SavePath)
        document = IniDocument::Open(Path);
    // Writing back a file that was not read whole would drop what could not be read.
    if (!document.Whole())
        return;
    const std::span<const SettingKey> keys = SettingKeys();
    for (int position = 0; position < int(keys.size()); ++position) {
        const SettingKey& key = keys[position];
        // A key never read keeps its stored text: the value held did not come from it.
        if (position < KeysRead || (IsGeometry(key.Kind) && movedByUser))
            WriteValue(document, key, SavedValue(key, settings));
    }
    // A start-up that stopped before the settings were all read creates no file unless the
    // user moved the window: the values it holds are the starting point's, which stays in force.
    if (!saveFileExisted && KeysRead < int(keys.size()) && !movedByUser)
        return;
    if (SavePath.isEmpty())
        throw FileCreateError(QStringLiteral("setting.ini"), ENOENT);
    if (!SaveFolder.isEmpty()) {
        if (const int error = MakeUserFolder(SaveFolder))
            throw FileCreateError(DecodeLocaleText(SavePath).Text, error);
    }
    document.SaveAs(SavePath);
}
