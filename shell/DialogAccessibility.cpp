#include "shell/DialogAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {
// Without this the window and the icon are plain widgets, which screen readers pass over as
// fillers. The class names are those of the dialog's own classes; the icon's name is the one
// IconView::setIcon gives it.
QAccessibleInterface* createDialogInterface(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("CountdownDialog"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    if (className == QLatin1String("IconView"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}
} // namespace

void installDialogAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(createDialogInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
