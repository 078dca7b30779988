#include "config/SettingsFile.h"

#include "config/ColorText.h"
#include "config/DialogProperties.h"
#include "config/FontStyleCode.h"
#include "config/IniDocument.h"
#include "config/LineBreakEscape.h"

#include <iterator>
#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

enum class ValueKind { Integer, Text, Message, Color, Style };

// The geometry keys are also written when they were never read but the user moved or resized
// the window during the run: that position and size are the user's own, not design values.
enum class SavePolicy { WhenRead, WhenReadOrMoved };

// A value as the dialog holds it: integers and colours, texts, font styles.
using Value = std::variant<qint32, QString, FontStyles>;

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
    QString Section;
    QString Key;
    ValueKind Kind;
    std::optional<Value> FixedDefault; // none: the dialog's value when the key is read
    Value (*Get)(const DialogProperties&);
    void (*Set)(DialogProperties&, const Value&);
    SavePolicy Policy = SavePolicy::WhenRead;
};

constexpr std::nullopt_t Current = std::nullopt;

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
    {u"window"_s, u"left"_s, ValueKind::Integer, Current,
     [](const DialogProperties& d) -> Value { return qint32{d.Left()}; },
     [](DialogProperties& d, const Value& v) { d.SetLeft(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {u"window"_s, u"top"_s, ValueKind::Integer, Current,
     [](const DialogProperties& d) -> Value { return qint32{d.Top()}; },
     [](DialogProperties& d, const Value& v) { d.SetTop(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {u"window"_s, u"width"_s, ValueKind::Integer, Current,
     [](const DialogProperties& d) -> Value { return qint32{d.Width()}; },
     [](DialogProperties& d, const Value& v) { d.SetWidth(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {u"window"_s, u"height"_s, ValueKind::Integer, Current,
     [](const DialogProperties& d) -> Value { return qint32{d.Height()}; },
     [](DialogProperties& d, const Value& v) { d.SetHeight(Int(v)); }, SavePolicy::WhenReadOrMoved},
    {u"window"_s, u"color"_s, ValueKind::Color, Current,
     [](const DialogProperties& d) -> Value { return d.Color(); },
     [](DialogProperties& d, const Value& v) { d.SetColor(Int(v)); }},
    {u"window"_s, u"title"_s, ValueKind::Text, Value{u"TindRavel"_s},
     [](const DialogProperties& d) -> Value { return d.Title(); },
     [](DialogProperties& d, const Value& v) { d.SetTitle(Text(v)); }},
    {u"window"_s, u"message"_s, ValueKind::Message, Value{u"message"_s},
     [](const DialogProperties& d) -> Value { return d.Message(); },
     [](DialogProperties& d, const Value& v) { d.SetMessage(Text(v)); }},
    // The dialog keeps no record of its icon, so 4 is what gets stored.
    {u"icon"_s, u"index"_s, ValueKind::Integer, Value{qint32{4}},
     [](const DialogProperties&) -> Value { return qint32{4}; },
     [](DialogProperties& d, const Value& v) { d.SetIconIndex(Int(v)); }},
    {u"message"_s, u"fontname"_s, ValueKind::Text, Current, GetFontName<MessageFont>,
     SetFontName<MessageFont>},
    {u"message"_s, u"fontsize"_s, ValueKind::Integer, Current, GetFontSize<MessageFont>,
     SetFontSize<MessageFont>},
    {u"message"_s, u"fontcharset"_s, ValueKind::Integer, Current, GetFontCharset<MessageFont>,
     SetFontCharset<MessageFont>},
    {u"message"_s, u"fontcolor"_s, ValueKind::Color, Current, GetFontColor<MessageFont>,
     SetFontColor<MessageFont>},
    {u"message"_s, u"fontstyle"_s, ValueKind::Style, Value{FontStyles{}}, GetFontStyle<MessageFont>,
     SetFontStyle<MessageFont>},
    {u"time"_s, u"fontname"_s, ValueKind::Text, Current, GetFontName<TimeFont>,
     SetFontName<TimeFont>},
    {u"time"_s, u"fontsize"_s, ValueKind::Integer, Current, GetFontSize<TimeFont>,
     SetFontSize<TimeFont>},
    {u"time"_s, u"fontcharset"_s, ValueKind::Integer, Current, GetFontCharset<TimeFont>,
     SetFontCharset<TimeFont>},
    {u"time"_s, u"fontcolor"_s, ValueKind::Color, Current, GetFontColor<TimeFont>,
     SetFontColor<TimeFont>},
    {u"time"_s, u"fontstyle"_s, ValueKind::Style, Value{FontStyles{}}, GetFontStyle<TimeFont>,
     SetFontStyle<TimeFont>},
    {u"timer"_s, u"time"_s, ValueKind::Integer, Value{qint32{180}},
     [](const DialogProperties& d) -> Value { return d.TotalSeconds(); },
     [](DialogProperties& d, const Value& v) { d.SetTotalSeconds(Int(v)); }},
    {u"timer"_s, u"beep_start"_s, ValueKind::Integer, Value{qint32{30}},
     [](const DialogProperties& d) -> Value { return d.BeepStartSeconds(); },
     [](DialogProperties& d, const Value& v) { d.SetBeepStartSeconds(Int(v)); }},
    // The interval is unsigned on the timer but stored as a signed number: the same 32 bits.
    {u"timer"_s, u"beep_interval"_s, ValueKind::Integer, Value{qint32{5000}},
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

Value ReadValue(const IniDocument& document, const Setting& setting, const Value& fallback) {
    if (setting.Kind == ValueKind::Integer)
        return document.ReadInteger(setting.Section, setting.Key, Int(fallback));
    return ValueFromText(setting.Kind, document.ReadString(setting.Section, setting.Key,
                                                           StoredText(setting.Kind, fallback)));
}

void WriteValue(IniDocument& document, const Setting& setting, const Value& value) {
    if (setting.Kind == ValueKind::Integer)
        document.WriteInteger(setting.Section, setting.Key, Int(value));
    else
        document.WriteString(setting.Section, setting.Key, StoredText(setting.Kind, value));
}

} // namespace

void SettingsFile::Load(DialogProperties& dialog) {
    KeysRead = 0;
    const IniDocument document = IniDocument::Open(Path);
    for (const Setting& setting : SettingsTable) {
        const Value fallback = setting.FixedDefault ? *setting.FixedDefault : setting.Get(dialog);
        setting.Set(dialog, ReadValue(document, setting, fallback));
        // Values from a file that did not decode whole are not the file's: never save them.
        if (document.Lossless())
            ++KeysRead;
    }
}

void SettingsFile::Save(const DialogProperties& dialog) const {
    IniDocument document = IniDocument::Open(SavePath);
    // Writing back a file that did not decode whole would drop what could not be read.
    if (!document.Lossless())
        return;
    bool written = false;
    for (int position = 0; position < int(std::size(SettingsTable)); ++position) {
        const Setting& setting = SettingsTable[position];
        // A key never read keeps its stored text: the dialog's value did not come from it.
        const bool moved =
            setting.Policy == SavePolicy::WhenReadOrMoved && dialog.GeometryChangedByUser();
        if (moved || position < KeysRead) {
            WriteValue(document, setting, setting.Get(dialog));
            written = true;
        }
    }
    // A start-up that stopped before the settings were read leaves no file where there was none.
    if (written || document.Existed())
        document.UpdateFile();
}
