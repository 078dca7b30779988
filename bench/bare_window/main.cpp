#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

// A label that shows the seconds left and is refreshed every 300 ms: the least a Qt countdown
// window can do, and the yardstick the benchmark compares the program with.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const qint64 totalMs = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 120) * 1000;

    QLabel label;
    label.setAlignment(Qt::AlignCenter);
    label.resize(240, 80);
    QElapsedTimer clock;
    clock.start();
    const auto updateText = [&] {
        const qint64 leftMs = qMax<qint64>(0, totalMs - clock.elapsed());
        label.setText(QString::number((leftMs + 999) / 1000));
        if (leftMs == 0)
            QApplication::quit();
    };
    updateText();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, updateText);
    timer.start(300);
    label.show();
    return QApplication::exec();
}
