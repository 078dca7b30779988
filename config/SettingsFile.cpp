#include "config/SettingsFile.h"

#include "config/ColorText.h"
#include "config/DesignValues.h"
#include "config/DialogProperties.h"
#include "config/FileLocations.h"
#include "config/FontStyleCode.h"
#include "config/IniDocument.h"
#include "config/LineBreakEscape.h"
#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/LocaleCodec.h"

#include <cerrno>

#include <iterator>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

enum class ValueKind { Integer, Text, Message, Color, Style };

// The geometry keys are also written when they were never read but the user moved or resized
// the window during the run: that position and size are the user's own, not design values.
enum class SavePolicy { WhenRead, WhenReadOrMoved };

using Value = SettingValue;

qint32 Int(const Value& value) {
    return std::get<qint32>(value);
}
const QString& Text(const Value& value) {
    return std::get<QString>(value);
}
const FontStyles& Styles(const Value& value) {
    return std::get<FontStyles>(value);
}

struct Setting {
    DesignKey Name; // section, key and what a missing key takes
    ValueKind Kind;
    Value (*Get)(const DialogProperties&);
    void (*Set)(DialogProperties&, const Value&);
    SavePolicy Policy = SavePolicy::WhenRead;
};

template <LabelRole Role> Value GetFontName(const DialogProperties& dialog) {
    return dialog.FontName(Role);
}
template <LabelRole Role> void SetFontName(DialogProperties& dialog, const Value& value) {
    dialog.SetFontName(Role, Text(value));
}
template <LabelRole Role> Value GetFontSize(const DialogProperties& dialog) {
    return qint32{dialog.FontSize(Role)};
}
template <LabelRole Role> void SetFontSize(DialogProperties& dialog, const Value& value) {
    dialog.SetFontSize(Role, Int(value));
}
template <LabelRole Role> Value GetFontCharset(const DialogProperties& dialog) {
    return qint32{dialog.FontCharset(Role)};
}
template <LabelRole Role> void SetFontCharset(DialogProperties& dialog, const Value& value) {
    // A charset is one byte: 384 means 128 and -1 means 255.
    dialog.SetFontCharset(Role, static_cast<quint8>(Int(value)));
}
template <LabelRole Role> Value GetFontColor(const DialogProperties& dialog) {
    return dialog.FontColor(Role);
}
template <LabelRole Role> void SetFontColor(DialogProperties& dialog, const Value& value) {
    dialog.SetFontColor(Role, Int(value));
}
template <LabelRole Role> Value GetFontStyle(const DialogProperties& dialog) {
    return dialog.FontStyle(Role);
}
template <LabelRole Role> void SetFontStyle(DialogProperties& dialog, const Value& value) {
    dialog.SetFontStyle(Role, Styles(value));
}

constexpr LabelRole MessageFont = LabelRole::Message;
constexpr LabelRole TimeFont = LabelRole::Time;

