#include "platform/system/SoundFeed.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

constexpr size_t kChunkFrames = 1024;
// Six seconds held, topped up once half a second has played: never less
// than five and a half ahead while the file reads as it should.
constexpr size_t kBufferSeconds = 6;
constexpr size_t kRefillDivisor = 2;  // half a second

}  // namespace

struct SoundFeed::Core {
    // Held by the one thread that opens and reads the stream: a new start
    // waits, on its own thread, for an open or read an earlier run left
    // hanging.
    std::mutex streamMutex;
    std::unique_ptr<AudioStream> stream;
    Opener open;              // until the stream is open
    bool streamRead = false;  // a later run starts by rewinding

    mutable std::mutex mutex;
    std::condition_variable wake;  // room in the buffer, or the run is over
    quint64 run = 0;               // a decoding thread whose run is not this one stops
    bool resting = false;          // the decoding thread waits for the buffer to run down
    SoundFeed* owner = nullptr;    // told of a failed open; gone once halted for good
    AudioStream::Format format;
    size_t capacity = 0;  // in samples, for the current format
    size_t refill = 0;    // in samples: room that wakes the decoder
    std::vector<qint16> ring;
    size_t readAt = 0;  // in samples
    size_t filled = 0;  // in samples
    bool ended = false;
    QString fault;
    int loops = 0;
    int loopsLeft = 0;
    double gain = 1.0;
    double target = 1.0;
    double step = 0.0;
    qint64 rampLeft = 0;
    qint64 handedOut = 0;

    static void decode(const std::shared_ptr<Core>& self, quint64 run, AudioStream::Format format);
    static bool makeRing(Core& c, quint64 run);
    static void openFailed(const std::shared_ptr<Core>& self, quint64 run, Opened opened);
    Pulled pull(char* data, std::size_t bytes);
};

// Made here rather than at the start: a megabyte is no work for the UI
// thread. The old buffer goes outside the lock.
bool SoundFeed::Core::makeRing(Core& c, quint64 run) {
    size_t wanted = 0;
    {
        std::lock_guard lock(c.mutex);
        if (c.run != run) return false;
        if (c.ring.size() == c.capacity) return true;
        wanted = c.capacity;
    }
    std::vector<qint16> fresh(wanted);
    std::lock_guard lock(c.mutex);
    if (c.run != run) return false;
    c.ring.swap(fresh);
    return true;
}

void SoundFeed::Core::decode(const std::shared_ptr<Core>& self, quint64 run, AudioStream::Format format) {
    Core& c = *self;
    std::lock_guard streamLock(c.streamMutex);
    auto endWith = [&](const QString& fault) {
        std::lock_guard lock(c.mutex);
        if (c.run != run) return;
        c.fault = fault;
        c.ended = true;
    };
    {
        std::lock_guard lock(c.mutex);
        if (c.run != run) return;
    }
    if (!c.stream) {
        Opened opened = c.open ? c.open() : Opened{};
        if (!opened.stream) {
            openFailed(self, run, std::move(opened));
            return;
        }
        // Kept for a later run even when this one was stopped meanwhile.
        c.stream = std::move(opened.stream);
        c.open = nullptr;
    }
    if (!makeRing(c, run)) return;
    AudioStream& stream = *c.stream;
    if (std::exchange(c.streamRead, true) && !stream.rewind()) {
        endWith(stream.error());
        return;
    }
    stream.setOutputFormat(format);
    const size_t channels = size_t(format.channels);
    std::vector<qint16> chunk(kChunkFrames * channels);
    bool playedAny = false;
    for (;;) {
        {
            std::unique_lock lock(c.mutex);
            if (c.run == run && c.ring.size() - c.filled < chunk.size()) {
                c.resting = true;
                c.wake.wait(lock, [&] { return c.run != run || c.ring.size() - c.filled >= c.refill; });
                c.resting = false;
            }
            if (c.run != run) return;
        }
        const qint64 got = stream.read(chunk.data(), qint64(kChunkFrames));
        if (got == 0) {
            bool again = false;
            {
                std::lock_guard lock(c.mutex);
                if (c.run != run) return;
                // A play without a single sample would loop on the spot.
                again = c.loopsLeft != 0 && playedAny;
                if (c.loopsLeft > 0 && again) --c.loopsLeft;
            }
            playedAny = false;
            if (again && stream.rewind()) continue;
        }
        if (got <= 0) {
            endWith(stream.error());  // empty at a clean end
            return;
        }
        playedAny = true;
        std::lock_guard lock(c.mutex);
        if (c.run != run) return;
        const size_t samples = size_t(got) * channels;
        const size_t writeAt = (c.readAt + c.filled) % c.ring.size();
        const size_t first = std::min(samples, c.ring.size() - writeAt);
        std::memcpy(c.ring.data() + writeAt, chunk.data(), first * sizeof(qint16));
        std::memcpy(c.ring.data(), chunk.data() + first, (samples - first) * sizeof(qint16));
        c.filled += samples;
    }
}

// Told under the lock, for a run that is still the current one: the feed
// is there to post to, as its destructor halts under the same lock. The run
// is asked again on arrival, as a stop may come between.
void SoundFeed::Core::openFailed(const std::shared_ptr<Core>& self, quint64 run, Opened opened) {
    std::lock_guard lock(self->mutex);
    if (self->run != run || !self->owner) return;
    SoundFeed* feed = self->owner;
    QMetaObject::invokeMethod(
        feed,
        [feed, self, run, fault = opened.fault, reason = std::move(opened.reason)] {
            {
                std::lock_guard lock(self->mutex);
                if (self->run != run) return;
            }
            Q_EMIT feed->openFailed(fault, reason);
        },
        Qt::QueuedConnection);
}

