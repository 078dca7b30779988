#include "config/StartupOptions.h"

#include "config/DialogSettings.h"
#include "config/IntegerText.h"
#include "config/LineBreakEscape.h"

#include <optional>

namespace {

// The text after the option's name, when the argument starts with it (letter case exact) and
// goes on past it: a bare "time=" sets nothing.
std::optional<QStringView> OptionValue(QStringView argument, QStringView name) {
    if (argument.size() <= name.size() || !argument.startsWith(name))
        return std::nullopt;
    return argument.sliced(name.size());
}

} // namespace

void ApplyStartupOptions(const QStringList& arguments, DialogSettings& settings) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QStringView argument = arguments[index];
        if (const auto value = OptionValue(argument, u"caption=")) {
            settings.Title = value->toString();
        } else if (const auto value = OptionValue(argument, u"message=")) {
            settings.Message = DecodeLineBreaks(*value);
        } else if (const auto value = OptionValue(argument, u"time=")) {
            settings.TotalSeconds = IntegerTextOr(*value, 1801);
        } else if (const auto value = OptionValue(argument, u"icon=")) {
            // Only one character counts: the icon table has single-digit indices. A digit that
            // names no icon leaves the icon as it is.
            if (const qint32 index = IntegerTextOr(value->first(1), 4); IsIconIndex(index))
                settings.IconIndex = index;
        } else if (const auto value = OptionValue(argument, u"beepstart=")) {
            settings.BeepStartSeconds = IntegerTextOr(*value, 30);
        }
    }
}
