#pragma once

#include "model/Settings.h"
#include "platform/system/PulseAudio.h"
#include "platform/system/SoundPlayer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace corvane {

enum class AudioChannel { alarm, preview };

// Plays alarm, countdown and preview sounds on two independent channels.
// Each channel plays at most one sound and remembers who started it, so the
// alert or editor that started a sound can ask whether it still plays and
// stop it. Whatever goes wrong with a chosen sound, the built-in tone plays
// instead and lastWarning says why: the alarm is never silent without a
// reason. Nothing here waits on a file or the sound server: a sound's file
// is found and read by its player, and what is wrong with it comes a moment
// after play(), as fellBack.
//
// Main thread only. Owner and warning signals fire only on a real change.
class AudioService : public QObject {
    Q_OBJECT
public:
    // Plays through FFmpeg and the default audio output; asks the sound
    // server whether the output is silent.
    explicit AudioService(QObject* parent = nullptr);
    // `output` may be null (nothing is ever silent) and must outlive us; it
    // is watched for changes.
    AudioService(std::unique_ptr<SoundPlayerFactory> factory, AudioOutputStatus* output,
                 QObject* parent = nullptr);
    ~AudioService() override;

    // Starts `sound` on `channel`, replacing what it played. Success shows
    // in the owner, failure in lastWarning. With fadeSeconds > 0 the volume
    // rises from 0 to the sound's volume over that time. `title` names what
    // rings where the desktop shows the sound ("Wecker 1").
    void play(AudioChannel channel, const SoundSettings& sound, const QString& owner, double fadeSeconds = 0.0,
              const QString& title = {});
    // Stops the channel without an end notification and clears its owner.
    void stop(AudioChannel channel);
    // Sets the owner field alone; the player is not touched.
    void setOwner(AudioChannel channel, const std::optional<QString>& owner);
    bool isOwner(AudioChannel channel, const QString& owner) const;

    const std::optional<QString>& alarmOwner() const { return alarmOwner_; }
    const std::optional<QString>& previewOwner() const { return previewOwner_; }
    const std::optional<QString>& lastWarning() const { return lastWarning_; }
    // Why the channel could not sound at all, not even as the built-in tone
    // ("kein Soundserver erreichbar"): at its last start, or when the tone
    // failed while playing. None while it sounds or after a normal end. Set
    // before play() returns, or when the output turns the start down a
    // moment later, and before the owner is cleared.
    const std::optional<QString>& playFailure(AudioChannel channel) const {
        return playFailure_[slot(channel)];
    }
    // Whether what the channel plays reaches a listener now: pending while
    // nothing plays or the output has not said yet.
    Hearing hearing(AudioChannel channel) const;
    // Why the channel's sound is not heard while it plays ("der Soundserver
    // antwortet nicht"); empty while it is, or nothing plays.
    QString whyUnheard(AudioChannel channel) const;
    // Sound is wanted though the alarm channel may be silent: an alert waits
    // for the output to come back and ring. A missing server is looked for
    // often then.
    void setSoundAwaited(bool awaited);

    // The default output is muted or nearly silent. Answered from a cache;
    // never waits.
    bool isOutputSilent() const;
    // Whether the output is muted or missing, and which.
    OutputState outputState() const;
    // Why nothing played now could be heard, as words that follow "Ton kann
    // nicht abgespielt werden: "; empty while there is an output to hear it.
    QString whyOutputUnheard() const;
    // "Audioausgabe nicht möglich: …", with `reason` as the output gave it.
    static QString outputWarning(const QString& reason);

    // The local file `sound` plays, if it is a system sound or own file that
    // exists as a regular file; none for the built-in tone.
    static std::optional<QString> resolveSoundPath(const SoundSettings& sound);
    // Why `sound` will fall back to the built-in tone before even trying to
    // read it; none when the tone is chosen or the file is there. Looks at
    // the file: not for the main thread when the file may hang.
    static std::optional<QString> fallbackWarning(const SoundSettings& sound);
    // Whether `warning` is one fallbackWarning gives: about the choice of the
    // sound, which the sound editor shows under it anyway.
    static bool isChoiceWarning(const QString& warning);

    struct MadePlayer {
        std::unique_ptr<SoundPlayer> player;  // null when not even the tone could be made
        bool isFallback = false;              // plays the built-in tone
        std::optional<QString> warning;
    };
    // A player for `sound`, or for the built-in tone when the sound names
    // no file. Never looks at the file: its player tells later whether it
    // plays.
    MadePlayer makePlayer(const SoundSettings& sound);

    static const QByteArray& builtInToneData();
    static const QStringList& systemSounds();
    static std::optional<QString> findSystemSound(const QString& name);

    // What the channel plays now: for tests and diagnostics.
    SoundPlayer* currentPlayer(AudioChannel channel) const;
    bool isPlayingFallback(AudioChannel channel) const;

Q_SIGNALS:
    void alarmOwnerChanged();
    void previewOwnerChanged();
    void lastWarningChanged();
    // The channel's sound could not go on, or its file turned out unusable
    // after play(), and the built-in tone took over, or not even that could
    // sound: lastWarning says which.
    void fellBack(AudioChannel channel);
    // outputState() changed: a server came or went, a device, the mute.
    void outputStateChanged();
    // hearing() of the channel changed while its sound plays.
    void hearingChanged(AudioChannel channel);

private:
    struct Playback {
        std::unique_ptr<SoundPlayer> player;
        QString owner;
        bool isFallback = false;
        SoundSettings sound;
        quint64 serial = 0;  // identifies this playback in queued notifications
        std::optional<QString> warning;  // why a fallback plays, as lastWarning
        QString title;
    };

    std::unique_ptr<SoundPlayer> makeTonePlayer(bool loop);
    void attach(Playback& playback);
    void detach(Playback& playback);
    void playerEnded(quint64 serial, const std::optional<QString>& failure);
    void playerRefused(quint64 serial);
    void playerFileFailed(quint64 serial, SoundFileFault fault, const QString& reason);
    static QString fileWarning(const SoundSettings& sound, SoundFileFault fault, const QString& reason);
    static std::optional<SoundPlayerFactory::Locate> locator(const SoundSettings& sound);
    // The output would not play `it`'s sound: the channel falls silent and
    // keeps why.
    void dropRefused(std::map<AudioChannel, Playback>::iterator it);
    void ringTone(AudioChannel channel, Playback ended, const QString& warning, const std::optional<QString>& before);
    void fallSilent(AudioChannel channel, const QString& reason, const std::optional<QString>& before);
    std::map<AudioChannel, Playback>::iterator findSerial(quint64 serial);
    void setLastWarning(const std::optional<QString>& warning);
    QString outputFailure(const SoundPlayer* player) const;
    static std::size_t slot(AudioChannel channel) { return channel == AudioChannel::alarm ? 0 : 1; }
    static float targetVolume(const SoundSettings& sound);

    std::unique_ptr<SoundPlayerFactory> factory_;
    AudioOutputStatus* output_ = nullptr;
    int watcher_ = 0;
    std::map<AudioChannel, Playback> current_;
    std::optional<QString> alarmOwner_;
    std::optional<QString> previewOwner_;
    std::optional<QString> lastWarning_;
    std::array<std::optional<QString>, 2> playFailure_;
    quint64 nextSerial_ = 1;
};

}  // namespace corvane
