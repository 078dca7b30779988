#pragma once

#include "config/DialogSettings.h"
#include "config/FileLocations.h"
#include "config/SettingsFile.h"
#include "core/CountdownClock.h"
#include "core/TonePlayer.h"
#include "shell/DialogEnvironment.h"
#include "shell/FrameExtents.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>

class IconView;
class PaintedLabel;
class QTimer;
class ToneOutput;
class WindowTimer;
struct ControlRecord;

// The countdown dialog: icon, message and remaining time in a small always-on-top window.
// The countdown arithmetic, the tone player, the settings file and the start-up options live
// in plain classes; this class wires them to widgets and timers.
//
// Its life: the constructor builds the widgets and creates the window, hidden, with the design
// values; RunStartup reads beep.txt, setting.ini and the start-up options and starts the
// countdown; ShowFirstTime centres and shows the window; the destructor saves setting.ini.
class CountdownDialog : public QWidget {
    Q_OBJECT
    DialogEnvironment Environment; // first, as the members below are made from it

public:
    explicit CountdownDialog(DialogEnvironment environment = {});
    ~CountdownDialog() override;

    // beep.txt, setting.ini, the start-up options, the countdown. A step that fails shows the
    // error box and skips the rest.
    void RunStartup();

    PaintedLabel* TimeLabel;
    PaintedLabel* MessageLabel;
    WindowTimer* ToneTimer;
    IconView* IconArea;
    WindowTimer* TickTimer;
    CountdownClock Clock;
    std::unique_ptr<QStringList> BeepList;

    void StartCountdown();
    void StopCountdown();
    void RestartCountdown();
    qint32 ElapsedSeconds() const { return Clock.ElapsedSeconds(); }
    void ShowTime(qint32 seconds);
    void CloseDialog();
    void ReportError(const QString& message);
    // Centres the window on the primary screen and shows it; once only. When the window
    // manager tells the frame only after that, centres it again with the frame, unless the
    // user has moved or resized it by then.
    void ShowFirstTime();

    // A record a second start forwarded: the action of its control word, when both of its
    // parameters are what a second start writes.
    void HandleControlMessage(const ControlRecord& record);
    void OnEndRequested();
    void OnStopRequested();
    void OnRestartRequested();
    // Raises and activates the window, as a second start asks.
    void BringToFront();

    int CloseRequests() const { return CloseRequestCount; }

    // The settings as the dialog shows them, and the window's place and size as they are now;
    // those of its normal state while it is maximised, full screen or minimised.
    DialogSettings CurrentSettings() const;
    // Shows the settings, all at once. An index that names no icon leaves the icon, a width or
    // height of 0 or less takes the design value, and a font size comes back as the points
    // nearest to the desktop pixels the font is drawn in.
    void ApplySettings(const DialogSettings& settings);
    // Whether the user moved or resized the window since it was first shown (in its normal
    // state: a maximised window has not changed its place and size of the normal state).
    bool GeometryChangedByUser() const;

signals:
    // The countdown started, stopped or restarted, with the clock's readings.
    void CountdownChanged(bool running, qint32 remainingSeconds, quint32 startTick);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnDoubleClick();
    void SaveAtExit();
    void OnTick();
    void PlayTonePass();
    void LoadSettings(DialogSettings& settings);
    void SaveSettings();
    void LoadBeepList();

    // Runs a handler, handing any error that leaves it to ReportError.
    template <typename Handler> void Guarded(Handler&& handler);

    void ShowTitle(const QString& title);
    bool ShowIcon(qint32 index);
    void ApplyColors(const DialogSettings& settings);
    void ArrangeComponents();
    // The first centring's outer corner for a window of that outer size, and what it leaves
    // to remember of the showing.
    QPoint CentredOrigin(QSize outer) const;
    void RememberShownAt(QPoint origin);
    void PlaceClientArea(QPoint origin, QMargins frame);
    void OnFrameExtentsChanged(QMargins frame);
    bool InNormalState() const;
    QRect NormalStateGeometry() const;
    // Called on each move, resize and change of state or frame: the place and size of the
    // normal state count once they have held for a moment.
    void NoteGeometry();
    void CommitNormalGeometry();
    void PostEndOfMainLoop();
    void EndMainLoopIfRequested();

    std::unique_ptr<ToneOutput> OwnTones;
    TonePlayer Player;
    FileLocations Locations;
    SettingsFile Settings;
    DialogSettings Applied; // what the dialog shows, the design values until the start-up
    bool ShownOnce = false;
    bool FrontRequested = false;
    QRect ShownGeometry; // where the first showing placed the window, and its size
    FrameExtentsRequest FrameRequest;
    std::unique_ptr<FrameExtentsWatch> FrameWatch; // from the first showing on
    bool CentringAwaitsFrame = false; // centred without the frame, which is still to come
    // The place and size of the normal state once they have held for a moment (see NoteGeometry),
    // and the latest client area while it waits to count.
    QRect NormalGeometry;
    QRect PendingNormalGeometry;
    QTimer* NormalGeometryTimer;
    int CloseRequestCount = 0;
    bool CloseRequested = false; // kept until the main loop ends on it
    int OpenBoxes = 0;           // error boxes showing, each running a loop of its own
};
