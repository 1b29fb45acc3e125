// The operations the views and settings pages call on the model: clock list
// and design edits, clock texts, timer controls, sound choice and preview,
// typed input and the alarm page's texts.

#include <QCollator>
#include <QFontDatabase>
#include <QPointer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "appmodel/AppModel.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/TimeZones.h"
#include "platform/system/AudioDecoder.h"
#include "services/SystemSounds.h"

namespace corvane {

namespace {

// Carries out the edits and queries that the views and settings pages make on the model. Each
// settings change goes through editSettings or editClock, one field per call. File choices go
// through m_media->pick, whose callback edits the settings once the copy exists. The two countdown
// and two stopwatch slots are checked with isTimerIndex before their per-slot arrays are read. The
// sound preview remembers the slot it plays for in m_previewSlot and keeps one pending problem,
// which the audio callbacks update. Typed colour and coordinate fields store and announce the raw
// text first, then validate it and write the settings only when it parses.
constexpr AudioChannel kPreview = AudioChannel::preview;

// Only slots 0 and 1 exist; each timer method checks this before indexing its per-slot arrays.
bool isTimerIndex(int index) {
    return index == 0 || index == 1;
}

// Blanks, not line breaks: a pasted line break makes the field invalid.
bool isBlank(QChar c) {
    // These code points are line and page separators that QChar::isSpace also counts as space;
    // returning false keeps them in the text, so trimBlanks never hides a pasted break from the
    // validators.
    switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case 0x0B:
        case 0x0C:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return false;
        default:
            return c.isSpace();
    }
}

// Scans inward from both ends and stops at the first non-blank, so a line break at an edge stops
// the trim: "  Berlin \n" becomes "Berlin \n", not "Berlin".
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// Prints each channel as two uppercase hex digits, e.g. (255, 128, 0) gives "#FF8000".
QString hexOf(int r, int g, int b) {
    return QString::asprintf("#%02X%02X%02X", r, g, b);
}

// Scales a 0..1 channel to 0..255 with lround, which rounds halves away from zero: 0.5 gives
// 127.5, then 128; results below 0 or above 255 are clamped.
int byteOf(float component) {
    return std::clamp(int(std::lround(double(component) * 255.0)), 0, 255);
}

// JPEG, PNG and the two names of HEIF photos, in this order. The dialog
// matches them in any case ("IMG_0001.HEIC").
const QStringList& imagePatterns() {
    // Built once on the first call and shared by both image pickers.
    static const QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                      QStringLiteral("*.heic"), QStringLiteral("*.heif")};
    return patterns;
}

