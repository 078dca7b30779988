#include "launcher/Launcher.h"

#include "launcher/ControlWords.h"
#include "launcher/StatusJson.h"
#include "launcher/StatusLine.h"
#include "platform/ControlClient.h"
#include "platform/ProgramDirectory.h"
#include "platform/RuntimeDirectory.h"
#include "platform/UnixSocketAddress.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

// A socket path longer than an address holds names no socket the dialog could listen on, so
// no start can reach the dialog: said at every start that tries.
bool socketReachable(const InstancePaths& paths) {
    sockaddr_un address{};
    if (makeUnixSocketAddress(paths.socket, address))
        return true;
    std::fprintf(stderr,
                 "tindravel: cannot reach a running dialog: the control socket's path is "
                 "longer than %zu bytes: %s\n",
                 sizeof address.sun_path - 1, paths.socket.c_str());
    return false;
}

// The line printed for the answer to a status query: JSON for the words that ask for it.
std::string printedStatus(const ControlRequest& query, const CountdownStatus& status) {
    const ControlAction action = query.word()->action;
    if (action == ControlAction::ReportStatusJson || action == ControlAction::WatchStatusJson)
        return statusJson(status);
    return statusLine(status);
}

// Said by a status query or a watch that reached a dialog which gave no status in time.
constexpr const char* NoStatusMessage =
    "tindravel: the running dialog gave no status within a second\n";

} // namespace

std::optional<InstancePaths> findInstancePaths() {
    const std::optional<std::string> directory = prepareRuntimeDirectory();
    if (!directory) {
        std::fprintf(stderr,
                     "tindravel: no private runtime directory ($XDG_RUNTIME_DIR/tindravel or "
                     "%s): one dialog per user is not ensured and control words cannot "
                     "reach it\n",
                     privateRuntimeFallback().c_str());
        return std::nullopt;
    }
    return InstancePaths{*directory + "lock", *directory + "control"};
}

void reportNoLock(const std::string& lockPath) {
    const int error = errno;
    std::fprintf(stderr,
                 "tindravel: cannot take the lock %s: %s; one dialog per user is not ensured and "
                 "control words cannot reach this one\n",
                 lockPath.c_str(), std::strerror(error));
}

int printInformation(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int forwardToRunningDialog(const InstancePaths& paths,
                           const std::vector<ControlRequest>& requests) {
    if (!socketReachable(paths))
        return 1;
    // Nobody listening means no dialog to forward to (not yet, or no longer); that is not an
    // error either.
    const std::optional<size_t> sent = sendControlRecords(paths.socket, requests);
    if (!sent || *sent == requests.size())
        return 0;
    std::string words;
    for (size_t i = *sent; i < requests.size(); ++i)
        words.append(" ").append(requests[i].wordText());
    std::fprintf(stderr, "tindravel: the running dialog took no more words; not sent:%s\n",
                 words.c_str());
    return 1;
}

int reportStatus(const std::optional<InstancePaths>& paths,
                 const std::vector<ControlRequest>& requests) {
    if (!paths || !socketReachable(*paths))
        return 1;
    bool dialogReached = false;
    const std::optional<std::vector<CountdownStatus>> replies =
        askControlStatus(paths->socket, requests, &dialogReached);
    if (!replies && dialogReached) {
        // Stopped, or too busy to run: a panel must not take it for a dialog that is gone.
        std::fputs(NoStatusMessage, stderr);
        return StatusNotAnswered;
    }
    if (!replies)
        return 1;
    std::vector<ControlRequest> queries;
    for (const ControlRequest& request : requests) {
        if (request.isStatusQuery())
            queries.push_back(request);
    }
    for (size_t i = 0; i < replies->size(); ++i)
        std::fputs(printedStatus(queries[i], (*replies)[i]).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int watchStatus(const std::optional<InstancePaths>& paths,
                const std::vector<ControlRequest>& requests) {
    if (!paths || !socketReachable(*paths))
        return 1;
    struct Printer {
        const ControlRequest& watch;
        std::string last;
    } printer{requests.back(), {}};
    const WatchEnd end = watchControlStatus(
        paths->socket, requests,
        [](const CountdownStatus& status, void* context) {
            Printer& printer = *static_cast<Printer*>(context);
            std::string line = printedStatus(printer.watch, status);
            // The plain line changes only with the state and the seconds.
            if (line == printer.last)
                return true;
            printer.last = std::move(line);
            return std::fputs(printer.last.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        },
        &printer);
    if (end == WatchEnd::NoAnswer) {
        std::fputs(NoStatusMessage, stderr);
        return StatusNotAnswered;
    }
    return end == WatchEnd::Ended && !std::ferror(stdout) ? 0 : 1;
}

int loadAndRunDialog(DialogLaunch launch) {
    const std::string directory = programDirectory();
    if (directory.empty()) {
        // A bare file name would make dlopen search the library path for some other file.
        std::fputs("tindravel: cannot find the program's own directory\n", stderr);
        return 1;
    }
    // The dialog starts in the user's character set, however plain the arguments were.
    std::setlocale(LC_CTYPE, "");
    // The directory stays the file system's bytes, whatever the locale makes of them.
    const std::string path = directory + TINDRAVEL_DIALOG_MODULE;
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto run =
        module ? reinterpret_cast<DialogEntry>(dlsym(module, TINDRAVEL_DIALOG_ENTRY)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "tindravel: cannot load the dialog: %s\n", dlerror());
        return 1;
    }
    // The module stays loaded: the GUI toolkit's own clean-up at exit runs code from it.
    return run(launch);
}
