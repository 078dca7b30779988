/*
 * Answers the two options that only ask for text, --help and --version. The result is returned
 * rather than printed, and an empty optional tells the caller that neither was given. The first of
 * the two on the command line decides, whatever other arguments stand around it.
 */
#include "launcher/InformationText.h"

#include "Version.h"

namespace {

// Adjacent literals join into one string, so each line needs its own \n. The wording restates
// rules coded elsewhere and has to change with them: "fewer than N" is the strict comparison in
// CountdownClock::computeTick, "later words are not looked at" is the early end of the loop in
// controlRequestsForArguments, and the sample 192 is 3 * 60 + 12, shown as 00:03:12.
constexpr const char* Usage =
    "Usage: tindravel [time=N] [message=TEXT] [caption=TEXT] [icon=D] [beepstart=N]\n"
    "       tindravel [timer=stop | timer=restart | timer=end | timer=add=N |\n"
    "                  timer=status | timer=status=json ...]\n"
    "       tindravel [control words] (timer=watch | timer=watch=json)\n"
    "\n"
    "Opens an always-on-top countdown dialog. While it runs, a further start opens no window:\n"
    "it brings the dialog to the front and hands it the control words.\n"
    "\n"
    "Options of the first start (saved at exit as the next start's defaults):\n"
    "  time=N          count down N seconds\n"
    "  message=TEXT    the message; <br> starts a new line\n"
    "  caption=TEXT    the window title\n"
    "  icon=D          0 application, 1 error, 2 question, 3 warning, 4 information,\n"
    "                  5 computer, 6 warning, 7 error\n"
    "  beepstart=N     play the tones once fewer than N seconds are left\n"
    "\n"
    "Control words for the running dialog:\n"
    "  timer=stop      pause the countdown\n"
    "  timer=restart   resume a paused countdown\n"
    "  timer=end       close the dialog; later words are not looked at\n"
    "  timer=add=N     add N seconds to the time left, running or paused (a negative N\n"
    "                  takes them off; at 0 the time is up); the setting time= stays\n"
    "  timer=status    print the state and the time left, e.g. \"running 192 00:03:12\";\n"
    "                  exit status 1 when no dialog runs, 2 when it gives no answer\n"
    "  timer=status=json  the same and more as one JSON line for bars and scripts:\n"
    "                  text, alt, tooltip, class, percentage, state, remaining, total\n"
    "  timer=watch     print the status line now and at each change until the dialog\n"
    "                  ends (exit status 0); later words are not looked at\n"
    "  timer=watch=json  the same with JSON lines\n"
    "\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Files:\n"
    "  An installed tindravel (a package, or cmake --install) keeps setting.ini and beep.txt\n"
    "  in $XDG_CONFIG_HOME/tindravel/ (by default ~/.config/tindravel/); until you have your\n"
    "  own, it reads those in $XDG_CONFIG_DIRS/tindravel/ (by default /etc/xdg/tindravel/),\n"
    "  else the packaged <prefix>/share/tindravel/beep.txt. A copy run from anywhere else (a\n"
    "  build tree, an unpacked archive) keeps them beside itself when you may write there,\n"
    "  else in $XDG_CONFIG_HOME/tindravel/. The lock and the control socket live in\n"
    "  $XDG_RUNTIME_DIR/tindravel/, else in /tmp/tindravel-UID/.\n"
    "\n"
    "See tindravel(1) for more.\n";

} // namespace

std::optional<std::string> informationText(const std::vector<std::u16string>& arguments) {
    // Starts at 1 because element 0 is the program path, which must not be taken for an option.
    for (size_t i = 1; i < arguments.size(); ++i) {
        // The whole argument has to be equal, so message=--help remains an ordinary message.
        if (arguments[i] == u"--help")
            return Usage;
        // Starting from a std::string makes the additions below append text instead of working on
        // character pointers.
        if (arguments[i] == u"--version")
            return std::string("tindravel ") + TINDRAVEL_VERSION + '\n';
    }
    return std::nullopt;
}
