#include "config/StartupOptions.h"

#include "config/DialogSettings.h"
#include "config/IntegerText.h"
#include "config/LineBreakEscape.h"

#include <optional>

namespace {

// The text after the option's name, when the argument starts with it (letter case exact) and
// goes on past it: a bare "time=" sets nothing.
std::optional<QStringView> optionValue(QStringView argument, QStringView name) {
    if (argument.size() <= name.size() || !argument.startsWith(name))
        return std::nullopt;
    return argument.sliced(name.size());
}

} // namespace

void applyStartupOptions(const QStringList& arguments, DialogSettings& settings) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QStringView argument = arguments[index];
        if (const auto value = optionValue(argument, u"caption=")) {
            settings.title = value->toString();
        } else if (const auto value = optionValue(argument, u"message=")) {
            settings.message = decodeLineBreaks(*value);
        } else if (const auto value = optionValue(argument, u"time=")) {
            settings.totalSeconds = integerTextOr(*value, 1801);
        } else if (const auto value = optionValue(argument, u"icon=")) {
            // Only one character counts: the icon table has single-digit indices. A digit that
            // names no icon leaves the icon as it is.
            if (const qint32 index = integerTextOr(value->first(1), 4); isIconIndex(index))
                settings.iconIndex = index;
        } else if (const auto value = optionValue(argument, u"beepstart=")) {
            settings.beepStartSeconds = integerTextOr(*value, 30);
        }
    }
}
