#include "platform/system/SoundFeed.h"

#include "platform/system/DecodingThreads.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane {
namespace {

constexpr size_t kChunkFrames = 1024;
// Six seconds held, topped up once half a second has played: never less
// than five and a half ahead while the file reads as it should.
constexpr size_t kBufferSeconds = 6;
constexpr size_t kRefillDivisor = 2;  // half a second

// Left as it comes until written: its pages are touched as the decoder fills
// them, so the first samples do not wait for a megabyte to be cleared.
struct Ring {
    std::unique_ptr<qint16[]> samples;
    size_t length = 0;
    size_t size() const { return length; }
    qint16* data() const { return samples.get(); }
};

}  // namespace

struct SoundFeed::Core {
    // The decoding thread's own; a feed has one at a time.
    std::unique_ptr<AudioStream> stream;
    Opener open;              // until the stream is open
    bool streamRead = false;  // a later run starts by rewinding

    mutable std::mutex mutex;
    std::condition_variable wake;  // room in the buffer, or the run is over
    quint64 current = 0;           // the latest start; a run that is not it stops
    quint64 served = 0;            // the last run the decoding thread took up
    bool playing = false;          // started and not halted since
    bool threadRuns = false;       // the decoding thread is there, or about to be
    bool resting = false;          // the decoding thread waits for the buffer to run down
    SoundFeed* owner = nullptr;    // told of a failed open; gone once halted for good
    AudioStream::Format format;
    size_t capacity = 0;  // in samples, for the current format
    size_t refill = 0;    // in samples: room that wakes the decoder
    Ring ring;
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

    static void work(const std::shared_ptr<Core>& self);
    void decode(const std::shared_ptr<Core>& self, quint64 run, AudioStream::Format format);
    bool makeRing(quint64 run);
    void endWith(quint64 run, const QString& why);
    Pulled pull(char* data, std::size_t bytes);
    static void openFailed(const std::shared_ptr<Core>& self, quint64 run, Opened opened);
};

// The feed's one decoding thread: takes up the latest start until there is
// none left to serve. A start made while it hangs in a read or an open is
// served once that returns; it never has a second thread beside it.
void SoundFeed::Core::work(const std::shared_ptr<Core>& self) {
    Core& c = *self;
    for (;;) {
        quint64 run = 0;
        AudioStream::Format format;
        {
            std::lock_guard lock(c.mutex);
            if (!c.playing || c.served == c.current) {
                c.threadRuns = false;
                return;
            }
            run = c.served = c.current;
            format = c.format;
        }
        c.decode(self, run, format);
    }
}

void SoundFeed::Core::endWith(quint64 run, const QString& why) {
    std::lock_guard lock(mutex);
    if (current != run) return;
    fault = why;
    ended = true;
}

// Made here rather than at the start: a megabyte is no work for the UI
// thread. The old buffer goes outside the lock.
bool SoundFeed::Core::makeRing(quint64 run) {
    size_t wanted = 0;
    {
        std::lock_guard lock(mutex);
        if (current != run) return false;
        if (ring.size() == capacity) return true;
        wanted = capacity;
    }
    Ring fresh{std::make_unique_for_overwrite<qint16[]>(wanted), wanted};
    std::lock_guard lock(mutex);
    if (current != run) return false;
    std::swap(ring, fresh);
    return true;
}

void SoundFeed::Core::decode(const std::shared_ptr<Core>& self, quint64 run, AudioStream::Format format) {
    if (!stream) {
        Opened opened = open ? open() : Opened{};
        if (!opened.stream) {
            openFailed(self, run, std::move(opened));
            return;
        }
        // Kept for a later run even when this one was stopped meanwhile.
        stream = std::move(opened.stream);
        open = nullptr;
    }
    if (!makeRing(run)) return;
    if (std::exchange(streamRead, true) && !stream->rewind()) {
        endWith(run, stream->error());
        return;
    }
    stream->setOutputFormat(format);
    const size_t channels = size_t(format.channels);
    std::vector<qint16> chunk(kChunkFrames * channels);
    bool playedAny = false;
    for (;;) {
        {
            decodingThreads::Rest rest;  // before the lock: a thread kept here at the quit holds none
            std::unique_lock lock(mutex);
            if (current == run && ring.size() - filled < chunk.size()) {
                resting = true;
                wake.wait(lock, [&] { return current != run || ring.size() - filled >= refill; });
                resting = false;
            }
            if (current != run) return;
        }
        const qint64 got = stream->read(chunk.data(), qint64(kChunkFrames));
        if (got == 0) {
            bool again = false;
            {
                std::lock_guard lock(mutex);
                if (current != run) return;
                // A play without a single sample would loop on the spot.
                again = loopsLeft != 0 && playedAny;
                if (loopsLeft > 0 && again) --loopsLeft;
            }
            playedAny = false;
            if (again && stream->rewind()) continue;
        }
        if (got <= 0) {
            endWith(run, stream->error());  // empty at a clean end
            return;
        }
        playedAny = true;
        std::lock_guard lock(mutex);
        if (current != run) return;
        const size_t samples = size_t(got) * channels;
        const size_t writeAt = (readAt + filled) % ring.size();
        const size_t first = std::min(samples, ring.size() - writeAt);
        std::memcpy(ring.data() + writeAt, chunk.data(), first * sizeof(qint16));
        std::memcpy(ring.data(), chunk.data() + first, (samples - first) * sizeof(qint16));
        filled += samples;
    }
}

// Told under the lock, for a run that is still the current one: the feed
// is there to post to, as its destructor halts under the same lock. The run
// is asked again on arrival, as a stop may come between.
void SoundFeed::Core::openFailed(const std::shared_ptr<Core>& self, quint64 run, Opened opened) {
    std::lock_guard lock(self->mutex);
    if (self->current != run || !self->owner) return;
    SoundFeed* feed = self->owner;
    QMetaObject::invokeMethod(
        feed,
        [feed, self, run, fault = opened.fault, reason = std::move(opened.reason)] {
            {
                std::lock_guard lock(self->mutex);
                if (self->current != run) return;
            }
            Q_EMIT feed->openFailed(fault, reason);
        },
        Qt::QueuedConnection);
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
        ++core_->current;
        core_->playing = false;
        core_->filled = core_->readAt = 0;
    }
    core_->wake.notify_all();
}

void SoundFeed::start(AudioStream::Format format) {
    bool startThread = false;
    {
        std::lock_guard lock(core_->mutex);
        Core& c = *core_;
        ++c.current;
        c.playing = true;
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
        startThread = !std::exchange(c.threadRuns, true);
    }
    core_->wake.notify_all();
    if (startThread && !decodingThreads::start([core = core_] { Core::work(core); })) {
        std::lock_guard lock(core_->mutex);
        core_->threadRuns = false;
    }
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

}  // namespace corvane
