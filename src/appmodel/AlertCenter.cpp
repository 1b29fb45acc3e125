#include "appmodel/AlertCenter.h"

#include "platform/Text.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {
constexpr AudioChannel kAlarm = AudioChannel::alarm;
constexpr AudioChannel kPreview = AudioChannel::preview;
}  // namespace

AlertCenter::AlertCenter(AudioService& audio, QObject* parent) : QObject(parent), audio_(audio) {
    connect(&audio_, &AudioService::alarmOwnerChanged, this, &AlertCenter::ownerChanged);
    connect(&audio_, &AudioService::fellBack, this, &AlertCenter::fellBack);
    connect(&audio_, &AudioService::outputStateChanged, this, &AlertCenter::outputChanged);
    connect(&audio_, &AudioService::hearingChanged, this, &AlertCenter::hearingChanged);
}

AlertCenter::~AlertCenter() { disconnect(&audio_, nullptr, this, nullptr); }

bool AlertCenter::isOpen(const QString& id) const {
    return std::any_of(alerts_.begin(), alerts_.end(), [&](const AlertItem& a) { return a.id == id; });
}

AlertItem* AlertCenter::find(const QString& id) {
    const auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](const AlertItem& a) { return a.id == id; });
    return it == alerts_.end() ? nullptr : &*it;
}

void AlertCenter::raise(const AlertItem& alert, const std::optional<SoundSettings>& sound, double fadeSeconds,
                        const QString& title) {
    alerts_.push_back(alert);
    if (sound) sounds_[alert.id] = *sound;
    titles_[alert.id] = title;
    Q_EMIT alertsChanged();
    if (sound) ring(alert.id, *sound, fadeSeconds);
}

void AlertCenter::ringInsteadOfRadio(const QString& id, const SoundSettings& sound, double fadeSeconds) {
    sounds_[id] = sound;
    ring(id, sound, fadeSeconds);
    if (!radioFallback_.contains(id)) {
        radioFallback_.insert(id);
        Q_EMIT radioFallbackAlertsChanged();
    }
}

void AlertCenter::ring(const QString& id, const SoundSettings& sound, double fadeSeconds) {
    if (quiet_) return;
    ++changing_;
    audio_.stop(kPreview);
    outputChangesAtRing_ = outputChanges_;
    const auto title = titles_.find(id);
    audio_.play(kAlarm, sound, id, fadeSeconds, title == titles_.end() ? QString() : title->second);
    --changing_;
    lastOwner_ = audio_.alarmOwner();
    if (audio_.isOwner(kAlarm, id)) {
        setSilenced(std::nullopt);
        followHearing(id);
        return;
    }
    noteSilent(id);
}

void AlertCenter::stopRinging() {
    ++changing_;
    audio_.stop(kAlarm);
    --changing_;
    lastOwner_.reset();
}

void AlertCenter::dismiss(const QString& id) {
    const bool owned = audio_.isOwner(kAlarm, id);
    if (owned) stopRinging();

    const auto removed = std::remove_if(alerts_.begin(), alerts_.end(), [&](const AlertItem& a) { return a.id == id; });
    const bool hadAlert = removed != alerts_.end();
    alerts_.erase(removed, alerts_.end());
    sounds_.erase(id);
    titles_.erase(id);
    unheardLines_.erase(id);
    if (silenced_ == id) setSilenced(std::nullopt);
    const bool hadFallback = radioFallback_.remove(id);
    if (hadAlert) Q_EMIT alertsChanged();
    if (hadFallback) Q_EMIT radioFallbackAlertsChanged();

    if (owned && !alerts_.empty()) ringNewestLooping(QString());
}

void AlertCenter::silence() {
    quiet_ = true;
    setSilenced(std::nullopt);
    stopRinging();
}

// A newer alert that is waiting for the radio keeps the channel free.
void AlertCenter::ringNewestLooping(const QString& except) {
    for (auto it = alerts_.rbegin(); it != alerts_.rend(); ++it) {
        const auto sound = sounds_.find(it->id);
        if (sound == sounds_.end()) return;
        if (!sound->second.loop || it->id == except) continue;
        ring(it->id, sound->second, 0.0);
        return;
    }
}

void AlertCenter::ownerChanged() {
    const std::optional<QString> owner = audio_.alarmOwner();
    if (changing_ > 0 || quiet_) {
        lastOwner_ = owner;
        return;
    }
    const std::optional<QString> previous = std::exchange(lastOwner_, owner);
    if (owner || !previous) return;
    if (audio_.playFailure(kAlarm)) {
        // Not even the built-in tone sounds: the output failed.
        noteSilent(*previous);
        return;
    }
    // Played out: a looping alarm still open rings again.
    if (!alerts_.empty()) ringNewestLooping(*previous);
}

