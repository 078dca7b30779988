#include "shell/StockIcons.h"

#include "config/DialogSettings.h"
#include "shell/IconView.h"
#include "shell/ProgramIcon.h"

#include <QStyle>
#include <iterator>

std::optional<StockIcon> stockIcon(qint32 index, const QStyle& style) {
    struct Entry {
        QStyle::StandardPixmap pixmap; // SP_CustomBase: the program's own icon
        const char* name;
    };
    static constexpr Entry Table[] = {
        // The generic application icon: the style's is the toolkit's logo, so the program
        // shows its own.
        {QStyle::SP_CustomBase, "application"},
        {QStyle::SP_MessageBoxCritical, "error"},
        {QStyle::SP_MessageBoxQuestion, "question"},
        {QStyle::SP_MessageBoxWarning, "warning"},
        {QStyle::SP_MessageBoxInformation, "information"},
        {QStyle::SP_ComputerIcon, "computer"},
        // 6 and 7 show the warning and error icons again: setting.ini and icon= accept 0 to 7.
        {QStyle::SP_MessageBoxWarning, "warning"},
        {QStyle::SP_MessageBoxCritical, "error"},
    };
    static_assert(std::size(Table) == IconCount);
    if (!isIconIndex(index))
        return std::nullopt;
    const Entry& entry = Table[index];
    return StockIcon{entry.pixmap == QStyle::SP_CustomBase ? programIcon()
                                                           : styleOwnIcon(style, entry.pixmap),
                     QString::fromLatin1(entry.name)};
}
