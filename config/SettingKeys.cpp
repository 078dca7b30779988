/*
 * Ties keys of the settings file to members of DialogSettings through a table whose rows hold a
 * kind, a rule for a missing key and a pair of functions that get and set the member. SettingsFile
 * walks it: loading takes a fallback from MissingKeyValue and hands the value read to Set, while
 * saving takes values from Get, except for the icon index. Row order matters, because SettingsFile
 * remembers only how many rows it read and on saving counts that many from the top as read.
 */
#include "config/SettingKeys.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The member at the end of a path of pointers to members: &DialogSettings::TimeFont, then
// &LabelFont::Size.
template <auto... Path, typename Settings> auto& MemberAt(Settings& settings) {
    // The fold applies the pointers left to right, as in (settings.*First).*Second, and yields a
    // reference into settings itself, const when settings is const.
    return (settings.*....*Path);
}

template <typename T>
constexpr bool IsStoredAsIs = std::is_same_v<T, QString> || std::is_same_v<T, FontStyles>;

template <typename T> SettingValue ToValue(const T& member) {
    if constexpr (IsStoredAsIs<T>)
        return member;
    else
        return static_cast<qint32>(member); // an unsigned interval: the same 32 bits
}

// The value must hold the alternative that ToValue produces for T; std::get throws
// std::bad_variant_access for another one.
template <typename T> T FromValue(const SettingValue& value) {
    if constexpr (IsStoredAsIs<T>)
        return std::get<T>(value);
    else
        return static_cast<T>(std::get<qint32>(value)); // a charset keeps its lowest byte
}

template <auto... Path> constexpr SettingField FieldOf() {
    // Neither lambda captures anything, because Path is a template argument, so both convert to
    // the plain function pointers of SettingField.
    return {[](const DialogSettings& settings) { return ToValue(MemberAt<Path...>(settings)); },
            [](DialogSettings& settings, const SettingValue& value) {
                // A reference, so that the assignment reaches settings and not a copy.
                auto& member = MemberAt<Path...>(settings);
                member = FromValue<std::remove_cvref_t<decltype(member)>>(value);
            }};
}

} // namespace

// A TakeDefault row needs a Default of the type its kind is read as: left out, it would be the
// integer 0, which a text row cannot use.
std::span<const SettingKey> SettingKeys() {
    using D = DialogSettings;
    using F = LabelFont;
    using K = SettingKind;
    using M = WhenMissing;
    // Built on first use, so that no static initialiser of another file can find it unbuilt.
    static const SettingKey Table[] = {
        {u"window"_s, u"left"_s, K::Position, M::KeepCurrent, FieldOf<&D::Left>()},
        {u"window"_s, u"top"_s, K::Position, M::KeepCurrent, FieldOf<&D::Top>()},
        {u"window"_s, u"width"_s, K::Pixels, M::KeepCurrent, FieldOf<&D::Width>()},
        {u"window"_s, u"height"_s, K::Pixels, M::KeepCurrent, FieldOf<&D::Height>()},
        {u"window"_s, u"color"_s, K::Color, M::KeepCurrent, FieldOf<&D::Color>()},
        {u"window"_s, u"title"_s, K::Text, M::TakeDefault, FieldOf<&D::Title>(), u"TindRavel"_s},
        {u"window"_s, u"message"_s, K::Message, M::TakeDefault, FieldOf<&D::Message>(),
         u"message"_s},
        {u"icon"_s, u"index"_s, K::IconIndex, M::TakeDefault, FieldOf<&D::IconIndex>(), qint32{4}},
        {u"message"_s, u"fontname"_s, K::FontName, M::KeepCurrent,
         FieldOf<&D::MessageFont, &F::Name>()},
        {u"message"_s, u"fontsize"_s, K::Points, M::KeepCurrent,
         FieldOf<&D::MessageFont, &F::Size>()},
        {u"message"_s, u"fontcharset"_s, K::Charset, M::KeepCurrent,
         FieldOf<&D::MessageFont, &F::Charset>()},
        {u"message"_s, u"fontcolor"_s, K::Color, M::KeepCurrent,
         FieldOf<&D::MessageFont, &F::Color>()},
        {u"message"_s, u"fontstyle"_s, K::Style, M::TakeDesign,
         FieldOf<&D::MessageFont, &F::Style>()},
        {u"time"_s, u"fontname"_s, K::FontName, M::KeepCurrent, FieldOf<&D::TimeFont, &F::Name>()},
        {u"time"_s, u"fontsize"_s, K::Points, M::KeepCurrent, FieldOf<&D::TimeFont, &F::Size>()},
        {u"time"_s, u"fontcharset"_s, K::Charset, M::KeepCurrent,
         FieldOf<&D::TimeFont, &F::Charset>()},
        {u"time"_s, u"fontcolor"_s, K::Color, M::KeepCurrent, FieldOf<&D::TimeFont, &F::Color>()},
        {u"time"_s, u"fontstyle"_s, K::Style, M::TakeDesign, FieldOf<&D::TimeFont, &F::Style>()},
        {u"timer"_s, u"time"_s, K::Seconds, M::TakeDefault, FieldOf<&D::TotalSeconds>(),
         qint32{180}},
        {u"timer"_s, u"beep_start"_s, K::Seconds, M::TakeDefault, FieldOf<&D::BeepStartSeconds>(),
         qint32{30}},
        {u"timer"_s, u"beep_interval"_s, K::Milliseconds, M::TakeDesign,
         FieldOf<&D::BeepInterval>()},
    };
    return Table;
}

SettingValue MissingKeyValue(const SettingKey& key, const DialogSettings& current) {
    switch (key.Missing) {
    case WhenMissing::TakeDesign:
        // A freshly built DialogSettings supplies the design value, so nothing loaded or changed
        // so far can affect it.
        return key.Field.Get(DialogSettings{});
    case WhenMissing::TakeDefault:
        return key.Default;
    case WhenMissing::KeepCurrent:
        break;
    }
    return key.Field.Get(current);
}
