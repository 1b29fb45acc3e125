#pragma once

#include "platform/system/AudioStream.h"

#include <QIODevice>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {

// Feeds a sound to the audio output as it decodes. A thread of its own keeps
// a small buffer filled (half a second), so memory stays flat whatever the
// file's length, and the output's pulls only copy. Loops seek back to the
// first sample while the buffer still plays, so there is no gap. Every
// sample is scaled by a gain that can ramp, so a fade-in rises smoothly and
// a volume change is heard at once rather than after the buffer.
//
// The output may pull from any thread; the controls are the owner's.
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
    // Stops decoding and drops what was buffered.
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

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void run();
    void join();

    std::unique_ptr<AudioStream> stream_;  // the worker's alone while it runs
    std::thread worker_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // room in the buffer, or time to stop
    AudioStream::Format format_;
    std::vector<qint16> ring_;
    size_t readAt_ = 0;  // in samples
    size_t filled_ = 0;  // in samples
    bool stopping_ = false;
    bool ended_ = false;
    bool everStarted_ = false;
    QString fault_;
    int loops_ = 0;
    int loopsLeft_ = 0;
    double gain_ = 1.0;
    double target_ = 1.0;
    double step_ = 0.0;
    qint64 rampLeft_ = 0;
    qint64 handedOut_ = 0;
};

}  // namespace corvane
