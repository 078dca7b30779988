#include "launcher/DialogModule.h"

#include "Version.h"
#include "platform/ProgramDirectory.h"
#include "shell/ControlThread.h"
#include "shell/CountdownDialog.h"
#include "shell/ProgramIcon.h"
#include "shell/ToolkitMessages.h"
#include "shell/Translations.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
QtMessageHandler PreviousHandler = nullptr;

// A message of the toolkit's start, kept until it is clear whether the start succeeds.
struct HeldMessage {
    QtMsgType Type;
    QByteArray Category;
    QString Text;

    QMessageLogContext Context() const {
        return QMessageLogContext(nullptr, 0, nullptr,
                                  Category.isEmpty() ? nullptr : Category.constData());
    }
};
QList<HeldMessage> HeldMessages;

void WriteError(const QByteArray& line) {
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
}

// While the platform plugin starts, Qt reports a failure with several lines and an abort. With
// no display named, the cause is plain and the user gets one line. Otherwise what Qt said
// names the cause (a missing plugin, a display that refuses) and comes first, then one line of
// the program; the exit code is a plain 1 either way.
void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        HeldMessages.append({type, QByteArray(context.category), message});
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        WriteError("tindravel: cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
    } else {
        HeldMessages.append({type, QByteArray(context.category), message});
        for (const HeldMessage& held : HeldMessages)
            WriteError(qFormatLogMessage(held.Type, held.Context(), held.Text).toLocal8Bit());
        WriteError("tindravel: cannot open a window; the toolkit's messages above say why");
    }
    std::fflush(stderr);
    _exit(1);
}

// Staying on top and the first centring need X11; under Wayland, XWayland serves when present.
void PreferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Code unit for code unit: an argument may well begin with U+FEFF.
QStringList ArgumentsAsText(const std::vector<std::u16string>& arguments) {
    QStringList text;
    for (const std::u16string& argument : arguments)
        text.append(QStringView(argument).toString());
    return text;
}

// Listens on the control socket for the words of further starts and for status queries. The
// dialog's window exists already, hidden: what a second start sends from now on waits for the
// event loop.
std::unique_ptr<ControlThread> StartControlThread(const std::string& socket,
                                                  CountdownDialog& dialog) {
    auto control = std::make_unique<ControlThread>(socket);
    ControlServer& server = control->Server();
    QObject::connect(&server, &ControlServer::RaiseRequested, &dialog,
                     &CountdownDialog::BringToFront);
    QObject::connect(&server, &ControlServer::RecordReceived, &dialog,
                     &CountdownDialog::HandleControlMessage);
    server.AnswerStatusWith([&status = dialog.statusBoard()] { return status.Read(); });
    if (!control->Start())
        std::fprintf(stderr,
                     "tindravel: cannot listen for control words on %s: %s; further starts "
                     "cannot reach this dialog\n",
                     socket.c_str(), std::strerror(server.ListenError()));
    return control;
}
} // namespace

// A first start, in order: the application, the dialog's window (hidden), its control channel,
// the start-up sequence, the first showing, the event loop; then the channel closes and the
// settings are saved as the dialog is destroyed.
extern "C" Q_DECL_EXPORT int TindravelRunDialog(const DialogLaunch& launch) {
    PreferX11();
    PreviousHandler = qInstallMessageHandler(HoldStartupMessage);
    // The toolkit hears of nothing but the program's name: its own options on the command line
    // (-platform, -display, -qwindowgeometry, ...) are ignored like any other argument.
    int argc = 1;
    char* argv[] = {const_cast<char*>(launch.ProgramName), nullptr};
    QApplication application(argc, argv);
    qInstallMessageHandler(PreviousHandler);
    RouteToolkitMessages();
    for (const HeldMessage& held : HeldMessages)
        qt_message_output(held.Type, held.Context(), held.Text);
    QApplication::setApplicationName(QStringLiteral("tindravel"));
    QApplication::setApplicationVersion(QStringLiteral(TINDRAVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tindravel.tindravel"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallTranslations(QByteArray::fromStdString(ProgramDirectory()));

    DialogEnvironment environment;
    environment.Arguments = ArgumentsAsText(launch.Arguments);
    auto dialog = std::make_unique<CountdownDialog>(std::move(environment));
    // Without a usable runtime directory there is no socket to listen on.
    std::unique_ptr<ControlThread> control;
    if (launch.Paths)
        control = StartControlThread(launch.Paths->Socket, *dialog);
    dialog->RunStartup();
    dialog->ShowFirstTime();
    QApplication::exec();
    // A second start from here on finds nobody listening, so nothing reaches a closing dialog.
    control.reset();
    dialog.reset();
    return 0;
}
