#pragma once

#include "config/DialogProperties.h"
#include "config/FileLocations.h"
#include "config/SettingsFile.h"
#include "core/CountdownClock.h"
#include "core/TonePlayer.h"
#include "shell/DialogEnvironment.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>

class IconView;
class PaintedLabel;
class ToneOutput;
class WindowTimer;
struct ControlRecord;

// The countdown dialog: icon, message and remaining time in a small always-on-top window.
// The countdown arithmetic, the tone player, the settings file and the start-up options live
// in plain classes; this class wires them to widgets and timers.
class CountdownDialog : public QWidget, public DialogProperties {
    Q_OBJECT
    DialogEnvironment Environment; // first, as the members below are made from it

public:
    explicit CountdownDialog(DialogEnvironment environment = {});
    ~CountdownDialog() override;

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
    // Centres the window on the primary screen and shows it; once only.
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

    // DialogProperties: what setting.ini and the start-up options read and set.
    int Left() const override;
    void SetLeft(int value) override;
    int Top() const override;
    void SetTop(int value) override;
    int Width() const override;
    void SetWidth(int value) override;
    int Height() const override;
    void SetHeight(int value) override;
    bool GeometryChangedByUser() const override;
    ColorValue Color() const override { return WindowColor; }
    void SetColor(ColorValue value) override;
    QString Title() const override;
    void SetTitle(const QString& value) override;
    QString Message() const override;
    void SetMessage(const QString& value) override;
    void SetIconIndex(qint32 index) override;
    QString FontName(LabelRole label) const override;
    void SetFontName(LabelRole label, const QString& value) override;
    int FontSize(LabelRole label) const override;
    void SetFontSize(LabelRole label, int points) override;
    quint8 FontCharset(LabelRole label) const override;
    void SetFontCharset(LabelRole label, quint8 value) override;
    ColorValue FontColor(LabelRole label) const override;
    void SetFontColor(LabelRole label, ColorValue value) override;
    FontStyles FontStyle(LabelRole label) const override;
    void SetFontStyle(LabelRole label, const FontStyles& value) override;
    qint32 TotalSeconds() const override { return Clock.TotalSeconds; }
    void SetTotalSeconds(qint32 value) override { Clock.TotalSeconds = value; }
    qint32 BeepStartSeconds() const override { return Clock.BeepStartSeconds; }
    void SetBeepStartSeconds(qint32 value) override { Clock.BeepStartSeconds = value; }
    quint32 BeepInterval() const override;
    void SetBeepInterval(quint32 value) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A label font as the settings describe it: the family as configured, the height in the
    // desktop's pixels (negative: character height without leading), charset, colour, styles.
    struct LabelFont {
        QString Name;
        int Height = 0;
        quint8 Charset = 0;
        ColorValue Color = 0;
        FontStyles Style;
    };

    void RunStartup();
    void OnDoubleClick();
    void SaveAtExit();
    void OnTick();
    void PlayTonePass();
    void LoadSettings();
    void SaveSettings();
    void ApplyStartupOptions();
    void LoadBeepList();
    void PublishCountdown(bool running, qint32 remainingSeconds);

    // Runs a handler, handing any error that leaves it to ReportError.
    template <typename Handler> void Guarded(Handler&& handler);

    LabelFont& FontOf(LabelRole label);
    const LabelFont& FontOf(LabelRole label) const;
    PaintedLabel* LabelOf(LabelRole label) const;
    void ApplyFont(LabelRole label);
    void ApplyColors();
    void ArrangeComponents();
    void PostEndOfMainLoop();
    void EndMainLoopIfRequested();

    std::unique_ptr<ToneOutput> OwnTones;
    TonePlayer Player;
    FileLocations Locations;
    SettingsFile Settings;
    LabelFont MessageFont;
    LabelFont TimeFont;
    ColorValue WindowColor;
    bool FontsHeld = true; // until the start-up sequence has set them
    bool ShownOnce = false;
    bool FrontRequested = false;
    QRect ShownGeometry; // where the first showing placed the window, and its size
    int CloseRequestCount = 0;
    bool CloseRequested = false; // kept until the main loop ends on it
    int OpenBoxes = 0;           // error boxes showing, each running a loop of its own
    QString TitleText;           // the title as set; the window shows it with "[*]" kept
};
