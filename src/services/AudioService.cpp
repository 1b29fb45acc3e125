#include "services/AudioService.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/PulseAudio.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "services/BuiltInTone.h"
#include "services/SystemSounds.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

QString genericReason() { return tr("Audioausgabe nicht möglich"); }

// Why nothing sounds, with the output's reason where it gave one.
QString noOutput(const QString& reason) {
    if (reason.isEmpty() || reason == genericReason()) return tr("Audioausgabe nicht möglich.");
    return tr("Audioausgabe nicht möglich: %1.").arg(reason);
}

// The built-in tone could not sound either. Why the chosen sound was
// replaced still comes first: it is what the user can mend.
QString noOutputAfter(const std::optional<QString>& warning, const QString& reason) {
    if (!warning) return noOutput(reason);
    return tr("%1 Auch der Standardalarm kann nicht abgespielt werden: %2.")
        .arg(*warning, reason.isEmpty() ? genericReason() : reason);
}

// Why the tone plays instead of the chosen sound.
QString noSystemSound() { return tr("Systemklang nicht vorhanden – der integrierte Standardalarm wird verwendet."); }
QString noFileChosen() { return tr("Keine Datei gewählt – der integrierte Standardalarm wird verwendet."); }
QString fileNotFound() { return tr("Datei nicht gefunden – der integrierte Standardalarm wird verwendet."); }
QString notARegularFile() { return tr("Keine gewöhnliche Datei – der integrierte Standardalarm wird verwendet."); }

}  // namespace

AudioService::AudioService(QObject* parent)
    : AudioService(std::make_unique<StreamingSoundPlayerFactory>(), &PulseAudio::shared(), parent) {}

AudioService::AudioService(std::unique_ptr<SoundPlayerFactory> factory, AudioOutputStatus* output,
                           QObject* parent)
    : QObject(parent), factory_(std::move(factory)), output_(output) {
    // Told on the server's thread; posted, it arrives on ours. A posted call
    // to an object that is gone is dropped, and unwatch() below returns only
    // once no call is under way.
    if (output_)
        watcher_ = output_->watch([this] {
            QMetaObject::invokeMethod(this, [this] { Q_EMIT outputStateChanged(); }, Qt::QueuedConnection);
        });
}

AudioService::~AudioService() {
    if (output_) output_->unwatch(watcher_);
    for (auto& [channel, playback] : current_) {
        detach(playback);
        playback.player->stop();
    }
}

// --- sound resolution -------------------------------------------------------

