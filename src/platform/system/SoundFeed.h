#pragma once

#include "platform/system/AudioStream.h"
#include "platform/system/SoundPlayer.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>

namespace corvane {

// Feeds a sound to the audio output as it decodes. A thread of its own keeps
// six seconds decoded ahead and tops them up before they fall below five,
// so a read that hangs for a second or two (a disk spinning up, a busy
// network home) is never heard, while memory stays flat whatever the file's
// length (1.1 MB at 48 kHz stereo). The first samples go out as soon
// as they are decoded, not once the buffer is full. Loops seek back to the
// first sample while the buffer still plays, so there is no gap. Every
// sample is scaled by a gain that can ramp as it is handed out, so a fade-in
// rises smoothly and a volume change is heard at once rather than after the
// buffer.
//
// A sound file is opened on the decoding thread too, at the first start:
// its header and first frame are file reads like any other. Stopping never
// waits for that thread: a read or an open that hangs is left to finish
// there, and what it brings is dropped. A feed has at most one such thread;
// a start during a hang is taken up by it once the hang is over.
//
// The output takes the samples through a Tap, on any thread; the controls
// are the owner's.
class SoundFeed final : public QObject {
    Q_OBJECT
public:
    // What opening came to: the stream, or why there is none.
    struct Opened {
        std::unique_ptr<AudioStream> stream;
        SoundFileFault fault = SoundFileFault::unreadable;
        QString reason;
    };
    using Opener = std::function<Opened()>;

    // What one pull handed out: `bytes` of whole frames, and whether the
    // sound ended with them (every sample of every play handed out, or
    // decoding failed and what decoded before has been).
    struct Pulled {
        std::size_t bytes = 0;
        bool ended = false;
    };

    struct Core;

    // The output's side of a feed: copies what is decoded now, never waits
    // for the decoder, and may be used on any thread. It keeps the feed's
    // shared state alive, so it stays safe to use after the feed is gone.
    class Tap {
    public:
        Tap() = default;
        // Fills `data` with up to `bytes` bytes of interleaved signed 16-bit
        // frames in the feed's format; fewer, or none, while the decoder is
        // behind.
        Pulled pull(char* data, std::size_t bytes) const;
        explicit operator bool() const { return core_ != nullptr; }

    private:
        friend class SoundFeed;
        explicit Tap(std::shared_ptr<Core> core) : core_(std::move(core)) {}
        std::shared_ptr<Core> core_;
    };

    // A sound that is open already (the built-in tone, from memory).
    explicit SoundFeed(std::unique_ptr<AudioStream> stream, QObject* parent = nullptr);
    // A sound that `open` opens on the decoding thread, at the first start.
    explicit SoundFeed(Opener open, QObject* parent = nullptr);
    ~SoundFeed() override;

    Tap tap() const { return Tap(core_); }

    // -1 forever, n further plays after the first.
    void setLoops(int loops);
    int loops() const;
    void setGain(float gain);
    float gain() const;
    // Moves the gain linearly to `target` over `frames` sample frames.
    void rampTo(float target, qint64 frames);

    // Starts decoding in `format`; after an end, from the first sample
    // again. Returns at once; the sound is opened first if it is not yet.
    void start(AudioStream::Format format);
    // Stops decoding and drops what was buffered; returns at once.
    void halt();
    AudioStream::Format format() const;

    // Why decoding stopped before the end; empty when it did not.
    QString fault() const;
    // Frames handed to the output since the last start.
    qint64 framesHandedOut() const;
    // Frames decoded but not yet handed out; never more than the capacity.
    qint64 bufferedFrames() const;
    // What the buffer holds at most in the current format, in frames.
    qint64 capacityFrames() const;

Q_SIGNALS:
    // The opener gave no stream for the current start: nothing will come.
    // Never for a start that was halted or followed by another.
    void openFailed(corvane::SoundFileFault fault, const QString& reason);

private:
    // Shared with the decoding thread and the output's taps, which may
    // outlive the feed.
    std::shared_ptr<Core> core_;
};

}  // namespace corvane
