#pragma once

#include "config/ColorText.h"
#include "config/DialogSettings.h"
#include "config/FontStyleCode.h"
#include "config/LineBreakEscape.h"
#include "config/SettingKeys.h"

#include <QStringList>

// Every member of DialogSettings as "Name=value", written out by hand, so that a test can
// compare values and show what differs: colours in hexadecimal, styles as four 0/1 flags in the
// order bold, italic, underline, strike-out.
inline QStringList Describe(const DialogSettings& settings) {
    const auto hex = [](ColorValue value) {
        return u'$' +
               QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(8, u'0');
    };
    const auto flags = [](const FontStyles& styles) {
        QString text;
        for (bool on : {styles.Bold, styles.Italic, styles.Underline, styles.StrikeOut})
            text += on ? u'1' : u'0';
        return text;
    };
    const auto font = [&](const QString& name, const LabelFont& font) {
        return QStringList{name + QStringLiteral(".Name=") + font.Name,
                           name + QStringLiteral(".Size=") + QString::number(font.Size),
                           name + QStringLiteral(".Charset=") + QString::number(font.Charset),
                           name + QStringLiteral(".Color=") + hex(font.Color),
                           name + QStringLiteral(".Style=") + flags(font.Style)};
    };
    return QStringList{QStringLiteral("Left=%1").arg(settings.Left),
                       QStringLiteral("Top=%1").arg(settings.Top),
                       QStringLiteral("Width=%1").arg(settings.Width),
                       QStringLiteral("Height=%1").arg(settings.Height),
                       QStringLiteral("Color=") + hex(settings.Color),
                       QStringLiteral("Title=") + settings.Title,
                       QStringLiteral("Message=") + settings.Message,
                       QStringLiteral("IconIndex=%1").arg(settings.IconIndex)} +
           font(QStringLiteral("MessageFont"), settings.MessageFont) +
           font(QStringLiteral("TimeFont"), settings.TimeFont) +
           QStringList{QStringLiteral("TotalSeconds=%1").arg(settings.TotalSeconds),
                       QStringLiteral("BeepStartSeconds=%1").arg(settings.BeepStartSeconds),
                       QStringLiteral("BeepInterval=%1").arg(settings.BeepInterval)};
}

// The members of after that differ from before, as Describe writes them.
inline QStringList Differences(const DialogSettings& before, const DialogSettings& after) {
    const QStringList was = Describe(before);
    QStringList changed;
    for (const QString& item : Describe(after)) {
        if (!was.contains(item))
            changed.append(item);
    }
    return changed;
}

// A key's value as setting.ini holds it: colours by name where they have one, styles as four
// 0/1 characters, line breaks as <br>.
inline QString fileText(const SettingKey& key, const SettingValue& value) {
    if (const auto* text = std::get_if<QString>(&value))
        return key.Kind == SettingKind::Message ? EncodeLineBreaks(*text) : *text;
    if (const auto* styles = std::get_if<FontStyles>(&value))
        return FontStyleToCode(*styles);
    const qint32 number = std::get<qint32>(value);
    return key.Kind == SettingKind::Color ? ColorToText(number) : QString::number(number);
}

// What the first save writes when no file was there: every key of the table in its order with
// what a missing key gives, under its section's header in the order of the sections' first
// keys, each section followed by an empty line, every line ended by CR LF. The values are the
// table's (tst_DesignValues checks them against README); the form is what a test checks.
inline QString designFile() {
    QStringList sections;
    QStringList bodies;
    for (const SettingKey& key : SettingKeys()) {
        if (!sections.contains(key.Section)) {
            sections.append(key.Section);
            bodies.append(QString());
        }
        bodies[sections.indexOf(key.Section)] +=
            key.Key + u'=' + fileText(key, MissingKeyValue(key, DialogSettings{})) +
            QStringLiteral("\r\n");
    }
    QString file;
    for (qsizetype i = 0; i < sections.size(); ++i)
        file += u'[' + sections[i] + QStringLiteral("]\r\n") + bodies[i] + QStringLiteral("\r\n");
    return file;
}