// Every format the decoder plays, the same list the system sounds are
// picked from.
const QStringList& audioPatterns() {
    // Built once from soundExtensions(): an extension "wav" becomes the pattern "*.wav".
    static const QStringList patterns = [] {
        QStringList p;
        for (const QString& extension : soundExtensions()) p << QStringLiteral("*.") + extension;
        return p;
    }();
    return patterns;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock list

const std::array<const char*, 14>& AppModel::presetZones() {
    // The order matters: addClockInSettings takes the first of these zones that no clock uses yet.
    static const std::array<const char*, 14> zones{
        "America/New_York",    "Asia/Tokyo",     "Europe/London",       "Australia/Sydney",
        "America/Los_Angeles", "Asia/Shanghai",  "Asia/Dubai",          "Asia/Kolkata",
        "America/Sao_Paulo",   "Asia/Singapore", "Africa/Johannesburg", "Pacific/Auckland",
        "America/Chicago",     "Europe/Moscow"};
    return zones;
}

// Leaves the name empty when the city is the one the zone is already titled after, so the title
// follows the zone; any other city keeps its own name.
QString AppModel::clockNameForCity(const WorldCity& city) {
    return zoneCityName(city.tz) == city.name ? QString() : city.name;
}

// Does nothing once kMaxClocks clocks exist. The entry is filled before editSettings and moved
// into the list.
void AppModel::addClock(const WorldCity& city) {
    if (m_settings.clocks.size() >= std::size_t(kMaxClocks)) return;
    ClockEntry clock = ClockEntry::makeNew();
    clock.timeZoneID = city.tz;
    clock.name = clockNameForCity(city);
    editSettings([&](AppSettings& next) { next.clocks.push_back(std::move(clock)); });
}

void AppModel::replaceClock(QString clockID, const WorldCity& city) {
    // editClock returns false for an unknown ID, and then the name is left alone too.
    if (!editClock(clockID, [&](ClockEntry& c) { c.timeZoneID = city.tz; })) return;
    editClock(clockID, [&](ClockEntry& c) { c.name = clockNameForCity(city); });
}

void AppModel::removeClock(const QString& clockID) {
    // The last remaining clock cannot be removed, and unknown IDs are ignored; erase_if removes
    // every entry carrying that ID.
    if (m_settings.clocks.size() < 2 || !clockIndex(clockID)) return;
    editSettings([&](AppSettings& next) {
        std::erase_if(next.clocks, [&](const ClockEntry& c) { return c.id == clockID; });
    });
}

// Takes the first preset zone that no clock uses and falls back to "UTC" when all 14 are taken.
// Unlike addClock, it leaves the name as makeNew sets it.
void AppModel::addClockInSettings() {
    if (m_settings.clocks.size() >= std::size_t(kMaxClocks)) return;
    QString zone = QStringLiteral("UTC");
    for (const char* preset : presetZones()) {
        const QLatin1StringView id(preset);
        const bool used = std::any_of(m_settings.clocks.begin(), m_settings.clocks.end(),
                                      [&](const ClockEntry& c) { return c.timeZoneID == id; });
        if (!used) {
            zone = id;
            break;
        }
    }
    ClockEntry clock = ClockEntry::makeNew();
    clock.timeZoneID = zone;
    editSettings([&](AppSettings& next) { next.clocks.push_back(std::move(clock)); });
}

// The step is relative, e.g. -1 moves the clock up one place. The sum is taken in qint64 so a
// large step cannot overflow, and a target outside the list is ignored: index 0 with step -1 gives
// -1, so nothing happens.
void AppModel::moveClock(const QString& clockID, int step) {
    const std::optional<int> index = clockIndex(clockID);
    if (!index) return;
    const qint64 target = qint64(*index) + step;
    if (target < 0 || target >= qint64(m_settings.clocks.size())) return;
    moveClock(*index, int(target));
}

// ---------------------------------------------------------------------------
// Clock design

void AppModel::setClockDialStyle(QString clockID, std::optional<DialStyle> style) {
    // Choosing what the clock already shows is a choice all the same: an
    // image still being copied for it must not replace it.
    m_media->cancel(MediaPlace::clock(clockID));
    // Stops here for an unknown clock; otherwise the image is cleared so the chosen style is what
    // shows.
    if (!editClock(clockID, [&](ClockEntry& c) { c.dialStyle = style; })) return;
    editClock(clockID, [](ClockEntry& c) { c.dialImagePath.reset(); });
}

void AppModel::chooseDialImage(const QString& clockID, QWidget* asker) {
    // An unknown clock opens no dialog. The callback captures clockID by value and looks the clock
    // up again when the copy arrives.
    if (!clockIndex(clockID)) return;
    FileRequest request =
        FileRequest::images(tr("Zifferblatt-Bild für diese Uhr auswählen"), imagePatterns());
    request.asker = asker;
    m_media->pick(request, u"zifferblatt", MediaLibrary::kMaxDialImageFileBytes, MediaPlace::clock(clockID),
                  MediaLibrary::pictureProbe(),
                  [this, clockID](const QString& path) {
                      // The clock may be gone by the time the copy is there.
                      if (!editClock(clockID, [&](ClockEntry& c) { c.dialImagePath = path; })) return;
                      // After the path is stored, a clock without a dial style of its own gets a
                      // copy of the global style as it is at that moment. Later changes to the
                      // global style then no longer reach this clock.
                      const std::optional<int> index = clockIndex(clockID);
                      if (index && !m_settings.clocks[std::size_t(*index)].dialStyle) {
                          const DialStyle global = m_settings.dialStyle;
                          editClock(clockID, [&](ClockEntry& c) { c.dialStyle = global; });
                      }
                  });
}

// Returns nullopt for an unknown clock; otherwise the media library judges that clock's image.
std::optional<QString> AppModel::clockImageWarning(const QString& clockID) const {
    const std::optional<int> index = clockIndex(clockID);
    if (!index) return std::nullopt;
    return m_media->clockImageWarning(m_settings.clocks[std::size_t(*index)]);
}

void AppModel::resetClockDesign(QString clockID) {
    // Cancelling first keeps a copy that is still running from setting an image after the reset.
    // The three fields are cleared in separate edits, and an unknown clock stops after the first.
    m_media->cancel(MediaPlace::clock(clockID));
    if (!editClock(clockID, [](ClockEntry& c) { c.dialStyle.reset(); })) return;
    editClock(clockID, [](ClockEntry& c) { c.dialImagePath.reset(); });
    editClock(clockID, [](ClockEntry& c) { c.faceColor.reset(); });
}

// Does nothing for an unknown ID. The source is taken as a copy, so the loop, which also rewrites
// the source clock itself, reads the values from before the edit.
void AppModel::applyDesignToAllClocks(const QString& clockID) {
    const std::optional<int> index = clockIndex(clockID);
    if (!index) return;
    const ClockEntry source = m_settings.clocks[std::size_t(*index)];
    editSettings([&](AppSettings& next) {
        for (ClockEntry& c : next.clocks) {
            c.dialStyle = source.dialStyle;
            c.dialImagePath = source.dialImagePath;
            c.faceColor = source.faceColor;
        }
    });
}

void AppModel::setDialStyle(DialStyle style) {
    // A built-in style cancels any shared image still being copied and turns the custom dial off;
    // the stored image path is kept.
    m_media->cancel(MediaPlace::sharedDial());
    editSettings([&](AppSettings& next) { next.dialStyle = style; });
    editSettings([](AppSettings& next) { next.useCustomDial = false; });
}

// The callback stores the path before it switches the custom dial on.
void AppModel::chooseSharedDialImage(QWidget* asker) {
    FileRequest request = FileRequest::images(tr("Zifferblatt-Bild auswählen"), imagePatterns());
    request.asker = asker;
    m_media->pick(request, u"zifferblatt", MediaLibrary::kMaxDialImageFileBytes, MediaPlace::sharedDial(),
                  MediaLibrary::pictureProbe(),
                  [this](const QString& path) {
                      editSettings([&](AppSettings& next) { next.dialImagePath = path; });
                      editSettings([](AppSettings& next) { next.useCustomDial = true; });
                  });
}

// ---------------------------------------------------------------------------
// Clock texts

QString AppModel::clockTitle(const ClockEntry& clock) const {
    // Tried in order: the own name with blanks trimmed, so a name of only spaces counts as none;
    // then the zone's city title; for a clock on the local zone, the title of the current system
    // zone at m_now.
    const QString name = trimBlanks(clock.name);
    if (!name.isEmpty()) return name;
    if (!clock.timeZoneID.isEmpty()) return zoneCityTitle(clock.timeZoneID);
    return localClockTitle(m_zones->current(), m_now.toMSecsSinceEpoch());
}

// Like clockTitle, but without an own name it prefers the city found for the zone; for a local
// clock that city's name is wrapped by localClockTitle.
QString AppModel::clockPlaceTitle(const ClockEntry& clock) const {
    if (!trimBlanks(clock.name).isEmpty()) return clockTitle(clock);
    const WorldCity* city = cityForTimeZone(clock);
    if (!city) return clockTitle(clock);
    return clock.timeZoneID.isEmpty() ? localClockTitle(city->name) : city->name;
}

QTimeZone AppModel::clockZone(const QString& timeZoneID) {
    // An empty ID means the current system zone. Each ID is resolved once and cached, invalid ones
    // included. An invalid entry falls back to the current zone on every call, so the fallback
    // follows a change of the system zone.
    if (timeZoneID.isEmpty()) return m_zones->current();
    auto it = m_clockZones.find(timeZoneID);
    if (it == m_clockZones.end()) it = m_clockZones.emplace(timeZoneID, zoneForIdentifier(timeZoneID)).first;
    return it->second.isValid() ? it->second : m_zones->current();
}

// Keyed by the zone's ID. The value is the generic zone name, or the ID itself when there is no
// generic name.
const QString& AppModel::zoneName(const QTimeZone& zone) {
    const QByteArray key = zone.id();
    auto it = m_zoneNames.find(key);
    if (it == m_zoneNames.end()) {
        const QString id = QString::fromUtf8(key);
        QString name = timeZoneGenericName(id);
        it = m_zoneNames.emplace(key, name.isEmpty() ? id : name).first;
    }
    return it->second;
}

// Gives the zone name and UTC offset, plus the short date at m_now when withDate is set, each part
// joined by " · ".
QString AppModel::clockTexts(const ClockEntry& clock, bool withDate) {
    const QTimeZone zone = clockZone(clock);
    QString text = zoneName(zone) + QStringLiteral(" · ") + utcOffsetText(m_now, zone);
    if (withDate) text += QStringLiteral(" · ") + dateText(zone).shortDate.format(m_now);
    return text;
}

QString AppModel::utcOffsetText(const QDateTime& date, const QTimeZone& zone) {
    return utcOffsetLabel(zone.offsetFromUtc(date));
}

QString AppModel::worldTimeText(const QDateTime& date, const QTimeZone& zone, const QString& format) {
    // Shared copies as the key: a lookup on the tick costs no allocation.
    std::pair<QByteArray, QString> key{zone.id(), format};
    // One formatter is built per pair of zone and pattern and reused on later calls.
    auto it = m_customFormatters.find(key);
    if (it == m_customFormatters.end())
        it = m_customFormatters.emplace(std::move(key), DateFormatter::withPattern(format, zone)).first;
    return it->second.format(date);
}

const WorldCity* AppModel::cityForTimeZone(const ClockEntry& clock) const {
    // The city lookup is built on the first call, with the most populous cities first. A local
    // clock is looked up by the current zone's ID.
    if (!m_cityLookup) m_cityLookup = std::make_unique<CityLookup>(WorldCity::allMostPopulousFirst());
    if (!clock.timeZoneID.isEmpty()) return m_cityLookup->find(clock, clock.timeZoneID);
    return m_cityLookup->find(clock, QString::fromUtf8(m_zones->current().id()));
}

// ---------------------------------------------------------------------------
// Countdown and stopwatch controls

bool AppModel::canStartCountdown(int index) const {
    if (!isTimerIndex(index)) return false;
    // A start needs a duration of at least one second and an idle countdown.
    return countdownSettings(index).durationSeconds >= 1 && m_countdownStates[index] == CountdownState::idle;
}

void AppModel::countdownStart(int index) {
    if (!canStartCountdown(index)) return;
    // Clearing the stopped mark lets the status leave "Gestoppt" once the countdown starts; the
    // texts are refreshed at once rather than on the next tick.
    setCountdownStopped(index, false);
    m_countdowns[index].start(double(countdownSettings(index).durationSeconds));
    updateCountdownTexts(index);
}

void AppModel::toggleCountdown(int index) {
    if (!isTimerIndex(index)) return;
    switch (m_countdownStates[index]) {
        case CountdownState::running:
            m_countdowns[index].pause();
            break;
        case CountdownState::paused:
            m_countdowns[index].resume();
            break;
        // Clears the stopped mark even when countdownStart then refuses, e.g. for a zero duration,
        // so a stopped countdown shows "Bereit" again.
        case CountdownState::idle:
            setCountdownStopped(index, false);
            countdownStart(index);
            break;
    }
}

void AppModel::stopCountdown(int index) {
    // Stop only acts on a running or paused countdown and marks it stopped, so its status reads
    // "Gestoppt". resetCountdown works in any state and clears that mark, so the status reads
    // "Bereit".
    if (!isTimerIndex(index) || m_countdownStates[index] == CountdownState::idle) return;
    setCountdownStopped(index, true);
    m_countdowns[index].setAccumulated(0);
    m_countdowns[index].setState(CountdownState::idle);
}

void AppModel::resetCountdown(int index) {
    if (!isTimerIndex(index)) return;
    setCountdownStopped(index, false);
    m_countdowns[index].setAccumulated(0);
    m_countdowns[index].setState(CountdownState::idle);
}

QString AppModel::countdownStatusText(int index) const {
    if (!isTimerIndex(index)) return QString();
    switch (m_countdownStates[index]) {
        case CountdownState::idle:
            return m_countdownStopped[index] ? tr("Gestoppt") : tr("Bereit");
        case CountdownState::running:
            return tr("Läuft");
        case CountdownState::paused:
            return tr("Pausiert");
    }
    return QString();
}

void AppModel::toggleStopwatch(int index) {
    if (!isTimerIndex(index)) return;
    StopwatchService& s = m_stopwatches[index];
    // The switch reads the service's own state, while stopwatchStatusText reads the cached
    // m_stopwatchStates. A stopped stopwatch is reset and starts again from zero.
    switch (s.state()) {
        case StopwatchState::idle:
            s.start();
            break;
        case StopwatchState::running:
            s.pause();
            break;
        case StopwatchState::paused:
            s.resume();
            break;
        case StopwatchState::stopped:
            s.reset();
            s.start();
            break;
    }
}

QString AppModel::stopwatchStatusText(int index) const {
    if (!isTimerIndex(index)) return QString();
    switch (m_stopwatchStates[index]) {
        case StopwatchState::idle:
            return tr("Bereit");
        case StopwatchState::running:
            return tr("Läuft");
        case StopwatchState::paused:
            return tr("Pausiert");
        case StopwatchState::stopped:
            return tr("Gestoppt");
    }
    return QString();
}

// The QPointer makes the getter return 0, and the setter do nothing, once the model is gone. The
// index is checked again on each call.
IntBinding AppModel::countdownDurationBinding(int index, DurationComponent component) {
    QPointer<AppModel> self(this);
    return IntBinding{[self, index, component] {
                          return self && isTimerIndex(index) ? int(self->countdownDuration(index, component))
                                                             : 0;
                      },
                      [self, index, component](int value) {
                          if (self && isTimerIndex(index))
                              self->setCountdownDuration(index, component, value);
                      }};
}

bool AppModel::isStopwatchActive(int index) const {
    if (!isTimerIndex(index)) return false;
    const StopwatchState state = m_stopwatchStates[index];
    // Only running and paused count as active; idle and stopped do not.
    return state == StopwatchState::running || state == StopwatchState::paused;
}

// ---------------------------------------------------------------------------
// Sounds

void AppModel::chooseAlarmSoundFile(const SoundSlot& slot, QWidget* asker) {
    // An unknown slot opens no dialog. The callback picks the alarm or countdown list by the
    // slot's kind, then stores the path before it switches the source to the custom file.
    if (!sound(slot)) return;
    FileRequest request = FileRequest::sounds(tr("Alarmton auswählen"), audioPatterns());
    request.asker = asker;
    m_media->pick(request, u"ton", kMaxSoundFileBytes, soundPlace(slot), soundRefusal, [this, slot](const QString& path) {
        auto edit = [&](auto&& change) {
            editSettings([&](AppSettings& next) {
                SoundSettings& s = slot.kind == SoundSlot::Kind::alarm
                                       ? next.alarms[std::size_t(slot.index)].sound
                                       : next.countdowns[std::size_t(slot.index)].sound;
                change(s);
            });
        };
        edit([&](SoundSettings& s) { s.customFilePath = path; });
        edit([](SoundSettings& s) { s.source = SoundSource::customFile; });
    });
}

void AppModel::previewSound(const SoundSlot& slot) {
    const QString id = slot.id();
    // Pressing the test again for the slot that is playing stops it instead of restarting it.
    if (m_audio->isOwner(kPreview, id)) {
        m_audio->stop(kPreview);
        return;
    }
    const SoundSettings* s = sound(slot);
    if (!s) return;
    const SoundSettings copy = *s;  // the service may outlive this settings value
    // The slot is recorded before play so that warnings raised during play are matched to it. The
    // unheard mark starts cleared, and any warning is shown right after the start.
    m_previewSlot = id;
    m_previewUnheard = false;
    const QString what = slot.kind == SoundSlot::Kind::alarm ? tr("Wecker %1").arg(slot.index + 1)
                                                              : tr("Countdown %1").arg(slot.index + 1);
    m_audio->play(kPreview, copy, id, 0.0, tr("Tontest %1").arg(what));
    setPreviewProblem(previewWarning());
}

// Without this the button would only fail to turn into "Stopp", or the tone
// would sound where the user expected the file. What the editor says under
// the sound anyway is not said twice.
std::optional<std::pair<QString, QString>> AppModel::previewWarning() const {
    // Returns no problem when there is no warning, or when the test still plays for this slot and
    // the warning is about the sound choice, which the editor shows already. Otherwise it pairs
    // the slot with the warning text.
    const std::optional<QString>& warning = m_audio->lastWarning();
    if (!warning || (m_audio->isOwner(kPreview, m_previewSlot) && AudioService::isChoiceWarning(*warning)))
        return std::nullopt;
    return std::make_pair(m_previewSlot, *warning);
}

// The test's file turned out unreadable, or its sound failed part-way or was
// turned down after it started: the editor says why then, not only at the
// start.
void AppModel::previewFellBack(AudioChannel channel) {
    // Ignores other channels, and the case where no test has been played yet.
    if (channel != kPreview || m_previewSlot.isEmpty()) return;
    if (std::optional<std::pair<QString, QString>> problem = previewWarning()) setPreviewProblem(std::move(problem));
}

// A test that plays to no one (the server stopped answering, a sink that is
// no device) says so under its button, as one that could not start does,
// and takes the words back once it is heard.
void AppModel::previewHearingChanged(AudioChannel channel) {
    // Acts only while this slot owns the test. On the first switch to unheard, std::exchange saves
    // the problem shown before; once the sound is heard, that problem comes back. For example: no
    // problem, then unheard shows the output warning, then heard restores no problem.
    if (channel != kPreview || !m_audio->isOwner(kPreview, m_previewSlot)) return;
    const QString why = m_audio->whyUnheard(kPreview);
    if (!why.isEmpty()) {
        if (!std::exchange(m_previewUnheard, true)) m_previewProblemWhenHeard = m_previewProblem;
        setPreviewProblem(std::make_pair(m_previewSlot, AudioService::outputWarning(why)));
    } else if (m_audio->hearing(kPreview) == Hearing::heard && std::exchange(m_previewUnheard, false)) {
        setPreviewProblem(m_previewProblemWhenHeard);
    }
}

void AppModel::setPreviewProblem(std::optional<std::pair<QString, QString>> problem) {
    // Emits only on a real change, so the same warning repeated sends no signal.
    if (problem == m_previewProblem) return;
    m_previewProblem = std::move(problem);
    Q_EMIT previewProblemChanged();
}

std::optional<QString> AppModel::previewProblem(const SoundSlot& slot) const {
    // Only one problem is kept at a time, and it shows only under the slot it belongs to.
    if (!m_previewProblem || m_previewProblem->first != slot.id()) return std::nullopt;
    return m_previewProblem->second;
}

// ---------------------------------------------------------------------------
// Typed input

void AppModel::setCustomBackgroundHex(const QString& text) {
    // The raw text is stored and announced before it is checked, so the field keeps what was typed
    // even when it is invalid.
    if (text == m_customBackgroundHex) return;
    const QString old = m_customBackgroundHex;
    m_customBackgroundHex = text;
    Q_EMIT customBackgroundHexChanged();
    validateBackgroundHex(old);
}

void AppModel::validateBackgroundHex(const QString& old) {
    // An invalid text sets the error and leaves the stored colour as it was. A valid one is
    // written to the settings in hexOf's form, while the field keeps the typed text.
    if (m_customBackgroundHex == old) return;
    const std::optional<RGB> rgb = RGB::fromHex(m_customBackgroundHex);
    if (!rgb) {
        setBackgroundHexError(tr("Bitte eine Farbe im Format #RRGGBB eingeben."));
        return;
    }
    setBackgroundHexError(std::nullopt);
    const QString hex = hexOf(rgb->r, rgb->g, rgb->b);
    editSettings([&](AppSettings& next) { next.customBackgroundColor = hex; });
    editSettings([](AppSettings& next) { next.useCustomBackground = true; });
}

QColor AppModel::customBackgroundColor() const {
    // A stored colour that does not parse shows as a default-constructed RGB.
    const RGB rgb = RGB::fromHex(m_settings.customBackgroundColor).value_or(RGB{});
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Invalid colours are ignored. Going through setCustomBackgroundHex updates the field, its error
// and the settings together. The extra edit turns the custom background on even when the text was
// already equal and the setter returned early.
void AppModel::setCustomBackgroundColor(const QColor& color) {
    if (!color.isValid()) return;
    const QColor rgb = color.toRgb();
    setCustomBackgroundHex(hexOf(byteOf(rgb.redF()), byteOf(rgb.greenF()), byteOf(rgb.blueF())));
    editSettings([](AppSettings& next) { next.useCustomBackground = true; });
}

void AppModel::setBackgroundComponent(std::optional<int> red, std::optional<int> green,
                                      std::optional<int> blue) {
    // Starts from the stored colour, not the typed text. With "#102030" stored, red 300 and green
    // kKeepComponent, the result is "#FF2030".
    const RGB rgb = RGB::fromHex(m_settings.customBackgroundColor).value_or(RGB{});
    // 256 is how a slider without a value of its own says "keep".
    auto pick = [](std::optional<int> given, int kept) {
        return given && *given != kKeepComponent ? std::clamp(*given, 0, 255) : kept;
    };
    setCustomBackgroundHex(hexOf(pick(red, rgb.r), pick(green, rgb.g), pick(blue, rgb.b)));
    editSettings([](AppSettings& next) { next.useCustomBackground = true; });
}

void AppModel::applyBackgroundHex(const QString& hex) {
    // The following edit switches the background on even when the hex equals the current text.
    setCustomBackgroundHex(hex);
    editSettings([](AppSettings& next) { next.useCustomBackground = true; });
}

// Accepts a comma as the decimal point, the Unicode minus sign and degree signs anywhere. " 52,52°
// " gives 52.52 and "−13,4" gives -13.4. The trim comes first, so "52 °" keeps a trailing space
// once the sign is removed, and that text is rejected.
std::optional<double> AppModel::parseCoordinate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString cleaned = trimBlanks(*text);
    if (cleaned.isEmpty()) return std::nullopt;
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    cleaned.replace(QChar(0x2212), QLatin1Char('-'));
    cleaned.remove(QChar(0x00B0));
    // from_chars reads the C locale's form whatever LC_NUMERIC says; anything
    // left unread (a second point, a letter, a non-ASCII sign) is a typo.
    const std::string utf8 = cleaned.toStdString();
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    // from_chars does not take a leading '+', so a single '+' is skipped, but only when a digit or
    // other non-sign follows: "+5" reads 5, while "+", "+-5" and "++5" fail.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // The general format also takes exponents, e.g. "1e2" gives 100; "inf" and "nan" parse but are
    // rejected by isfinite.
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(value)) return std::nullopt;
    return value;
}