// Every key of setting.ini, in the order it is read and written.
const Setting SettingsTable[] = {
    {DesignKey::Left, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return qint32{d.Left()}; },
     [](DialogProperties& d, const Value& v) { d.SetLeft(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {DesignKey::Top, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return qint32{d.Top()}; },
     [](DialogProperties& d, const Value& v) { d.SetTop(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {DesignKey::Width, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return qint32{d.Width()}; },
     [](DialogProperties& d, const Value& v) { d.SetWidth(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {DesignKey::Height, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return qint32{d.Height()}; },
     [](DialogProperties& d, const Value& v) { d.SetHeight(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {DesignKey::Color, ValueKind::Color,
     [](const DialogProperties& d) -> Value { return d.Color(); },
     [](DialogProperties& d, const Value& v) { d.SetColor(Int(v)); }},
    {DesignKey::Title, ValueKind::Text,
     [](const DialogProperties& d) -> Value { return d.Title(); },
     [](DialogProperties& d, const Value& v) { d.SetTitle(Text(v)); }},
    {DesignKey::Message, ValueKind::Message,
     [](const DialogProperties& d) -> Value { return d.Message(); },
     [](DialogProperties& d, const Value& v) { d.SetMessage(Text(v)); }},
    // The dialog keeps no record of its icon, so the default is what gets stored.
    {DesignKey::IconIndex, ValueKind::Integer,
     [](const DialogProperties&) -> Value { return Design(DesignKey::IconIndex).Default; },
     [](DialogProperties& d, const Value& v) { d.SetIconIndex(Int(v)); }},
    {DesignKey::MessageFontName, ValueKind::Text, GetFontName<MessageFont>,
     SetFontName<MessageFont>},
    {DesignKey::MessageFontSize, ValueKind::Integer, GetFontSize<MessageFont>,
     SetFontSize<MessageFont>},
    {DesignKey::MessageFontCharset, ValueKind::Integer, GetFontCharset<MessageFont>,
     SetFontCharset<MessageFont>},
    {DesignKey::MessageFontColor, ValueKind::Color, GetFontColor<MessageFont>,
     SetFontColor<MessageFont>},
    {DesignKey::MessageFontStyle, ValueKind::Style, GetFontStyle<MessageFont>,
     SetFontStyle<MessageFont>},
    {DesignKey::TimeFontName, ValueKind::Text, GetFontName<TimeFont>, SetFontName<TimeFont>},
    {DesignKey::TimeFontSize, ValueKind::Integer, GetFontSize<TimeFont>, SetFontSize<TimeFont>},
    {DesignKey::TimeFontCharset, ValueKind::Integer, GetFontCharset<TimeFont>,
     SetFontCharset<TimeFont>},
    {DesignKey::TimeFontColor, ValueKind::Color, GetFontColor<TimeFont>, SetFontColor<TimeFont>},
    {DesignKey::TimeFontStyle, ValueKind::Style, GetFontStyle<TimeFont>, SetFontStyle<TimeFont>},
    {DesignKey::TotalSeconds, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return d.TotalSeconds(); },
     [](DialogProperties& d, const Value& v) { d.SetTotalSeconds(Int(v)); }},
    {DesignKey::BeepStart, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return d.BeepStartSeconds(); },
     [](DialogProperties& d, const Value& v) { d.SetBeepStartSeconds(Int(v)); }},
    // The interval is unsigned on the timer but stored as a signed number: the same 32 bits.
    {DesignKey::BeepInterval, ValueKind::Integer,
     [](const DialogProperties& d) -> Value { return static_cast<qint32>(d.BeepInterval()); },
     [](DialogProperties& d, const Value& v) { d.SetBeepInterval(static_cast<quint32>(Int(v))); }},
};
static_assert(std::size(SettingsTable) == 21);

// How a value of a text-stored kind is written to the file.
QString StoredText(ValueKind kind, const Value& value) {
    switch (kind) {
    case ValueKind::Message:
        return EncodeLineBreaks(Text(value));
    case ValueKind::Color:
        return ColorToText(Int(value));
    case ValueKind::Style:
        return FontStyleToCode(Styles(value));
    case ValueKind::Text:
    case ValueKind::Integer:
        break;
    }
    return Text(value);
}

// How stored text becomes a value again; a colour text may raise the conversion error.
Value ValueFromText(ValueKind kind, const QString& text) {
    switch (kind) {
    case ValueKind::Message:
        return DecodeLineBreaks(text);
    case ValueKind::Color:
        return TextToColor(text);
    case ValueKind::Style:
        return CodeToFontStyle(text);
    case ValueKind::Text:
    case ValueKind::Integer:
        break;
    }
    return text;
}

// What a missing key gives: a fixed default, or the dialog's value of the moment.
Value Fallback(const Setting& setting, const DialogProperties& dialog) {
    const DesignValue& design = Design(setting.Name);
    switch (design.Missing) {
    case WhenMissing::TakeDesign:
        return design.Design;
    case WhenMissing::TakeDefault:
        return design.Default;
    case WhenMissing::KeepCurrent:
        break;
    }
    return setting.Get(dialog);
}

Value ReadValue(const IniDocument& document, const Setting& setting, const Value& fallback) {
    const DesignValue& design = Design(setting.Name);
    if (setting.Kind == ValueKind::Integer)
        return document.ReadInteger(design.Section, design.Key, Int(fallback));
    return ValueFromText(setting.Kind, document.ReadString(design.Section, design.Key,
                                                           StoredText(setting.Kind, fallback)));
}

void WriteValue(IniDocument& document, const Setting& setting, const Value& value) {
    const DesignValue& design = Design(setting.Name);
    if (setting.Kind == ValueKind::Integer)
        document.WriteInteger(design.Section, design.Key, Int(value));
    else
        document.WriteString(design.Section, design.Key, StoredText(setting.Kind, value));
}

} // namespace

void SettingsFile::Load(DialogProperties& dialog) {
    KeysRead = 0;
    const IniDocument document = IniDocument::Open(Path);
    for (const Setting& setting : SettingsTable) {
        setting.Set(dialog, ReadValue(document, setting, Fallback(setting, dialog)));
        // Values of a file that was not read whole are not the file's: never save them. A line
        // that did not decode is read all the same and keeps its bytes while it is unchanged.
        if (document.Whole())
            ++KeysRead;
    }
}

void SettingsFile::Save(const DialogProperties& dialog) const {
    IniDocument document = IniDocument::Open(SavePath);
    const bool saveFileExisted = document.Existed();
    // A new file of the user's starts as a copy of the one read, the administrator's document,
    // whole: sections and keys of its own, its encoding, values this run never got to read.
    if (!saveFileExisted && Path != SavePath)
        document = IniDocument::Open(Path);
    // Writing back a file that was not read whole would drop what could not be read.
    if (!document.Whole())
        return;
    const bool moved = dialog.GeometryChangedByUser();
    for (int position = 0; position < int(std::size(SettingsTable)); ++position) {
        const Setting& setting = SettingsTable[position];
        // A key never read keeps its stored text: the dialog's value did not come from it.
        if (position < KeysRead || (setting.Policy == SavePolicy::WhenReadOrMoved && moved))
            WriteValue(document, setting, setting.Get(dialog));
    }
    // A start-up that stopped before the settings were all read creates no file unless the
    // user moved the window: the values it holds are the starting point's, which stays in force.
    if (!saveFileExisted && KeysRead < int(std::size(SettingsTable)) && !moved)
        return;
    if (SavePath.isEmpty())
        throw FileCreateError(QStringLiteral("setting.ini"), ENOENT);
    if (!SaveFolder.isEmpty()) {
        if (const int error = MakeUserFolder(SaveFolder))
            throw FileCreateError(DecodeLocaleText(SavePath).Text, error);
    }
    document.SaveAs(SavePath);
}
