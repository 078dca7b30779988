#include "shell/CountdownDialog.h"

#include "config/StartupOptions.h"
#include "core/TimeText.h"
#include "platform/AlsaToneOutput.h"
#include "platform/ControlRecord.h"
#include "platform/IntervalTimer.h"
#include "platform/ProgramDirectory.h"
#include "platform/ToneThread.h"
#include "shell/DialogAccessibility.h"
#include "shell/ErrorReport.h"
#include "shell/IconView.h"
#include "shell/LabelFonts.h"
#include "shell/OwnFrame.h"
#include "shell/PaintedLabel.h"
#include "shell/StockIcons.h"
#include "shell/SystemColors.h"
#include "shell/X11WindowHints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <utility>

namespace {
constexpr int TimeMargin = 3;
constexpr int IconAreaWidth = 57;
constexpr quint32 TickInterval = 300;

// A window of no width or height is never mapped: such a side takes its design value.
int usableSide(int wanted, int design) {
    return wanted > 0 ? wanted : design;
}

// Qt reads "[*]" in a window title as the place of its modified-document mark and drops it;
// doubled, it shows as written.
QString literalWindowTitle(const QString& title) {
    QString shown = title;
    return shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

DialogEnvironment withDefaults(DialogEnvironment environment) {
    if (!environment.milliseconds)
        environment.milliseconds = systemMilliseconds;
    if (environment.programDirectory.isEmpty())
        environment.programDirectory = QByteArray::fromStdString(programDirectory());
    if (!environment.showError)
        environment.showError = showErrorBox;
    return environment;
}

// A part of the dialog, under the name tests and screen readers find it by.
template <typename Part, typename... Arguments>
Part* namedPart(const char* name, Arguments&&... arguments) {
    auto* part = new Part(std::forward<Arguments>(arguments)...);
    part->setObjectName(QLatin1String(name));
    return part;
}
} // namespace

CountdownDialog::CountdownDialog(DialogEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint),
      m_environment(withDefaults(std::move(environment))), m_loops(m_environment.showError),
      m_timeLabel(namedPart<PaintedLabel>("timeLabel", false, this)),
      m_messageLabel(namedPart<PaintedLabel>("messageLabel", true, this)),
      m_toneTimer(namedPart<IntervalTimer>("toneTimer", DialogSettings().beepInterval, this)),
      m_iconView(namedPart<IconView>("iconView", this)),
      m_tickTimer(namedPart<IntervalTimer>("tickTimer", TickInterval, this)),
      m_countdown(m_environment.milliseconds), m_statusBoard(m_environment.milliseconds),
      m_ownTones(m_environment.tones ? nullptr : new ToneThread([] {
          return std::make_unique<AlsaToneOutput>();
      })),
      m_player(m_environment.tones ? *m_environment.tones : *m_ownTones,
               [] { QCoreApplication::processEvents(); }),
      m_files(m_environment.programDirectory), m_placement(*this) {
    installDialogAccessibility(); // before anything asks how the window and icon read
    setObjectName(QStringLiteral("countdownDialog"));
    m_timeLabel->setAccessibleDescription(tr("Remaining time"));
    m_messageLabel->setAccessibleDescription(tr("Message"));
    setAutoFillBackground(true);
    m_timeLabel->setText(QStringLiteral("00:00:00"));
    createWindow();
    applySettings(m_applied); // the design values
    connectParts();
}

// The window exists, still hidden, before the start-up sequence: a second start can find it
// from here on, and what it sends waits until the event loop runs. The window manager is asked
// for the frame first of all, to work it out while the dialog makes its fonts and reads its
// files.
void CountdownDialog::createWindow() {
    resize(m_applied.width, m_applied.height);
    winId();
    OwnFrame::replaceToolkitTitleBar(*this, [this](OwnFrame& frame) { adoptOwnFrame(frame); });
    setDecorationHints(*this);
    m_placement.requestFrame();
}

// Qt's own title bar gave way to the dialog's as the window first showed.
void CountdownDialog::adoptOwnFrame(OwnFrame& frame) {
    m_ownFrame = &frame;
    frame.setTitle(m_applied.title);
    m_placement.shownSizeGrewBy(contentsMargins());
}

CountdownDialog::~CountdownDialog() {
    hide();
    m_tickTimer->setEnabled(false);
    m_toneTimer->setEnabled(false);
    // The box of a failed save runs a loop inside this destructor: from here on, a tick, a word
    // or a raise still on its way finds the dialog going away and does nothing.
    m_loops.leave([this] { writeSettings(); });
}

void CountdownDialog::saveSettings() {
    m_loops.handle([this] { writeSettings(); });
}

void CountdownDialog::writeSettings() {
    m_files.saveSettings(currentSettings(), m_placement.changedByUser());
}

void CountdownDialog::connectParts() {
    const auto close = [this] { m_loops.handle([this] { requestClose(); }); };
    for (PaintedLabel* label : {m_timeLabel, m_messageLabel})
        connect(label, &PaintedLabel::doubleClicked, this, close);
    connect(m_iconView, &IconView::doubleClicked, this, close);
    connect(m_tickTimer, &IntervalTimer::timeout, this,
            [this] { m_loops.handle([this] { tick(); }); });
    connect(m_toneTimer, &IntervalTimer::timeout, this,
            [this] { m_loops.handle([this] { playTonePass(); }); });
    m_countdown.setChangeListener([this](const Countdown&) { countdownChanged(); });
}

void CountdownDialog::runStartup() {
    m_loops.handle([this] {
        m_toneList = m_files.readToneList();
        DialogSettings settings = currentSettings();
        readSettings(settings);
        applyStartupOptions(m_environment.arguments, settings);
        applySettings(settings);
        m_countdown.start();
    });
}

// A key that fails stops the reading, and the keys before it show all the same.
void CountdownDialog::readSettings(DialogSettings& settings) {
    try {
        m_files.readSettings(settings);
    } catch (...) {
        applySettings(settings);
        throw;
    }
}

void CountdownDialog::countdownChanged() {
    m_statusBoard.publish(m_countdown.isRunning(), m_countdown.remainingSeconds(),
                          m_countdown.startTick());
    // A stopped countdown shows its time at once; a running one at its next tick.
    if (m_countdown.state() == Countdown::State::Stopped)
        showTime(m_countdown.remainingSeconds());
    m_tickTimer->setEnabled(m_countdown.isRunning());
    m_toneTimer->setEnabled(m_countdown.tonesOn());
}

void CountdownDialog::tick() {
    const Countdown::Tick ticked = m_countdown.tick();
    if (ticked.timeUp)
        requestClose();
    showTime(ticked.remainingSeconds);
    m_toneTimer->setEnabled(m_countdown.tonesOn());
}

void CountdownDialog::playTonePass() {
    // What came while the last pass held the loop (a double-click as its sound died away) is
    // taken first. Once a close is asked for, the loop ends as soon as it has control again:
    // the tone timer, overdue after a long pass, must not hold it up with another one.
    QCoreApplication::processEvents();
    if (!m_loops.exitRequested())
        m_player.playPass(m_toneList);
}

void CountdownDialog::showTime(qint32 seconds) {
    m_timeLabel->setText(formatTime(seconds));
}

void CountdownDialog::requestClose() {
    m_countdown.requestClose();
    m_loops.requestExit();
}

void CountdownDialog::showFirstTime() {
    m_placement.showFirstTime();
}

void CountdownDialog::bringToFront() {
    // Once per turn of the event loop, however many starts connect in it.
    if (m_raiseRequested)
        return;
    m_raiseRequested = true;
    QMetaObject::invokeMethod(
        this, [this] { m_loops.handle([this] { raiseNow(); }); }, Qt::QueuedConnection);
}

void CountdownDialog::raiseNow() {
    m_raiseRequested = false;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    activateForUser(*this);
}

void CountdownDialog::handleControlRequest(const ControlRequest& request) {
    if (!request.isWellFormed())
        return;
    m_loops.handle([&] {
        switch (request.word()->action) {
        case ControlAction::CloseDialog:
            requestClose();
            break;
        case ControlAction::StopCountdown:
            m_countdown.stop();
            break;
        case ControlAction::ResumeCountdown:
            m_countdown.resume();
            break;
        case ControlAction::ReportStatus:
        case ControlAction::ReportStatusJson:
        case ControlAction::WatchStatus:
        case ControlAction::WatchStatusJson:
            break; // the control channel answers these
        case ControlAction::AddSeconds:
            // Shown at once, running or not: the next tick may be most of a second away.
            if (m_countdown.addSeconds(request.seconds()))
                showTime(m_countdown.status().remainingSeconds);
            break;
        }
    });
}

void CountdownDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_loops.handle([this] { requestClose(); });
}

