#include "shell/CountdownDialog.h"

#include "config/StartupOptions.h"
#include "config/TextFile.h"
#include "core/TimeText.h"
#include "platform/AlsaToneOutput.h"
#include "platform/AppError.h"
#include "platform/ControlRecord.h"
#include "platform/ProgramDirectory.h"
#include "platform/WindowTimer.h"
#include "shell/DialogAccessibility.h"
#include "shell/ErrorReport.h"
#include "shell/IconView.h"
#include "shell/PaintedLabel.h"
#include "shell/ProgramIcon.h"
#include "shell/SystemColors.h"
#include "shell/WindowPlacement.h"
#include "shell/X11WindowHints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr int TimeMargin = 3;
constexpr int IconAreaWidth = 57;
constexpr quint32 TickInterval = 300;
constexpr int DesktopDpi = 96;
constexpr int PointsPerInch = 72;

constexpr int LargestFontPixels = 2000; // beyond this a typo in the settings would stall drawing

// A window manager maximises or minimises the window, or makes it full screen, by moving and
// resizing it, and may tell of the new state only after that: a place and size count as the
// normal state's once they have held this long.
constexpr int NormalGeometrySettleMs = 500;

// A window of no width or height is never mapped: such a side takes its design value.
int UsableSide(int wanted, int design) {
    return wanted > 0 ? wanted : design;
}

// a * b / c rounded to the nearest integer, halves away from zero, kept within -INT_MAX to
// INT_MAX so that the result can always be negated.
int ScaledAndRounded(int a, int b, int c) {
    const double exact = std::round(double(a) * b / c);
    return int(std::clamp(exact, -double(INT_MAX), double(INT_MAX)));
}

// A font size in points as a character height in the desktop's pixels (negative: without leading).
int HeightOfPoints(int points) {
    return -ScaledAndRounded(points, DesktopDpi, PointsPerInch);
}

// The font size in points nearest to such a height.
int PointsOfHeight(int height) {
    return -ScaledAndRounded(height, PointsPerInch, DesktopDpi);
}

// A label's font as the settings describe it; the time's falls back on a monospace face.
QFont FontOf(const LabelFont& wanted, bool monospace) {
    QFont font(wanted.Name);
    if (monospace)
        font.setStyleHint(QFont::TypeWriter); // a stand-in where the family is missing
    // A negative height is the character height without leading, as Qt's pixel size is.
    const int height = HeightOfPoints(wanted.Size);
    const int pixels = height == INT_MIN ? INT_MAX : std::abs(height);
    // 0 asks for the default size, which setPixelSize refuses: 13 px is 10 points at 96 dpi.
    font.setPixelSize(pixels != 0 ? std::min(pixels, LargestFontPixels) : 13);
    font.setBold(wanted.Style.Bold);
    font.setItalic(wanted.Style.Italic);
    font.setUnderline(wanted.Style.Underline);
    font.setStrikeOut(wanted.Style.StrikeOut);
    return font;
}

// Qt reads "[*]" in a window title as the place of its modified-document mark and drops it;
// doubled, it shows as written.
QString LiteralWindowTitle(const QString& title) {
    QString shown = title;
    return shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

DialogEnvironment WithDefaults(DialogEnvironment environment) {
    if (!environment.Milliseconds)
        environment.Milliseconds = SystemMilliseconds;
    if (environment.ProgramDirectory.isEmpty())
        environment.ProgramDirectory = QByteArray::fromStdString(ProgramDirectory());
    return environment;
}
} // namespace

