#include "config/DesignValues.h"

#include "config/ColorText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString ApplicationTitle() {
    return u"Tindravel"_s;
}

namespace {

// Built on first use, so that no static initialiser of another file can find it unbuilt.
std::span<const DesignValue> Rows() {
    using K = DesignKey;
    using U = DesignUnit;
    static const DesignValue Table[] = {
        // Where the window system puts the window: the dialog only reports it, at 0 until shown.
        {K::Left, u"window"_s, u"left"_s, U::Position, qint32{0}},
        {K::Top, u"window"_s, u"top"_s, U::Position, qint32{0}},
        // The size of the window's inside: a window manager adds its frame only once it is shown.
        {K::Width, u"window"_s, u"width"_s, U::Pixels, qint32{316}},
        {K::Height, u"window"_s, u"height"_s, U::Pixels, qint32{115}},
        {K::Color, u"window"_s, u"color"_s, U::Color, TextToColor(u"clBtnFace"_s)},
        {K::Title, u"window"_s, u"title"_s, U::Text, ApplicationTitle(), WhenMissing::TakeDefault,
         u"TindRavel"_s},
        {K::Message, u"window"_s, u"message"_s, U::Text, u"Message"_s, WhenMissing::TakeDefault,
         u"message"_s},
        // No icon until the settings choose one; the dialog keeps no record of it, so stores the
        // default.
        {K::IconIndex, u"icon"_s, u"index"_s, U::IconIndex, qint32{-1}, WhenMissing::TakeDefault,
         qint32{4}},
        {K::MessageFontName, u"message"_s, u"fontname"_s, U::Text, u"MS UI Gothic"_s},
        {K::MessageFontSize, u"message"_s, u"fontsize"_s, U::Points, qint32{22}},
        {K::MessageFontCharset, u"message"_s, u"fontcharset"_s, U::Charset, qint32{128}},
        {K::MessageFontColor, u"message"_s, u"fontcolor"_s, U::Color,
         TextToColor(u"clWindowText"_s)},
        {K::MessageFontStyle, u"message"_s, u"fontstyle"_s, U::StyleCode, FontStyles{},
         WhenMissing::TakeDesign},
        {K::TimeFontName, u"time"_s, u"fontname"_s, U::Text, u"Lucida Console"_s},
        {K::TimeFontSize, u"time"_s, u"fontsize"_s, U::Points, qint32{20}},
        {K::TimeFontCharset, u"time"_s, u"fontcharset"_s, U::Charset, qint32{0}},
        {K::TimeFontColor, u"time"_s, u"fontcolor"_s, U::Color, TextToColor(u"clWindowText"_s)},
        {K::TimeFontStyle, u"time"_s, u"fontstyle"_s, U::StyleCode, FontStyles{},
         WhenMissing::TakeDesign},
        // The countdown has no length until the settings give it one.
        {K::TotalSeconds, u"timer"_s, u"time"_s, U::Seconds, qint32{0}, WhenMissing::TakeDefault,
         qint32{180}},
        {K::BeepStart, u"timer"_s, u"beep_start"_s, U::Seconds, qint32{0}, WhenMissing::TakeDefault,
         qint32{30}},
        {K::BeepInterval, u"timer"_s, u"beep_interval"_s, U::Milliseconds, qint32{5000},
         WhenMissing::TakeDesign},
    };
    return Table;
}

} // namespace

std::span<const DesignValue> DesignTable() {
    return Rows();
}

const DesignValue& Design(DesignKey name) {
    const auto rows = Rows();
    return *std::find_if(rows.begin(), rows.end(),
                         [name](const DesignValue& row) { return row.Name == name; });
}

qint32 DesignInteger(DesignKey name) {
    return std::get<qint32>(Design(name).Design);
}

QString DesignText(DesignKey name) {
    return std::get<QString>(Design(name).Design);
}

FontStyles DesignStyle(DesignKey name) {
    return std::get<FontStyles>(Design(name).Design);
}