void CountdownDialog::resizeEvent(QResizeEvent*) {
    arrangeComponents();
    m_placement.noteGeometry();
}

void CountdownDialog::moveEvent(QMoveEvent*) {
    m_placement.noteGeometry();
}

void CountdownDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        m_placement.noteGeometry();
    QWidget::changeEvent(event);
}

void CountdownDialog::closeEvent(QCloseEvent* event) {
    // The window system's close request ends the program the same way as a double-click.
    event->ignore();
    m_loops.handle([this] { requestClose(); });
}

// Inside the frame the dialog may draw for itself.
void CountdownDialog::arrangeComponents() {
    const QRect inside = contentsRect();
    const int timeHeight = m_timeLabel->lineHeight();
    const int upperHeight = inside.height() - (timeHeight + 2 * TimeMargin);
    m_timeLabel->setGeometry(inside.left() + TimeMargin,
                             inside.bottom() + 1 - TimeMargin - timeHeight,
                             inside.width() - 2 * TimeMargin, timeHeight);
    m_iconView->setGeometry(inside.left(), inside.top(), IconAreaWidth, upperHeight);
    m_messageLabel->setGeometry(inside.left() + IconAreaWidth, inside.top(),
                                inside.width() - IconAreaWidth, upperHeight);
}

DialogSettings CountdownDialog::currentSettings() const {
    DialogSettings settings = m_applied;
    // The position of the window and the size of its client area (a window manager adds its
    // frame only once the window is mapped), where the user may have moved it since; without
    // the frame the dialog may draw for itself.
    const QRect normal = m_placement.normalGeometry();
    const QSize inside = normal.size().shrunkBy(contentsMargins());
    settings.left = normal.x();
    settings.top = normal.y();
    settings.width = inside.width();
    settings.height = inside.height();
    return settings;
}