CountdownDialog::CountdownDialog(DialogEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint),
      Environment(WithDefaults(std::move(environment))), TimeLabel(new PaintedLabel(false, this)),
      MessageLabel(new PaintedLabel(true, this)),
      ToneTimer(new WindowTimer(DialogSettings().BeepInterval, this)), IconArea(new IconView(this)),
      TickTimer(new WindowTimer(TickInterval, this)), Clock(Environment.Milliseconds),
      OwnTones(Environment.Tones ? nullptr : new AlsaToneOutput),
      Player(Environment.Tones ? *Environment.Tones : *OwnTones,
             [] { QCoreApplication::processEvents(); }),
      Locations(FindFileLocations(Environment.ProgramDirectory)),
      Settings(Locations.SettingsToRead, Locations.SettingsToSave, Locations.UserFolder),
      NormalGeometryTimer(new QTimer(this)) {
    InstallDialogAccessibility(); // before anything asks how the window and icon read
    setObjectName(QStringLiteral("countdownDialog"));
    TimeLabel->setObjectName(QStringLiteral("timeLabel"));
    MessageLabel->setObjectName(QStringLiteral("messageLabel"));
    IconArea->setObjectName(QStringLiteral("iconView"));
    ToneTimer->setObjectName(QStringLiteral("toneTimer"));
    TickTimer->setObjectName(QStringLiteral("tickTimer"));
    TimeLabel->setAccessibleDescription(tr("Remaining time"));
    MessageLabel->setAccessibleDescription(tr("Message"));

    setAutoFillBackground(true);
    TimeLabel->SetText(QStringLiteral("00:00:00"));
    // The window exists, still hidden, before the start-up sequence: a second start can find
    // it from here on, and what it sends waits until the event loop runs. The window manager
    // is asked for the frame first of all, to work it out while the dialog makes its fonts and
    // reads its files.
    resize(Applied.Width, Applied.Height);
    winId();
    SetDecorationHints(*this);
    FrameRequest.Send(*this);
    ApplySettings(Applied); // the design values

    for (PaintedLabel* label : {TimeLabel, MessageLabel})
        connect(label, &PaintedLabel::DoubleClicked, this, [this] { OnDoubleClick(); });
    connect(IconArea, &IconView::DoubleClicked, this, [this] { OnDoubleClick(); });
    connect(TickTimer, &WindowTimer::Timeout, this, [this] { Guarded([this] { OnTick(); }); });
    connect(ToneTimer, &WindowTimer::Timeout, this,
            [this] { Guarded([this] { PlayTonePass(); }); });
    NormalGeometryTimer->setSingleShot(true);
    NormalGeometryTimer->setInterval(NormalGeometrySettleMs);
    connect(NormalGeometryTimer, &QTimer::timeout, this, [this] { CommitNormalGeometry(); });
}

CountdownDialog::~CountdownDialog() {
    hide();
    // The countdown is over: a tick inside the box of a failed save must not act on a dialog
    // that is going away.
    TickTimer->SetEnabled(false);
    ToneTimer->SetEnabled(false);
    SaveAtExit();
}

template <typename Handler> void CountdownDialog::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const AppError& error) {
        ReportError(error.Message());
    } catch (const std::exception& error) {
        ReportError(QString::fromLocal8Bit(error.what()));
    }
}

void CountdownDialog::RunStartup() {
    Guarded([this] {
        BeepList = std::make_unique<QStringList>();
        LoadBeepList();
        DialogSettings settings = CurrentSettings();
        LoadSettings(settings);
        ApplyStartupOptions(Environment.Arguments, settings);
        ApplySettings(settings);
        Clock.RemainingSeconds = Clock.TotalSeconds;
        StartCountdown();
    });
}

void CountdownDialog::SaveAtExit() {
    Guarded([this] {
        SaveSettings();
        BeepList.reset();
    });
}

void CountdownDialog::OnDoubleClick() {
    Guarded([this] { CloseDialog(); });
}

void CountdownDialog::LoadBeepList() {
    *BeepList = LoadTextFile(Locations.BeepList).Lines;
}

// A key that fails stops the reading, and the keys before it show all the same.
void CountdownDialog::LoadSettings(DialogSettings& settings) {
    try {
        Settings.Load(settings);
    } catch (...) {
        ApplySettings(settings);
        throw;
    }
}

void CountdownDialog::SaveSettings() {
    Settings.Save(CurrentSettings(), GeometryChangedByUser());
}

void CountdownDialog::StartCountdown() {
    Clock.Start();
    TickTimer->SetEnabled(true);
    emit CountdownChanged(true, Clock.RemainingSeconds, Clock.StartTick);
}

