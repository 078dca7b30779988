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

bool storedAsInteger(SettingKind kind) {
    return storageOf(kind) == SettingStorage::Integer;
}

// The window's place and size are also written when they were never read but the user moved
// or resized the window during the run: that position and size are the user's own.
bool isGeometry(SettingKind kind) {
    return kind == SettingKind::Position || kind == SettingKind::Pixels;
}

// How a value of a text-stored kind is written to the file.
QString storedText(SettingKind kind, const SettingValue& value) {
    switch (kind) {
    case SettingKind::Message:
        return encodeLineBreaks(std::get<QString>(value));
    case SettingKind::Color:
        return colorToText(std::get<qint32>(value));
    case SettingKind::Style:
        return fontStyleToCode(std::get<FontStyles>(value));
    default:
        break;
    }
    return std::get<QString>(value);
}

// How stored text becomes a value again; a colour text may raise the conversion error.
SettingValue valueFromText(SettingKind kind, const QString& text) {
    switch (kind) {
    case SettingKind::Message:
        return decodeLineBreaks(text);
    case SettingKind::Color:
        return textToColor(text);
    case SettingKind::Style:
        return codeToFontStyle(text);
    default:
        break;
    }
    return text;
}

SettingValue readValue(const IniDocument& document, const SettingKey& key,
                       const SettingValue& fallback) {
    if (storedAsInteger(key.kind))
        return document.readInteger(key.section, key.key, std::get<qint32>(fallback));
    return valueFromText(key.kind,
                         document.readString(key.section, key.key, storedText(key.kind, fallback)));
}

// An empty font name and an index that names no icon leave what is held.
bool leavesValue(SettingKind kind, const SettingValue& value) {
    if (kind == SettingKind::FontName)
        return std::get<QString>(value).isEmpty();
    if (kind == SettingKind::IconIndex)
        return !isIconIndex(std::get<qint32>(value));
    return false;
}

// What is written for a key: the icon is always written back as its default.
SettingValue savedValue(const SettingKey& key, const DialogSettings& settings) {
    return key.kind == SettingKind::IconIndex ? key.defaultValue : key.field.get(settings);
}

void writeValue(IniDocument& document, const SettingKey& key, const SettingValue& value) {
    if (storedAsInteger(key.kind))
        document.writeInteger(key.section, key.key, std::get<qint32>(value));
    else
        document.writeString(key.section, key.key, storedText(key.kind, value));
}

} // namespace

void SettingsFile::load(DialogSettings& settings) {
    m_keysRead = 0;
    const IniDocument document = IniDocument::open(m_path);
    for (const SettingKey& key : settingKeys()) {
        const SettingValue value = readValue(document, key, missingKeyValue(key, settings));
        if (!leavesValue(key.kind, value))
            key.field.set(settings, value);
        // Values of a file that was not read whole are not the file's: never save them. A line
        // that did not decode is read all the same and keeps its bytes while it is unchanged.
        if (document.whole())
            ++m_keysRead;
    }
}

void SettingsFile::save(const DialogSettings& settings, bool movedByUser) const {
    IniDocument document = IniDocument::open(m_savePath);
    const bool saveFileExisted = document.existed();
    // A new file of the user's starts as a copy of the one read, the administrator's document,
    // whole: sections and keys of its own, its encoding, values this run never got to read.
    if (!saveFileExisted && m_path != m_savePath)
        document = IniDocument::open(m_path);
    // Writing back a file that was not read whole would drop what could not be read.
    if (!document.whole())
        return;
    const std::span<const SettingKey> keys = settingKeys();
    for (int position = 0; position < int(keys.size()); ++position) {
        const SettingKey& key = keys[position];
        // A key never read keeps its stored text: the value held did not come from it.
        if (position < m_keysRead || (isGeometry(key.kind) && movedByUser))
            writeValue(document, key, savedValue(key, settings));
    }
    // A start-up that stopped before the settings were all read creates no file unless the
    // user moved the window: the values it holds are the starting point's, which stays in force.
    if (!saveFileExisted && m_keysRead < int(keys.size()) && !movedByUser)
        return;
    if (m_savePath.isEmpty())
        throw fileCreateError(QStringLiteral("setting.ini"), ENOENT);
    if (!m_saveFolder.isEmpty()) {
        if (const int error = makeUserFolder(m_saveFolder))
            throw fileCreateError(decodeLocaleText(m_savePath).text, error);
    }
    document.saveAs(m_savePath);
}
