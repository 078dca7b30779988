#include "shell/PaintedLabel.h"

#include "shell/LabelAccessibility.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// CR LF, a lone CR and a lone LF all start a new line.
QString toDrawnLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
} // namespace

PaintedLabel::PaintedLabel(bool showPrefix, QWidget* parent)
    : QWidget(parent), m_showPrefix(showPrefix) {
    installLabelAccessibility();
}

QString PaintedLabel::spokenText() const {
    return ::spokenText(m_text, m_showPrefix);
}

QString PaintedLabel::shownText() const {
    return ::shownText(m_text, m_showPrefix);
}

void PaintedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    const QString spokenBefore = spokenText();
    m_text = text;
    announceTextChange(this, spokenBefore);
    update();
}

void PaintedLabel::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void PaintedLabel::setBackground(const QColor& color) {
    m_background = color;
    update();
}

int PaintedLabel::lineHeight() const {
    return QFontMetrics(font()).height();
}

void PaintedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(m_textColor);
    // Qt expands tabs (every eight 'x' widths) only in left-aligned text and lays out no more
    // lines than fit: so each line is measured and drawn left-aligned from the x that centres
    // it, and the block is centred even when it is taller than the label.
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextDontClip;
    if (m_showPrefix)
        flags |= Qt::TextShowMnemonic;
    const QStringList lines = toDrawnLines(m_text).split(u'\n');
    const qreal leading = QFontMetricsF(font()).leading();
    QList<QRectF> boxes;
    qreal blockHeight = 0;
    for (const QString& line : lines) {
        if (!boxes.isEmpty())
            blockHeight = std::ceil(blockHeight + leading); // as Qt spaces its own lines
        QRectF box = painter.boundingRect(QRectF(), flags, line);
        box.moveTo((width() - box.width()) / 2, blockHeight);
        blockHeight += box.height();
        boxes.append(box);
    }
    const qreal top = (height() - blockHeight) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(boxes[i].translated(0, top), flags, lines[i]);
}

void PaintedLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
