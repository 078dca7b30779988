#include "shell/DialogModule.h"

#include "platform/ControlServer.h"
#include "platform/ProgramDirectory.h"
#include "shell/ProgramIcon.h"
#include "shell/Translations.h"
#include "shell/UnitMain.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
QtMessageHandler PreviousHandler = nullptr;
QList<std::tuple<QtMsgType, QString>> HeldMessages;

// While the platform plugin starts, Qt reports a missing display with several lines and an
// abort; the user gets one line and a plain exit code instead.
void HoldStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("tindravel: cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)\n",
                   stderr);
        std::fflush(stderr);
        _exit(1);
    }
    HeldMessages.append({type, message});
}

// Staying on top and the first centring need X11; under Wayland, XWayland serves when present.
void PreferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}
} // namespace

int RunDialog(int& argc, char** argv, const QStringList& arguments,
              const std::optional<InstancePaths>& marker) {
    PreferX11();
    PreviousHandler = qInstallMessageHandler(HoldStartupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(PreviousHandler);
    for (const auto& [type, message] : HeldMessages)
        qt_message_output(type, QMessageLogContext(), message);
    QApplication::setApplicationName(QStringLiteral("tindravel"));
    QApplication::setDesktopFileName(QStringLiteral("org.tindravel.Tindravel"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallTranslations(QByteArray::fromStdString(ProgramDirectory()));

    std::unique_ptr<ControlServer> server;
    DialogEnvironment environment;
    environment.Arguments = arguments;
    environment.WindowCreated = [&](TForm_KWIL& dialog) {
        if (!marker)
            return;
        server = std::make_unique<ControlServer>(marker->Socket);
        QObject::connect(server.get(), &ControlServer::PeerConnected, &dialog,
                         &TForm_KWIL::BringToFront);
        QObject::connect(server.get(), &ControlServer::RecordReceived, &dialog,
                         &TForm_KWIL::HandleControlMessage);
        server->Listen();
    };
    auto dialog = std::make_unique<TForm_KWIL>(std::move(environment));
    dialog->ShowFirstTime();
    QApplication::exec();
    // A second start from here on finds nobody listening, so nothing reaches a closing dialog.
    server.reset();
    dialog.reset();
    return 0;
}

extern "C" Q_DECL_EXPORT int TindravelRunDialog(int* argc, char** argv,
                                                const QStringList* arguments,
                                                const std::optional<InstancePaths>* marker) {
    return RunDialog(*argc, argv, *arguments, *marker);
}
