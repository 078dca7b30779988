#include "ControlRecordQt.h"
#include "platform/ControlServer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using FirstRequest = std::optional<ControlRequest>;

// What a server tells of each connection's opening, as it tells it.
struct OpenedConnections {
    explicit OpenedConnections(ControlServer& server) {
        QObject::connect(&server, &ControlServer::connectionOpened, &context,
                         [this](const FirstRequest& first) { firstRequests.append(first); });
    }
    QObject context;
    QList<FirstRequest> firstRequests;
};

QList<ControlRequest> recordsOf(const QSignalSpy& spy) {
    QList<ControlRequest> records;
    for (const QList<QVariant>& arguments : spy)
        records.append(arguments.at(0).value<ControlRequest>());
    return records;
}

sockaddr_un addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    return address;
}

// A hand-driven connection, for peers that misbehave in ways the real client never does.
class RawPeer {
public:
    RawPeer() = default;
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer() { close(); }

    bool connect(const QByteArray& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        return m_fd >= 0 &&
               ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    bool send(const QByteArray& bytes) {
        return ::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
    }

    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

    // The server never writes, so anything readable means it hung up.
    bool closedByServer() {
        char byte = 0;
        const ssize_t count = ::recv(m_fd, &byte, 1, MSG_DONTWAIT);
        return count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // Whatever arrives until the server hangs up or nothing more comes for a while.
    QByteArray receiveAll(int quietMs = 2000) {
        QByteArray bytes;
        for (;;) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, quietMs) <= 0)
                return bytes;
            char chunk[512];
            const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (count <= 0)
                return bytes;
            bytes.append(chunk, count);
        }
    }

    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

// A socket file with nobody listening behind it, as a crashed dialog leaves it.
bool makeStaleSocket(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool isSocket(const QByteArray& path, mode_t* mode = nullptr) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return false;
    if (mode != nullptr)
        *mode = status.st_mode & 07777;
    return S_ISSOCK(status.st_mode);
}

} // namespace

class tst_ControlChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliversInOrder_data();
    void deliversInOrder();
    void leftoverFileReplaced_data();
    void leftoverFileReplaced();
    void sendWithoutListener_data();
    void sendWithoutListener();
    void listenFails_data();
    void listenFails();
    void destructionRemovesSocket();

    void silentPeerDoesNotBlock();
    void partialRecordThenHangUp();
    void recordSplitAcrossWrites();
    void oversizedPeerDropped_data();
    void oversizedPeerDropped();
    void peerLimit();
    void otherUserRejected();
    void nestedEventLoopKeepsOrder();
    void serverDeletedByReceiver();
    void earlierStartHandedOnFirst_data();
    void earlierStartHandedOnFirst();

    void statusAnsweredByTheServer();
    void watcherToldAtEachChange();
    void watchersBeyondThePeerLimit();
    void watcherThatStopsReadingIsDropped();
    void statusSeesWordsOfAnEarlierStart();
    void firstRequestOfEachConnection_data();
    void firstRequestOfEachConnection();
    void statusAskersThatNeverRead();
    void askStatus_data();
    void askStatus();
    void askStatusWithFullBacklog();
    void sendToFullBacklog();
    void statusWaitsOnlyForWordsAhead_data();
    void statusWaitsOnlyForWordsAhead();
    void manyWordsCarried_data();
    void manyWordsCarried();
    void dialogThatStopsTaking();
    void hangUpWithoutReading();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_socketPath;
};

void tst_ControlChannel::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_socketPath = QFile::encodeName(m_dir->filePath(QStringLiteral("control")));
}

void tst_ControlChannel::cleanup() {
    m_dir.reset();
}

void tst_ControlChannel::deliversInOrder_data() {
    QTest::addColumn<QList<ControlRequest>>("sent");
    QTest::addColumn<QList<ControlRequest>>("expected");

    // A second start without control words still connects: that is what raises the dialog.
    QTest::newRow("no records") << QList<ControlRequest>{} << QList<ControlRequest>{};
    QTest::newRow("stop") << QList<ControlRequest>{::record(StopMessage)}
                          << QList<ControlRequest>{::record(StopMessage)};
    const QList<ControlRequest> sequence{::record(StopMessage), ::record(RestartMessage),
                                         ::record(StopMessage), ::record(EndMessage)};
    QTest::newRow("sequence") << sequence << sequence;
    QTest::newRow("unknown skipped, parameters as sent")
        << QList<ControlRequest>{::record(UnusedMessage), ::record(RestartMessage, 0, 2),
                                 ::record(1)}
        << QList<ControlRequest>{::record(RestartMessage, 0, 2)};
}

void tst_ControlChannel::deliversInOrder() {
    QFETCH(QList<ControlRequest>, sent);
    QFETCH(QList<ControlRequest>, expected);

    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    mode_t mode = 0;
    QVERIFY(isSocket(m_socketPath, &mode));
    QCOMPARE(mode, mode_t(0600));

    QSignalSpy connected(&server, &ControlServer::peerConnected);
    QSignalSpy received(&server, &ControlServer::recordReceived);
    QVERIFY(sendRecords(m_socketPath, sent));
    QTRY_COMPARE(connected.count(), 1);
    QTRY_COMPARE(received.count(), expected.size());
    QTest::qWait(50);
    QCOMPARE(recordsOf(received), expected);
    QCOMPARE(connected.count(), 1);
}

