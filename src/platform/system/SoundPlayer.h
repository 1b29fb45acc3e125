#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// Why a sound's file gave nothing to play.
enum class SoundFileFault {
    missing,     // nothing by that name
    notAFile,    // a folder, pipe, socket or device
    unreadable,  // there, but no sound could be read from it
};

// Whether a sound that plays reaches a listener, as far as its output can
// tell: not yet known, heard, or not (playFailure() says why).
enum class Hearing { pending, heard, unheard };

// One sound, ready to play. Everything the audio service decides on (loops,
// volume, fades, the end, a file that gives nothing) comes from here, so the
// service can be driven by a fake in tests and never depends on what an
// audio backend happens to do.
//
// Notifications are always delivered on the main thread, queued, never from
// inside play() or stop().
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SoundPlayer() override = default;

    // -1 plays forever; n plays the sound n more times after the first.
    virtual void setNumberOfLoops(int loops) = 0;
    virtual int numberOfLoops() const = 0;
    // Linear gain 0 ... 1.
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // Moves the gain from where it is now to `target` over `seconds` of
    // playback, evenly per sample.
    virtual void fadeTo(float target, double seconds) = 0;
    // What the desktop's mixers show for the sound while it plays, such as
    // "Wecker 1"; before play().
    virtual void setTitle(const QString& title) { (void)title; }
    // False when the sound cannot be played (e.g. no output device).
    virtual bool play() = 0;
    // Why the last play() returned false or was refused, or playing ended
    // with an error, or the sound is not heard now, as German words that
    // follow "Ton kann nicht abgespielt werden: "; empty when the output
    // gave no reason.
    virtual QString playFailure() const { return {}; }
    // A player whose output cannot tell counts as heard while it plays.
    virtual Hearing hearing() const { return isPlaying() ? Hearing::heard : Hearing::pending; }
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    // The sound played out (successfully) or the output gave up (not).
    void finished(bool successfully);
    // play() returned true but the output turned the sound down a moment
    // later: the same as a play() that returned false, with playFailure().
    void refused();
    // Decoding failed while playing; the text may be empty.
    void decodeError(const QString& description);
    // The sound's file could not be found, opened or read, or holds no
    // audio: nothing of it sounded and the player has stopped. `reason` is
    // a German sentence for an unreadable file. A file is looked at only
    // once play() has returned, since that may wait on the file system.
    void fileFailed(corvane::SoundFileFault fault, const QString& reason);
    // hearing() changed while the sound plays.
    void hearingChanged();
};

// A player, or a German description of why none could be made.
struct SoundPlayerResult {
    std::unique_ptr<SoundPlayer> player;
    QString error;
};

// Creates players. The audio service owns one; tests hand it a fake.
class SoundPlayerFactory {
public:
    // Names a sound's file: its path, or none when there is no file to
    // play. Asked on the player's own thread, as finding the file may wait
    // on the file system.
    using Locate = std::function<std::optional<QString>()>;

    virtual ~SoundPlayerFactory() = default;
    // Never fails at once: the file is found, opened and read only when the
    // player plays, and what goes wrong then comes as fileFailed().
    virtual std::unique_ptr<SoundPlayer> fromFile(Locate locate) = 0;
    // `typeHint` names the container (e.g. "wav") so detection can't guess
    // wrong on in-memory data.
    virtual SoundPlayerResult fromData(const QByteArray& bytes, const char* typeHint) = 0;
};

}  // namespace corvane