// The tone took over: the file turned out unreadable once its player looked
// at it, broke off part-way, or the server would not take its stream. The
// ringing alert says why.
void AlertCenter::fellBack(AudioChannel channel) {
    if (channel != kAlarm) return;
    const std::optional<QString>& owner = audio_.alarmOwner();
    const std::optional<QString>& warning = audio_.lastWarning();
    if (owner && warning) addLine(*owner, *warning);
}

void AlertCenter::outputChanged() {
    ++outputChanges_;
    ringSilencedAgain();
}

// An alert silenced by a failed output rings again once the output is back;
// until then its line says why it cannot, as the output says now.
void AlertCenter::ringSilencedAgain() {
    if (quiet_ || !silenced_ || audio_.alarmOwner()) return;
    const QString id = *silenced_;
    const auto sound = sounds_.find(id);
    if (!isOpen(id) || sound == sounds_.end()) {
        setSilenced(std::nullopt);
        return;
    }
    if (isOutputUnavailable(audio_.outputState())) {
        setUnheardLine(id, audio_.whyOutputUnheard());
        return;
    }
    ring(id, sound->second, 0.0);
}

void AlertCenter::hearingChanged(AudioChannel channel) {
    if (channel != kAlarm || quiet_) return;
    if (const std::optional<QString>& owner = audio_.alarmOwner()) followHearing(*owner);
}

// The ringing alert's line follows what the output says of its sound: gone
// once it is heard, there while it plays to no one.
void AlertCenter::followHearing(const QString& id) {
    switch (audio_.hearing(kAlarm)) {
    case Hearing::heard:
        clearUnheardLine(id);
        break;
    case Hearing::unheard:
        setUnheardLine(id, audio_.whyUnheard(kAlarm));
        break;
    case Hearing::pending:
        break;
    }
}

// An alert whose sound could not start, or stopped, says why; else the user
// would only learn of it by missing the alarm.
void AlertCenter::noteSilent(const QString& id) {
    const std::optional<QString>& why = audio_.playFailure(kAlarm);
    if (!why || !isOpen(id)) return;
    setUnheardLine(id, *why);
    setSilenced(id);
    // The output changed again while this failure was on its way: that
    // change is the one to ring at, and no other may follow.
    if (outputChanges_ != outputChangesAtRing_ && !isOutputUnavailable(audio_.outputState()))
        QMetaObject::invokeMethod(this, &AlertCenter::ringSilencedAgain, Qt::QueuedConnection);
}

void AlertCenter::setSilenced(const std::optional<QString>& id) {
    if (silenced_ == id) return;
    silenced_ = id;
    audio_.setSoundAwaited(silenced_.has_value());
}

// One line per alert: a new reason replaces the one before.
void AlertCenter::setUnheardLine(const QString& id, const QString& reason) {
    if (!isOpen(id) || reason.isEmpty()) return;
    const QString line = tr("Ton kann nicht abgespielt werden: %1.").arg(reason);
    QString& shown = unheardLines_[id];
    if (shown == line) return;
    if (!shown.isEmpty()) removeLine(id, shown);
    shown = line;
    addLine(id, line);
}

void AlertCenter::clearUnheardLine(const QString& id) {
    const auto it = unheardLines_.find(id);
    if (it == unheardLines_.end()) return;
    const QString line = it->second;
    unheardLines_.erase(it);
    removeLine(id, line);
}

void AlertCenter::addLine(const QString& id, const QString& line) {
    AlertItem* alert = find(id);
    if (!alert || alert->subtitle.split(QLatin1Char('\n')).contains(line)) return;
    alert->subtitle += QLatin1Char('\n') + line;
    Q_EMIT alertsChanged();
}

void AlertCenter::removeLine(const QString& id, const QString& line) {
    AlertItem* alert = find(id);
    if (!alert) return;
    QStringList lines = alert->subtitle.split(QLatin1Char('\n'));
    // The first line is the alert's own (its date or delay), never a note.
    if (lines.size() < 2 || !lines.mid(1).contains(line)) return;
    lines.removeAll(line);
    alert->subtitle = lines.join(QLatin1Char('\n'));
    Q_EMIT alertsChanged();
}

}  // namespace corvane
