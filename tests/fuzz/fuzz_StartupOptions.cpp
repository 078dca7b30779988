// The start-up options on any arguments: the input is the argument list, split at U+0000 (no
// argument can hold one), argument 0 being the program path. Each option that matches sets its
// setting, in order, from the text after its name; everything else leaves the settings alone.
#include "config/DialogSettings.h"
#include "config/IntegerText.h"
#include "config/StartupOptions.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList arguments = fuzzText(data, size).split(QChar(u'\0'));

    DialogSettings settings;
    applyStartupOptions(arguments, settings);

    DialogSettings expected;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0 || equals + 1 == argument.size())
            continue; // no option, or one with nothing after its name
        const QString name = argument.left(equals + 1);
        const QString value = argument.mid(equals + 1);
        if (name == u"caption=") {
            expected.title = value;
        } else if (name == u"message=") {
            expected.message = QString(value).replace(u"<br>"_qs, u"\r\n"_qs);
        } else if (name == u"time=") {
            expected.totalSeconds = integerTextOr(value, 1801);
        } else if (name == u"icon=") {
            // Only the first character counts: a digit is the index (8 and 9 leave the icon as
            // it is), anything else gives 4.
            const bool digit = value[0] >= u'0' && value[0] <= u'9';
            const qint32 index = digit ? value[0].unicode() - u'0' : 4;
            if (index < 8)
                expected.iconIndex = index;
        } else if (name == u"beepstart=") {
            expected.beepStartSeconds = integerTextOr(value, 30);
        }
    }
    FUZZ_CHECK(settings == expected);
    return 0;
}
