#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

struct DialogSettings;
struct SettingKey;

// How an option's value is read before it is stored in its settings key.
enum class OptionValue {
    Text,      // everything after the name, unchanged
    Message,   // everything after the name, each "<br>" a line break
    Integer,   // everything after the name as integer text
    IconDigit, // only the character after the name as integer text; a digit that names no
               // icon leaves the icon as it is
};

// One start-up option of a first start: its name as users type it ("time="), the settings key
// whose value it sets, how its value is read and, for a number, what a value that is no integer
// text gives: the key's own default unless the option has a fallback of its own. --help, the
// man page, README and the completions are checked against this table.
struct StartupOption {
    QString name;
    QString section;
    QString key;
    OptionValue value;
    std::optional<qint32> fallback = std::nullopt;
};

// Every option, in the order --help lists them.
std::span<const StartupOption> startupOptions();

// The settings key an option sets.
const SettingKey& settingKeyOf(const StartupOption& option);

// Sets the options found in arguments 1 to the last in settings, in order, so later options
// win. Argument 0 (the program path) and anything else is ignored.
void applyStartupOptions(const QStringList& arguments, DialogSettings& settings);
