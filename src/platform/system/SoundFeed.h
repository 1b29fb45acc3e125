#pragma once

#include "platform/system/AudioStream.h"

#include <QIODevice>

#include <memory>

namespace corvane {

// Feeds a sound to the audio output as it decodes. A thread of its own keeps
// a small buffer filled (half a second), so memory stays flat whatever the
// file's length, and the output's pulls only copy. Loops seek back to the
// first sample while the buffer still plays, so there is no gap. Every
// sample is scaled by a gain that can ramp, so a fade-in rises smoothly and
// a volume change is heard at once rather than after the buffer.
//
// Stopping never waits for the decoding thread: a read that hangs (a
// network home, a disk spinning up) is left to finish on that thread, which
// then ends by itself. The output may pull from any thread; the controls are
// the owner's.
class SoundFeed final : public QIODevice {
    Q_OBJECT
public:
    explicit SoundFeed(std::unique_ptr<AudioStream> stream, QObject* parent = nullptr);
    ~SoundFeed() override;

    // -1 forever, n further plays after the first.
    void setLoops(int loops);
    int loops() const;
    void setGain(float gain);
    float gain() const;
    // Moves the gain linearly to `target` over `frames` sample frames.
    void rampTo(float target, qint64 frames);

    // Starts decoding in `format`; after an end, from the first sample again.
    void start(AudioStream::Format format);
    // Stops decoding and drops what was buffered; returns at once.
    void halt();
    AudioStream::Format format() const;

    // Every sample of every play has been handed out, or decoding failed and
    // what decoded before has been.
    bool exhausted() const;
    // Why decoding stopped before the end; empty when it did not.
    QString fault() const;
    // Frames handed to the output since the last start.
    qint64 framesHandedOut() const;
    // Frames decoded but not yet handed out; never more than the capacity.
    qint64 bufferedFrames() const;
    qint64 capacityFrames() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    struct Core;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Shared with the decoding threads, which may outlive the feed.
    std::shared_ptr<Core> core_;
};

}  // namespace corvane
