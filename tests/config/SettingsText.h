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
inline QStringList describe(const DialogSettings& settings) {
    const auto hex = [](ColorValue value) {
        return u'$' +
               QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(8, u'0');
    };
    const auto flags = [](const FontStyles& styles) {
        QString text;
        for (bool on : {styles.bold, styles.italic, styles.underline, styles.strikeOut})
            text += on ? u'1' : u'0';
        return text;
    };
    const auto font = [&](const QString& name, const LabelFont& font) {
        return QStringList{name + QStringLiteral(".Name=") + font.name,
                           name + QStringLiteral(".Size=") + QString::number(font.size),
                           name + QStringLiteral(".Charset=") + QString::number(font.charset),
                           name + QStringLiteral(".Color=") + hex(font.color),
                           name + QStringLiteral(".Style=") + flags(font.style)};
    };
    return QStringList{QStringLiteral("Left=%1").arg(settings.left),
                       QStringLiteral("Top=%1").arg(settings.top),
                       QStringLiteral("Width=%1").arg(settings.width),
                       QStringLiteral("Height=%1").arg(settings.height),
                       QStringLiteral("Color=") + hex(settings.color),
                       QStringLiteral("Title=") + settings.title,
                       QStringLiteral("Message=") + settings.message,
                       QStringLiteral("IconIndex=%1").arg(settings.iconIndex)} +
           font(QStringLiteral("MessageFont"), settings.messageFont) +
           font(QStringLiteral("TimeFont"), settings.timeFont) +
           QStringList{QStringLiteral("TotalSeconds=%1").arg(settings.totalSeconds),
                       QStringLiteral("BeepStartSeconds=%1").arg(settings.beepStartSeconds),
                       QStringLiteral("BeepInterval=%1").arg(settings.beepInterval)};
}

// The members of after that differ from before, as Describe writes them.
inline QStringList differences(const DialogSettings& before, const DialogSettings& after) {
    const QStringList was = describe(before);
    QStringList changed;
    for (const QString& item : describe(after)) {
        if (!was.contains(item))
            changed.append(item);
    }
    return changed;
}

// A key's value as setting.ini holds it: colours by name where they have one, styles as four
// 0/1 characters, line breaks as <br>.
inline QString fileText(const SettingKey& key, const SettingValue& value) {
    if (const auto* text = std::get_if<QString>(&value))
        return key.kind == SettingKind::Message ? encodeLineBreaks(*text) : *text;
    if (const auto* styles = std::get_if<FontStyles>(&value))
        return fontStyleToCode(*styles);
    const qint32 number = std::get<qint32>(value);
    return key.kind == SettingKind::Color ? colorToText(number) : QString::number(number);
}

// What the first save writes when no file was there: every key of the table in its order with
// what a missing key gives, under its section's header in the order of the sections' first
// keys, each section followed by an empty line, every line ended by CR LF. The values are the
// table's (tst_DesignValues checks them against README); the form is what a test checks.
inline QString designFile() {
    QStringList sections;
    QStringList bodies;
    for (const SettingKey& key : settingKeys()) {
        if (!sections.contains(key.section)) {
            sections.append(key.section);
            bodies.append(QString());
        }
        bodies[sections.indexOf(key.section)] +=
            key.key + u'=' + fileText(key, missingKeyValue(key, DialogSettings{})) +
            QStringLiteral("\r\n");
    }
    QString file;
    for (qsizetype i = 0; i < sections.size(); ++i)
        file += u'[' + sections[i] + QStringLiteral("]\r\n") + bodies[i] + QStringLiteral("\r\n");
    return file;
}
