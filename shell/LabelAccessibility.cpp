#include "shell/LabelAccessibility.h"

#include "shell/PaintedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
class AccessiblePaintedLabel : public QAccessibleWidget {
public:
    explicit AccessiblePaintedLabel(PaintedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<const PaintedLabel*>(widget())->SpokenText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* CreateLabelInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("PaintedLabel") && object && object->isWidgetType())
        return new AccessiblePaintedLabel(static_cast<PaintedLabel*>(object));
    return nullptr;
}
} // namespace

QString SpokenText(const QString& caption, bool showPrefix) {
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (showPrefix && c == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                spoken += caption[++i];
            continue;
        }
        if (c == u'\r' && i + 1 < caption.size() && caption[i + 1] == u'\n')
            continue; // CR LF is one break
        spoken += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    return spoken;
}

void InstallLabelAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(CreateLabelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void AnnounceTextChange(PaintedLabel* label) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
