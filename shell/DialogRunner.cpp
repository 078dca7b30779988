#include "launcher/DialogModule.h"

#include "Version.h"
#include "platform/ControlRecord.h"
#include "platform/ProgramDirectory.h"
#include "shell/ControlThread.h"
#include "shell/CountdownDialog.h"
#include "shell/DisplayLoss.h"
#include "shell/ErrorReport.h"
#include "shell/ProgramIcon.h"
#include "shell/TerminationSignals.h"
#include "shell/ToolkitMessages.h"
#include "shell/Translations.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
QtMessageHandler previousHandler = nullptr;

// A message of the toolkit's start, kept until it is clear whether the start succeeds.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;

    QMessageLogContext context() const {
        return QMessageLogContext(nullptr, 0, nullptr,
                                  category.isEmpty() ? nullptr : category.constData());
    }
};
QList<HeldMessage> heldMessages;

void writeError(const QByteArray& line) {
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
}

// While the platform plugin starts, Qt reports a failure with several lines and an abort. With
// no display named, the cause is plain and the user gets one line. Otherwise what Qt said
// names the cause (a missing plugin, a display that refuses) and comes first, then one line of
// the program; the exit code is a plain 1 either way.
void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        heldMessages.append({type, QByteArray(context.category), message});
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        writeError("tindravel: cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
    } else {
        heldMessages.append({type, QByteArray(context.category), message});
        for (const HeldMessage& held : heldMessages)
            writeError(qFormatLogMessage(held.type, held.context(), held.text).toLocal8Bit());
        writeError("tindravel: cannot open a window; the toolkit's messages above say why");
    }
    std::fflush(stderr);
    _exit(1);
}

// Staying on top and the first centring need X11; under Wayland, XWayland serves when present.
void preferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Code unit for code unit: an argument may well begin with U+FEFF.
QStringList argumentsAsText(const std::vector<std::u16string>& arguments) {
    QStringList text;
    for (const std::u16string& argument : arguments)
        text.append(QStringView(argument).toString());
    return text;
}

// Listens on the control socket for the words of further starts and for status queries. The
// dialog's window exists already, hidden: what a second start sends from now on waits for the
// event loop.
std::unique_ptr<ControlThread> startControlThread(const std::string& socket,
                                                  CountdownDialog& dialog) {
    auto control = std::make_unique<ControlThread>(
        socket, ControlThread::Dialog{[&dialog](const ControlRequest& request) {
                                          dialog.handleControlRequest(request);
                                      },
                                      [&dialog] { dialog.bringToFront(); },
                                      [&status = dialog.statusBoard()] { return status.read(); }});
    ControlServer& server = control->server();
    if (!control->start())
        std::fprintf(stderr,
                     "tindravel: cannot listen for control words on %s: %s; further starts "
                     "cannot reach this dialog\n",
                     socket.c_str(), std::strerror(server.listenError()));
    return control;
}

// With the display gone no box can show: an error says its line alone.
void showErrorWhileDisplayLasts(const QString& message) {
    if (isDisplayLost()) {
        const QByteArray line = errorLine(message);
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    } else {
        showErrorBox(message);
    }
}
} // namespace

// A first start, in order: the application, the dialog's window (hidden), its control channel,
// the start-up sequence, the first showing, the event loop; then the channel closes and the
// settings are saved as the dialog is destroyed. A terminating signal and the loss of the
// display end the program the same way, the first by a close request; a session manager may
// ask for a save before.
extern "C" Q_DECL_EXPORT int TindravelRunDialog(const DialogLaunch& launch) {
    // Before any thread starts, so that none of them meets these signals' default action.
    TerminationSignals::block();
    preferX11();
    previousHandler = qInstallMessageHandler(holdStartupMessage);
    // The toolkit hears of nothing but the program's name: its own options on the command line
    // (-platform, -display, -qwindowgeometry, ...) are ignored like any other argument.
    int argc = 1;
    char* argv[] = {const_cast<char*>(launch.programName), nullptr};
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    routeToolkitMessages();
    for (const HeldMessage& held : heldMessages)
        qt_message_output(held.type, held.context(), held.text);
    QApplication::setApplicationName(QStringLiteral("tindravel"));
    QApplication::setApplicationVersion(QStringLiteral(TINDRAVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tindravel.tindravel"));
    QApplication::setWindowIcon(programIcon());
    installTranslations(QByteArray::fromStdString(programDirectory()));

    DialogEnvironment environment;
    environment.arguments = argumentsAsText(launch.arguments);
    environment.showError = showErrorWhileDisplayLasts;
    auto dialog = std::make_unique<CountdownDialog>(std::move(environment));
    // Without a usable runtime directory there is no socket to listen on.
    std::unique_ptr<ControlThread> control;
    if (launch.paths)
        control = startControlThread(launch.paths->socket, *dialog);
    // A signal is a close request as timer=end is: the pass under way ends, no error box is cut
    // short, and the settings are saved as at any close.
    TerminationSignals terminations;
    // The dialog itself, not the pointer that owns it: a signal may come while the box of a
    // failed save is open, inside its destructor, where the owner holds null already.
    CountdownDialog* const shown = dialog.get();
    QObject::connect(&terminations, &TerminationSignals::arrived, shown, [shown] {
        shown->handleControlRequest(ControlRequest{messageNumberOf(ControlAction::CloseDialog)});
    });
    // A session manager's request (XSMP) to save the user's data before a logout: the settings.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, shown,
                     [shown] { shown->saveSettings(); });
    onDisplayLoss([&] {
        std::fputs("tindravel: the display went away; saving the settings and ending\n", stderr);
        control.reset();
        dialog.reset();
    });
    dialog->runStartup();
    dialog->showFirstTime();
    QApplication::exec();
    // A second start from here on finds nobody listening, so nothing reaches a closing dialog.
    control.reset();
    dialog.reset();
    forgetDisplayLoss();
    if (const int signal = terminations.first())
        endBySignal(signal);
    return 0;
}
