#include "shell/StockIcons.h"

#include "config/DialogSettings.h"
#include "shell/IconView.h"
#include "shell/ProgramIcon.h"

#include <QStyle>
#include <iterator>

std::optional<StockIcon> stockIcon(qint32 index, const QStyle& style) {
    struct Entry {
        QStyle::StandardPixmap pixmap; // SP_CustomBase: the program's own icon
        const char* themeName;         // the freedesktop icon name
        const char* name;
    };
    static constexpr Entry Table[] = {
        // The generic application icon: the style's is the toolkit's logo, so the program
        // shows its own.
        {QStyle::SP_CustomBase, nullptr, "application"},
        {QStyle::SP_MessageBoxCritical, "dialog-error", "error"},
        {QStyle::SP_MessageBoxQuestion, "dialog-question", "question"},
        {QStyle::SP_MessageBoxWarning, "dialog-warning", "warning"},
        {QStyle::SP_MessageBoxInformation, "dialog-information", "information"},
        {QStyle::SP_ComputerIcon, "computer", "computer"},
        // 6 and 7 show the warning and error icons again: setting.ini and icon= accept 0 to 7.
        {QStyle::SP_MessageBoxWarning, "dialog-warning", "warning"},
        {QStyle::SP_MessageBoxCritical, "dialog-error", "error"},
    };
    static_assert(std::size(Table) == IconCount);
    if (!isIconIndex(index))
        return std::nullopt;
    const Entry& entry = Table[index];
    const QString name = QString::fromLatin1(entry.name);
    if (entry.pixmap == QStyle::SP_CustomBase)
        return StockIcon{programIcon(), name};
    // The desktop's own picture where its icon theme has one, as the desktop's other programs
    // show it; the style's where it has none.
    const QIcon themed = desktopThemeIcon(QString::fromLatin1(entry.themeName));
    return StockIcon{themed.isNull() ? styleOwnIcon(style, entry.pixmap) : themed, name};
}
