#pragma once

#include "config/ColorText.h"
#include "config/FontStyleCode.h"

#include <QString>

enum class LabelRole { Message, Time };

// What the settings file and the start-up options read from and apply to the dialog, in the
// units they store: outer window geometry in pixels, font sizes in points, colours as values.
class DialogProperties {
public:
    virtual ~DialogProperties() = default;

    virtual int Left() const = 0;
    virtual void SetLeft(int value) = 0;
    virtual int Top() const = 0;
    virtual void SetTop(int value) = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int value) = 0;
    // Whether the user moved or resized the window since it was first shown.
    virtual bool GeometryChangedByUser() const = 0;
    virtual ColorValue Color() const = 0;
    virtual void SetColor(ColorValue value) = 0;
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& value) = 0;
    virtual QString Message() const = 0; // line breaks as CR LF
    virtual void SetMessage(const QString& value) = 0;
    virtual void SetIconIndex(qint32 index) = 0;

    virtual QString FontName(LabelRole label) const = 0;
    virtual void SetFontName(LabelRole label, const QString& value) = 0; // empty: no change
    virtual int FontSize(LabelRole label) const = 0;
    virtual void SetFontSize(LabelRole label, int points) = 0;
    virtual quint8 FontCharset(LabelRole label) const = 0;
    virtual void SetFontCharset(LabelRole label, quint8 value) = 0;
    virtual ColorValue FontColor(LabelRole label) const = 0;
    virtual void SetFontColor(LabelRole label, ColorValue value) = 0;
    virtual FontStyles FontStyle(LabelRole label) const = 0;
    virtual void SetFontStyle(LabelRole label, const FontStyles& value) = 0;

    virtual qint32 TotalSeconds() const = 0;
    virtual void SetTotalSeconds(qint32 value) = 0;
    virtual qint32 BeepStartSeconds() const = 0;
    virtual void SetBeepStartSeconds(qint32 value) = 0;
    virtual quint32 BeepInterval() const = 0;
    virtual void SetBeepInterval(quint32 value) = 0;
};
