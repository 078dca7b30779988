#include "config/StartupOptions.h"

#include "config/DialogSettings.h"
#include "config/IntegerText.h"
#include "config/LineBreakEscape.h"
#include "config/SettingKeys.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The text after the option's name, when the argument starts with it (letter case exact) and
// goes on past it: a bare "time=" sets nothing.
std::optional<QStringView> optionValue(QStringView argument, QStringView name) {
    if (argument.size() <= name.size() || !argument.startsWith(name))
        return std::nullopt;
    return argument.sliced(name.size());
}

qint32 fallbackOf(const StartupOption& option) {
    return option.fallback ? *option.fallback : std::get<qint32>(settingKeyOf(option).defaultValue);
}

// The value the option stores for this text, or none when it leaves the key as it is.
std::optional<SettingValue> valueOf(const StartupOption& option, QStringView text) {
    switch (option.value) {
    case OptionValue::Text:
        return text.toString();
    case OptionValue::Message:
        return decodeLineBreaks(text);
    case OptionValue::Integer:
        return integerTextOr(text, fallbackOf(option));
    case OptionValue::IconDigit:
        // Only one character counts: the icon table has single-digit indices.
        if (const qint32 index = integerTextOr(text.first(1), fallbackOf(option));
            isIconIndex(index))
            return index;
        return std::nullopt;
    }
    return std::nullopt; // not reached: the cases above name every kind
}

} // namespace

std::span<const StartupOption> startupOptions() {
    // time= gives 1801, not the settings' 180, for a value that is no integer.
    static const StartupOption options[] = {
        {u"time="_s, u"timer"_s, u"time"_s, OptionValue::Integer, 1801},
        {u"message="_s, u"window"_s, u"message"_s, OptionValue::Message},
        {u"caption="_s, u"window"_s, u"title"_s, OptionValue::Text},
        {u"icon="_s, u"icon"_s, u"index"_s, OptionValue::IconDigit},
        {u"beepstart="_s, u"timer"_s, u"beep_start"_s, OptionValue::Integer},
    };
    return options;
}

const SettingKey& settingKeyOf(const StartupOption& option) {
    const std::span<const SettingKey> keys = settingKeys();
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const SettingKey& key) {
        return key.section == option.section && key.key == option.key;
    });
    // Every option names a key of the table; tst_StartupOptions holds the two together.
    Q_ASSERT(found != keys.end());
    return *found;
}

void applyStartupOptions(const QStringList& arguments, DialogSettings& settings) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        for (const StartupOption& option : startupOptions()) {
            const std::optional<QStringView> text = optionValue(arguments[index], option.name);
            if (!text)
                continue;
            if (const std::optional<SettingValue> value = valueOf(option, *text))
                settingKeyOf(option).field.set(settings, *value);
            break;
        }
    }
}
