#pragma once

#include "platform/IntervalTimer.h"
#include "platform/ToneOutput.h"
#include "shell/CountdownDialog.h"
#include "shell/IconView.h"
#include "shell/PaintedLabel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Writes down every tone as "frequency,duration" instead of playing it. OnPlay runs inside
// the call, that is while the tone "sounds", before the dialog handles events again; OnEndPass
// runs at the end of a pass, after its last tone's events, as a device's close would.
class RecordingToneOutput : public ToneOutput {
public:
    QStringList played;
    std::function<void()> onPlay;
    std::function<void()> onEndPass;

    void play(quint32 frequencyHz, quint32 durationMs) override {
        played.append(QStringLiteral("%1,%2").arg(frequencyHz).arg(durationMs));
        if (onPlay)
            onPlay();
    }
    void endPass() override {
        if (onEndPass)
            onEndPass();
    }
};

// A program directory of its own (a temporary folder holding a one-tone beep.txt), a
// millisecond counter the test sets, recorded tones and recorded error boxes: a dialog made
// here needs no sound card, opens no modal box and reads no file outside its folder.
class DialogFixture {
public:
    DialogFixture() { writeFile(QStringLiteral("beep.txt"), "440,200\r\n"); }
    DialogFixture(const DialogFixture&) = delete;
    DialogFixture& operator=(const DialogFixture&) = delete;

    quint32 now = 0;
    RecordingToneOutput tones;
    QStringList errors;
    // Runs while an error box "shows", as the box's own event loop would.
    std::function<void()> whileBoxShows;

    QString directory() const { return m_folder.path() + u'/'; }
    QString pathOf(const QString& name) const { return directory() + name; }

    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(pathOf(name));
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
        QCOMPARE(file.write(content), content.size());
    }
    void removeFile(const QString& name) { QVERIFY(QFile::remove(pathOf(name))); }
    void makeDirectory(const QString& name) { QVERIFY(QDir(m_folder.path()).mkdir(name)); }
    QByteArray readFile(const QString& name) const {
        QFile file(pathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The dialog as a first start with these start-up options makes it: the whole start-up
    // sequence has run when this returns.
    std::unique_ptr<CountdownDialog> createDialog(const QStringList& options = {}) {
        auto dialog = buildDialog(options);
        dialog->runStartup();
        return dialog;
    }

    // The dialog with its window made, hidden, before the start-up sequence.
    std::unique_ptr<CountdownDialog> buildDialog(const QStringList& options = {}) {
        DialogEnvironment environment;
        environment.milliseconds = [this] { return now; };
        environment.tones = &tones;
        environment.programDirectory = QFile::encodeName(directory());
        environment.arguments = QStringList{pathOf(QStringLiteral("tindravel"))} + options;
        environment.showError = [this](const QString& message) {
            errors.append(message);
            if (whileBoxShows)
                whileBoxShows();
        };
        return std::make_unique<CountdownDialog>(std::move(environment));
    }

private:
    QTemporaryDir m_folder;
};

// Changes what the dialog shows as the start-up sequence does: its settings, all at once.
template <typename Change> void changeSettings(CountdownDialog& dialog, Change&& change) {
    DialogSettings settings = dialog.currentSettings();
    change(settings);
    dialog.applySettings(settings);
}

// The dialog's parts as tests and screen readers find them: by object name.
template <typename Part> Part& partOf(const CountdownDialog& dialog, const char* name) {
    Part* part = dialog.findChild<Part*>(QLatin1String(name));
    if (!part)
        qFatal("the dialog has no part named %s", name);
    return *part;
}
inline PaintedLabel& timeLabelOf(const CountdownDialog& dialog) {
    return partOf<PaintedLabel>(dialog, "timeLabel");
}
inline PaintedLabel& messageLabelOf(const CountdownDialog& dialog) {
    return partOf<PaintedLabel>(dialog, "messageLabel");
}
inline IconView& iconViewOf(const CountdownDialog& dialog) {
    return partOf<IconView>(dialog, "iconView");
}
inline IntervalTimer& tickTimerOf(const CountdownDialog& dialog) {
    return partOf<IntervalTimer>(dialog, "tickTimer");
}
inline IntervalTimer& toneTimerOf(const CountdownDialog& dialog) {
    return partOf<IntervalTimer>(dialog, "toneTimer");
}

// A tick of the tick timer at the counter's current reading, without waiting 300 ms for it.
inline void tick(CountdownDialog& dialog) {
    emit tickTimerOf(dialog).timeout();
}

// A firing of the tone timer: one pass over the tone list.
inline void beepTimerFires(CountdownDialog& dialog) {
    emit toneTimerOf(dialog).timeout();
}

// Runs the application's main loop until it ends or guardMs have passed; returns its code (-2
// when the guard ended it).
inline int runMainLoop(int guardMs = 1000) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
    guard.start(guardMs);
    return QCoreApplication::exec();
}
