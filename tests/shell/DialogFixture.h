#pragma once

#include "platform/ToneOutput.h"
#include "platform/WindowTimer.h"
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
    QStringList Played;
    std::function<void()> OnPlay;
    std::function<void()> OnEndPass;

    void Play(quint32 frequencyHz, quint32 durationMs) override {
        Played.append(QStringLiteral("%1,%2").arg(frequencyHz).arg(durationMs));
        if (OnPlay)
            OnPlay();
    }
    void EndPass() override {
        if (OnEndPass)
            OnEndPass();
    }
};

// A program directory of its own (a temporary folder holding a one-tone beep.txt), a
// millisecond counter the test sets, recorded tones and recorded error boxes: a dialog made
// here needs no sound card, opens no modal box and reads no file outside its folder.
class DialogFixture {
public:
    DialogFixture() { WriteFile(QStringLiteral("beep.txt"), "440,200\r\n"); }
    DialogFixture(const DialogFixture&) = delete;
    DialogFixture& operator=(const DialogFixture&) = delete;

    quint32 Now = 0;
    RecordingToneOutput Tones;
    QStringList Errors;
    // Runs while an error box "shows", as the box's own event loop would.
    std::function<void()> WhileBoxShows;

    QString Directory() const { return Folder.path() + u'/'; }
    QString PathOf(const QString& name) const { return Directory() + name; }

    void WriteFile(const QString& name, const QByteArray& content) {
        QFile file(PathOf(name));
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
        QCOMPARE(file.write(content), content.size());
    }
    void RemoveFile(const QString& name) { QVERIFY(QFile::remove(PathOf(name))); }
    void MakeDirectory(const QString& name) { QVERIFY(QDir(Folder.path()).mkdir(name)); }
    QByteArray ReadFile(const QString& name) const {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The dialog as a first start with these start-up options makes it: the whole start-up
    // sequence has run when this returns.
    std::unique_ptr<CountdownDialog> CreateDialog(const QStringList& options = {}) {
        auto dialog = BuildDialog(options);
        dialog->runStartup();
        return dialog;
    }

    // The dialog with its window made, hidden, before the start-up sequence.
    std::unique_ptr<CountdownDialog> BuildDialog(const QStringList& options = {}) {
        DialogEnvironment environment;
        environment.milliseconds = [this] { return Now; };
        environment.tones = &Tones;
        environment.programDirectory = QFile::encodeName(Directory());
        environment.arguments = QStringList{PathOf(QStringLiteral("tindravel"))} + options;
        environment.showError = [this](const QString& message) {
            Errors.append(message);
            if (WhileBoxShows)
                WhileBoxShows();
        };
        return std::make_unique<CountdownDialog>(std::move(environment));
    }

private:
    QTemporaryDir Folder;
};

// Changes what the dialog shows as the start-up sequence does: its settings, all at once.
template <typename Change> void ChangeSettings(CountdownDialog& dialog, Change&& change) {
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
inline WindowTimer& tickTimerOf(const CountdownDialog& dialog) {
    return partOf<WindowTimer>(dialog, "tickTimer");
}
inline WindowTimer& toneTimerOf(const CountdownDialog& dialog) {
    return partOf<WindowTimer>(dialog, "toneTimer");
}

// A tick of the tick timer at the counter's current reading, without waiting 300 ms for it.
inline void Tick(CountdownDialog& dialog) {
    emit tickTimerOf(dialog).Timeout();
}

// A firing of the tone timer: one pass over the tone list.
inline void BeepTimerFires(CountdownDialog& dialog) {
    emit toneTimerOf(dialog).Timeout();
}

// Runs the application's main loop until it ends or guardMs have passed; returns its code (-2
// when the guard ended it).
inline int RunMainLoop(int guardMs = 1000) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
    guard.start(guardMs);
    return QCoreApplication::exec();
}
