/*
 * Asks Qt's accessibility interfaces what a screen reader would get from the dialog and its icon:
 * role, name and children. The dialog is built with chosen or default settings, and the answers
 * are compared with fixed texts.
 */
#include "DialogFixture.h"

#include "shell/IconView.h"

#include <QAccessible>
#include <QTest>

// How a screen reader meets the dialog: a dialog under its title, holding an image named for
// its icon beside the message and the time.
class tst_DialogAccessibility : public QObject {
    Q_OBJECT
private slots:
    void windowIsADialogNamedByItsTitle();
    void iconIsAnImageNamedForIt();
};

void tst_DialogAccessibility::windowIsADialogNamedByItsTitle() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("caption=Kitchen timer")});
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kitchen timer"));

    QStringList children;
    for (int i = 0; i < window->childCount(); ++i)
        children.append(window->child(i)->object()->objectName());
    // Sorting makes the check independent of the order in which the children are reported; an
    // extra or absent child still fails it.
    children.sort();
    QCOMPARE(children, (QStringList{"iconView", "messageLabel", "timeLabel"}));
}

void tst_DialogAccessibility::iconIsAnImageNamedForIt() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    QAccessibleInterface* icon = QAccessible::queryAccessibleInterface(&iconViewOf(*dialog));
    QVERIFY(icon);
    QCOMPARE(icon->role(), QAccessible::Graphic);
    QCOMPARE(icon->text(QAccessible::Name), QStringLiteral("information"));

    // Another icon, another name.
    changeSettings(*dialog, [](DialogSettings& settings) { settings.iconIndex = 2; });
    // The interface fetched before the change is asked again, so the name has to follow the
    // current icon and not one kept from the first query.
    QCOMPARE(icon->text(QAccessible::Name), QStringLiteral("question"));
}

QTEST_MAIN(tst_DialogAccessibility)
#include "tst_DialogAccessibility.moc"