void CountdownDialog::StopCountdown() {
    ShowTime(Clock.Stop());
    TickTimer->SetEnabled(false);
    ToneTimer->SetEnabled(false);
    emit CountdownChanged(false, Clock.RemainingSeconds, Clock.StartTick);
}

// Same as a start: the remaining time stays as the stop left it, and the tones wait for a tick.
void CountdownDialog::RestartCountdown() {
    StartCountdown();
}

void CountdownDialog::OnTick() {
    const CountdownClock::Tick tick = Clock.ComputeTick();
    // Still Running until the loop ends: a stop is obeyed, and the status says so.
    if (tick.TimeUp)
        CloseDialog();
    ShowTime(tick.Remaining);
    if (tick.TonesDue)
        ToneTimer->SetEnabled(true);
}

void CountdownDialog::PlayTonePass() {
    // What came while the last pass held the loop (a double-click as its sound died away) is
    // taken first. Once a close is asked for, the loop ends as soon as it has control again:
    // the tone timer, overdue after a long pass, must not hold it up with another one.
    QCoreApplication::processEvents();
    if (BeepList && !CloseRequested)
        Player.PlayPass(*BeepList);
}

void CountdownDialog::ShowTime(qint32 seconds) {
    TimeLabel->SetText(FormatTime(seconds));
}

void CountdownDialog::CloseDialog() {
    // A request: the window stays and handles events until the main loop takes it.
    ++CloseRequestCount;
    CloseRequested = true;
    PostEndOfMainLoop();
}

void CountdownDialog::PostEndOfMainLoop() {
    QMetaObject::invokeMethod(this, &CountdownDialog::EndMainLoopIfRequested, Qt::QueuedConnection);
}

void CountdownDialog::EndMainLoopIfRequested() {
    // exit() ends every running loop, an error box's too, and the box would vanish unanswered:
    // while one is open the request waits, and ReportError posts it again once it is answered.
    if (CloseRequested && OpenBoxes == 0)
        QCoreApplication::exit(0);
}

void CountdownDialog::ReportError(const QString& message) {
    ++OpenBoxes;
    if (Environment.ShowError)
        Environment.ShowError(message);
    else
        ShowErrorBox(message);
    --OpenBoxes;
    if (CloseRequested && OpenBoxes == 0)
        PostEndOfMainLoop();
}

void CountdownDialog::ShowFirstTime() {
    if (ShownOnce)
        return;
    ShownOnce = true;
    // The frame counts: an X11 window manager was asked for it as the window was made, as Qt
    // learns it only once the window is mapped.
    const std::optional<QMargins> frame = FrameRequest.Wait(*this);
    const QPoint origin = CentredOrigin(frame ? size().grownBy(*frame) : frameGeometry().size());
    if (frame)
        PlaceClientArea(origin, *frame);
    else
        move(origin); // by what Qt knows of the frame: nothing, before a window manager frames it
    RememberShownAt(origin);
    // Centred by its client area, the window is centred again with the frame when a window
    // manager answers late, or tells the frame only as it maps the window.
    CentringAwaitsFrame = !frame;
    FrameWatch = std::make_unique<FrameExtentsWatch>(
        *this, [this](QMargins extents) { OnFrameExtentsChanged(extents); });
    show();
    raise();
    activateWindow();
}

QPoint CountdownDialog::CentredOrigin(QSize outer) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return CentredWindowOrigin(outer, screen->availableGeometry(), screen->geometry(),
                               screen->virtualGeometry());
}

void CountdownDialog::RememberShownAt(QPoint origin) {
    // Where the window was put, not where it is right now: a window manager frames it after
    // this, and that framing is no move by the user.
    ShownGeometry = QRect(origin, size());
    NormalGeometry = ShownGeometry;
}

