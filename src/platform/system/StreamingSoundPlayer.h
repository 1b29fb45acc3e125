#pragma once

#include "platform/system/AudioStream.h"
#include "platform/system/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class SoundFeed;

// Where a player's samples go: the default audio output, or a test that
// pulls by hand.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The sample format to deliver; none when there is no output device.
    virtual std::optional<AudioStream::Format> format() = 0;
    // Pulls from `feed` until stop(); false when the output refuses at
    // once. An output may also turn the start down a moment later, with
    // refused(). After stop() it no longer touches the feed and reports
    // nothing more.
    virtual bool start(SoundFeed* feed) = 0;
    virtual void stop() = 0;
    // Why the last format() or start() came to nothing, or the output gave
    // up, as words that follow "Ton kann nicht abgespielt werden: "; empty
    // when the output gave no reason.
    virtual QString failure() const { return {}; }

Q_SIGNALS:
    // The feed is exhausted and what it handed out has been heard.
    void playedOut();
    // The output could not be opened after start() had returned.
    void refused();
    // The output gave up while playing.
    void failed();
};

// The default audio output through QAudioSink, in 16-bit samples at the
// device's own rate, in stereo where it has two channels.
//
// Opening, starting, stopping and closing a QAudioSink wait on the sound
// server, at times for a tenth of a second; so the sink lives on an audio
// thread of its own and start() and stop() only post to it. Whether the
// device takes the sound is known a moment later (refused()); only "no
// device at all" is answered at once.
class DeviceSoundOutput final : public SoundOutput {
    Q_OBJECT
public:
    using SoundOutput::SoundOutput;
    ~DeviceSoundOutput() override;

    std::optional<AudioStream::Format> format() override;
    bool start(SoundFeed* feed) override;
    void stop() override;
    QString failure() const override { return failure_; }

    // Sinks not yet closed on the audio thread, of all outputs: a stopped
    // output is silent once its sink is gone. For tests and measurements.
    static int openSinks();

    class Sink;
    struct FeedLink;

private:
    void report(quint64 run, int what, const QString& reason);

    QAudioDevice device_;
    QAudioFormat format_;
    Sink* sink_ = nullptr;  // on the audio thread, deleted there
    std::shared_ptr<FeedLink> link_;
    quint64 run_ = 0;  // the current start; reports of earlier ones are dropped
    QString failure_;
};

// Plays a sound as it decodes. Loops, gain, the end and decoding faults are
// decided by our own feed, not by the output, so they behave the same on
// every sound server.
class StreamingSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    StreamingSoundPlayer(std::unique_ptr<AudioStream> stream, std::unique_ptr<SoundOutput> output,
                         QObject* parent = nullptr);
    ~StreamingSoundPlayer() override;

    double duration() const override;
    void setNumberOfLoops(int loops) override;
    int numberOfLoops() const override;
    void setVolume(float volume) override;
    float volume() const override;
    void fadeTo(float target, double seconds) override;
    bool play() override;
    QString playFailure() const override { return failure_; }
    void stop() override;
    bool isPlaying() const override;

    // For tests and measurements.
    SoundFeed* feed() const { return feed_; }

private:
    void playedOut();
    void refusedLate();
    void finish(const std::optional<QString>& fault, bool successfully);

    double duration_;
    SoundFeed* feed_;  // child
    std::unique_ptr<SoundOutput> output_;
    bool playing_ = false;
    QString failure_;
};

// Opens files and bytes with FFmpeg (header and first frame only) and wraps
// them in StreamingSoundPlayers.
class StreamingSoundPlayerFactory final : public SoundPlayerFactory {
public:
    using OutputMaker = std::function<std::unique_ptr<SoundOutput>()>;
    // Without a maker, players sound on the default audio output.
    explicit StreamingSoundPlayerFactory(OutputMaker makeOutput = {});

    SoundPlayerResult fromFile(const QString& path) override;
    SoundPlayerResult fromData(const QByteArray& bytes, const char* typeHint) override;

private:
    SoundPlayerResult wrap(std::unique_ptr<AudioStream> stream, const QString& error);
    OutputMaker makeOutput_;
};

}  // namespace corvane
