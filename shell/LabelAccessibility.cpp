#include "shell/LabelAccessibility.h"

#include "shell/PaintedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
// Read-only text: no selection and a cursor that stays at the start. The painted lines do not
// map back to characters of the spoken text, so no character has a known place on screen.
class AccessiblePaintedLabel : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessiblePaintedLabel(PaintedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    // The base class knows nothing of the text interface added here, so a reader asking for it
    // would miss these methods. The cast picks the second base's own address, which a plain void
    // pointer to this would not give.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return spoken();
        return QAccessibleWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override {
        return spoken().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(spoken().size()); }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    // Reports the whole text as one run without attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString spoken() const { return static_cast<const PaintedLabel*>(widget())->spokenText(); }
};

QAccessibleInterface* createLabelInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("PaintedLabel") && object && object->isWidgetType())
        return new AccessiblePaintedLabel(static_cast<PaintedLabel*>(object));
    return nullptr;
}
} // namespace

QString shownText(const QString& text, bool showPrefix) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (showPrefix && c == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                shown += text[++i];
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // CR LF is one break
        shown += c == u'\r' ? QChar(u'\n') : c;
    }
    return shown;
}

QString spokenText(const QString& text, bool showPrefix) {
    return shownText(text, showPrefix).replace(u'\n', u' ');
}

void installLabelAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(createLabelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceTextChange(PaintedLabel* label, const QString& spokenBefore) {
    if (!QAccessible::isActive())
        return;
    const QString spoken = label->spokenText();
    if (spoken == spokenBefore)
        return;
    QAccessibleEvent named(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    // The whole text at once: a reader that speaks what was inserted says "00:04:58", not "8".
    QAccessibleTextUpdateEvent replaced(label, 0, spokenBefore, spoken);
    QAccessible::updateAccessibility(&replaced);
}
