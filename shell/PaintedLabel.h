#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A label that paints its text itself: every line centred, the block centred, never wrapped,
// cut off at its edges on all sides, on an opaque background of the window's colour. With
// showPrefix, "&" underlines the next character and "&&" shows one "&".
class PaintedLabel : public QWidget {
    Q_OBJECT
public:
    PaintedLabel(bool showPrefix, QWidget* parent);

    QString text() const { return m_text; }
    // The text as a screen reader speaks it.
    QString spokenText() const;
    // The text as drawn: no prefix markers, each line break one LF.
    QString shownText() const;
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    void setBackground(const QColor& color);
    // The height of one line of text in the current font.
    int lineHeight() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_showPrefix;
    QString m_text;
    QColor m_textColor;
    QColor m_background;
};
