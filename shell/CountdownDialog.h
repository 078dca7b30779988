#pragma once

#include "config/DialogSettings.h"
#include "core/Countdown.h"
#include "core/TonePlayer.h"
#include "shell/CountdownStatusBoard.h"
#include "shell/DialogEnvironment.h"
#include "shell/DialogFiles.h"
#include "shell/EventLoopGuard.h"
#include "shell/WindowPlacement.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class IconView;
class OwnFrame;
class PaintedLabel;
class ToneOutput;
class IntervalTimer;
struct ControlRequest;

// The countdown dialog: icon, message and remaining time in a small always-on-top window. It
// shows what its Countdown says and forwards what the user and the control channel ask; the
// countdown's rules, the files, the window's placement and the nested event loops each live in
// a class of their own.
//
// Its life: the constructor builds the widgets and creates the window, hidden, with the design
// values; runStartup reads beep.txt, setting.ini and the start-up options and starts the
// countdown; showFirstTime centres and shows the window; the destructor saves setting.ini.
// Tests and screen readers find its parts by their object names: timeLabel, messageLabel,
// iconView, tickTimer, toneTimer.
class CountdownDialog : public QWidget {
    Q_OBJECT
    DialogEnvironment m_environment; // first, as the members below are made from it

public:
    explicit CountdownDialog(DialogEnvironment environment = {});
    ~CountdownDialog() override;

    // beep.txt, setting.ini, the start-up options, the countdown. A step that fails shows the
    // error box and skips the rest.
    void runStartup();
    // Centres the window on the primary screen and shows it; once only. When the window
    // manager tells the frame only after that, centres it again with the frame, unless the
    // user has moved or resized it by then.
    void showFirstTime();

    // A record a second start forwarded: the action of its control word, when both of its
    // parameters are what a second start writes.
    void handleControlRequest(const ControlRequest& request);
    // Raises and activates the window, as a second start asks.
    void bringToFront();
    // Saves setting.ini now, as at the end, and goes on: a session manager asks for it before
    // a logout. An error shows in the error box.
    void saveSettings();

    // The countdown as it runs: the dialog only shows it and forwards what it is asked.
    const Countdown& countdown() const { return m_countdown; }
    // What a status query finds, as the countdown last changed; readable from any thread.
    const CountdownStatusBoard& statusBoard() const { return m_statusBoard; }
    // How often a close was asked for: the main loop ends on the first.
    int closeRequests() const { return m_loops.exitRequests(); }

    // The settings as the dialog shows them, and the window's place and size as they are now;
    // those of its normal state while it is maximised, full screen or minimised.
    DialogSettings currentSettings() const;
    // Shows the settings, all at once. An index that names no icon leaves the icon, a width or
    // height of 0 or less takes the design value, and a font size comes back as the points
    // nearest to the desktop pixels the font is drawn in.
    void applySettings(const DialogSettings& settings);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createWindow();
    void adoptOwnFrame(OwnFrame& frame);
    void connectParts();
    void readSettings(DialogSettings& settings);
    void writeSettings();
    // The countdown's change listener: the status board, a stopped time and the timers follow.
    void countdownChanged();
    void tick();
    void playTonePass();
    void showTime(qint32 seconds);
    // Only a request: the window stays and handles events until the main loop takes it.
    void requestClose();
    void raiseNow();

    void applyGeometry(DialogSettings& settings);
    void applyFonts(DialogSettings& settings);
    void applyColors(const DialogSettings& settings);
    void showTitle(const QString& title);
    bool showIcon(qint32 index);
    void arrangeComponents();

    // Every handler runs through it; see there for the nested loops it keeps apart.
    EventLoopGuard m_loops;
    // Made in this order, which is also the order screen readers list them in.
    PaintedLabel* m_timeLabel;
    PaintedLabel* m_messageLabel;
    IntervalTimer* m_toneTimer;
    IconView* m_iconView;
    IntervalTimer* m_tickTimer;
    QStringList m_toneList; // beep.txt's lines, empty until the start-up reads them
    Countdown m_countdown;
    CountdownStatusBoard m_statusBoard;
    std::unique_ptr<ToneOutput> m_ownTones;
    TonePlayer m_player;
    DialogFiles m_files;
    DialogSettings m_applied; // what the dialog shows, the design values until the start-up
    WindowPlacement m_placement;
    OwnFrame* m_ownFrame = nullptr; // where Qt would draw the title bar (natively under Wayland)
    bool m_raiseRequested = false;
};
