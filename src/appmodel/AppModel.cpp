/*
 * Central application model. It builds its platform services from the injected dependencies,
 * falling back to the system ones, loads the settings, and drives one rescheduling tick timer.
 * Each tick refreshes the clock time and the countdown and stopwatch texts. Once per wall-clock
 * second it also checks alarms and radio watches, sleep inhibition, the theme and the armed-alarm
 * text. Every settings change passes through setSettings and settingsDidChange: that step reacts
 * to the fields that changed and restarts a debounced save. Saves and widget snapshots are written
 * on the settings service's write queue, and their completions are guarded by QPointer. Fired
 * alarms and finished countdowns become AlertCenter alerts. No tick is scheduled until start has
 * run. shutdown stops everything and waits, within a bound, for the final writes.
 */
#include "appmodel/AppModel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/system/DialogFileChooser.h"
#include "platform/Appearance.h"
#include "platform/AtomicFile.h"
#include "platform/QuitLog.h"
#include "platform/SleepInhibitor.h"
#include "platform/Text.h"
#include "platform/TimeZoneWatcher.h"
#include "platform/UserName.h"
#include "platform/Uuid.h"
#include "platform/WidgetReload.h"
#include "platform/system/SoundPlayer.h"
#include "services/Sonvela.h"
#include "services/SystemSounds.h"
#include "services/TimeTexts.h"

