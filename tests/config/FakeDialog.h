/*
 * Keeps the dialog's properties in one plain State, with a text log of the setter calls beside it.
 * A setter first records its argument as given and then stores it, so a refused value still shows
 * in Calls while Values keeps the old one. Getters read Values and leave no record. The font
 * methods serve both labels, with FontOf choosing the one to read or write.
 */
#pragma once

#include "config/DesignValues.h"
#include "config/DialogProperties.h"

#include <QStringList>

// Stands in for the dialog in configuration tests: holds the design values until they are set,
// ignores what the dialog ignores (an empty font name, an icon index outside 0 to 7) and records
// every call to a setter, in order, as text such as "SetFontSize(Time,36)".
class FakeDialog : public DialogProperties {
public:
    // State fills this by position, so the order of the fields has to match the initialisers
    // there.
    struct Font {
        QString Name;
        int Size = 0;
        quint8 Charset = 0;
        ColorValue Color = 0;
        FontStyles Style;
    };
    // The defaults are looked up whenever a State is made, so assigning State() to Values brings
    // the design values back without a record.
    struct State {
        int Left = DesignInteger(DesignKey::Left);
        int Top = DesignInteger(DesignKey::Top);
        int Width = DesignInteger(DesignKey::Width);
        int Height = DesignInteger(DesignKey::Height);
        ColorValue Color = DesignInteger(DesignKey::Color);
        QString Title = DesignText(DesignKey::Title);
        QString Message = DesignText(DesignKey::Message);
        qint32 IconIndex = DesignInteger(DesignKey::IconIndex);
        // The charset is cut to 8 bits by an explicit cast, since braces reject an implicit
        // narrowing.
        Font MessageFont{
            DesignText(DesignKey::MessageFontName), DesignInteger(DesignKey::MessageFontSize),
            quint8(DesignInteger(DesignKey::MessageFontCharset)),
            DesignInteger(DesignKey::MessageFontColor), DesignStyle(DesignKey::MessageFontStyle)};
        Font TimeFont{DesignText(DesignKey::TimeFontName), DesignInteger(DesignKey::TimeFontSize),
                      quint8(DesignInteger(DesignKey::TimeFontCharset)),
                      DesignInteger(DesignKey::TimeFontColor),
                      DesignStyle(DesignKey::TimeFontStyle)};
        qint32 TotalSeconds = DesignInteger(DesignKey::TotalSeconds);
        qint32 BeepStartSeconds = DesignInteger(DesignKey::BeepStart);
        quint32 BeepInterval = quint32(DesignInteger(DesignKey::BeepInterval));
    };

    // Public, so a test can prepare or inspect a state directly; such writes do not appear in
    // Calls.
    State Values;
    // Nothing here empties the list: a test that cares only about later calls has to clear it
    // first.
    QStringList Calls;
    // Set by the test alone. SetLeft, SetTop, SetWidth and SetHeight leave it as it is, since they
    // stand for the program moving the window.
    bool MovedByUser = false;

    bool GeometryChangedByUser() const override { return MovedByUser; }

    int Left() const override { return Values.Left; }
    void SetLeft(int value) override {
        // Recorded even when the value equals the present one, so repeated calls can be counted.
        // Negative positions are stored as they come.
        Record(u"SetLeft", Number(value));
        Values.Left = value;
    }
    int Top() const override { return Values.Top; }
    void SetTop(int value) override {
        Record(u"SetTop", Number(value));
        Values.Top = value;
    }
    int Width() const override { return Values.Width; }
    void SetWidth(int value) override {
        Record(u"SetWidth", Number(value));
        Values.Width = value;
    }
    int Height() const override { return Values.Height; }
    void SetHeight(int value) override {
        Record(u"SetHeight", Number(value));
        Values.Height = value;
    }
    ColorValue Color() const override { return Values.Color; }
    void SetColor(ColorValue value) override {
        Record(u"SetColor", ColorHex(value));
        Values.Color = value;
    }
    QString Title() const override { return Values.Title; }
    void SetTitle(const QString& value) override {
        // The text goes in without quotes or escapes: an empty title gives "SetTitle()", and "a,b"
        // gives "SetTitle(a,b)".
        Record(u"SetTitle", value);
        Values.Title = value;
    }
    QString Message() const override { return Values.Message; }
    void SetMessage(const QString& value) override {
        Record(u"SetMessage", value);
        Values.Message = value;
    }
    void SetIconIndex(qint32 index) override {
        Record(u"SetIconIndex", Number(index));
        // Index 8 leaves "SetIconIndex(8)" in Calls and IconIndex unchanged. There is no getter
        // here, so the result is read from Values.
        if (index >= 0 && index <= 7)
            Values.IconIndex = index;
    }

