#include "platform/system/SoundFeed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvane {
namespace {

constexpr qint64 kChunkFrames = 1024;

}  // namespace

SoundFeed::SoundFeed(std::unique_ptr<AudioStream> stream, QObject* parent)
    : QIODevice(parent), stream_(std::move(stream)), format_(stream_->outputFormat()) {
    // Unbuffered: a gain change must reach the very next pull.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

SoundFeed::~SoundFeed() { join(); }

void SoundFeed::setLoops(int loops) {
    std::lock_guard lock(mutex_);
    loops_ = loops < 0 ? -1 : loops;
    loopsLeft_ = loops_;
}

int SoundFeed::loops() const {
    std::lock_guard lock(mutex_);
    return loops_;
}

void SoundFeed::setGain(float gain) {
    std::lock_guard lock(mutex_);
    gain_ = target_ = std::clamp(double(gain), 0.0, 1.0);
    rampLeft_ = 0;
    step_ = 0.0;
}

float SoundFeed::gain() const {
    std::lock_guard lock(mutex_);
    return float(gain_);
}

void SoundFeed::rampTo(float target, qint64 frames) {
    std::lock_guard lock(mutex_);
    target_ = std::clamp(double(target), 0.0, 1.0);
    if (frames <= 0) {
        gain_ = target_;
        rampLeft_ = 0;
        step_ = 0.0;
        return;
    }
    rampLeft_ = frames;
    step_ = (target_ - gain_) / double(frames);
}

AudioStream::Format SoundFeed::format() const {
    std::lock_guard lock(mutex_);
    return format_;
}

void SoundFeed::join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SoundFeed::halt() {
    join();
    std::lock_guard lock(mutex_);
    filled_ = readAt_ = 0;
}

void SoundFeed::start(AudioStream::Format format) {
    halt();
    if (everStarted_ && !stream_->rewind()) {
        std::lock_guard lock(mutex_);
        ended_ = true;
        fault_ = stream_->error();
        return;
    }
    stream_->setOutputFormat(format);
    {
        std::lock_guard lock(mutex_);
        format_ = stream_->outputFormat();
        // Half a second: enough to ride out a busy moment of the machine,
        // little enough to be nothing in memory.
        ring_.assign(size_t(std::max(kChunkFrames * 2, qint64(format_.sampleRate) / 2) * format_.channels), 0);
        filled_ = readAt_ = 0;
        stopping_ = ended_ = false;
        fault_.clear();
        loopsLeft_ = loops_;
        handedOut_ = 0;
    }
    everStarted_ = true;
    worker_ = std::thread([this] { run(); });
}

void SoundFeed::run() {
    const size_t channels = size_t(format_.channels);
    std::vector<qint16> chunk(size_t(kChunkFrames) * channels);
    bool playedAny = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || ring_.size() - filled_ >= chunk.size(); });
            if (stopping_) return;
        }
        const qint64 got = stream_->read(chunk.data(), kChunkFrames);
        if (got == 0) {
            bool again = false;
            {
                std::lock_guard lock(mutex_);
                // A play without a single sample would loop on the spot.
                again = loopsLeft_ != 0 && playedAny;
                if (loopsLeft_ > 0 && again) --loopsLeft_;
            }
            playedAny = false;
            if (again && stream_->rewind()) continue;
        }
        if (got <= 0) {
            std::lock_guard lock(mutex_);
            fault_ = stream_->error();  // empty at a clean end
            ended_ = true;
            return;
        }
        playedAny = true;
        std::lock_guard lock(mutex_);
        const size_t samples = size_t(got) * channels;
        size_t writeAt = (readAt_ + filled_) % ring_.size();
        const size_t first = std::min(samples, ring_.size() - writeAt);
        std::memcpy(ring_.data() + writeAt, chunk.data(), first * sizeof(qint16));
        std::memcpy(ring_.data(), chunk.data() + first, (samples - first) * sizeof(qint16));
        filled_ += samples;
    }
}

bool SoundFeed::exhausted() const {
    std::lock_guard lock(mutex_);
    return ended_ && filled_ == 0;
}

QString SoundFeed::fault() const {
    std::lock_guard lock(mutex_);
    return fault_;
}

qint64 SoundFeed::framesHandedOut() const {
    std::lock_guard lock(mutex_);
    return handedOut_;
}

qint64 SoundFeed::bufferedFrames() const {
    std::lock_guard lock(mutex_);
    return qint64(filled_) / std::max(1, format_.channels);
}

qint64 SoundFeed::capacityFrames() const {
    std::lock_guard lock(mutex_);
    return qint64(ring_.size()) / std::max(1, format_.channels);
}

qint64 SoundFeed::bytesAvailable() const {
    std::lock_guard lock(mutex_);
    // Until the end, more is always on its way: an empty buffer is a late
    // decoder, not the end of the sound.
    if (!ended_) return std::numeric_limits<qint32>::max();
    return qint64(filled_) * 2 + QIODevice::bytesAvailable();
}

qint64 SoundFeed::readData(char* data, qint64 maxSize) {
    qint64 bytes = 0;
    {
        std::lock_guard lock(mutex_);
        const int channels = std::max(1, format_.channels);
        const qint64 frameBytes = 2 * qint64(channels);
        const qint64 frames = std::min(maxSize / frameBytes, qint64(filled_) / channels);
        auto* out = reinterpret_cast<qint16*>(data);
        for (qint64 done = 0; done < frames;) {
            const qint64 run = std::min(frames - done, qint64(ring_.size() - readAt_) / channels);
            const qint16* in = ring_.data() + readAt_;
            qint16* dst = out + done * channels;
            if (rampLeft_ == 0 && gain_ >= 1.0) {
                std::memcpy(dst, in, size_t(run * frameBytes));
            } else {
                for (qint64 f = 0; f < run; ++f) {
                    if (rampLeft_ > 0) {
                        gain_ += step_;
                        if (--rampLeft_ == 0) gain_ = target_;
                    }
                    for (int c = 0; c < channels; ++c) {
                        const long v = std::lround(double(in[f * channels + c]) * gain_);
                        dst[f * channels + c] = qint16(std::clamp<long>(v, -32768, 32767));
                    }
                }
            }
            done += run;
            readAt_ = (readAt_ + size_t(run * channels)) % ring_.size();
        }
        filled_ -= size_t(frames * channels);
        handedOut_ += frames;
        bytes = frames * frameBytes;
    }
    if (bytes > 0) wake_.notify_one();
    return bytes;
}

}  // namespace corvane
