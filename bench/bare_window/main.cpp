#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

// What the least Qt countdown dialog must do, and the yardstick the benchmark compares the
// program with: one always-on-top label with a message and the time left as HH:MM:SS,
// refreshed every 300 ms, sized from its text before it is shown.
//   bare_window [SECONDS [MESSAGE]]   (120 and "x" by default)
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const qint64 totalMs = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 120) * 1000;
    const QString message = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("x");

    QLabel label(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    label.setAlignment(Qt::AlignCenter);
    QElapsedTimer clock;
    clock.start();
    const auto updateText = [&] {
        const qint64 leftMs = qMax<qint64>(0, totalMs - clock.elapsed());
        const qint64 seconds = (leftMs + 999) / 1000;
        label.setText(QStringLiteral("%1\n%2:%3:%4")
                          .arg(message)
                          .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                          .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(seconds % 60, 2, 10, QLatin1Char('0')));
        if (leftMs == 0)
            QApplication::quit();
    };
    updateText();
    label.adjustSize();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, updateText);
    timer.start(300);
    label.show();
    return QApplication::exec();
}
