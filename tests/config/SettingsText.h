#pragma once

#include "config/DialogSettings.h"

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
