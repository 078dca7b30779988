/*
 * Compares pictures of PaintedLabel instead of stored reference images. render() paints a label
 * with a given text, prefix setting and size, and the tests expect two such pictures to be equal,
 * to differ, or to be a cut-out of one another. The tab test compares only the span of inked
 * columns, and the background test reads the pixels of an empty label.
 */
#include "shell/PaintedLabel.h"

#include <QImage>
#include <QTest>
#include <algorithm>

namespace {

// The label as painted: black text on white in a fixed font.
QImage render(bool showPrefix, const QString& text, QSize size) {
    PaintedLabel label(showPrefix, nullptr);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, does not change with the screen's resolution.
    font.setPixelSize(20);
    label.setFont(font);
    label.setTextColor(Qt::black);
    label.setBackground(Qt::white);
    label.setText(text);
    label.resize(size);
    // grab() paints the widget without showing it. Both sides of a comparison need the same
    // format, as QImage counts pictures of different formats as unequal.
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Leftmost and rightmost inked column.
QPair<int, int> inkSpan(const QImage& image) {
    // Both start outside the picture, so the first inked pixel replaces them. A picture without
    // ink gives {width, -1}.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

// How the labels draw their text: line breaks, the "&" prefix, centring and cutting off.
class tst_PaintedLabel : public QObject {
    Q_OBJECT
private slots:
    void sameDrawing_data();
    void sameDrawing();
    void differentDrawing_data();
    void differentDrawing();
    void wideLineCutOffAtBothEnds();
    void tallBlockCutOffAtTopAndBottom();
    void tabsAdvanceToTabStops();
    void backgroundFilled();
};

void tst_PaintedLabel::sameDrawing_data() {
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("referencePrefix");
    QTest::addColumn<QString>("reference");

    // The reference is drawn with the prefix off, where its single "&" stands for itself.
    QTest::newRow("&& shows one &") << true << "a&&b" << false << "a&b";
    QTest::newRow("CR LF breaks a line") << true << "ab\r\ncd" << true << "ab\ncd";
    QTest::newRow("lone CR breaks a line") << true << "ab\rcd" << true << "ab\ncd";
    QTest::newRow("time label: CR LF breaks a line") << false << "ab\r\ncd" << false << "ab\ncd";
}

void tst_PaintedLabel::sameDrawing() {
    QFETCH(bool, prefix);
    QFETCH(QString, text);
    QFETCH(bool, referencePrefix);
    QFETCH(QString, reference);
    const QSize size(200, 80);
    QCOMPARE(render(prefix, text, size), render(referencePrefix, reference, size));
}

void tst_PaintedLabel::differentDrawing_data() {
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("otherPrefix");
    QTest::addColumn<QString>("other");

    QTest::newRow("time label shows &") << false << "a&b" << false << "ab";
    // The text is the same on both sides, so only the prefix setting can make the pictures differ.
    QTest::newRow("message label hides &") << true << "&ab" << false << "&ab";
    QTest::newRow("& underlines") << true << "&ab" << false << "ab";
    QTest::newRow("two lines are not one") << true << "ab\r\ncd" << true << "abcd";
}

void tst_PaintedLabel::differentDrawing() {
    QFETCH(bool, prefix);
    QFETCH(QString, text);
    QFETCH(bool, otherPrefix);
    QFETCH(QString, other);
    const QSize size(200, 80);
    QVERIFY(render(prefix, text, size) != render(otherPrefix, other, size));
}

void tst_PaintedLabel::wideLineCutOffAtBothEnds() {
    // Centred and never wrapped: a narrow label shows the middle of what a wide one shows.
    const QString text = QStringLiteral("0123456789 0123456789 0123456789");
    const QImage wide = render(true, text, QSize(600, 40));
    const QImage narrow = render(true, text, QSize(100, 40));
    // The narrow label's middle lies on the wide one's: (600 - 100) / 2 = 250 columns are cut off
    // at the left, and as many at the right.
    QCOMPARE(narrow, wide.copy(250, 0, 100, 40));
}

void tst_PaintedLabel::tallBlockCutOffAtTopAndBottom() {
    const QString text = QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven");
    const QImage tall = render(true, text, QSize(120, 400));
    const QImage low = render(true, text, QSize(120, 40));
    // The same in height: (400 - 40) / 2 = 180 rows are lost above and 180 below.
    QCOMPARE(low, tall.copy(0, 180, 120, 40));
}

void tst_PaintedLabel::tabsAdvanceToTabStops() {
    const QSize size(400, 40);
    const QPair<int, int> shortCell = inkSpan(render(true, QStringLiteral("a\tc"), size));
    const QPair<int, int> longerCell = inkSpan(render(true, QStringLiteral("abb\tc"), size));
    // Both lines end at the same tab stop plus "c", so they have the same width and place.
    QCOMPARE(longerCell, shortCell);
    // Equal spans alone would not show that the tab takes up room; more than 60 pixels from "a" to
    // the end of "c" does. On failure the message gives the span.
    QVERIFY2(shortCell.second - shortCell.first > 60,
             qPrintable(QStringLiteral("%1..%2").arg(shortCell.first).arg(shortCell.second)));
}

void tst_PaintedLabel::backgroundFilled() {
    const QImage image = render(true, QString(), QSize(30, 20));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
}

QTEST_MAIN(tst_PaintedLabel)
#include "tst_PaintedLabel.moc"