void tst_ControlChannel::leftoverFileReplaced_data() {
    QTest::addColumn<bool>("socketFile");

    QTest::newRow("stale socket") << true;
    QTest::newRow("regular file") << false;
}

void tst_ControlChannel::leftoverFileReplaced() {
    QFETCH(bool, socketFile);

    if (socketFile) {
        QVERIFY(makeStaleSocket(m_socketPath));
        QVERIFY(isSocket(m_socketPath));
    } else {
        QFile file(QFile::decodeName(m_socketPath));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(!sendRecords(m_socketPath, {::record(StopMessage)}));

    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QVERIFY(isSocket(m_socketPath));
    QSignalSpy received(&server, &ControlServer::recordReceived);
    QVERIFY(sendRecords(m_socketPath, {::record(EndMessage)}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(recordsOf(received), QList<ControlRequest>{::record(EndMessage)});
}

void tst_ControlChannel::sendWithoutListener_data() {
    QTest::addColumn<QByteArray>("kind");

    QTest::newRow("no socket file") << QByteArray("missing");
    QTest::newRow("stale socket, connection refused") << QByteArray("stale");
    QTest::newRow("regular file") << QByteArray("file");
    QTest::newRow("directory missing") << QByteArray("nodir");
    QTest::newRow("path too long for a socket") << QByteArray("long");
    QTest::newRow("empty path") << QByteArray("empty");
}

void tst_ControlChannel::sendWithoutListener() {
    QFETCH(QByteArray, kind);

    QByteArray path = m_socketPath;
    if (kind == "stale") {
        QVERIFY(makeStaleSocket(path));
    } else if (kind == "file") {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == "nodir") {
        path = QFile::encodeName(m_dir->filePath(QStringLiteral("nodir/control")));
    } else if (kind == "long") {
        path =
            QFile::encodeName(m_dir->path()) + '/' + QByteArray(sizeof(sockaddr_un::sun_path), 'x');
    } else if (kind == "empty") {
        path.clear();
    }
    QVERIFY(!sendRecords(path, {::record(StopMessage)}));
    QVERIFY(!sendRecords(path, {}));
}

void tst_ControlChannel::listenFails_data() {
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("directory missing") << QByteArray("nodir/control");
    // sun_path holds 108 bytes with its terminating zero; a longer path would be cut short and
    // bind to some other name.
    QTest::newRow("path too long") << QByteArray(sizeof(sockaddr_un::sun_path), 'y');
}

void tst_ControlChannel::listenFails() {
    QFETCH(QByteArray, name);

    const QByteArray path = QFile::encodeName(m_dir->path()) + '/' + name;
    ControlServer server(path.toStdString());
    QVERIFY(!server.listen());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void tst_ControlChannel::destructionRemovesSocket() {
    {
        ControlServer server(m_socketPath.toStdString());
        QVERIFY(server.listen());
        RawPeer peer;
        QVERIFY(peer.connect(m_socketPath));
        QSignalSpy connected(&server, &ControlServer::peerConnected);
        QTRY_COMPARE(connected.count(), 1);
    }
    QVERIFY(!QFile::exists(QFile::decodeName(m_socketPath)));
    QVERIFY(!sendRecords(m_socketPath, {::record(StopMessage)}));

    // A server that never listened leaves an existing file alone.
    QVERIFY(makeStaleSocket(m_socketPath));
    { ControlServer idle(m_socketPath.toStdString()); }
    QVERIFY(isSocket(m_socketPath));
}

void tst_ControlChannel::silentPeerDoesNotBlock() {
    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    QSignalSpy received(&server, &ControlServer::recordReceived);

    QElapsedTimer clock;
    clock.start();
    RawPeer silent;
    QVERIFY(silent.connect(m_socketPath));
    QTRY_COMPARE(connected.count(), 1);

    QVERIFY(sendRecords(m_socketPath, {::record(StopMessage), ::record(RestartMessage)}));
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(recordsOf(received),
             (QList<ControlRequest>{::record(StopMessage), ::record(RestartMessage)}));
    QCOMPARE(connected.count(), 2);

    // The silent one is hung up on once it has said nothing for a while, not before.
    QVERIFY(!silent.closedByServer());
    QTRY_VERIFY_WITH_TIMEOUT(silent.closedByServer(), 6000);
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
}

void tst_ControlChannel::partialRecordThenHangUp() {
    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    QSignalSpy received(&server, &ControlServer::recordReceived);

    RawPeer peer;
    QVERIFY(peer.connect(m_socketPath));
    QVERIFY(peer.send(encode({::record(EndMessage)}).left(5)));
    peer.shutdownWrite();
    QTRY_VERIFY(peer.closedByServer());
    QTest::qWait(20);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(received.count(), 0);
}

void tst_ControlChannel::recordSplitAcrossWrites() {
    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QSignalSpy received(&server, &ControlServer::recordReceived);

    const QByteArray bytes = encode({::record(StopMessage), ::record(RestartMessage)});
    RawPeer peer;
    QVERIFY(peer.connect(m_socketPath));
    QVERIFY(peer.send(bytes.left(7)));
    QTest::qWait(100);
    QCOMPARE(received.count(), 0);
    QVERIFY(!peer.closedByServer());

    QVERIFY(peer.send(bytes.mid(7, 10)));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(peer.send(bytes.mid(17)));
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(recordsOf(received),
             (QList<ControlRequest>{::record(StopMessage), ::record(RestartMessage)}));
}

void tst_ControlChannel::oversizedPeerDropped_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("delivered");
    QTest::addColumn<bool>("dropped");

    const QByteArray unknown = QByteArray(qsizetype(ControlRecordSize), '\xff');
    const QByteArray end = encode({::record(EndMessage)});
    const QByteArray stop = encode({::record(StopMessage)});

    QTest::newRow("8 KiB of garbage") << QByteArray(8192, '\xee') << 0 << true;
    QTest::newRow("4096 bytes, record inside")
        << unknown.repeated(340) + end + "1234" << 1 << false;
    QTest::newRow("4097 bytes, record inside")
        << unknown.repeated(340) + end + "12345" << 1 << true;
    QTest::newRow("record across the limit") << unknown.repeated(341) + end << 0 << true;
    QTest::newRow("63 records") << stop.repeated(63) << 63 << false;
    QTest::newRow("64 records") << stop.repeated(64) << 64 << true;
    QTest::newRow("100 records") << stop.repeated(100) << 64 << true;
}

void tst_ControlChannel::oversizedPeerDropped() {
    QFETCH(QByteArray, payload);
    QFETCH(int, delivered);
    QFETCH(bool, dropped);

    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QSignalSpy received(&server, &ControlServer::recordReceived);

    RawPeer peer;
    QVERIFY(peer.connect(m_socketPath));
    QVERIFY(peer.send(payload));
    if (dropped) {
        QTRY_VERIFY(peer.closedByServer());
        QTest::qWait(20);
    } else {
        QTRY_COMPARE(received.count(), delivered);
        QTest::qWait(50);
        QVERIFY(!peer.closedByServer());
    }
    QCOMPARE(received.count(), delivered);

    // The next second start is served as usual.
    received.clear();
    QVERIFY(sendRecords(m_socketPath, {::record(RestartMessage)}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(recordsOf(received), QList<ControlRequest>{::record(RestartMessage)});
}

void tst_ControlChannel::peerLimit() {
    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    QSignalSpy received(&server, &ControlServer::recordReceived);

    constexpr int Held = 32;
    std::array<RawPeer, Held + 8> peers;
    for (RawPeer& peer : peers)
        QVERIFY(peer.connect(m_socketPath));

    // Every connection is accepted in order; at the limit the oldest ones make room.
    QTRY_COMPARE(connected.count(), int(peers.size()));
    for (int i = 0; i < int(peers.size()) - Held; ++i)
        QTRY_VERIFY2(peers[i].closedByServer(), qPrintable(QString::number(i)));
    for (int i = int(peers.size()) - Held; i < int(peers.size()); ++i)
        QVERIFY2(!peers[i].closedByServer(), qPrintable(QString::number(i)));

    // Silent peers holding every place cannot lock a second start out.
    QVERIFY(sendRecords(m_socketPath, {::record(StopMessage)}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(recordsOf(received), QList<ControlRequest>{::record(StopMessage)});
    QCOMPARE(connected.count(), int(peers.size()) + 1);
}

void tst_ControlChannel::otherUserRejected() {
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");

    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    // Open the path to everyone so that only the peer check stands in the way.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0711), 0);
    QCOMPARE(::chmod(m_socketPath.constData(), 0666), 0);
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    QSignalSpy received(&server, &ControlServer::recordReceived);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        RawPeer peer;
        if (!peer.connect(m_socketPath))
            ::_exit(2);
        // The server may hang up before this arrives; either way it must never be read.
        peer.send(encode({::record(EndMessage)}));
        pollfd hangUp{peer.m_fd, POLLIN, 0};
        ::_exit(::poll(&hangUp, 1, 5000) == 1 && peer.closedByServer() ? 0 : 1);
    }

    int status = -1;
    bool reaped = false;
    QTRY_VERIFY_WITH_TIMEOUT(reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child),
                             8000);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(received.count(), 0);
}

// The receiver may spin the event loop (the tone player does); records of one connection must
// still arrive one after the other, none overtaking another.
void tst_ControlChannel::nestedEventLoopKeepsOrder() {
    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());

    QList<quint32> order;
    connect(&server, &ControlServer::recordReceived, this, [&order](const ControlRequest& record) {
        order.append(record.mark);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    });

    QList<ControlRequest> sent;
    QList<quint32> expected;
    for (quint32 i = 0; i < 60; ++i) {
        sent.append(::record(StopMessage, i, 1));
        expected.append(i);
    }
    QVERIFY(sendRecords(m_socketPath, sent));
    QTRY_COMPARE(order.size(), expected.size());
    QCOMPARE(order, expected);
}

void tst_ControlChannel::serverDeletedByReceiver() {
    QPointer<ControlServer> server = new ControlServer(m_socketPath.toStdString());
    QVERIFY(server->listen());
    int calls = 0;
    connect(server, &ControlServer::recordReceived, this, [&server, &calls] {
        ++calls;
        delete server.data();
    });

    QVERIFY(sendRecords(m_socketPath,
                        {::record(EndMessage), ::record(StopMessage), ::record(EndMessage)}));
    QTRY_VERIFY(server.isNull());
    QTest::qWait(50);
    QCOMPARE(calls, 1);
    QVERIFY(!QFile::exists(QFile::decodeName(m_socketPath)));
}

void tst_ControlChannel::earlierStartHandedOnFirst_data() {
    QTest::addColumn<int>("younger");  // idle connections accepted after the stop's
    QTest::addColumn<bool>("hangsUp"); // the stop's start has ended
    QTest::addColumn<QList<ControlRequest>>("later");

    const QList<ControlRequest> restart{::record(RestartMessage)};
    QTest::newRow("restart, stop's start ended") << 0 << true << restart;
    QTest::newRow("restart, stop's start still connected") << 0 << false << restart;
    // The later start takes the last place: the oldest connection, which makes room, holds the
    // stop that its start passed on and ended with 0 for.
    QTest::newRow("last place, plain start") << 31 << true << QList<ControlRequest>{};
    QTest::newRow("last place, stop's start still connected")
        << 31 << false << QList<ControlRequest>{};
    QTest::newRow("last place, restart") << 31 << true << restart;
}

// `tindravel timer=stop; tindravel timer=restart` while the loop does not turn (a busy moment,
// a dialog stopped under a debugger): the stop waits unread on a connection accepted before,
// when the later start's connection comes in and is read at once. Handed on the other way
// round, the countdown would stay paused; dropped, the stop would be lost without a word.
void tst_ControlChannel::earlierStartHandedOnFirst() {
    QFETCH(int, younger);
    QFETCH(bool, hangsUp);
    QFETCH(QList<ControlRequest>, later);

    ControlServer server(m_socketPath.toStdString());
    QVERIFY(server.listen());
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    int opened = 0;
    connect(&server, &ControlServer::connectionOpened, this, [&] { ++opened; });
    QSignalSpy received(&server, &ControlServer::recordReceived);

    RawPeer stopper;
    QVERIFY(stopper.connect(m_socketPath));
    QTRY_COMPARE(connected.count(), 1);
    std::vector<RawPeer> idle(younger);
    for (RawPeer& peer : idle)
        QVERIFY(peer.connect(m_socketPath));
    QTRY_COMPARE(connected.count(), 1 + younger);

    QVERIFY(stopper.send(encode({::record(StopMessage)})));
    if (hangsUp)
        stopper.close();
    QVERIFY(sendRecords(m_socketPath, later));

    QTRY_COMPARE(opened, 2);
    QCOMPARE(recordsOf(received), QList<ControlRequest>{::record(StopMessage)} + later);
}

namespace {

// Connections the server still holds (each has a notifier; the listening socket has one too).
int openPeers(const ControlServer& server) {
    return int(server.findChildren<QSocketNotifier*>().size()) - 1;
}

QByteArray statusReplies(const CountdownStatus& status, int count) {
    QByteArray replies;
    for (int i = 0; i < count; ++i)
        replies += QByteArray::fromStdString(encodeStatusReply(status));
    return replies;
}

} // namespace

void tst_ControlChannel::statusAnsweredByTheServer() {
    ControlServer server(m_socketPath.toStdString());
    const CountdownStatus status{true, 192};
    server.answerStatusWith([&] { return status; });
    QVERIFY(server.listen());
    QSignalSpy received(&server, &ControlServer::recordReceived);
    const OpenedConnections opened(server);

    RawPeer peer;
    QVERIFY(peer.connect(m_socketPath));
    QVERIFY(peer.send(encode({::record(StatusMessage), ::record(StatusMessage)})));
    peer.shutdownWrite();
    QByteArray replies;
    QTRY_VERIFY((replies += peer.receiveAll(50)).size() >= 24);
    QCOMPARE(replies.toHex(' '), statusReplies(status, 2).toHex(' '));
    // Answered here: the dialog is not handed the query, only told how the connection opened.
    QTRY_VERIFY(peer.closedByServer());
    QCOMPARE(received.count(), 0);
    QCOMPARE(opened.firstRequests, QList<FirstRequest>{::record(StatusMessage)});
}

namespace {

// The status a watch is told, as the client reads it: every whole reply in bytes.
QList<CountdownStatus> watchReplies(QByteArray bytes, quint32 query = WatchMessage) {
    std::string buffer = bytes.toStdString();
    QList<CountdownStatus> replies;
    for (;;) {
        StatusReplyTaken taken = takeStatusReply(buffer, ::record(query));
        if (taken.result != StatusReplyTaken::Result::Taken)
            break;
        replies.append(taken.status);
    }
    return replies;
}

} // namespace

// A watch is told the whole status at once and again at each change, never the same twice;
// it is no request for the dialog, and it goes when its watcher hangs up.
void tst_ControlChannel::watcherToldAtEachChange() {
    ControlServer server(m_socketPath.toStdString());
    CountdownStatus status{true, 192};
    status.title = "Tea";
    server.answerStatusWith([&] { return status; });
    QVERIFY(server.listen());
    QSignalSpy received(&server, &ControlServer::recordReceived);
    const OpenedConnections opened(server);

    RawPeer watcher;
    QVERIFY(watcher.connect(m_socketPath));
    QVERIFY(watcher.send(encode({::record(WatchMessage)})));
    QByteArray bytes;
    QTRY_COMPARE(watchReplies(bytes += watcher.receiveAll(20)), QList<CountdownStatus>{status});
    QCOMPARE(server.watcherCount(), 1);

    const CountdownStatus first = status;
    status.remainingSeconds = 191;
    QTRY_COMPARE(watchReplies(bytes += watcher.receiveAll(20)).size(), 2);
    status.running = false;
    QTRY_COMPARE(watchReplies(bytes += watcher.receiveAll(20)).size(), 3);
    // Nothing changes: nothing is sent.
    bytes += watcher.receiveAll(400);
    QCOMPARE(watchReplies(bytes).size(), 3);
    QCOMPARE(watchReplies(bytes).last(), status);
    QCOMPARE(watchReplies(bytes).first(), first);

    QCOMPARE(received.count(), 0);
    QCOMPARE(opened.firstRequests, QList<FirstRequest>{::record(WatchMessage)});
    watcher.close();
    QTRY_COMPARE(server.watcherCount(), 0);
}

// Watchers hold no place of a second start: more of them than the server keeps second starts
// are all told, and a second start's words still arrive.
void tst_ControlChannel::watchersBeyondThePeerLimit() {
    ControlServer server(m_socketPath.toStdString());
    CountdownStatus status{true, 100};
    server.answerStatusWith([&] { return status; });
    QVERIFY(server.listen());
    QSignalSpy received(&server, &ControlServer::recordReceived);

    constexpr int Watchers = 50;
    std::vector<RawPeer> watchers(Watchers);
    for (RawPeer& watcher : watchers) {
        QVERIFY(watcher.connect(m_socketPath));
        QVERIFY(watcher.send(encode({::record(WatchJsonMessage)})));
    }
    QTRY_COMPARE(server.watcherCount(), Watchers);
    RawPeer start;
    QVERIFY(start.connect(m_socketPath));
    QVERIFY(start.send(encode({::record(StopMessage)})));
    start.shutdownWrite();
    QTRY_COMPARE(received.count(), 1);

    status.running = false;
    for (RawPeer& watcher : watchers) {
        QByteArray bytes;
        QTRY_COMPARE(watchReplies(bytes += watcher.receiveAll(20), WatchJsonMessage).size(), 2);
        QCOMPARE(watchReplies(bytes, WatchJsonMessage).last().running, false);
    }
    QCOMPARE(server.watcherCount(), Watchers);
}

// A watcher that stops reading is dropped once its socket is full, and holds up neither the
// other watchers nor the second starts; the server closes every watcher as it goes.
void tst_ControlChannel::watcherThatStopsReadingIsDropped() {
    auto server = std::make_unique<ControlServer>(m_socketPath.toStdString());
    CountdownStatus status{true, 0};
    // Large replies, a new one each time it is asked: the socket fills in a few seconds.
    status.message = std::string(CountdownStatus::MaxTextBytes, 'm');
    server->answerStatusWith([&] {
        ++status.remainingSeconds;
        return status;
    });
    QVERIFY(server->listen());
    QSignalSpy received(server.get(), &ControlServer::recordReceived);

    RawPeer stalled, reader;
    QVERIFY(stalled.connect(m_socketPath));
    QVERIFY(stalled.send(encode({::record(WatchMessage)})));
    QVERIFY(reader.connect(m_socketPath));
    QVERIFY(reader.send(encode({::record(WatchMessage)})));
    qsizetype readBytes = 0;
    QSocketNotifier reading(reader.m_fd, QSocketNotifier::Read);
    connect(&reading, &QSocketNotifier::activated, this, [&] {
        char chunk[65536];
        const ssize_t count = ::recv(reader.m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count > 0)
            readBytes += count;
        else if (count == 0)
            reading.setEnabled(false);
    });
    QTRY_COMPARE(server->watcherCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(server->watcherCount(), 1, 30000);
    // Closed: what it holds unread ends there.
    stalled.receiveAll(200);
    QVERIFY(stalled.closedByServer());

    // The reader is still told, and a second start still reaches the server.
    const qsizetype before = readBytes;
    QTRY_VERIFY(readBytes > before);
    QCOMPARE(server->watcherCount(), 1);
    RawPeer start;
    QVERIFY(start.connect(m_socketPath));
    QVERIFY(start.send(encode({::record(StopMessage)})));
    start.shutdownWrite();
    QTRY_COMPARE(received.count(), 1);

    server.reset();
    QTRY_VERIFY(!reading.isEnabled());
}

// `timer=stop`, then `timer=status` from the next start: the stop's bytes may still be unread
// on its connection when the query's connection is accepted.
void tst_ControlChannel::statusSeesWordsOfAnEarlierStart() {
    ControlServer server(m_socketPath.toStdString());
    CountdownStatus status{true, 60};
    server.answerStatusWith([&] { return status; });
    QVERIFY(server.listen());
    QList<ControlRequest> handled;
    connect(&server, &ControlServer::recordReceived, this, [&](const ControlRequest& record) {
        handled.append(record);
        if (record.messageNumber == StopMessage)
            status.running = false;
    });
    connect(&server, &ControlServer::statusWaiting, this,
            [&](quint64 ticket) { server.recordsHandled(ticket); });
    QSignalSpy connected(&server, &ControlServer::peerConnected);

    RawPeer stopper;
    QVERIFY(stopper.connect(m_socketPath));
    QTRY_COMPARE(connected.count(), 1);
    // Written and gone without the server's loop turning in between, like the query after it.
    QVERIFY(stopper.send(encode({::record(StopMessage)})));
    stopper.close();
    RawPeer asker;
    QVERIFY(asker.connect(m_socketPath));
    QVERIFY(asker.send(encode({::record(StatusMessage)})));
    asker.shutdownWrite();

    QByteArray reply;
    QTRY_VERIFY((reply += asker.receiveAll(50)).size() >= 12);
    QCOMPARE(reply.toHex(' '), statusReplies({false, 60}, 1).toHex(' '));
    QCOMPARE(handled, QList<ControlRequest>{::record(StopMessage)});
}

// Each connection is told once, by its first request or by none when it sends none the
// channel takes; whether that raises the dialog is the dialog's side's decision.
void tst_ControlChannel::firstRequestOfEachConnection_data() {
    QTest::addColumn<QList<ControlRequest>>("sent");
    QTest::addColumn<FirstRequest>("first");
    QTest::addColumn<QList<ControlRequest>>("handedOn");

    const ControlRequest status = ::record(StatusMessage);
    const ControlRequest stop = ::record(StopMessage);
    QTest::newRow("no records") << QList<ControlRequest>{} << FirstRequest()
                                << QList<ControlRequest>{};
    QTest::newRow("stop") << QList<ControlRequest>{stop} << FirstRequest(stop)
                          << QList<ControlRequest>{stop};
    QTest::newRow("status") << QList<ControlRequest>{status} << FirstRequest(status)
                            << QList<ControlRequest>{};
    QTest::newRow("status first") << QList<ControlRequest>{status, stop} << FirstRequest(status)
                                  << QList<ControlRequest>{stop};
    QTest::newRow("stop first") << QList<ControlRequest>{stop, status} << FirstRequest(stop)
                                << QList<ControlRequest>{stop};
    QTest::newRow("unknown only") << QList<ControlRequest>{::record(UnusedMessage)}
                                  << FirstRequest() << QList<ControlRequest>{};
}

void tst_ControlChannel::firstRequestOfEachConnection() {
    QFETCH(QList<ControlRequest>, sent);
    QFETCH(FirstRequest, first);
    QFETCH(QList<ControlRequest>, handedOn);

    ControlServer server(m_socketPath.toStdString());
    server.answerStatusWith([] { return CountdownStatus{false, 5}; });
    QVERIFY(server.listen());
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    const OpenedConnections opened(server);
    QSignalSpy received(&server, &ControlServer::recordReceived);

    QVERIFY(sendRecords(m_socketPath, sent));
    QTRY_COMPARE(connected.count(), 1);
    QTRY_COMPARE(openPeers(server), 0); // the hang-up has been seen: everything is told
    QCOMPARE(opened.firstRequests, QList<FirstRequest>{first});
    QCOMPARE(recordsOf(received), handedOn);
}

// Peers that ask and ask and never read what comes back: each is cut off at the channel's
// record limit with its answers unread, and a real second start still gets through.
void tst_ControlChannel::statusAskersThatNeverRead() {
    ControlServer server(m_socketPath.toStdString());
    server.answerStatusWith([] { return CountdownStatus{true, 60}; });
    QVERIFY(server.listen());
    QSignalSpy received(&server, &ControlServer::recordReceived);

    constexpr int MaxPeerRecords = 64;
    std::array<RawPeer, 32> askers;
    const QByteArray questions =
        encode(QList<ControlRequest>(MaxPeerRecords + 16, ::record(StatusMessage)));
    for (RawPeer& asker : askers) {
        QVERIFY(asker.connect(m_socketPath));
        QVERIFY(asker.send(questions));
    }

    QVERIFY(sendRecords(m_socketPath, {::record(StopMessage)}));
    QTRY_COMPARE(recordsOf(received), QList<ControlRequest>{::record(StopMessage)});
    QTRY_COMPARE(openPeers(server), 0);
    for (RawPeer& asker : askers)
        QCOMPARE(asker.receiveAll(100).toHex(' '),
                 statusReplies({true, 60}, MaxPeerRecords).toHex(' '));
}

void tst_ControlChannel::askStatus_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("answering");
    QTest::addColumn<bool>("answered");

    QTest::newRow("dialog answers") << true << true << true;
    QTest::newRow("dialog that does not know the question") << true << false << false;
    QTest::newRow("no dialog") << false << false << false;
}

void tst_ControlChannel::askStatus() {
    QFETCH(bool, listening);
    QFETCH(bool, answering);
    QFETCH(bool, answered);

    // The client blocks while it waits, so the server runs on a thread of its own, as it does
    // in the dialog.
    QThread thread;
    auto* server = new ControlServer(m_socketPath.toStdString());
    if (answering)
        server->answerStatusWith([] { return CountdownStatus{false, 42}; });
    if (listening)
        QVERIFY(server->listen());
    server->moveToThread(&thread);
    thread.start();

    const std::optional<std::vector<CountdownStatus>> replies =
        askControlStatus(m_socketPath.toStdString(),
                         {{StatusMessage, 1, 1}, {StopMessage, 1, 1}, {StatusMessage, 1, 1}});

    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    QCOMPARE(replies.has_value(), answered);
    if (answered) {
        QCOMPARE(replies->size(), size_t(2));
        QVERIFY((*replies)[0] == (CountdownStatus{false, 42}));
        QVERIFY((*replies)[1] == (CountdownStatus{false, 42}));
    }
}

// A listening socket that never accepts: once its backlog is full, connecting waits.
class FullBacklog {
public:
    explicit FullBacklog(const QByteArray& path) {
        const sockaddr_un address = addressOf(path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0)
            return;
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                m_full = errno == EAGAIN;
                ::close(fd);
                return;
            }
            m_waiting.push_back(fd);
        }
    }
    ~FullBacklog() {
        for (int fd : m_waiting)
            ::close(fd);
        ::close(m_listener);
    }

    bool m_full = false;

private:
    int m_listener = -1;
    std::vector<int> m_waiting;
};

void tst_ControlChannel::askStatusWithFullBacklog() {
    FullBacklog dialog(m_socketPath);
    QVERIFY(dialog.m_full);
    QElapsedTimer clock;
    clock.start();
    const std::optional<std::vector<CountdownStatus>> replies =
        askControlStatus(m_socketPath.toStdString(), {{StatusMessage, 1, 1}});
    const qint64 took = clock.elapsed();
    QVERIFY(!replies);
    // The second it waits for an answer covers connecting too.
    QVERIFY2(took >= 900 && took < 1300, qPrintable(QString::number(took)));
}

// A dialog whose backlog is full (stopped, or too busy to accept) is there all the same: what
// waited in vain for a place was not passed on.
void tst_ControlChannel::sendToFullBacklog() {
    FullBacklog dialog(m_socketPath);
    QVERIFY(dialog.m_full);
    QElapsedTimer clock;
    clock.start();
    const std::optional<size_t> sent =
        sendControlRecords(m_socketPath.toStdString(), {::record(StopMessage)});
    const qint64 took = clock.elapsed();
    QCOMPARE(sent, std::optional<size_t>(0));
    QVERIFY2(took >= 1900 && took < 3000, qPrintable(QString::number(took)));
}

void tst_ControlChannel::statusWaitsOnlyForWordsAhead_data() {
    QTest::addColumn<quint32>("starts");       // later starts, each with its own first parameter
    QTest::addColumn<int>("words");            // restarts each
    QTest::addColumn<bool>("someWaitOutside"); // some are left in the listen backlog meanwhile

    QTest::newRow("one later word") << 1u << 1 << false;
    // Far more than the places and the records the server holds: what comes meanwhile waits
    // in the listen backlog, not in memory.
    QTest::newRow("more than the server holds") << 40u << int(MaxRecordsPerConnection) << true;
}

// A steady stream of words: a status waits for those that were ahead of it when it came, and
// is answered once they are handled, whatever came after it meanwhile. What came after it is
// handed on in order.
void tst_ControlChannel::statusWaitsOnlyForWordsAhead() {
    QFETCH(quint32, starts);
    QFETCH(int, words);
    QFETCH(bool, someWaitOutside);

    ControlServer server(m_socketPath.toStdString());
    server.answerStatusWith([] { return CountdownStatus{true, 60}; });
    QVERIFY(server.listen());
    QList<quint64> tickets;
    connect(&server, &ControlServer::statusWaiting, this,
            [&tickets](quint64 ticket) { tickets.append(ticket); });
    QSignalSpy connected(&server, &ControlServer::peerConnected);
    QSignalSpy received(&server, &ControlServer::recordReceived);

    QVERIFY(sendRecords(m_socketPath, {::record(StopMessage)}));
    QTRY_COMPARE(received.count(), 1); // handed on; its handling is not reported yet
    RawPeer asker;
    QVERIFY(asker.connect(m_socketPath));
    QVERIFY(asker.send(encode({::record(StatusMessage)})));
    asker.shutdownWrite();
    QTRY_COMPARE(tickets, QList<quint64>{1});

    QList<ControlRequest> expected{::record(StopMessage)};
    for (quint32 start = 0; start < starts; ++start) {
        const QList<ControlRequest> records(words, ::record(RestartMessage, start));
        QVERIFY(sendRecords(m_socketPath, records));
        expected += records;
    }
    QTest::qWait(200);
    QCOMPARE(received.count(), 1);
    QCOMPARE(connected.count() < int(2 + starts), someWaitOutside);

    server.recordsHandled(1);
    QByteArray reply;
    QTRY_VERIFY((reply += asker.receiveAll(50)).size() >= 12);
    QCOMPARE(reply.toHex(' '), statusReplies({true, 60}, 1).toHex(' '));
    QCOMPARE(tickets, QList<quint64>{1});
    QTRY_COMPARE(received.count(), expected.size());
    QCOMPARE(recordsOf(received), expected);
    QCOMPARE(connected.count(), int(2 + starts));
}

namespace {

// A server on a thread of its own, as in the dialog, for clients that block while they wait.
class ServerOnThread {
public:
    explicit ServerOnThread(const QByteArray& path)
        : m_server(new ControlServer(path.toStdString())) {
        m_server->answerStatusWith([] { return CountdownStatus{true, 7}; });
        m_listening = m_server->listen();
        QObject::connect(m_server, &ControlServer::recordReceived, m_server,
                         [this](const ControlRequest& record) {
                             const std::lock_guard lock(m_guard);
                             m_received.append(record);
                         });
        m_server->moveToThread(&m_thread);
        m_thread.start();
    }
    ~ServerOnThread() {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QList<ControlRequest> records() {
        const std::lock_guard lock(m_guard);
        return m_received;
    }

    bool m_listening = false;

private:
    QThread m_thread;
    ControlServer* m_server;
    std::mutex m_guard;
    QList<ControlRequest> m_received;
};

} // namespace

void tst_ControlChannel::manyWordsCarried_data() {
    QTest::addColumn<QList<ControlRequest>>("sent");
    QTest::addColumn<int>("questions");

    const ControlRequest restart = ::record(RestartMessage);
    const ControlRequest status = ::record(StatusMessage);
    QTest::newRow("64 words and an end")
        << QList<ControlRequest>(64, restart) + QList<ControlRequest>{::record(EndMessage)} << 0;
    QTest::newRow("200 words") << QList<ControlRequest>(100, ::record(StopMessage)) +
                                      QList<ControlRequest>(100, restart)
                               << 0;
    QTest::newRow("statuses across connections")
        << QList<ControlRequest>(63, restart) + QList<ControlRequest>{status, restart, status} << 2;
}

void tst_ControlChannel::manyWordsCarried() {
    QFETCH(QList<ControlRequest>, sent);
    QFETCH(int, questions);

    ServerOnThread dialog(m_socketPath);
    QVERIFY(dialog.m_listening);
    const std::vector<ControlRequest> records(sent.begin(), sent.end());
    QList<ControlRequest> handedOn;
    for (const ControlRequest& record : sent) {
        if (record.messageNumber != StatusMessage)
            handedOn.append(record);
    }
    if (questions == 0) {
        QCOMPARE(sendControlRecords(m_socketPath.toStdString(), records),
                 std::optional<size_t>(records.size()));
    } else {
        const std::optional<std::vector<CountdownStatus>> replies =
            askControlStatus(m_socketPath.toStdString(), records);
        QVERIFY(replies);
        QCOMPARE(replies->size(), size_t(questions));
    }
    QTRY_COMPARE(dialog.records().size(), handedOn.size());
    QCOMPARE(dialog.records(), handedOn);
}

// A dialog that takes no more words hangs up on no connection: the words of the first one go
// out, the rest are reported as not sent within the send timeout.
void tst_ControlChannel::dialogThatStopsTaking() {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(m_socketPath);
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 4), 0);

    QElapsedTimer clock;
    clock.start();
    const std::optional<size_t> sent = sendControlRecords(
        m_socketPath.toStdString(),
        std::vector<ControlRequest>(MaxRecordsPerConnection + 1, ::record(StopMessage)));
    const qint64 took = clock.elapsed();
    ::close(listener);
    QCOMPARE(sent, std::optional<size_t>(MaxRecordsPerConnection));
    QVERIFY2(took >= 1900 && took < 3000, qPrintable(QString::number(took)));
}

// A dialog (or whatever holds the lock) that hangs up on a connection without reading it has
// taken none of its words, and the start goes no further.
void tst_ControlChannel::hangUpWithoutReading() {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(m_socketPath);
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 4), 0);
    std::unique_ptr<QThread> dialog(QThread::create([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 2000);
        ::close(fd);
    }));
    dialog->start();

    const std::optional<size_t> sent = sendControlRecords(
        m_socketPath.toStdString(), std::vector<ControlRequest>(100, ::record(StopMessage)));
    dialog->wait();
    ::close(listener);
    QCOMPARE(sent, std::optional<size_t>(0));
}

QTEST_GUILESS_MAIN(tst_ControlChannel)
#include "tst_ControlChannel.moc"