    QString FontName(LabelRole label) const override { return FontOf(label).Name; }
    void SetFontName(LabelRole label, const QString& value) override {
        Record(u"SetFontName", RoleName(label) + u',' + value);
        // An empty name for the time label is recorded as "SetFontName(Time,)" and the former name
        // stays.
        if (!value.isEmpty())
            FontOf(label).Name = value;
    }
    int FontSize(LabelRole label) const override { return FontOf(label).Size; }
    void SetFontSize(LabelRole label, int points) override {
        Record(u"SetFontSize", RoleName(label) + u',' + Number(points));
        // Sizes are not checked: zero or a negative number replaces the old size.
        FontOf(label).Size = points;
    }
    quint8 FontCharset(LabelRole label) const override { return FontOf(label).Charset; }
    void SetFontCharset(LabelRole label, quint8 value) override {
        Record(u"SetFontCharset", RoleName(label) + u',' + Number(value));
        FontOf(label).Charset = value;
    }
    ColorValue FontColor(LabelRole label) const override { return FontOf(label).Color; }
    void SetFontColor(LabelRole label, ColorValue value) override {
        Record(u"SetFontColor", RoleName(label) + u',' + ColorHex(value));
        FontOf(label).Color = value;
    }
    FontStyles FontStyle(LabelRole label) const override { return FontOf(label).Style; }
    void SetFontStyle(LabelRole label, const FontStyles& value) override {
        Record(u"SetFontStyle", RoleName(label) + u',' + StyleFlags(value));
        FontOf(label).Style = value;
    }

    qint32 TotalSeconds() const override { return Values.TotalSeconds; }
    void SetTotalSeconds(qint32 value) override {
        Record(u"SetTotalSeconds", Number(value));
        Values.TotalSeconds = value;
    }
    qint32 BeepStartSeconds() const override { return Values.BeepStartSeconds; }
    // Not compared with TotalSeconds: a beep start of 90 stands beside a total of 60, whichever is
    // set first.
    void SetBeepStartSeconds(qint32 value) override {
        Record(u"SetBeepStartSeconds", Number(value));
        Values.BeepStartSeconds = value;
    }
    quint32 BeepInterval() const override { return Values.BeepInterval; }
    void SetBeepInterval(quint32 value) override {
        Record(u"SetBeepInterval", Number(value));
        Values.BeepInterval = value;
    }

    // Bold, italic, underline, strikeout as four 0/1 flags, independent of the code under test.
    static QString StyleFlags(const FontStyles& styles) {
        QString flags;
        // Bold with underline gives "1010", so a recorded call reads "SetFontStyle(Message,1010)".
        for (bool on : {styles.Bold, styles.Italic, styles.Underline, styles.StrikeOut})
            flags += on ? u'1' : u'0';
        return flags;
    }
    // The unsigned cast prints a value with its top bit set as plain digits, "$FF00000F", without
    // a minus sign; smaller ones are padded to eight digits, so 255 gives "$000000FF".
    static QString ColorHex(ColorValue value) {
        return u'$' +
               QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(8, u'0');
    }

private:
    // A quint8 is promoted to int, so charset 204 is recorded as the digits "204" and not as a
    // character.
    template <typename T> static QString Number(T value) { return QString::number(value); }
    // Anything but Message counts as Time, here and in both FontOf overloads; the three have to
    // agree, or a call would be recorded under the wrong label.
    static QString RoleName(LabelRole label) {
        return label == LabelRole::Message ? QStringLiteral("Message") : QStringLiteral("Time");
    }
    void Record(QStringView name, const QString& argument) {
        Calls.append(name.toString() + u'(' + argument + u')');
    }
    // Returns a reference into Values, so the font setters change the stored font itself and not a
    // copy.
    Font& FontOf(LabelRole label) {
        return label == LabelRole::Message ? Values.MessageFont : Values.TimeFont;
    }
    // The same choice for the getters, which are const and cannot call the overload above.
    const Font& FontOf(LabelRole label) const {
        return label == LabelRole::Message ? Values.MessageFont : Values.TimeFont;
    }
};
