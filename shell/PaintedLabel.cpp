#include "shell/PaintedLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
// CR LF, a lone CR and a lone LF all start a new line.
QString ToDrawnLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
} // namespace

PaintedLabel::PaintedLabel(bool showPrefix, QWidget* parent)
    : QWidget(parent), ShowPrefix(showPrefix) {}

void PaintedLabel::SetText(const QString& text) {
    if (text == Caption)
        return;
    Caption = text;
    setAccessibleName(text);
    update();
}

void PaintedLabel::SetTextColor(const QColor& color) {
    TextColor = color;
    update();
}

void PaintedLabel::SetBackground(const QColor& color) {
    Background = color;
    update();
}

int PaintedLabel::LineHeight() const {
    return QFontMetrics(font()).height();
}

void PaintedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    painter.setPen(TextColor);
    int flags = Qt::AlignCenter | Qt::TextExpandTabs; // tab stops every eight 'x' widths
    if (ShowPrefix)
        flags |= Qt::TextShowMnemonic;
    painter.drawText(rect(), flags, ToDrawnLines(Caption));
}

void PaintedLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}
