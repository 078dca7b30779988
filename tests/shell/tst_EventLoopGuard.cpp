#include "shell/EventLoopGuard.h"

#include "platform/AppError.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

namespace {

constexpr int BoxAnswered = 7;
constexpr int MainLoopGuarded = -2;

// Runs an event loop, as an error box does, until what was posted before it has been handled
// and then for a few turns more; returns its exit code: BoxAnswered unless something ended the
// loop from inside.
int runBoxLoop() {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, [&loop] { loop.exit(BoxAnswered); });
    return loop.exec();
}

// Runs the application's main loop until it ends or a second has passed.
int runMainLoop() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(MainLoopGuarded); });
    guard.start(1000);
    return QCoreApplication::exec();
}

// A guard whose error box is a loop of its own, with what happens while it shows.
struct BoxFixture {
    QStringList shown;
    QList<int> boxCodes;
    std::function<void()> whileBoxShows;
    EventLoopGuard guard{[this](const QString& message) {
        shown.append(message);
        if (whileBoxShows)
            whileBoxShows();
        boxCodes.append(runBoxLoop());
    }};
};

} // namespace

// The one guard of the dialog's nested loops: the end of the main loop waits for every open
// error box, an error leaving a handler is shown rather than crossing the loop, and handlers
// are dropped once the owner is going away.
class tst_EventLoopGuard : public QObject {
    Q_OBJECT
private slots:
    void exitEndsTheMainLoop();
    void exitWaitsForOpenBoxes_data();
    void exitWaitsForOpenBoxes();
    void errorsLeavingAHandlerAreShown_data();
    void errorsLeavingAHandlerAreShown();
    void handlersDroppedOnceLeaving();
};

void tst_EventLoopGuard::exitEndsTheMainLoop() {
    BoxFixture fixture;
    QVERIFY(!fixture.guard.exitRequested());
    fixture.guard.requestExit();
    fixture.guard.requestExit();
    QCOMPARE(fixture.guard.exitRequests(), 2);
    QCOMPARE(runMainLoop(), 0);
}

void tst_EventLoopGuard::exitWaitsForOpenBoxes_data() {
    QTest::addColumn<int>("depth"); // boxes open, one inside the other, when the end is asked
    QTest::addColumn<bool>("inMainLoop");
    QTest::newRow("one box, before the main loop (the start-up)") << 1 << false;
    QTest::newRow("one box, in the main loop") << 1 << true;
    QTest::newRow("a box inside a box, in the main loop") << 2 << true;
}

// Each box runs its loop to its own answer, however often the end is asked meanwhile; the
// main loop ends once the last box is answered.
void tst_EventLoopGuard::exitWaitsForOpenBoxes() {
    QFETCH(int, depth);
    QFETCH(bool, inMainLoop);

    BoxFixture fixture;
    int opened = 0;
    fixture.whileBoxShows = [&] {
        QVERIFY(fixture.guard.isBoxOpen());
        if (++opened < depth)
            fixture.guard.handle([] { throw AppError(QStringLiteral("inner")); });
        else
            fixture.guard.requestExit();
    };
    const auto showBoxes = [&] {
        fixture.guard.handle([] { throw AppError(QStringLiteral("outer")); });
    };
    if (inMainLoop) {
        QTimer::singleShot(0, showBoxes);
        QCOMPARE(runMainLoop(), 0);
    } else {
        showBoxes();
        QCOMPARE(runMainLoop(), 0); // the request was kept for it
    }
    QCOMPARE(fixture.boxCodes, QList<int>(depth, BoxAnswered));
    QVERIFY(!fixture.guard.isBoxOpen());
}

void tst_EventLoopGuard::errorsLeavingAHandlerAreShown_data() {
    QTest::addColumn<int>("error"); // 0: none, 1: the program's error, 2: a standard exception
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no error") << 0 << QStringList{};
    QTest::newRow("program error") << 1 << QStringList{"Datei kaputt"};
    QTest::newRow("standard exception") << 2 << QStringList{"bad thing"};
}

void tst_EventLoopGuard::errorsLeavingAHandlerAreShown() {
    QFETCH(int, error);
    QFETCH(QStringList, shown);

    BoxFixture fixture;
    bool ranToTheError = false;
    fixture.guard.handle([&] {
        ranToTheError = true;
        if (error == 1)
            throw AppError(QStringLiteral("Datei kaputt"));
        if (error == 2)
            throw std::runtime_error("bad thing");
    });
    QVERIFY(ranToTheError);
    QCOMPARE(fixture.shown, shown);
    QVERIFY(!fixture.guard.exitRequested());
}

// The last work (the save at exit) runs, and its box shows; a handler called from inside that
// box, or after it, does nothing.
void tst_EventLoopGuard::handlersDroppedOnceLeaving() {
    BoxFixture fixture;
    int handled = 0;
    fixture.guard.handle([&] { ++handled; });
    QCOMPARE(handled, 1);

    fixture.whileBoxShows = [&] {
        QVERIFY(fixture.guard.isLeaving());
        fixture.guard.handle([&] {
            ++handled;
            fixture.guard.requestExit();
        });
    };
    bool lastWorkRan = false;
    fixture.guard.leave([&] {
        lastWorkRan = true;
        throw AppError(QStringLiteral("cannot save"));
    });
    QVERIFY(lastWorkRan);
    QCOMPARE(fixture.shown, QStringList{"cannot save"});
    QCOMPARE(fixture.boxCodes, QList<int>{BoxAnswered});
    fixture.guard.handle([&] { ++handled; });
    QCOMPARE(handled, 1);
    QVERIFY(!fixture.guard.exitRequested());
}

QTEST_GUILESS_MAIN(tst_EventLoopGuard)
#include "tst_EventLoopGuard.moc"
