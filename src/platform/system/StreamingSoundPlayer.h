#pragma once

#include "platform/system/AudioStream.h"
#include "platform/system/PulseAudio.h"
#include "platform/system/SoundPlayer.h"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class SoundFeed;

// Why nothing played while the output is in `state` can be heard at all, as
// words that follow "Ton kann nicht abgespielt werden: "; empty while there
// is an output to hear it.
QString unheardReason(OutputState state);

// Where a player's samples go: the sound server, or a test that pulls by
// hand.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The sample format to deliver; none when nothing could be heard (no
    // server, no output device).
    virtual std::optional<AudioStream::Format> format() = 0;
    // Pulls from `feed` until stop(); false when the output refuses at
    // once. An output may also turn the sound down later, with refused():
    // when the server will not take it, or loses it. After stop() it no
    // longer touches the feed and reports nothing more.
    virtual bool start(SoundFeed* feed) = 0;
    virtual void stop() = 0;
    // Why the last format() or start() came to nothing, or the output gave
    // up, or what it plays is not heard now, as words that follow "Ton kann
    // nicht abgespielt werden: "; empty when the output gave no reason.
    virtual QString failure() const { return {}; }
    // What the desktop shows for the sound, for the starts that follow.
    virtual void setTitle(const QString& title) { (void)title; }
    // An output that cannot tell counts as heard.
    virtual Hearing hearing() const { return Hearing::heard; }

Q_SIGNALS:
    // The feed is exhausted and what it handed out has been heard.
    void playedOut();
    // The output turned the sound down, or lost it, after start() had
    // returned.
    void refused();
    void hearingChanged();
};

// A playback stream of our own on the sound server (PulseAudio, or
// PipeWire's pulse server), in 16-bit samples at the output's own rate.
//
// Everything that talks to the server happens on its connection's thread;
// start() and stop() only hand over and return. The server asks for samples
// and always gets them: what the feed has, then silence while the decoder
// is behind, so the sound is back as soon as the samples are.
class PulseSoundOutput final : public SoundOutput {
    Q_OBJECT
public:
    explicit PulseSoundOutput(PulseAudio& pulse = PulseAudio::shared(), QObject* parent = nullptr);
    ~PulseSoundOutput() override;

    std::optional<AudioStream::Format> format() override;
    bool start(SoundFeed* feed) override;
    void stop() override;
    QString failure() const override { return failure_; }
    void setTitle(const QString& title) override { title_ = title.toStdString(); }
    Hearing hearing() const override { return hearing_; }

    struct Link;

private:
    void ended(quint64 run, PlaybackEnd end);
    void heardAs(quint64 run, StreamHearing hearing);

    PulseAudio& pulse_;
    std::optional<AudioStream::Format> format_;
    std::shared_ptr<Link> link_;  // the current start's, shared with the server's thread
    quint64 playback_ = 0;
    quint64 run_ = 0;  // the current start; reports of earlier ones are dropped
    QString failure_;
    std::string title_;
    Hearing hearing_ = Hearing::pending;
};

// Plays a sound as it decodes. Loops, gain, the end and decoding faults are
// decided by our own feed, not by the output, so they behave the same on
// every sound server. A sound file is opened by the feed's thread: the
// output starts at once and hears silence until the first samples come.
class StreamingSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    StreamingSoundPlayer(std::unique_ptr<SoundFeed> feed, std::unique_ptr<SoundOutput> output,
                         QObject* parent = nullptr);
    ~StreamingSoundPlayer() override;

    void setNumberOfLoops(int loops) override;
    int numberOfLoops() const override;
    void setVolume(float volume) override;
    float volume() const override;
    void fadeTo(float target, double seconds) override;
    void setTitle(const QString& title) override;
    bool play() override;
    QString playFailure() const override;
    void stop() override;
    bool isPlaying() const override;
    Hearing hearing() const override;

    // For tests and measurements.
    SoundFeed* feed() const { return feed_; }

private:
    void playedOut();
    void refusedLate();
    void openFailed(SoundFileFault fault, const QString& reason);

    SoundFeed* feed_;  // child
    std::unique_ptr<SoundOutput> output_;
    bool playing_ = false;
    QString failure_;
};

// Wraps sounds in StreamingSoundPlayers, opened with FFmpeg (header and
// first frame only): bytes at once, files on the player's own thread.
class StreamingSoundPlayerFactory final : public SoundPlayerFactory {
public:
    using OutputMaker = std::function<std::unique_ptr<SoundOutput>()>;
    // Without a maker, players sound on the user's sound server.
    explicit StreamingSoundPlayerFactory(OutputMaker makeOutput = {});

    std::unique_ptr<SoundPlayer> fromFile(Locate locate) override;
    SoundPlayerResult fromData(const QByteArray& bytes, const char* typeHint) override;

private:
    OutputMaker makeOutput_;
};

}  // namespace corvane