void CountdownDialog::OnFrameExtentsChanged(QMargins frame) {
    // The frame moves the window's outer corner, and with it the place of the normal state.
    NoteGeometry();
    if (!CentringAwaitsFrame)
        return;
    CentringAwaitsFrame = false;
    // Once it shows, its client area still sits where the showing put it unless the user has
    // moved or resized the window, which then stays where the user wants it. Before, the user
    // cannot have, and Qt may see it passing through the window manager's new frame.
    const bool exposed = windowHandle() && windowHandle()->isExposed();
    if (exposed && geometry() != ShownGeometry)
        return;
    const QPoint origin = CentredOrigin(size().grownBy(frame));
    PlaceClientArea(origin, frame);
    RememberShownAt(origin);
}

// The client area where the frame's corner at origin puts it. Given as the client area's own
// geometry: Qt's move() counts what Qt knows of the frame, which it may have learnt from the
// answer already (say while an error box of the start-up ran its loop), or not yet.
void CountdownDialog::PlaceClientArea(QPoint origin, QMargins frame) {
    setGeometry(QRect(origin + QPoint(frame.left(), frame.top()), size()));
}

bool CountdownDialog::GeometryChangedByUser() const {
    return ShownOnce && NormalStateGeometry() != ShownGeometry;
}

bool CountdownDialog::InNormalState() const {
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QRect CountdownDialog::NormalStateGeometry() const {
    return InNormalState() ? QRect(pos(), size()) : NormalGeometry;
}

void CountdownDialog::NoteGeometry() {
    if (!ShownOnce)
        return;
    if (!InNormalState()) {
        // What waited to count was already the new state's.
        NormalGeometryTimer->stop();
        return;
    }
    // The client area: Qt may learn the frame around it only after this.
    PendingNormalGeometry = geometry();
    NormalGeometryTimer->start();
}

void CountdownDialog::CommitNormalGeometry() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    NormalGeometry = QRect(PendingNormalGeometry.topLeft() - QPoint(frame.left(), frame.top()),
                           PendingNormalGeometry.size());
}

void CountdownDialog::BringToFront() {
    // Once per turn of the event loop, however many starts connect in it.
    if (FrontRequested)
        return;
    FrontRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FrontRequested = false;
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

void CountdownDialog::HandleControlMessage(const ControlRecord& record) {
    const ControlWord* word = FindControlWord(record.Message);
    if (!word || !record.IsWellFormedRequest())
        return;
    Guarded([&] {
        switch (word->Action) {
        case ControlAction::CloseDialog:
            OnEndRequested();
            break;
        case ControlAction::StopCountdown:
            OnStopRequested();
            break;
        case ControlAction::RestartCountdown:
            OnRestartRequested();
            break;
        case ControlAction::ReportStatus:
            break; // the control channel answers it
        }
    });
}

void CountdownDialog::OnEndRequested() {
    CloseDialog();
}

void CountdownDialog::OnStopRequested() {
    if (TickTimer->Enabled())
        StopCountdown();
}

void CountdownDialog::OnRestartRequested() {
    if (!TickTimer->Enabled())
        RestartCountdown();
}

void CountdownDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnDoubleClick();
}

void CountdownDialog::resizeEvent(QResizeEvent*) {
    ArrangeComponents();
    NoteGeometry();
}

void CountdownDialog::moveEvent(QMoveEvent*) {
    NoteGeometry();
}

void CountdownDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        NoteGeometry();
    QWidget::changeEvent(event);
}

void CountdownDialog::closeEvent(QCloseEvent* event) {
    // The window system's close request ends the program the same way as a double-click.
    event->ignore();
    Guarded([this] { CloseDialog(); });
}

void CountdownDialog::ArrangeComponents() {
    const int timeHeight = TimeLabel->LineHeight();
    const int upperHeight = height() - (timeHeight + 2 * TimeMargin);
    TimeLabel->setGeometry(TimeMargin, height() - TimeMargin - timeHeight, width() - 2 * TimeMargin,
                           timeHeight);
    IconArea->setGeometry(0, 0, IconAreaWidth, upperHeight);
    MessageLabel->setGeometry(IconAreaWidth, 0, width() - IconAreaWidth, upperHeight);
}