std::optional<QString> AudioService::resolveSoundPath(const SoundSettings& sound) {
    switch (sound.source) {
    case SoundSource::builtIn:
        return std::nullopt;
    case SoundSource::system:
        return findSystemSound(sound.systemSoundName);
    case SoundSource::customFile:
        // A folder at the path is no sound: it would only fail later with a
        // misleading "could not be read".
        if (sound.customFilePath && !sound.customFilePath->isEmpty() && stampOf(*sound.customFilePath).regular)
            return *sound.customFilePath;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> AudioService::fallbackWarning(const SoundSettings& sound) {
    switch (sound.source) {
    case SoundSource::builtIn:
        return std::nullopt;
    case SoundSource::system:
        if (!resolveSoundPath(sound)) return noSystemSound();
        return std::nullopt;
    case SoundSource::customFile:
        if (!sound.customFilePath || sound.customFilePath->isEmpty()) return noFileChosen();
        if (!resolveSoundPath(sound)) {
            // Something is there, but no file to play: a pipe, a socket, a
            // device or a folder is not "missing", and the user looks for
            // it in vain if told so.
            if (stampOf(*sound.customFilePath).error == 0) return notARegularFile();
            return fileNotFound();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool AudioService::isChoiceWarning(const QString& warning) {
    return warning == noSystemSound() || warning == noFileChosen() || warning == fileNotFound() ||
           warning == notARegularFile();
}

QString AudioService::fileWarning(const SoundSettings& sound, SoundFileFault fault, const QString& reason) {
    if (fault == SoundFileFault::unreadable)
        return tr("Audiodatei konnte nicht gelesen werden (%1) – Standardalarm wird verwendet.").arg(asClause(reason));
    // A system sound is looked for in several folders; whatever else lies
    // there under its name, it is not one.
    if (sound.source == SoundSource::system) return noSystemSound();
    return fault == SoundFileFault::missing ? fileNotFound() : notARegularFile();
}

// The file to play, as the player's thread will find it; none for the tone.
std::optional<SoundPlayerFactory::Locate> AudioService::locator(const SoundSettings& sound) {
    switch (sound.source) {
    case SoundSource::builtIn:
        return std::nullopt;
    case SoundSource::system:
        return [name = sound.systemSoundName]() { return findSystemSound(name); };
    case SoundSource::customFile:
        if (!sound.customFilePath || sound.customFilePath->isEmpty()) return std::nullopt;
        return [path = *sound.customFilePath]() -> std::optional<QString> { return path; };
    }
    return std::nullopt;
}

std::unique_ptr<SoundPlayer> AudioService::makeTonePlayer(bool loop) {
    SoundPlayerResult made = factory_->fromData(builtInToneData(), "wav");
    if (made.player) made.player->setNumberOfLoops(loop ? -1 : 2);  // three beep groups
    return std::move(made.player);
}

AudioService::MadePlayer AudioService::makePlayer(const SoundSettings& sound) {
    MadePlayer result;
    // Not even a look at the file here: on a network home that does not
    // answer, or a disk that spins up, it would hold every window at the
    // ring. The player finds and reads it on its own thread.
    if (std::optional<SoundPlayerFactory::Locate> locate = locator(sound)) {
        result.player = factory_->fromFile(std::move(*locate));
        if (result.player) {
            result.player->setNumberOfLoops(sound.loop ? -1 : 0);
            return result;
        }
    }
    if (sound.source == SoundSource::customFile) result.warning = noFileChosen();
    result.player = makeTonePlayer(sound.loop);
    result.isFallback = true;
    return result;
}

const QByteArray& AudioService::builtInToneData() { return corvane::builtInToneData(); }
const QStringList& AudioService::systemSounds() { return corvane::systemSounds(); }
std::optional<QString> AudioService::findSystemSound(const QString& name) { return corvane::findSystemSound(name); }

// --- channels ---------------------------------------------------------------

float AudioService::targetVolume(const SoundSettings& sound) {
    return float(std::clamp<qint64>(sound.volume, 0, 100)) / 100.0f;
}

void AudioService::attach(Playback& playback) {
    playback.serial = nextSerial_++;
    const quint64 serial = playback.serial;
    SoundPlayer* player = playback.player.get();
    // Queued even though players already notify on the main thread: the end
    // handling must never run inside a caller's play() or stop().
    connect(
        player, &SoundPlayer::finished, this,
        [this, serial](bool ok) {
            playerEnded(serial, ok ? std::nullopt : std::optional<QString>(tr("Wiedergabefehler")));
        },
        Qt::QueuedConnection);
    connect(
        player, &SoundPlayer::decodeError, this,
        [this, serial](const QString& description) {
            playerEnded(serial, description.isEmpty() ? tr("Decodierfehler") : description);
        },
        Qt::QueuedConnection);
    connect(
        player, &SoundPlayer::refused, this, [this, serial] { playerRefused(serial); }, Qt::QueuedConnection);
    connect(
        player, &SoundPlayer::hearingChanged, this,
        [this, serial] {
            const auto it = findSerial(serial);
            if (it != current_.end()) Q_EMIT hearingChanged(it->first);
        },
        Qt::QueuedConnection);
    connect(
        player, &SoundPlayer::fileFailed, this,
        [this, serial](SoundFileFault fault, const QString& reason) { playerFileFailed(serial, fault, reason); },
        Qt::QueuedConnection);
}

void AudioService::detach(Playback& playback) {
    if (playback.player) disconnect(playback.player.get(), nullptr, this, nullptr);
}

void AudioService::play(AudioChannel channel, const SoundSettings& sound, const QString& owner,
                        double fadeSeconds, const QString& title) {
    stop(channel);
    MadePlayer made = makePlayer(sound);
    if (!made.player) {
        fallSilent(channel, outputFailure(nullptr), made.warning);
        return;
    }
    setLastWarning(made.warning);  // a clean start clears an old warning

    const bool fades = std::isfinite(fadeSeconds) && fadeSeconds > 0.0;
    const float target = targetVolume(sound);
    made.player->setVolume(fades ? 0.0f : target);
    made.player->setTitle(title);

    Playback playback{std::move(made.player), owner, made.isFallback, sound, 0, made.warning, title};
    attach(playback);
    SoundPlayer* player = playback.player.get();
    current_[channel] = std::move(playback);
    setOwner(channel, owner);

    if (!player->play()) {
        dropRefused(current_.find(channel));
        return;
    }
    if (fades) player->fadeTo(target, fadeSeconds);
}

void AudioService::stop(AudioChannel channel) {
    auto it = current_.find(channel);
    if (it != current_.end()) {
        // Cut the link first: a stopped player must not report an end.
        detach(it->second);
        it->second.player->stop();
        current_.erase(it);
    }
    playFailure_[slot(channel)].reset();
    setOwner(channel, std::nullopt);
}

std::map<AudioChannel, AudioService::Playback>::iterator AudioService::findSerial(quint64 serial) {
    return std::find_if(current_.begin(), current_.end(),
                        [serial](const auto& entry) { return entry.second.serial == serial; });
}

void AudioService::playerEnded(quint64 serial, const std::optional<QString>& failure) {
    auto it = findSerial(serial);
    if (it == current_.end()) return;  // stopped or replaced meanwhile
    const AudioChannel channel = it->first;
    playFailure_[slot(channel)].reset();
    Playback ended = std::move(it->second);
    current_.erase(it);
    detach(ended);

    if (!failure || ended.isFallback) {
        // Not even the built-in tone sounds any more: the channel falls
        // silent, and whoever rang it should learn why.
        if (failure) playFailure_[slot(channel)] = outputFailure(ended.player.get());
        setOwner(channel, std::nullopt);
        return;
    }

    const QString reason = tr("Audiodatei fehlerhaft (%1) – Standardalarm wird verwendet.").arg(asClause(*failure));
    ringTone(channel, std::move(ended), reason, reason);
}

// The sound's file turned out to give nothing to play, a moment after the
// start: the same fallback as at a start that knew at once, with the same
// words, and said again where a fault part-way is.
void AudioService::playerFileFailed(quint64 serial, SoundFileFault fault, const QString& reason) {
    auto it = findSerial(serial);
    if (it == current_.end()) return;  // stopped or replaced meanwhile
    const AudioChannel channel = it->first;
    Playback failed = std::move(it->second);
    current_.erase(it);
    detach(failed);
    const QString warning = fileWarning(failed.sound, fault, reason);
    ringTone(channel, std::move(failed), warning, warning);
}

// The chosen sound could not go on: the built-in tone takes over, once.
// `warning` says so while it plays; `before` is what comes before the
// tone's own failure, should it fail too.
void AudioService::ringTone(AudioChannel channel, Playback ended, const QString& warning,
                            const std::optional<QString>& before) {
    setLastWarning(warning);
    std::unique_ptr<SoundPlayer> tone = makeTonePlayer(ended.sound.loop);
    if (!tone) {
        fallSilent(channel, outputFailure(nullptr), before);
        Q_EMIT fellBack(channel);
        return;
    }
    tone->setVolume(targetVolume(ended.sound));
    tone->setTitle(ended.title);
    Playback fallback{std::move(tone), ended.owner, true, ended.sound, 0, before, ended.title};
    attach(fallback);
    SoundPlayer* player = fallback.player.get();
    current_[channel] = std::move(fallback);
    setOwner(channel, ended.owner);
    if (!player->play()) {
        // Refused at once: as silent as the sound it stands in for.
        dropRefused(current_.find(channel));
        return;
    }
    Q_EMIT fellBack(channel);
}

// The output turned the sound down only after play() had returned: the same
// end as a refusal from play() itself, only later.
void AudioService::playerRefused(quint64 serial) {
    auto it = findSerial(serial);
    if (it != current_.end()) dropRefused(it);
}

void AudioService::dropRefused(std::map<AudioChannel, Playback>::iterator it) {
    const AudioChannel channel = it->first;
    Playback refused = std::move(it->second);
    current_.erase(it);
    detach(refused);
    const QString reason = outputFailure(refused.player.get());
    // A sound the server lost on the way may still go as the tone; the tone
    // itself is not tried twice, so two sounds never take turns.
    if (!refused.isFallback) {
        const std::optional<QString> before = refused.warning;
        ringTone(channel, std::move(refused),
                 tr("Ton kann nicht abgespielt werden (%1) – Standardalarm wird verwendet.").arg(reason), before);
        return;
    }
    fallSilent(channel, reason, refused.warning);
    Q_EMIT fellBack(channel);
}

// Not even the built-in tone sounds: the channel falls silent and keeps
// `reason`, after `before` where the chosen sound was replaced already.
void AudioService::fallSilent(AudioChannel channel, const QString& reason, const std::optional<QString>& before) {
    playFailure_[slot(channel)] = reason;
    setLastWarning(noOutputAfter(before, reason));
    setOwner(channel, std::nullopt);
}

// --- observed fields --------------------------------------------------------

void AudioService::setOwner(AudioChannel channel, const std::optional<QString>& owner) {
    if (channel == AudioChannel::alarm) {
        if (alarmOwner_ == owner) return;
        alarmOwner_ = owner;
        Q_EMIT alarmOwnerChanged();
    } else {
        if (previewOwner_ == owner) return;
        previewOwner_ = owner;
        Q_EMIT previewOwnerChanged();
    }
}

bool AudioService::isOwner(AudioChannel channel, const QString& owner) const {
    const std::optional<QString>& current = channel == AudioChannel::alarm ? alarmOwner_ : previewOwner_;
    return current && *current == owner;
}

void AudioService::setLastWarning(const std::optional<QString>& warning) {
    if (lastWarning_ == warning) return;
    lastWarning_ = warning;
    Q_EMIT lastWarningChanged();
}

bool AudioService::isOutputSilent() const { return outputState() != OutputState::audible; }

OutputState AudioService::outputState() const { return output_ ? output_->outputState() : OutputState::audible; }

QString AudioService::whyOutputUnheard() const { return unheardReason(outputState()); }

QString AudioService::outputWarning(const QString& reason) { return noOutput(reason); }

// What the sound server knows is the cause the user can act on; what the
// player met comes next.
QString AudioService::outputFailure(const SoundPlayer* player) const {
    if (QString unheard = unheardReason(outputState()); !unheard.isEmpty()) return unheard;
    if (player && !player->playFailure().isEmpty()) return player->playFailure();
    return genericReason();
}

SoundPlayer* AudioService::currentPlayer(AudioChannel channel) const {
    const auto it = current_.find(channel);
    return it == current_.end() ? nullptr : it->second.player.get();
}

Hearing AudioService::hearing(AudioChannel channel) const {
    const SoundPlayer* player = currentPlayer(channel);
    return player ? player->hearing() : Hearing::pending;
}

QString AudioService::whyUnheard(AudioChannel channel) const {
    if (hearing(channel) != Hearing::unheard) return {};
    return outputFailure(currentPlayer(channel));
}

void AudioService::setSoundAwaited(bool awaited) {
    if (output_) output_->setSoundAwaited(awaited);
}

bool AudioService::isPlayingFallback(AudioChannel channel) const {
    const auto it = current_.find(channel);
    return it != current_.end() && it->second.isFallback;
}

}  // namespace corvane