void AppModel::setLatitudeText(const QString& text) {
    if (text == m_latitudeText) return;
    // The old text is passed on so the validator can skip work when nothing changed.
    const QString old = std::exchange(m_latitudeText, text);
    Q_EMIT latitudeTextChanged();
    validateLatitudeText(old);
}

void AppModel::setLongitudeText(const QString& text) {
    if (text == m_longitudeText) return;
    const QString old = std::exchange(m_longitudeText, text);
    Q_EMIT longitudeTextChanged();
    validateLongitudeText(old);
}

void AppModel::validateLatitudeText(const QString& old) {
    validateCoordinate(true, old);
}

void AppModel::validateLongitudeText(const QString& old) {
    validateCoordinate(false, old);
}

void AppModel::validateCoordinate(bool latitude, const QString& old) {
    // An invalid number sets an example message and leaves the settings untouched. A valid one is
    // stored, and only its size decides the message: a latitude of 90 is fine, while 95 is stored
    // with the fallback note.
    if ((latitude ? m_latitudeText : m_longitudeText) == old) return;
    std::optional<QString>& error = latitude ? m_latitudeError : m_longitudeError;
    void (AppModel::*changed)() =
        latitude ? &AppModel::latitudeErrorChanged : &AppModel::longitudeErrorChanged;
    const std::optional<double> value = parseCoordinate(latitude ? m_latitudeText : m_longitudeText);
    if (!value) {
        store(error,
              std::optional<QString>(latitude ? tr("Bitte eine Zahl eingeben, z. B. 52,52")
                                              : tr("Bitte eine Zahl eingeben, z. B. 13,405")),
              changed);
        return;
    }
    // Stored even when out of range: the dusk then falls back to the fixed
    // schedule, which the message says.
    editSettings([&](AppSettings& next) { (latitude ? next.dusk.latitude : next.dusk.longitude) = *value; });
    const double limit = latitude ? 90.0 : 180.0;
    std::optional<QString> message;
    if (std::abs(*value) > limit)
        message = latitude ? tr("Gültig: −90 bis 90 (Fallback aktiv)")
                           : tr("Gültig: −180 bis 180 (Fallback aktiv)");
    store(error, message, changed);
}

