// A session manager of the X Session Management Protocol for the end-to-end tests, as a
// desktop's session runs one: it listens on local sockets alone and prints the address for
// SESSION_MANAGER ("address <id>"), registers each client ("registered"), asks every client to
// save, as before a logout, when a line "save" comes on standard input, and reports each
// answer ("saved <1 or 0>"). It ends when standard input closes.

#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// Registered clients, the ones a "save" line is sent to; registerClient adds to it and forget
// removes.
std::vector<SmsConn> clients;
// Connections whose client has been forgotten. The callbacks only note them here, because closing
// one inside a callback would free it while IceProcessMessages is still working on it.
std::vector<IceConn> closing;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Standard output to a pipe is buffered in blocks, so without the flush a test waiting for a
    // line could wait forever.
    std::fflush(stdout);
}

Status registerClient(SmsConn connection, SmPointer, char*) {
    // The library allocates the id and the caller frees it, here once the reply has been sent.
    char* id = SmsGenerateClientID(connection);
    const Status status = SmsRegisterClientReply(connection, id);
    std::free(id);
    clients.push_back(connection);
    say("registered");
    return status;
}

void interactRequest(SmsConn connection, SmPointer, int) {
    // Grants the request at once; clients are not queued to interact one after another.
    SmsInteract(connection);
}
void interactDone(SmsConn, SmPointer, Bool) {}
void saveYourselfRequest(SmsConn connection, SmPointer, int, Bool, int, Bool, Bool) {
    // Answers only the client that asked, with fixed settings in place of those it requested.
    SmsSaveYourself(connection, SmSaveBoth, False, SmInteractStyleNone, False);
}
void saveYourselfPhase2Request(SmsConn connection, SmPointer) {
    // Granted at once, without waiting for other clients to finish their first phase.
    SmsSaveYourselfPhase2(connection);
}
void saveYourselfDone(SmsConn connection, SmPointer, Bool success) {
    // Tells the client that the save is over and it may carry on; the result is reported whether
    // it succeeded or not.
    SmsSaveComplete(connection);
    say(success ? "saved 1" : "saved 0");
}
// Forgets the client; its connection closes once the messages it came with are processed.
void forget(SmsConn connection) {
    // The ICE connection has to be fetched first, since SmsCleanUp frees the session connection it
    // is read from.
    closing.push_back(SmsGetIceConnection(connection));
    std::erase(clients, connection);
    SmsCleanUp(connection);
}
void closeConnection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    forget(connection);
    // Printed only when a client announces its leaving; a connection that breaks is forgotten
    // without this line.
    say("closed");
}
void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    // The properties belong to the callback, which frees each one and then the array. Nothing is
    // stored, so getProperties answers with an empty list.
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}
void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}
void getProperties(SmsConn connection, SmPointer) {
    SmsReturnProperties(connection, 0, nullptr);
}

Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    // A callback counts only if its bit is set in the mask above, so a new handler needs both.
    // Returning 1 accepts the client.
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Clients of this machine's local sockets need no authentication here.
Bool acceptLocalHost(char* host) {
    return host && (std::strncmp(host, "local/", 6) == 0 || std::strncmp(host, "unix/", 5) == 0);
}

} // namespace

// The default handler ends the program when a client goes away unannounced.
void ignoreIoError(IceConn) {}

int main() {
    // With a handler that returns, a lost connection comes back from IceProcessMessages as a
    // status other than success, and the main loop can drop that client alone.
    IceSetIOErrorHandler(ignoreIoError);
    char error[256] = "";
    if (!SmsInitialize("tindravel-tests", "1.0", newClient, nullptr, acceptLocalHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    std::string address;
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listeners[i]);
        // Other transports are left out of both the printed address and the polled set, so nobody
        // is served through them.
        if (std::strncmp(id, "local/", 6) == 0) {
            IceSetHostBasedAuthProc(listeners[i], acceptLocalHost);
            local.push_back(listeners[i]);
            // Several addresses are joined by commas, the form SESSION_MANAGER takes.
            address += (address.empty() ? "" : ",") + std::string(id);
        }
        std::free(id);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local transport to listen on\n");
        return 1;
    }
    // Printed only once the listeners are open, so a test can start its client as soon as it reads
    // the line.
    say("address " + address);

    std::vector<IceConn> connections;
    std::string input;
    for (;;) {
        // Rebuilt every round in a fixed order: standard input at 0, then the local listeners,
        // then the open connections. With two listeners the first connection is at index 3.
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        for (IceListenObj listener : local)
            watched.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        for (IceConn connection : connections)
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        // A failed poll, for instance one interrupted by a signal, leaves no results to act on, so
        // the round starts over.
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char buffer[256];
            const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // End of input or a read error ends the program, so it does not outlive the test that
            // holds the pipe.
            if (length <= 0)
                return 0;
            input.append(buffer, size_t(length));
            // A read may bring several lines or part of one: "save\nsa" sends one save and keeps
            // "sa" until the rest arrives.
            for (size_t end; (end = input.find('\n')) != std::string::npos;
                 input.erase(0, end + 1)) {
                if (input.compare(0, end, "save") == 0) {
                    for (SmsConn client : clients)
                        SmsSaveYourself(client, SmSaveBoth, False, SmInteractStyleNone, False);
                }
            }
        }
        for (size_t i = 0; i < local.size(); ++i) {
            if (!watched[1 + i].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(local[i], &status))
                connections.push_back(connection);
        }
        const size_t first = 1 + local.size();
        std::vector<IceConn> open;
        for (size_t i = 0; i < connections.size(); ++i) {
            IceConn connection = connections[i];
            const bool broken =
                watched[first + i].revents &&
                IceProcessMessages(connection, nullptr, nullptr) != IceProcessMessagesSuccess;
            if (broken) {
                // Walks a copy, because forget erases from clients and would invalidate the
                // iteration.
                for (SmsConn client : std::vector(clients)) {
                    if (SmsGetIceConnection(client) == connection)
                        forget(client);
                }
            }
            if (broken || std::erase(closing, connection) > 0) {
                // Without this, closing could first negotiate with the other side, which may
                // already be gone.
                IceSetShutdownNegotiation(connection, False);
                IceCloseConnection(connection);
                continue;
            }
            open.push_back(connection);
        }
        connections = open;
    }
}