SoundFeed::SoundFeed(std::unique_ptr<AudioStream> stream, QObject* parent)
    : QObject(parent), core_(std::make_shared<Core>()) {
    core_->format = stream->outputFormat();
    core_->stream = std::move(stream);
    core_->owner = this;
}

SoundFeed::SoundFeed(Opener open, QObject* parent) : QObject(parent), core_(std::make_shared<Core>()) {
    core_->open = std::move(open);
    core_->owner = this;
}

SoundFeed::~SoundFeed() {
    halt();
    std::lock_guard lock(core_->mutex);
    core_->owner = nullptr;
}

void SoundFeed::setLoops(int loops) {
    std::lock_guard lock(core_->mutex);
    core_->loops = loops < 0 ? -1 : loops;
    core_->loopsLeft = core_->loops;
}

int SoundFeed::loops() const {
    std::lock_guard lock(core_->mutex);
    return core_->loops;
}

void SoundFeed::setGain(float gain) {
    std::lock_guard lock(core_->mutex);
    core_->gain = core_->target = std::clamp(double(gain), 0.0, 1.0);
    core_->rampLeft = 0;
    core_->step = 0.0;
}

float SoundFeed::gain() const {
    std::lock_guard lock(core_->mutex);
    return float(core_->gain);
}

void SoundFeed::rampTo(float target, qint64 frames) {
    std::lock_guard lock(core_->mutex);
    Core& c = *core_;
    c.target = std::clamp(double(target), 0.0, 1.0);
    if (frames <= 0) {
        c.gain = c.target;
        c.rampLeft = 0;
        c.step = 0.0;
        return;
    }
    c.rampLeft = frames;
    c.step = (c.target - c.gain) / double(frames);
}

AudioStream::Format SoundFeed::format() const {
    std::lock_guard lock(core_->mutex);
    return core_->format;
}

void SoundFeed::halt() {
    {
        std::lock_guard lock(core_->mutex);
        ++core_->run;
        core_->filled = core_->readAt = 0;
    }
    core_->wake.notify_all();
}

void SoundFeed::start(AudioStream::Format format) {
    quint64 run = 0;
    {
        std::lock_guard lock(core_->mutex);
        Core& c = *core_;
        run = ++c.run;
        c.format = {std::max(1, format.sampleRate), std::clamp(format.channels, 1, 2)};
        const size_t rate = size_t(c.format.sampleRate);
        const size_t channels = size_t(c.format.channels);
        c.capacity = std::max(kChunkFrames * 4, rate * kBufferSeconds) * channels;
        c.refill = std::max(kChunkFrames, rate / kRefillDivisor) * channels;
        c.filled = c.readAt = 0;
        c.ended = false;
        c.fault.clear();
        c.loopsLeft = c.loops;
        c.handedOut = 0;
        format = c.format;
    }
    core_->wake.notify_all();
    std::thread([core = core_, run, format] { Core::decode(core, run, format); }).detach();
}

bool SoundFeed::exhausted() const {
    std::lock_guard lock(core_->mutex);
    return core_->ended && core_->filled == 0;
}

QString SoundFeed::fault() const {
    std::lock_guard lock(core_->mutex);
    return core_->fault;
}

qint64 SoundFeed::framesHandedOut() const {
    std::lock_guard lock(core_->mutex);
    return core_->handedOut;
}

qint64 SoundFeed::bufferedFrames() const {
    std::lock_guard lock(core_->mutex);
    return qint64(core_->filled) / std::max(1, core_->format.channels);
}

qint64 SoundFeed::capacityFrames() const {
    std::lock_guard lock(core_->mutex);
    return qint64(core_->capacity) / std::max(1, core_->format.channels);
}

SoundFeed::Pulled SoundFeed::Core::pull(char* data, std::size_t bytes) {
    Pulled out;
    bool wakeDecoder = false;
    {
        std::lock_guard lock(mutex);
        const size_t channels = size_t(std::max(1, format.channels));
        const size_t frameBytes = 2 * channels;
        const size_t frames = std::min(bytes / frameBytes, filled / channels);
        auto* dst = reinterpret_cast<qint16*>(data);
        for (size_t done = 0; done < frames;) {
            const size_t stretch = std::min(frames - done, (ring.size() - readAt) / channels);
            const qint16* in = ring.data() + readAt;
            qint16* to = dst + done * channels;
            if (rampLeft == 0 && gain >= 1.0) {
                std::memcpy(to, in, stretch * frameBytes);
            } else {
                for (size_t f = 0; f < stretch; ++f) {
                    if (rampLeft > 0) {
                        gain += step;
                        if (--rampLeft == 0) gain = target;
                    }
                    for (size_t ch = 0; ch < channels; ++ch) {
                        const long v = std::lround(double(in[f * channels + ch]) * gain);
                        to[f * channels + ch] = qint16(std::clamp<long>(v, -32768, 32767));
                    }
                }
            }
            done += stretch;
            readAt = (readAt + stretch * channels) % ring.size();
        }
        filled -= frames * channels;
        handedOut += qint64(frames);
        out.bytes = frames * frameBytes;
        out.ended = ended && filled == 0;
        // Woken only once there is room for a good piece: a wake per pull
        // would cost the output's thread a system call each time.
        if (resting && ring.size() - filled >= refill) {
            resting = false;
            wakeDecoder = true;
        }
    }
    if (wakeDecoder) wake.notify_one();
    return out;
}

SoundFeed::Pulled SoundFeed::Tap::pull(char* data, std::size_t bytes) const {
    return core_ ? core_->pull(data, bytes) : Pulled{};
}

SoundFeed::Pulled SoundFeed::pull(char* data, std::size_t bytes) const { return core_->pull(data, bytes); }

}  // namespace corvane
