// The start-up options on any arguments: the input is the argument list, split at U+0000 (no
// argument can hold one), argument 0 being the program path. Each option that matches sets its
// property once, in order, from the text after its name; everything else sets nothing.
#include "config/IntegerText.h"
#include "config/StartupOptions.h"

#include "FuzzSupport.h"
#include "tests/config/FakeDialog.h"

namespace {

QString Call(const QString& setter, const QString& value) {
    return setter + u'(' + value + u')';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList arguments = FuzzText(data, size).split(QChar(u'\0'));

    FakeDialog dialog;
    ApplyStartupOptions(arguments, dialog);

    QStringList expected;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0 || equals + 1 == argument.size())
            continue; // no option, or one with nothing after its name
        const QString name = argument.left(equals + 1);
        const QString value = argument.mid(equals + 1);
        if (name == u"caption=") {
            expected << Call(u"SetTitle"_qs, value);
        } else if (name == u"message=") {
            expected << Call(u"SetMessage"_qs, QString(value).replace(u"<br>"_qs, u"\r\n"_qs));
        } else if (name == u"time=") {
            expected << Call(u"SetTotalSeconds"_qs, QString::number(IntegerTextOr(value, 1801)));
        } else if (name == u"icon=") {
            // Only the first character counts: a digit is the index, anything else gives 4.
            const bool digit = value[0] >= u'0' && value[0] <= u'9';
            expected << Call(u"SetIconIndex"_qs,
                             QString::number(digit ? value[0].unicode() - u'0' : 4));
        } else if (name == u"beepstart=") {
            expected << Call(u"SetBeepStartSeconds"_qs, QString::number(IntegerTextOr(value, 30)));
        }
    }
    FUZZ_CHECK(dialog.Calls == expected);
    return 0;
}
