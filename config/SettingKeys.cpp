/*
 * Ties each key of setting.ini to the member of DialogSettings that holds its value, so that
 * loading, saving and start-up options share one table. Each row carries a getter and a setter
 * built from a path of member pointers, and both exchange a SettingValue whatever the member's own
 * type. Loading asks missingKeyValue for the fallback before it reads a key. Row order matters:
 * SettingsFile counts the keys it has read and, on saving, compares that count with positions in
 * the table.
 */
#include "config/SettingKeys.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The member at the end of a path of pointers to members: &DialogSettings::TimeFont, then
// &LabelFont::Size.
template <auto... Path, typename Settings> auto& memberAt(Settings& settings) {
    // The fold applies the pointers from left to right: &D::timeFont, &F::size reaches
    // settings.timeFont.size. For const settings the reference is const too.
    return (settings.*....*Path);
}

// These types are alternatives of SettingValue themselves; a member of any other type travels as
// qint32.
template <typename T>
constexpr bool IsStoredAsIs = std::is_same_v<T, QString> || std::is_same_v<T, FontStyles>;

template <typename T> SettingValue toValue(const T& member) {
    if constexpr (IsStoredAsIs<T>)
        return member;
    else
        return static_cast<qint32>(member); // an unsigned interval: the same 32 bits
}

// The value must hold the alternative that T maps to, or std::get throws std::bad_variant_access.
template <typename T> T fromValue(const SettingValue& value) {
    if constexpr (IsStoredAsIs<T>)
        return std::get<T>(value);
    else
        return static_cast<T>(std::get<qint32>(value)); // a charset keeps its lowest byte
}

template <auto... Path> constexpr SettingField fieldOf() {
    // The lambdas capture nothing, since SettingField holds plain function pointers; the path
    // comes in as a template argument.
    return {[](const DialogSettings& settings) { return toValue(memberAt<Path...>(settings)); },
            [](DialogSettings& settings, const SettingValue& value) {
                auto& member = memberAt<Path...>(settings);
                // Without its reference removed, the type would match neither stored type in
                // IsStoredAsIs.
                member = fromValue<std::remove_cvref_t<decltype(member)>>(value);
            }};
}

} // namespace

std::span<const SettingKey> settingKeys() {
    using D = DialogSettings;
    using F = LabelFont;
    using K = SettingKind;
    using M = WhenMissing;
    // Built on first use, so that no static initialiser of another file can find it unbuilt.
    static const SettingKey Table[] = {
        {u"window"_s, u"left"_s, K::Position, M::KeepCurrent, fieldOf<&D::left>()},
        {u"window"_s, u"top"_s, K::Position, M::KeepCurrent, fieldOf<&D::top>()},
        {u"window"_s, u"width"_s, K::Pixels, M::KeepCurrent, fieldOf<&D::width>()},
        {u"window"_s, u"height"_s, K::Pixels, M::KeepCurrent, fieldOf<&D::height>()},
        {u"window"_s, u"color"_s, K::Color, M::KeepCurrent, fieldOf<&D::color>()},
        {u"window"_s, u"title"_s, K::Text, M::TakeDefault, fieldOf<&D::title>(), u"TindRavel"_s},
        {u"window"_s, u"message"_s, K::Message, M::TakeDefault, fieldOf<&D::message>(),
         u"message"_s},
        {u"icon"_s, u"index"_s, K::IconIndex, M::TakeDefault, fieldOf<&D::iconIndex>(), qint32{4}},
        {u"message"_s, u"fontname"_s, K::FontName, M::KeepCurrent,
         fieldOf<&D::messageFont, &F::name>()},
        {u"message"_s, u"fontsize"_s, K::Points, M::KeepCurrent,
         fieldOf<&D::messageFont, &F::size>()},
        {u"message"_s, u"fontcharset"_s, K::Charset, M::KeepCurrent,
         fieldOf<&D::messageFont, &F::charset>()},
        {u"message"_s, u"fontcolor"_s, K::Color, M::KeepCurrent,
         fieldOf<&D::messageFont, &F::color>()},
        {u"message"_s, u"fontstyle"_s, K::Style, M::TakeDesign,
         fieldOf<&D::messageFont, &F::style>()},
        {u"time"_s, u"fontname"_s, K::FontName, M::KeepCurrent, fieldOf<&D::timeFont, &F::name>()},
        {u"time"_s, u"fontsize"_s, K::Points, M::KeepCurrent, fieldOf<&D::timeFont, &F::size>()},
        {u"time"_s, u"fontcharset"_s, K::Charset, M::KeepCurrent,
         fieldOf<&D::timeFont, &F::charset>()},
        {u"time"_s, u"fontcolor"_s, K::Color, M::KeepCurrent, fieldOf<&D::timeFont, &F::color>()},
        {u"time"_s, u"fontstyle"_s, K::Style, M::TakeDesign, fieldOf<&D::timeFont, &F::style>()},
        {u"timer"_s, u"time"_s, K::Seconds, M::TakeDefault, fieldOf<&D::totalSeconds>(),
         qint32{180}},
        {u"timer"_s, u"beep_start"_s, K::Seconds, M::TakeDefault, fieldOf<&D::beepStartSeconds>(),
         qint32{30}},
        {u"timer"_s, u"beep_interval"_s, K::Milliseconds, M::TakeDesign,
         fieldOf<&D::beepInterval>()},
    };
    // The span outlives the call because the table is static.
    return Table;
}

SettingValue missingKeyValue(const SettingKey& key, const DialogSettings& current) {
    switch (key.missing) {
    case WhenMissing::TakeDesign:
        // A newly built DialogSettings holds the design values, so current plays no part.
        return key.field.get(DialogSettings{});
    case WhenMissing::TakeDefault:
        // Rows marked TakeDefault supply this value themselves: a missing time under timer gives
        // 180.
        return key.defaultValue;
    case WhenMissing::KeepCurrent:
        break;
    }
    return key.field.get(current);
}