void CountdownDialog::ApplyColors(const DialogSettings& settings) {
    const QPalette desktop = QApplication::palette();
    const QColor background = ResolveColor(settings.Color, desktop);
    QPalette own = palette();
    own.setColor(QPalette::Window, background);
    setPalette(own);
    for (PaintedLabel* label : {TimeLabel, MessageLabel})
        label->SetBackground(background);
    TimeLabel->SetTextColor(ResolveColor(settings.TimeFont.Color, desktop));
    MessageLabel->SetTextColor(ResolveColor(settings.MessageFont.Color, desktop));
}

DialogSettings CountdownDialog::CurrentSettings() const {
    DialogSettings settings = Applied;
    // The position of the window and the size of its client area (a window manager adds its
    // frame only once the window is mapped), where the user may have moved it since; in a
    // maximised, full-screen or minimised state, those of the normal state.
    const QRect normal = NormalStateGeometry();
    settings.Left = normal.x();
    settings.Top = normal.y();
    settings.Width = normal.width();
    settings.Height = normal.height();
    return settings;
}

void CountdownDialog::ApplySettings(const DialogSettings& wanted) {
    DialogSettings settings = wanted;
    settings.Width = UsableSide(settings.Width, DialogSettings().Width);
    settings.Height = UsableSide(settings.Height, DialogSettings().Height);
    if (pos() != QPoint(settings.Left, settings.Top))
        move(settings.Left, settings.Top);
    if (size() != QSize(settings.Width, settings.Height))
        resize(settings.Width, settings.Height);
    ShowTitle(settings.Title);
    MessageLabel->SetText(settings.Message);
    if (!ShowIcon(settings.IconIndex))
        settings.IconIndex = Applied.IconIndex;
    for (LabelFont* font : {&settings.TimeFont, &settings.MessageFont})
        font->Size = PointsOfHeight(HeightOfPoints(font->Size));
    // Each font is made and measured only when it changes.
    for (auto [label, font] : {std::pair{TimeLabel, &settings.TimeFont},
                               std::pair{MessageLabel, &settings.MessageFont}}) {
        const QFont wantedFont = FontOf(*font, label == TimeLabel);
        if (label->font() != wantedFont)
            label->setFont(wantedFont);
    }
    ApplyColors(settings);
    ArrangeComponents();
    Clock.TotalSeconds = settings.TotalSeconds;
    Clock.BeepStartSeconds = settings.BeepStartSeconds;
    ToneTimer->SetInterval(settings.BeepInterval);
    Applied = settings;
}

// Qt would show the application's name in place of an empty title.
void CountdownDialog::ShowTitle(const QString& title) {
    setWindowTitle(LiteralWindowTitle(title));
    if (title.isEmpty() && testAttribute(Qt::WA_WState_Created))
        ShowEmptyTitle(*this);
}

bool CountdownDialog::ShowIcon(qint32 index) {
    struct StockIcon {
        QStyle::StandardPixmap Pixmap; // SP_CustomBase: the program's own icon
        const char* Name;
    };
    static constexpr StockIcon Table[] = {
        // The generic application icon: the style's is the toolkit's logo, so the program
        // shows its own.
        {QStyle::SP_CustomBase, "application"},
        {QStyle::SP_MessageBoxCritical, "error"},
        {QStyle::SP_MessageBoxQuestion, "question"},
        {QStyle::SP_MessageBoxWarning, "warning"},
        {QStyle::SP_MessageBoxInformation, "information"},
        {QStyle::SP_ComputerIcon, "computer"},
        // 6 and 7 show the warning and error icons again: setting.ini and icon= accept 0 to 7.
        {QStyle::SP_MessageBoxWarning, "warning"},
        {QStyle::SP_MessageBoxCritical, "error"},
    };
    static_assert(std::size(Table) == IconCount);
    if (!IsIconIndex(index))
        return false;
    const StockIcon& stock = Table[index];
    const QIcon icon = stock.Pixmap == QStyle::SP_CustomBase ? ProgramIcon()
                                                             : StyleOwnIcon(*style(), stock.Pixmap);
    IconArea->SetIcon(icon, QString::fromLatin1(stock.Name));
    return true;
}