void CountdownDialog::applySettings(const DialogSettings& wanted) {
    DialogSettings settings = wanted;
    applyGeometry(settings);
    showTitle(settings.title);
    m_messageLabel->setText(settings.message);
    if (!showIcon(settings.iconIndex))
        settings.iconIndex = m_applied.iconIndex;
    applyFonts(settings);
    applyColors(settings);
    arrangeComponents();
    m_countdown.setTotalSeconds(settings.totalSeconds);
    m_countdown.setBeepStartSeconds(settings.beepStartSeconds);
    m_toneTimer->setInterval(settings.beepInterval);
    m_applied = settings;
    m_statusBoard.describe(settings.totalSeconds, settings.beepStartSeconds, settings.title,
                           m_messageLabel->shownText());
}

void CountdownDialog::applyGeometry(DialogSettings& settings) {
    settings.width = usableSide(settings.width, DialogSettings().width);
    settings.height = usableSide(settings.height, DialogSettings().height);
    if (pos() != QPoint(settings.left, settings.top))
        move(settings.left, settings.top);
    const QSize outside = QSize(settings.width, settings.height).grownBy(contentsMargins());
    if (size() != outside)
        resize(outside);
}

// A size is kept as the points of the pixels it is drawn in, and each font is made and
// measured only when it changes.
void CountdownDialog::applyFonts(DialogSettings& settings) {
    for (auto [label, font] : {std::pair{m_timeLabel, &settings.timeFont},
                               std::pair{m_messageLabel, &settings.messageFont}}) {
        font->size = pointsOfPixels(pixelsOfPoints(font->size));
        const QFont wanted = labelFont(*font, label == m_timeLabel);
        if (label->font() != wanted)
            label->setFont(wanted);
    }
}

void CountdownDialog::applyColors(const DialogSettings& settings) {
    const QPalette desktop = QApplication::palette();
    const QColor background = resolveColor(settings.color, desktop);
    QPalette own = palette();
    own.setColor(QPalette::Window, background);
    setPalette(own);
    for (PaintedLabel* label : {m_timeLabel, m_messageLabel})
        label->setBackground(background);
    m_timeLabel->setTextColor(resolveColor(settings.timeFont.color, desktop));
    m_messageLabel->setTextColor(resolveColor(settings.messageFont.color, desktop));
}

// Qt would show the application's name in place of an empty title.
void CountdownDialog::showTitle(const QString& title) {
    setWindowTitle(literalWindowTitle(title));
    if (m_ownFrame)
        m_ownFrame->setTitle(title);
    if (title.isEmpty() && testAttribute(Qt::WA_WState_Created))
        showEmptyTitle(*this);
}

bool CountdownDialog::showIcon(qint32 index) {
    const std::optional<StockIcon> icon = stockIcon(index, *style());
    if (!icon)
        return false;
    m_iconView->setIcon(icon->icon, icon->name);
    return true;
}