// Drops names starting with '.' and adds the stored family. An exact, case-sensitive sort removes
// duplicates, and a case-insensitive sort in the app locale orders the rest; stable_sort keeps
// names that collate equal, such as ones differing only in case, in code point order.
QStringList AppModel::makeFontFamilies(const QStringList& installed, const QString& stored) {
    QStringList families;
    families.reserve(installed.size() + 1);
    for (const QString& family : installed)
        if (!family.startsWith(QLatin1Char('.'))) families << family;
    if (!stored.isEmpty()) families << stored;
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    QCollator collator(appQLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(families.begin(), families.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return families;
}

const QStringList& AppModel::fontFamilies() {
    // Built on the first call and returned from the cache on later ones.
    if (!m_cachedFontFamilies) {
        // The default is offered even when the font database names it
        // otherwise, so a user can always go back to it. The stored family
        // is listed as the family drawn for it: the default, or another
        // system's, by the font it stands for here.
        QStringList installed = QFontDatabase::families();
        const QString stored = fontFamilyToDraw(m_settings.fontFamily, [&installed](const QString& family) {
            return installed.contains(family);
        });
        installed << platformDefaultFontFamily();
        m_cachedFontFamilies = makeFontFamilies(installed, stored);
    }
    return *m_cachedFontFamilies;
}

// ---------------------------------------------------------------------------
// Alarm, radio and dusk texts

QString AppModel::nextAlarmText(const AlarmSettings& alarm) {
    // A disabled alarm, and one with no next occurrence, both read "Deaktiviert". The day is
    // compared in the current zone: "heute", "morgen", otherwise the weekday.
    if (!alarm.isEnabled) return tr("Deaktiviert");
    const QDateTime next = m_alarmService.nextOccurrence(alarm, m_now);
    if (!next.isValid()) return tr("Deaktiviert");
    const QTimeZone zone = m_zones->current();
    const QDate today = m_now.toTimeZone(zone).date();
    const QDate day = next.toTimeZone(zone).date();
    QString dayText;
    if (day == today)
        dayText = tr("heute");
    else if (day == today.addDays(1))
        dayText = tr("morgen");
    else
        dayText = weekdayFormatter().format(next);
    return tr("Nächster Alarm: %1, %2\u00A0Uhr").arg(dayText, hourMinuteFormatter().format(next));
}

QString AppModel::repeatText(const AlarmSettings& alarm) const {
    return repeatText(alarm, weekdaySymbols());
}

// Checked in order: all seven days, days 2 to 6 ("Montag bis Freitag"), days 1 and 7 (weekend),
// then none (one-time). Any other set lists the short names in the order of week, e.g. days 2 and
// 4 give those two names joined by ", ".
QString AppModel::repeatText(const AlarmSettings& alarm, const std::vector<WeekdayEntry>& week) {
    const WeekdaySet& days = alarm.weekdays;
    if (days.size() == 7) return tr("Täglich");
    if (days.mask() == WeekdaySet{2, 3, 4, 5, 6}.mask()) return tr("Montag bis Freitag");
    if (days.mask() == WeekdaySet{1, 7}.mask()) return tr("Am Wochenende");
    if (days.empty()) return tr("Einmalig – schaltet sich nach dem Klingeln aus");
    QStringList names;
    for (const WeekdayEntry& entry : week)
        if (days.contains(entry.weekday)) names << entry.shortName;
    return names.join(QStringLiteral(", "));
}

QString AppModel::brightnessText() const {
    return brightnessText(m_lastDusk.brightness, m_settings.theme);
}

// The percentage is rounded to a whole number, e.g. 0.456 gives "46". The wording depends on
// whether the dusk theme is active.
QString AppModel::brightnessText(double brightness, ThemeMode theme) {
    const QString percent = QString::asprintf("%.0f", brightness * 100.0);
    if (theme == ThemeMode::dusk) return tr("Aktuelle Helligkeit: %1\u00A0%").arg(percent);
    return tr("Helligkeit bei aktivem Dämmerungsmodus: %1\u00A0%").arg(percent);
}

// Enabled alarms are numbered by their place in the list, with disabled ones still counting, and
// the time is zero-padded (7:05 becomes "07:05"). Running or paused countdowns follow, each with
// its current text.
QStringList AppModel::alarmSummary() const {
    QStringList lines;
    const auto& alarms = m_settings.alarms;
    for (std::size_t i = 0; i < alarms.size(); ++i) {
        const AlarmSettings& a = alarms[i];
        if (!a.isEnabled) continue;
        lines << tr("Wecker %1 um %2:%3\u00A0Uhr")
                     .arg(qint64(i + 1))
                     .arg(a.hour, 2, 10, QLatin1Char('0'))
                     .arg(a.minute, 2, 10, QLatin1Char('0'));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const CountdownState state = m_countdownStates[i];
        if (state != CountdownState::running && state != CountdownState::paused) continue;
        lines << tr("Countdown %1 (%2)").arg(qint64(i + 1)).arg(m_countdownTexts[i]);
    }
    return lines;
}

}  // namespace corvane