namespace corvane {

namespace {

constexpr AudioChannel kPreview = AudioChannel::preview;

// The whole seconds a countdown reading shows, as formatDuration counts them.
qint64 shownCountdownSeconds(double remaining) {
    // Negative remainders read as zero. A finished countdown that overshoots shows zero seconds
    // rather than a negative time.
    const double value = remaining > 0 ? remaining : 0.0;
    // The tiny epsilon keeps a remainder that floating error puts just above a whole number from
    // rounding up a second. For example, 4.0000000001 becomes 3.9999999991, whose ceiling is 4. A
    // remainder of 4.5 still shows 5.
    const double whole = std::ceil(value - 0.000000001);
    // The clamp keeps the conversion to qint64 in range for absurdly large remainders.
    return qint64(std::clamp(whole, 0.0, 1e15));
}

// Elapsed seconds become whole hundredths by truncation, and negatives become zero. For example,
// 1.239 s gives 123.
qint64 hundredthsOf(double elapsed) {
    const double value = elapsed > 0 ? elapsed : 0.0;
    return qint64(std::clamp(value * 100.0, 0.0, 1e15));
}

QString radioTitle(const AlarmSettings& alarm) {
    // In station mode the stored name is preferred, then the station UUID, and otherwise an empty
    // title.
    switch (alarm.radioMode) {
        case AlarmSettings::RadioMode::randomFavorite:
            return tr("Zufälliger Favorit");
        case AlarmSettings::RadioMode::station:
            if (alarm.radioStationName) return *alarm.radioStationName;
            if (alarm.radioStationUUID) return *alarm.radioStationUUID;
            return QString();
        case AlarmSettings::RadioMode::lastPlayed:
            return tr("Zuletzt gehörter Sender");
    }
    // Reached only for a mode value outside the enum's cases.
    return QString();
}

// Only these fields stop a playing preview when they change. Edits to any other SoundSettings
// field leave the preview running.
bool soundsDifferForPreview(const SoundSettings& a, const SoundSettings& b) {
    return a.source != b.source || a.systemSoundName != b.systemSoundName ||
           a.customFilePath != b.customFilePath || a.loop != b.loop;
}

// soundOf can return null; the caller in settingsDidChange checks both pointers before comparing.
const SoundSettings* soundIn(const AppSettings& settings, const SoundSlot& slot) {
    return settings.soundOf(slot.kind == SoundSlot::Kind::alarm, slot.index);
}

}  // namespace

// Gives ids such as "alarm-0" or "countdown-1". settingsDidChange compares them with the preview
// channel's owner to find which slot is playing.
QString SoundSlot::id() const {
    return (kind == Kind::alarm ? QStringLiteral("alarm-") : QStringLiteral("countdown-")) +
           QString::number(index);
}

// ---------------------------------------------------------------------------
// Start-up

AppModel::AppModel(AppModelDeps deps, QObject* parent)
    : QObject(parent),
      m_clock(deps.clock ? deps.clock : &SystemClock::instance()),
      m_zones(deps.zones ? deps.zones : &SystemTimeZoneProvider::instance()),
      m_timerFactory(deps.timers ? std::move(deps.timers) : std::make_unique<QtTimerFactory>()),
      m_appearance(deps.appearance ? std::move(deps.appearance) : std::make_unique<PortalAppearance>()),
      m_inhibitor(deps.inhibitor ? std::move(deps.inhibitor) : std::make_unique<DesktopSleepInhibitor>()),
      m_widgetReload(deps.widgetReload ? std::move(deps.widgetReload)
                                       : std::make_unique<DBusWidgetReloader>()),
      m_zoneWatcher(deps.zoneWatcher ? std::move(deps.zoneWatcher)
                                     : std::make_unique<SystemTimeZoneWatcher>()),
      m_accountNames(deps.accountNames ? std::move(deps.accountNames)
                                       : std::function<AccountNames()>(currentAccountNames)),
      m_fileChooser(deps.fileChooser ? std::move(deps.fileChooser) : std::make_unique<DialogFileChooser>()),
      m_paths(deps.paths),
      m_quitWaitBound(deps.quitWaitBound),
      m_settingsService(std::make_unique<SettingsService>(m_paths)),
      m_audio(deps.soundFactory
                  ? std::make_unique<AudioService>(std::move(deps.soundFactory), deps.audioOutput)
                  : std::make_unique<AudioService>()),
      m_alarmService(*m_zones),
      m_countdowns{CountdownService(*m_clock), CountdownService(*m_clock)},
      m_stopwatches{StopwatchService(*m_clock), StopwatchService(*m_clock)} {
    // The Sonvela seams are static, so they are set only when a test injects one of them. When
    // that happens all three are set, including any null ones. m_ownsRadioSeams tells the
    // destructor to clear them again.
    if (deps.radioSchemeHandler || deps.radioProcesses || deps.radioAudioStatus) {
        Sonvela::setSchemeHandler(deps.radioSchemeHandler);
        Sonvela::setProcessFinder(deps.radioProcesses);
        Sonvela::setAudioStatus(deps.radioAudioStatus);
        m_ownsRadioSeams = true;
    }

    // Each firing runs tick and then starts the timer again with an interval that depends on the
    // current rate, so the interval can change from one tick to the next.
    m_tickTimer = m_timerFactory->make(
        [this] {
            tick();
            scheduleTick();
        },
        true);
    // settingsDidChange restarts this timer on every edit, so saveNow runs once after a burst of
    // edits.
    m_saveTimer = m_timerFactory->make([this] { saveNow(); }, false);
    m_widgetTimer = m_timerFactory->make([this] { writeWidgetSnapshot(); }, false);

    // These initial values let the UI show zeroed stopwatches and countdowns before the first
    // tick.
    m_now = m_clock->now();
    m_stopwatchTexts = {formatStopwatch(0), formatStopwatch(0)};
    m_countdownTexts = {formatDuration(0), formatDuration(0)};

    const SettingsLoadResult loaded = m_settingsService->load();
    m_settings = loaded.settings;
    useSoundsOfThisComputer(m_settings);
    // Before anything could change the settings: it follows every change.
    m_media = std::make_unique<MediaLibrary>(*m_settingsService, m_fileChooser.get(), m_settings);
    connect(m_media.get(), &MediaLibrary::dialImageChanged, this, &AppModel::dialImageChanged);
    connect(m_media.get(), &MediaLibrary::clockImagesChanged, this, &AppModel::clockImagesChanged);
    connect(m_media.get(), &MediaLibrary::importProblemsChanged, this, &AppModel::importProblemsChanged);
    connect(m_media.get(), &MediaLibrary::importsInProgressChanged, this,
            &AppModel::importsInProgressChanged);

    m_customBackgroundHex = m_settings.customBackgroundColor;
    rebuildZoneFormatters();
    m_latitudeText = coordinateText(m_settings.dusk.latitude);
    m_longitudeText = coordinateText(m_settings.dusk.longitude);

    // A load error is kept in m_loadMessage as well. saveCompleted keeps showing it until a save
    // carrying a user change succeeds.
    if (const auto error = m_settingsService->lastError()) m_saveStatusText = m_loadMessage = *error;
    // A run killed while it wrote the widget's file left its temporary file.
    if (const auto snapshot = WidgetSnapshot::filePath(m_paths))
        removeStrayTemporariesOf(*snapshot, WidgetSnapshot::fileKind());

    // Triggered alarms reach fireAlarm with a 1-based alarm number plus the actual and the
    // scheduled times.
    m_alarmService.onTriggered = [this](int number, const AlarmSettings& alarm, const QDateTime& now,
                                        const QDateTime& scheduled) {
        fireAlarm(number, alarm, now, scheduled);
    };

    // Only an idle countdown takes its duration from the settings; one that is already running
    // keeps its own.
    for (int i = 0; i < 2; ++i) {
        m_countdowns[i].onCompleted = [this, i] { countdownFinished(i); };
        m_countdowns[i].onStateChanged = [this, i] { countdownStateChanged(i); };
        if (m_countdowns[i].state() == CountdownState::idle)
            m_countdowns[i].setDuration(double(countdownSettings(i).durationSeconds));
        updateCountdownTexts(i);
    }
    for (int i = 0; i < 2; ++i) m_stopwatches[i].onStateChanged = [this, i] { updateStopwatchTexts(i); };

    m_systemIsLight = m_appearance->isLight();
    // The portal may answer from another thread's dispatch; the model only
    // ever changes on its own.
    connect(
        m_appearance.get(), &SystemAppearance::appearanceChanged, this, [this](bool) { appearanceChanged(); },
        Qt::QueuedConnection);
    connect(m_zoneWatcher.get(), &TimeZoneWatcher::zoneChanged, this, &AppModel::followZoneChange);
    // AlertCenter takes the audio service by reference, so it is created only after m_audio
    // exists.
    m_alertCenter = std::make_unique<AlertCenter>(*m_audio);
    connect(m_alertCenter.get(), &AlertCenter::alertsChanged, this, &AppModel::alertsChanged);
    connect(m_alertCenter.get(), &AlertCenter::radioFallbackAlertsChanged, this, &AppModel::radioFallbackAlertsChanged);
    // A server that comes or goes is shown at once, not at the next check.
    connect(m_audio.get(), &AudioService::outputStateChanged, this, [this] {
        // store receives the member, the new value and the change signal to emit.
        store(m_systemAudioState, m_audio->outputState(), &AppModel::systemAudioSilentChanged);
    });
    // The state is read after connecting, so any later change arrives through the signal.
    m_systemAudioState = m_audio->outputState();
    connect(m_audio.get(), &AudioService::fellBack, this, &AppModel::previewFellBack);
    connect(m_audio.get(), &AudioService::hearingChanged, this, &AppModel::previewHearingChanged);

    // Deleting unreferenced media is only safe when the settings name every
    // file the user relies on.
    if (loaded.allowsMediaCleanup()) m_media->removeUnnamedMedia();

    loadDialImage();
    loadClockImages();
}

// Clearing the service callbacks and the audio connections first means that nothing they fire
// during teardown reaches this half-destroyed model.
AppModel::~AppModel() {
    m_alarmService.onTriggered = nullptr;
    for (auto& c : m_countdowns) c.onCompleted = c.onStateChanged = nullptr;
    for (auto& s : m_stopwatches) s.onStateChanged = nullptr;
    disconnect(m_audio.get(), nullptr, this, nullptr);
    // Only seams this instance installed are cleared, so a model built without them leaves other
    // settings of Sonvela untouched.
    if (m_ownsRadioSeams) {
        Sonvela::setSchemeHandler(nullptr);
        Sonvela::setProcessFinder(nullptr);
        Sonvela::setAudioStatus(nullptr);
    }
}

void AppModel::start() {
    // Calling start again does nothing, and so does calling it after shutdown. Ticks never start
    // once shutdown has begun.
    if (m_started || m_shuttingDown) return;
    m_started = true;
    // The rate otherwise only follows changes: a smooth second hand shown
    // from launch would tick once a second until the first one.
    updateTickRate();
    tick();
    scheduleTick();
    scheduleWidgetRefresh();
}

// The date and HH:mm formatters are rebuilt for the new zone. The weekday formatter is only
// dropped here and is rebuilt lazily by weekdayFormatter.
void AppModel::rebuildZoneFormatters() {
    const QTimeZone zone = m_zones->current();
    m_dateFormatter.emplace(makeDateFormatter(u"EEEEdMMMMyyyy", zone));
    m_hmFormatter.emplace(DateFormatter::withPattern(u"HH:mm", zone));
    m_weekdayFormatter.reset();
}

void AppModel::followZoneChange() {
    if (m_shuttingDown) return;
    // For this moment, not the last tick's: a zone known by its offsets is
    // reported at the instant its offset changes, and its title names the
    // new one.
    store(m_now, QDateTime::fromMSecsSinceEpoch(m_clock->wallMSecs(), Qt::UTC), &AppModel::nowChanged);
    rebuildZoneFormatters();
    updateGreeting();
    updateTheme(m_clock->now());
    Q_EMIT localZoneChanged();
    // Written now, not after the refresh delay: a zone change comes alone,
    // not in a burst of edits, and until the file is written the widget's
    // local clock names the city the computer has left.
    if (m_started) writeWidgetSnapshot();
}

// ---------------------------------------------------------------------------
// Settings changes and saving

void AppModel::setSettings(AppSettings settings) {
    // Identical settings cause no signal, no save and no widget refresh. The old value is kept for
    // the field-by-field comparison.
    if (settings == m_settings) return;
    AppSettings old = std::move(m_settings);
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
    settingsDidChange(old);
}

void AppModel::settingsDidChange(const AppSettings& old) {
    const AppSettings& now = m_settings;
    // Guards callers that hand in settings equal to the current ones.
    if (old == now) return;
    // A change counts as the user's unless it only moved or resized the window. The old settings
    // are given the new frame and compared again. For example, if only windowLeft changed, framed
    // equals now and nothing is pending. Once set, the pending flag stays set until saveNow takes
    // it.
    if (!m_userChangePending) {
        const bool frameMoved = old.windowLeft != now.windowLeft || old.windowTop != now.windowTop ||
                                old.windowWidth != now.windowWidth || old.windowHeight != now.windowHeight;
        if (!frameMoved) {
            m_userChangePending = true;
        } else {
            AppSettings framed = old;
            framed.windowLeft = now.windowLeft;
            framed.windowTop = now.windowTop;
            framed.windowWidth = now.windowWidth;
            framed.windowHeight = now.windowHeight;
            m_userChangePending = framed != now;
        }
    }

    // The display mode, the smooth second hand and the world map all affect the tick rate, so each
    // of them re-evaluates it.
    if (old.displayMode != now.displayMode) {
        updateTickRate();
        Q_EMIT displayModeChanged(now.displayMode);
    }
    if (old.smoothSecondHand != now.smoothSecondHand || old.showWorldMap != now.showWorldMap)
        updateTickRate();
    // The media library sees every change together with the old settings, matching the
    // constructor's rule that it follows every change.
    m_media->settingsChanged(old);
    if (old.userName != now.userName || old.useSystemUserName != now.useSystemUserName) updateGreeting();
    // The comparison ignores case. For example, a field holding "#aabbcc" is left alone when the
    // settings say "#AABBCC".
    if (old.customBackgroundColor != now.customBackgroundColor &&
        m_customBackgroundHex.compare(now.customBackgroundColor, Qt::CaseInsensitive) != 0) {
        // The field only follows here; validating it would switch the own
        // background on for a colour that merely changed in the settings.
        store(m_customBackgroundHex, now.customBackgroundColor, &AppModel::customBackgroundHexChanged);
        setBackgroundHexError(std::nullopt);
    }
    if (old.topmost != now.topmost) Q_EMIT windowOptionsChanged();

    // A preview keeps playing unless the slot it belongs to changed one of the sound fields that
    // matter for previews.
    for (const SoundSlot& slot : soundSlots()) {
        const auto& owner = m_audio->previewOwner();
        if (!owner || *owner != slot.id()) continue;
        const SoundSettings* before = soundIn(old, slot);
        const SoundSettings* after = soundIn(now, slot);
        if (before && after && soundsDifferForPreview(*before, *after)) m_audio->stop(kPreview);
    }

    // The theme is recomputed for the last tick's time. The armed-alarm text and the widget
    // refresh are updated on every change.
    updateTheme(m_now);
    updateActiveAlarmsText();
    scheduleWidgetRefresh();

    // A burst of edits (a slider, typing) is written once.
    if (!m_shuttingDown) m_saveTimer->start(kSaveDelayMs);
}

// Stopping the debounce timer keeps a pending firing from saving the same settings twice.
void AppModel::saveNow() {
    m_saveTimer->stop();
    const QByteArray data = SettingsService::encode(m_settings);
    // If encoding fails, the pending user-change flag is left set, so a later successful save
    // still clears the load message.
    if (data.isEmpty()) {
        setSaveStatusText(tr("Einstellungen konnten nicht serialisiert werden."));
        return;
    }
    QPointer<AppModel> self(this);
    // The flag is taken at handoff. An edit made while this write is under way sets it again for
    // the next save.
    const bool userChange = std::exchange(m_userChangePending, false);
    // The token from settingsHanded is returned to the media library only if this particular write
    // succeeded.
    const quint64 handed = m_media->settingsHanded(m_settings);
    m_settingsService->writeAndNotify(
        data, [self, userChange, handed](bool ok, const std::optional<QString>& message) {
            // The model may have been destroyed before the write queue reports back.
            if (!self) return;
            self->saveCompleted(ok, message, userChange);
            if (ok) self->m_media->settingsWritten(handed);
        });
}

void AppModel::saveCompleted(bool ok, const std::optional<QString>& message, bool carriedUserChange) {
    // A successful save that carried a user change clears the load message. Otherwise the load
    // error, if any, stays shown as the status.
    if (ok) {
        if (carriedUserChange) m_loadMessage.reset();
        setSaveStatusText(m_loadMessage);
    } else {
        // The change is still unsaved; the next save that succeeds carries it.
        m_userChangePending = m_userChangePending || carriedUserChange;
        setSaveStatusText(
            message ? message
                    : std::optional<QString>(tr("Einstellungen konnten nicht gespeichert werden.")));
    }
}

void AppModel::setSaveStatusText(const std::optional<QString>& text) {
    store(m_saveStatusText, text, &AppModel::saveStatusTextChanged);
}

// Running shutdown a second time does nothing.
void AppModel::shutdown() {
    if (m_shuttingDown) return;
    // From here on nothing may schedule a tick, a save or a refresh: the
    // countdown resets below re-evaluate the tick rate.
    m_shuttingDown = true;
    m_saveTimer->stop();
    m_tickTimer->stop();

    // Resetting the countdowns fires onStateChanged, which calls updateTickRate. scheduleTick then
    // sees m_shuttingDown and schedules nothing.
    for (CountdownService& c : m_countdowns) {
        c.setAccumulated(0);
        c.setState(CountdownState::idle);
    }
    for (StopwatchService& s : m_stopwatches) s.reset();

    // After silence, AlertCenter rings nothing again, so only the preview channel needs an
    // explicit stop.
    m_alertCenter->silence();
    m_audio->stop(kPreview);

    // A refresh still waiting would otherwise never reach the widget, nor
    // would the reload of one still on its way to the disk: the event loop
    // that would hear of it is over. Everything goes to the write queue, and
    // the quit waits for all of it together, within its bound: a disk that
    // does not answer must not hold the end of the program.
    const bool refreshPending = m_widgetTimer->isActive() || m_widgetWriteAgain;
    m_widgetTimer->stop();
    m_widgetWriteAgain = false;
    // A write already queued is taken over here. The completion in writeAndNotify then finds
    // m_widgetWrite changed and ignores the result.
    const std::shared_ptr<WidgetSnapshot::WriteResult> underWay = std::exchange(m_widgetWrite, nullptr);
    std::shared_ptr<WidgetSnapshot::WriteResult> last;
    // The final snapshot is built now, with the reset countdowns and the silenced state. It is
    // queued with no completion, because its result is read after the save below has waited.
    if (refreshPending) {
        last = std::make_shared<WidgetSnapshot::WriteResult>();
        m_settingsService->runOnWriteQueue(
            [last, snapshot = makeWidgetSnapshot(), paths = m_paths] { *last = WidgetSnapshot::write(snapshot, paths); },
            {});
    }

    // The copies the settings stopped naming go with the save, once it is
    // on disk, and not at all when it is not.
    const std::optional<bool> saved = m_settingsService->saveWithin(m_settings, m_media->unnamedCopies(),
                                                                    MediaLibrary::namedFiles(m_settings), m_quitWaitBound);
    // With no answer within the bound, the widget results may still be unwritten, so they are not
    // reported.
    if (!saved) {
        logFailureAtQuit(
            tr("Einstellungen konnten nicht gespeichert werden: das Laufwerk hat nicht rechtzeitig geantwortet."));
        return;
    }
    // Both are done: the queue ran them before the save.
    if (underWay) widgetWriteEnded(*underWay);
    if (last) widgetWriteEnded(*last);
    if (!*saved)
        logFailureAtQuit(
            m_settingsService->lastError().value_or(tr("Einstellungen konnten nicht gespeichert werden.")));
}

// ---------------------------------------------------------------------------
// Tick

qint64 AppModel::tickInterval(TickRate rate, qint64 wallMSecs) {
    // The fast rate suits hundredths and a smooth second hand, and the medium rate suits countdown
    // seconds. At the per-second rate the tick aims just past the next full second. For example,
    // at 12345 ms, intoSecond is 345 and the interval is 660, so the tick fires at 13005.
    switch (rate) {
        case TickRate::fast:
            return 40;
        case TickRate::medium:
            return 200;
        case TickRate::second:
            break;
    }
    // 5 ms after the next full second.
    const qint64 intoSecond = wallMSecs - floorDiv(wallMSecs, 1000) * 1000;
    return 1000 - intoSecond + 5;
}

void AppModel::scheduleTick() {
    // Before start and after shutdown no tick is ever scheduled.
    if (!m_started || m_shuttingDown) return;
    m_tickTimer->start(tickInterval(m_rate, m_clock->wallMSecs()));
}

void AppModel::updateTickRate() {
    // A smooth analog second hand only needs fast ticks while the world map is hidden.
    const bool smooth = m_settings.displayMode == ClockDisplayMode::analog && m_settings.smoothSecondHand &&
                        !m_settings.showWorldMap;
    const bool stopwatchRuns = std::any_of(m_stopwatchStates.begin(), m_stopwatchStates.end(),
                                           [](StopwatchState s) { return s == StopwatchState::running; });
    const bool countdownRuns = std::any_of(m_countdownStates.begin(), m_countdownStates.end(),
                                           [](CountdownState s) { return s == CountdownState::running; });
    // A running stopwatch outranks a running countdown because it shows hundredths.
    const TickRate rate = (stopwatchRuns || smooth) ? TickRate::fast
                          : countdownRuns           ? TickRate::medium
                                                    : TickRate::second;
    // Restarting only on a real change keeps each ordinary tick on its own schedule.
    if (rate == m_rate) return;
    m_rate = rate;
    scheduleTick();
}

const CountdownSettings& AppModel::countdownSettings(int index) const {
    // The settings always hold both countdowns once normalized; a value set
    // from outside that lacks one reads as a fresh countdown.
    static const CountdownSettings fresh;
    // An out-of-range index yields the shared default-constructed settings instead of indexing
    // past the end.
    return index >= 0 && std::size_t(index) < m_settings.countdowns.size()
               ? m_settings.countdowns[std::size_t(index)]
               : fresh;
}

void AppModel::tick() {
    // A slot of a signal below may have shut the program down.
    if (m_shuttingDown) return;
    const qint64 ms = m_clock->wallMSecs();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    store(m_now, now, &AppModel::nowChanged);

    for (int i = 0; i < 2; ++i) {
        // checkCompletion may fire onCompleted, which raises an alert, and onStateChanged, which
        // updates m_countdownStates before it is read below.
        m_countdowns[i].checkCompletion();
        if (m_countdownStates[i] != CountdownState::idle) updateCountdownTexts(i);
    }
    for (int i = 0; i < 2; ++i) {
        if (m_stopwatchStates[i] == StopwatchState::idle) continue;
        const double elapsed = stopwatchElapsed(i);
        const qint64 hundredths = hundredthsOf(elapsed);
        // The text is reformatted only when the shown hundredths change.
        if (hundredths == m_shownStopwatchHundredths[i]) continue;
        m_shownStopwatchHundredths[i] = hundredths;
        storeAt(m_stopwatchTexts[i], formatStopwatch(elapsed), i, &AppModel::stopwatchTextsChanged);
    }

    // Whole epoch seconds: a tick exactly a minute after the last one is a
    // new second too.
    const qint64 second = floorDiv(ms, 1000);
    // The shutdown flag is checked again because slots of the signals emitted above may have shut
    // the program down.
    if (second == m_lastSecond || m_shuttingDown) return;
    m_lastSecond = second;
    runPerSecondWork(now);
}

void AppModel::runPerSecondWork(const QDateTime& now) {
    updateGreeting();

    // The service checks a copy held in a member, so fireAlarm's edits to m_settings.alarms, such
    // as disabling a one-shot alarm, never alter the list being scanned.
    m_alarmScan = m_settings.alarms;
    m_alarmService.check(now, m_alarmScan);

    // The radio is checked once per second, so the watch counters below count seconds.
    checkRadioWatches(now);
    updatePowerActivity();
    updateTheme(now);
    updateActiveAlarmsText();
}

QString AppModel::greetingName() const {
    return m_settings.useSystemUserName ? systemGivenName() : m_settings.userName;
}

void AppModel::updateGreeting() {
    // Runs every second as well as on name changes, so the greeting follows the time of day.
    store(m_greetingText, corvane::greetingText(m_now, greetingName(), m_zones->current()),
          &AppModel::greetingTextChanged);
}

double AppModel::stopwatchElapsed(int index) const {
    const StopwatchService& s = m_stopwatches[index];
    const bool running = s.state() == StopwatchState::running;
    // A running stopwatch adds the boot-clock seconds since it started to the time it has already
    // accumulated.
    return s.accumulated() + (running ? m_clock->bootSeconds() - s.runningSince() : 0.0);
}

void AppModel::countdownStateChanged(int index) {
    CountdownService& service = m_countdowns[index];
    // Once the countdown is idle, m_runDuration keeps the duration that actually ran, for
    // countdownFinished's subtitle. The service then takes the settings' duration again. Recording
    // happens only on the transition out of a running or paused state.
    if (service.state() == CountdownState::idle) {
        // Remember what ran before the settings' duration takes its place.
        if (m_countdownStates[index] != CountdownState::idle) m_runDuration[index] = service.duration();
        service.setDuration(double(countdownSettings(index).durationSeconds));
    } else {
        m_runDuration[index] = service.duration();
    }
    // The mirrored state is stored after the duration is reset, so listeners of this signal read
    // the settings' duration on an idle countdown.
    storeAt(m_countdownStates[index], service.state(), index, &AppModel::countdownStatesChanged);
    updateCountdownTexts(index);
    updateTickRate();
}

void AppModel::updateCountdownTexts(int index) {
    const double remaining = m_countdowns[index].remaining();
    const qint64 shown = shownCountdownSeconds(remaining);
    // Texts change only when the whole seconds shown change. For example, 4.9 s and 4.2 s both
    // show 5, so the text is not rebuilt.
    if (shown == m_shownCountdownSeconds[index]) return;
    m_shownCountdownSeconds[index] = shown;
    storeAt(m_countdownTexts[index], formatDuration(remaining), index, &AppModel::countdownTextsChanged);
}

void AppModel::updateStopwatchTexts(int index) {
    storeAt(m_stopwatchStates[index], m_stopwatches[index].state(), index, &AppModel::stopwatchStatesChanged);
    const double elapsed = stopwatchElapsed(index);
    // The cached hundredths are reset unconditionally, so the next tick compares against what is
    // now shown, for example zero after a reset.
    m_shownStopwatchHundredths[index] = hundredthsOf(elapsed);
    storeAt(m_stopwatchTexts[index], formatStopwatch(elapsed), index, &AppModel::stopwatchTextsChanged);
    updateTickRate();
}

QString AppModel::countdownTitle(int index) const {
    return tr("Countdown %1 (%2)").arg(index + 1).arg(m_countdownTexts[index]);
}

void AppModel::setCountdownStopped(int index, bool stopped) {
    storeAt(m_countdownStopped[index], stopped, index, &AppModel::countdownStoppedChanged);
}

qint64 AppModel::countdownDuration(int index, DurationComponent component) const {
    // For example, 3725 s gives 1 hour, 2 minutes and 5 seconds.
    const qint64 d = countdownSettings(index).durationSeconds;
    switch (component) {
        case DurationComponent::hours:
            return d / 3600;
        case DurationComponent::minutes:
            return (d / 60) % 60;
        case DurationComponent::seconds:
            return d % 60;
    }
    return 0;
}

void AppModel::setCountdownDuration(int index, DurationComponent component, qint64 value) {
    // Only the two countdowns exist, which also bounds the m_countdowns index below.
    if (index < 0 || index > 1) return;
    qint64 h = countdownDuration(index, DurationComponent::hours);
    qint64 m = countdownDuration(index, DurationComponent::minutes);
    qint64 s = countdownDuration(index, DurationComponent::seconds);
    (component == DurationComponent::hours ? h : component == DurationComponent::minutes ? m : s) = value;
    // Each component is clamped separately, so the total is at most 86399 s. For example, setting
    // minutes to 75 on 1:02:05 clamps it to 59 and gives 7145 s.
    const qint64 duration = std::clamp<qint64>(h, 0, 23) * 3600 + std::clamp<qint64>(m, 0, 59) * 60 +
                            std::clamp<qint64>(s, 0, 59);
    editSettings([&](AppSettings& next) {
        // The size check covers settings that lack this countdown.
        if (std::size_t(index) < next.countdowns.size())
            next.countdowns[std::size_t(index)].durationSeconds = duration;
    });
    // A running countdown keeps the duration it was started with.
    if (m_countdowns[index].state() == CountdownState::idle)
        m_countdowns[index].setDuration(double(duration));
    // If the countdown is running, its shown time does not change.
    updateCountdownTexts(index);
}

// ---------------------------------------------------------------------------
// Alerts

void AppModel::fireAlarm(int number, const AlarmSettings& alarm, const QDateTime& now,
                         const QDateTime& scheduled) {
    // Minutes late are truncated. For example, 1 min 59 s late gives 1, which still shows the
    // normal date subtitle; only two or more minutes show the delay.
    const qint64 late = (now.toMSecsSinceEpoch() - scheduled.toMSecsSinceEpoch()) / 60000;  // toward zero
    QString subtitle =
        late >= 2 ? tr("Verspätet um %1\u00A0Min. – der Computer war im Ruhezustand oder ausgelastet (%2\u00A0Uhr)")
                        .arg(late)
                        .arg(m_hmFormatter->format(now))
                  : m_dateFormatter->format(now);

    // When the radio wake-up opens, the alert is raised without a sound. The alarm's own sound is
    // kept in the radio watch for checkRadioWatches to fall back on. If the radio fails, the sound
    // rings at once.
    std::optional<SoundSettings> sound = alarm.sound;
    bool radioStarted = false;
    if (alarm.usesRadio()) {
        if (Sonvela::openWake(alarm)) {
            radioStarted = true;
            sound.reset();
            subtitle += QLatin1Char('\n') + tr("Sonvela spielt: %1").arg(radioTitle(alarm));
        } else {
            subtitle += QLatin1Char('\n') +
                        tr("Sonvela konnte nicht gestartet werden – stattdessen klingelt der Alarmton.");
        }
    }

    const std::size_t index = std::size_t(number - 1);
    // An alarm with no weekdays fires once and is then disabled. number is 1-based, and the bounds
    // check guards against an index outside the settings.
    if (alarm.weekdays.empty() && number >= 1 && index < m_settings.alarms.size()) {
        editSettings([index](AppSettings& next) { next.alarms[index].isEnabled = false; });
    }

    const QString title = tr("Wecker %1 – %2\u00A0Uhr")
                              .arg(number)
                              .arg(QString::asprintf("%02d:%02d", int(alarm.hour), int(alarm.minute)));
    // Each firing gets a fresh id. AlertCenter and the radio watches both use that id to identify
    // the alert.
    const QString id = newUuidText();
    m_alertCenter->raise(AlertItem{id, title, subtitle}, sound, double(alarm.fadeSeconds),
                         tr("Wecker %1").arg(number));
    Q_EMIT alertRaised();

    // The watch is added after raise, so the alert is already open at the first check.
    if (radioStarted) m_radioWatches.push_back(RadioWatch{id, alarm.sound, now, std::nullopt, 0});
}

void AppModel::countdownFinished(int index) {
    const QString title = tr("Countdown %1 abgelaufen").arg(index + 1);
    // The duration that ran, even when the setting was edited meanwhile.
    const QString subtitle = tr("Dauer %1 – %2\u00A0Uhr")
                                 .arg(formatDuration(m_runDuration[index]))
                                 .arg(m_hmFormatter->format(m_clock->now()));
    const QString id = newUuidText();
    const SoundSettings sound = countdownSettings(index).sound;
    m_alertCenter->raise(AlertItem{id, title, subtitle}, sound, 0.0, tr("Countdown %1").arg(index + 1));
    Q_EMIT alertRaised();
}

// isRadioPlaying gives one global answer, and it applies to every watch.
void AppModel::checkRadioWatches(const QDateTime& now) {
    if (m_radioWatches.empty()) return;
    // Undetermined counts as silence: only a radio we can hear is awake.
    const bool playing = Sonvela::isRadioPlaying().value_or(false);
    std::vector<RadioWatch> kept;
    for (RadioWatch& watch : m_radioWatches) {
        // The watch of a dismissed alert is dropped without ringing.
        if (!m_alertCenter->isOpen(watch.alertID)) continue;
        if (playing) {
            watch.lastHeard = now;
            // After kRadioHeardChecks playing checks, the radio counts as awake and the watch
            // ends. Silent checks do not reset this count.
            if (++watch.heardSeconds >= kRadioHeardChecks) continue;
            kept.push_back(std::move(watch));
            continue;
        }
        // Silence is measured from the last time the radio was heard, or from the alarm if it
        // never was. Once the limit is reached, the alert's own sound rings and the watch ends.
        const QDateTime& reference = watch.lastHeard ? *watch.lastHeard : watch.started;
        if (double(reference.msecsTo(now)) / 1000.0 >= kRadioSilenceLimit) {
            m_alertCenter->ringInsteadOfRadio(watch.alertID, watch.sound, kRadioFallbackFade);
            continue;
        }
        kept.push_back(std::move(watch));
    }
    m_radioWatches = std::move(kept);
}

void AppModel::dismissAlert(const QString& id) { m_alertCenter->dismiss(id); }

// ---------------------------------------------------------------------------
// Theme and widget

void AppModel::updateTheme(const QDateTime& now) {
    // Dusk is recomputed on every call so the brightness follows the time. The theme palette is
    // built from it below.
    const DuskResult dusk = DuskResult::compute(m_settings.dusk, now, m_zones->current());
    store(m_lastDusk, dusk, &AppModel::lastDuskChanged);

    const ThemeColors palette = ThemeColors::make(m_settings, m_systemIsLight, dusk.brightness);
    if (palette == m_theme) return;
    // A change between dark and light, or of the background, also affects the window options.
    const bool turned = palette.isDark != m_theme.isDark;
    const bool background = palette.background != m_theme.background;
    m_theme = palette;
    Q_EMIT themeChanged();
    if (turned || background) Q_EMIT windowOptionsChanged();

    // A clock set back counts as time gone by, or the widget would keep an
    // old palette until the clock caught up again.
    const qint64 sinceLast = m_lastWidgetThemeUpdate.isValid() ? m_lastWidgetThemeUpdate.msecsTo(now) : -1;
    // An invalid last-update time gives -1 and forces a refresh, and so does a clock set back. For
    // example, a last update at 10:00:00 and a time of 09:59:00 give -60000.
    if (turned || sinceLast < 0 || double(sinceLast) / 1000.0 >= kWidgetThemeInterval) {
        m_lastWidgetThemeUpdate = now;
        scheduleWidgetRefresh();
    }
}

void AppModel::appearanceChanged() {
    const bool light = m_appearance->isLight();
    if (light == m_systemIsLight) return;
    m_systemIsLight = light;
    // The appearance signal is queued, so this runs on the model's own thread.
    updateTheme(m_clock->now());
}

void AppModel::scheduleWidgetRefresh() {
    // A running timer is not restarted. The first change sets the deadline, and a burst of changes
    // leads to one write.
    if (m_shuttingDown || m_widgetTimer->isActive()) return;
    m_widgetTimer->start(kWidgetDelayMs);
}

bool AppModel::widgetRefreshPending() const {
    return m_widgetTimer->isActive();
}

WidgetSnapshot AppModel::makeWidgetSnapshot() const {
    WidgetSnapshot snapshot;
    for (const ClockEntry& clock : m_settings.clocks) {
        // A clock without its own dial style uses the global one.
        snapshot.clocks.push_back({clock.timeZoneID, clockTitle(clock),
                                   clock.dialStyle.value_or(m_settings.dialStyle), clock.faceColor});
    }
    snapshot.digital = m_settings.displayMode == ClockDisplayMode::digital;
    snapshot.fontFamily = m_settings.fontFamily;
    snapshot.theme = m_theme;
    // With no enabled alarm, nextAlarm stays unset instead of holding an empty string.
    if (!m_activeAlarmsText.isEmpty()) snapshot.nextAlarm = m_activeAlarmsText;
    return snapshot;
}

void AppModel::writeWidgetSnapshot() {
    m_widgetTimer->stop();
    // One write at a time, on the settings' write queue: a slow or network
    // home must not stall the clock, and on a disk slower than the changes
    // come only the latest snapshot is worth writing.
    if (m_widgetWrite) {
        // The snapshot is built when the next write starts, so the repeat write carries the newest
        // state, not the one current when this call was made.
        m_widgetWriteAgain = true;
        return;
    }
    auto write = std::make_shared<WidgetSnapshot::WriteResult>();
    m_widgetWrite = write;
    QPointer<AppModel> self(this);
    // Copies are captured because the work runs on the write queue, away from the model.
    auto work = [write, snapshot = makeWidgetSnapshot(), paths = m_paths] {
        *write = WidgetSnapshot::write(snapshot, paths);
    };
    // shutdown clears m_widgetWrite and handles the result itself, so a late completion finds a
    // different pointer and does nothing.
    m_settingsService->runOnWriteQueue(std::move(work), [self, write] {
        // Already handled when the shutdown waited for it.
        if (self && self->m_widgetWrite == write) self->widgetSnapshotWritten();
    });
}

void AppModel::widgetSnapshotWritten() {
    // Clearing m_widgetWrite before the repeat lets writeWidgetSnapshot start a new write.
    const std::shared_ptr<WidgetSnapshot::WriteResult> write = std::exchange(m_widgetWrite, nullptr);
    widgetWriteEnded(*write);
    if (std::exchange(m_widgetWriteAgain, false) && !m_shuttingDown) writeWidgetSnapshot();
}

void AppModel::widgetWriteEnded(const WidgetSnapshot::WriteResult& result) {
    // Failures are logged once per distinct message. A success clears the memory, so the same
    // failure is logged again if it returns later.
    if (result.status == WidgetSnapshot::WriteResult::Status::failed) {
        // The dusk alone retries every few minutes: one line per new cause.
        if (result.message != m_widgetWriteFailure) logFailure(result.message);
        m_widgetWriteFailure = result.message;
        return;
    }
    m_widgetWriteFailure.clear();
    // Only now is the new file there for the widget to read.
    if (result) m_widgetReload->reloadTimelines(QString::fromLatin1(kWidgetKind));
}

// ---------------------------------------------------------------------------
// Sleep prevention and armed alarms

void AppModel::updatePowerActivity() {
    // Sleep stays inhibited while any alarm is enabled, any countdown runs or any alert is open.
    const bool needed = std::any_of(m_settings.alarms.begin(), m_settings.alarms.end(),
                                    [](const AlarmSettings& a) { return a.isEnabled; }) ||
                        std::any_of(m_countdownStates.begin(), m_countdownStates.end(),
                                    [](CountdownState s) { return s == CountdownState::running; }) ||
                        !alerts().empty();
    // acquire and release are called only on transitions, never once per second.
    if (needed && !m_powerActivity) {
        m_inhibitor->acquire(tr("Wecker oder Timer aktiv – die Uhr muss pünktlich klingeln"));
        m_powerActivity = true;
    } else if (!needed && m_powerActivity) {
        m_inhibitor->release();
        m_powerActivity = false;
    }
}

void AppModel::updateActiveAlarmsText() {
    QString text;
    for (const AlarmSettings& alarm : m_settings.alarms) {
        if (!alarm.isEnabled) continue;
        // Produces text such as "Wecker: 07:00  ·  08:30". It is empty when no alarm is enabled.
        text += (text.isEmpty() ? tr("Wecker: ") : QStringLiteral("  ·  ")) +
                QString::asprintf("%02d:%02d", int(alarm.hour), int(alarm.minute));
    }
    store(m_activeAlarmsText, text, &AppModel::activeAlarmsTextChanged);
}

// ---------------------------------------------------------------------------
// Small services

QString AppModel::systemGivenName() const {
    // Asked once: the account database does not change under a running
    // program, and the greeting is rebuilt every second.
    if (!m_givenName) m_givenName = givenNameOf(m_accountNames());
    // An empty name is cached like any other, so it is never asked for again.
    return *m_givenName;
}

const ZoneFormatters& AppModel::dateText(const QTimeZone& zone) {
    // Formatters are cached by zone id and never evicted, so each zone is built once.
    const QByteArray key = zone.id();
    auto it = m_formatters.find(key);
    if (it != m_formatters.end()) return it->second;
    ZoneFormatters made{DateFormatter::withPattern(u"HH:mm:ss", zone),
                        makeDateFormatter(u"EEEEdMMMMyyyy", zone), makeDateFormatter(u"EEdMMM", zone)};
    return m_formatters.emplace(key, std::move(made)).first->second;
}

std::optional<int> AppModel::clockIndex(const QString& clockID) const {
    // Returns the first clock with a matching id.
    for (std::size_t i = 0; i < m_settings.clocks.size(); ++i)
        if (m_settings.clocks[i].id == clockID) return int(i);
    return std::nullopt;
}

void AppModel::moveClock(int from, int to) {
    const int count = int(m_settings.clocks.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
    // The two clocks swap places, other clocks keep theirs. For example, from 0 to 2 turns A, B, C
    // into C, B, A.
    editSettings([&](AppSettings& next) { std::swap(next.clocks[from], next.clocks[to]); });
}

RGB AppModel::clockFaceColor(const QString& clockID) const {
    const std::optional<int> index = clockIndex(clockID);
    // An unknown clock reads as white. A missing or unparsable face colour falls back to the
    // theme's surface.
    if (!index) return RGB{255, 255, 255};
    const auto& face = m_settings.clocks[*index].faceColor;
    if (face) {
        if (const auto rgb = RGB::fromHex(*face)) return *rgb;
    }
    return m_theme.surface;
}

void AppModel::pickClockFaceColor(const QString& clockID, const QColor& color) {
    if (!color.isValid()) return;
    const QColor rgb = color.toRgb();
    // Each channel is rounded to a byte. For example, 0.5 gives 127.5, which rounds to 128 and is
    // written as 80 in the uppercase #RRGGBB string.
    auto byte = [](float component) { return std::clamp(int(std::lround(component * 255.0f)), 0, 255); };
    setClockFaceColor(
        clockID, QString::asprintf("#%02X%02X%02X", byte(rgb.redF()), byte(rgb.greenF()), byte(rgb.blueF())));
}

void AppModel::setClockFaceColor(const QString& clockID, const std::optional<QString>& hex) {
    const std::optional<int> index = clockIndex(clockID);
    if (!index) return;
    // A nullopt hex clears the clock's own face colour.
    editSettings([&](AppSettings& next) { next.clocks[std::size_t(*index)].faceColor = hex; });
}

const DateFormatter& AppModel::weekdayFormatter() {
    // Built lazily for the current zone. rebuildZoneFormatters drops it after a zone change.
    if (!m_weekdayFormatter) m_weekdayFormatter.emplace(makeDateFormatter(u"EEEE", m_zones->current()));
    return *m_weekdayFormatter;
}

QString AppModel::coordinateText(double value) {
    // NaN and infinities skip locale formatting.
    if (!std::isfinite(value)) return QString::number(value);
    QLocale locale = appQLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The value has five decimals in the app's locale with no grouping. Trailing zeros and a bare
    // decimal point are trimmed. For example, 52.52000 becomes "52.52", and -0.000001 becomes
    // "-0", which is shown as "0".
    QString text = locale.toString(value, 'f', 5);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text.isEmpty() ? QString::number(value) : text;
}

QString AppModel::radioModeTitle(const AlarmSettings& alarm) { return radioTitle(alarm); }

std::vector<SoundSlot> AppModel::soundSlots() {
    std::vector<SoundSlot> slots;
    // Alarms come before countdowns, each in index order.
    for (int i = 0; i < AppSettings::kAlarmCount; ++i) slots.push_back({SoundSlot::Kind::alarm, i});
    for (int i = 0; i < AppSettings::kCountdownCount; ++i) slots.push_back({SoundSlot::Kind::countdown, i});
    return slots;
}

const SoundSettings* AppModel::sound(const SoundSlot& slot) const {
    return soundIn(m_settings, slot);
}

void AppModel::setBackgroundHexError(const std::optional<QString>& error) {
    store(m_backgroundHexError, error, &AppModel::backgroundHexErrorChanged);
}

void AppModel::setHighlightedClockID(const std::optional<QString>& id) {
    store(m_highlightedClockID, id, &AppModel::highlightedClockIDChanged);
}

// ---------------------------------------------------------------------------
// Settings window

void AppModel::setSettingsOpen(bool open) {
    // Closing the settings clears the highlighted clock. The signals fire only on a real change.
    if (open == m_isSettingsOpen) return;
    m_isSettingsOpen = open;
    Q_EMIT isSettingsOpenChanged();
    if (!open) setHighlightedClockID(std::nullopt);
    updateTickRate();
    Q_EMIT settingsOpenChanged(open);
}

void AppModel::setSelectedCategory(SettingsCategory category) {
    store(m_selectedCategory, category, &AppModel::selectedCategoryChanged);
    updateTickRate();
}

void AppModel::openSettings(std::optional<SettingsCategory> category) {
    if (category) setSelectedCategory(*category);
    // When the settings are already open, the UI is asked to bring them forward instead of opening
    // them again.
    if (!m_isSettingsOpen) {
        setSettingsOpen(true);
    } else {
        Q_EMIT showSettingsRequested();
    }
}

}  // namespace corvane
