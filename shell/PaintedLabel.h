#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A label that paints its text itself: every line centred, the block centred, never wrapped,
// cut off at its edges on all sides, on an opaque background of the window's colour. With
// ShowPrefix, "&" underlines the next character and "&&" shows one "&".
class PaintedLabel : public QWidget {
    Q_OBJECT
public:
    PaintedLabel(bool showPrefix, QWidget* parent);

    QString Text() const { return Caption; }
    // The text as a screen reader speaks it.
    QString SpokenText() const;
    void SetText(const QString& text);
    void SetTextColor(const QColor& color);
    void SetBackground(const QColor& color);
    // The height of one line of text in the current font.
    int LineHeight() const;

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool ShowPrefix;
    QString Caption;
    QColor TextColor;
    QColor Background;
};
