#include "platform/system/PulsePlayback.h"

#include "platform/system/AudioOutputStatus.h"
#include "platform/system/PulseLoop.h"

#include <pulse/error.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvane {

namespace {

// What the server buffers ahead of what is heard: short, so the first
// samples are heard at once and a gain change soon after.
constexpr pa_usec_t kStreamLatency = 50 * PA_USEC_PER_MSEC;

// A stream quiet for this long is asked how it stands: a sink may well hold
// enough for longer (a null sink nobody records renders two seconds at a
// time), and its answer tells a server that is there from one that is not.
constexpr pa_usec_t kAskAfter = 500 * PA_USEC_PER_MSEC;

void unrefOperation(pa_operation*& operation) {
    if (!operation) return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}

}  // namespace

PulsePlayback::PulsePlayback(quint64 id, PlaybackRequest request, Finish finish,
                             std::function<void()> hearingChanged)
    : id_(id), request_(std::move(request)), finish_(std::move(finish)), hearingChanged_(std::move(hearingChanged)) {
    sampleFormat_ = {PA_SAMPLE_S16NE, uint32_t(std::max(1, request_.sampleRate)),
                     uint8_t(std::clamp(request_.channels, 1, 2))};
}

PulsePlayback::~PulsePlayback() { close(std::nullopt); }

std::optional<PlaybackEnd> PulsePlayback::open(pa_context* context) {
    context_ = context;
    // Desktop mixers name the stream after what rings, and role-based
    // policies (ducking, routing to speakers) tell an alarm from music.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "alarm");
    const char* name = request_.name.empty() ? "Corvane" : request_.name.c_str();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name);
    stream_ = pa_stream_new_with_proplist(context, name, &sampleFormat_, nullptr, properties);
    pa_proplist_free(properties);
    if (!stream_) return PlaybackEnd::refused;
    pa_stream_set_state_callback(stream_, &PulsePlayback::onState, this);
    pa_stream_set_write_callback(stream_, &PulsePlayback::onWrite, this);
    pa_stream_set_moved_callback(stream_, &PulsePlayback::onMoved, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(kStreamLatency, &sampleFormat_));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    sounding_ = true;
    lastWord_ = pulseNow();
    if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        return failure();
    return std::nullopt;
}

void PulsePlayback::close(std::optional<PlaybackEnd> end) {
    dropOperations();
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_moved_callback(stream_, nullptr, nullptr);
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY || state == PA_STREAM_CREATING) pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    sounding_ = stalled_ = onStandIn_ = false;
    if (!end) return;
    if (std::function<void(PlaybackEnd)> ended = std::exchange(request_.ended, {})) ended(*end);
}

void PulsePlayback::dropOperations() {
    unrefOperation(drain_);
    unrefOperation(probe_);
}

PlaybackEnd PulsePlayback::failure() const {
    if (!context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return PlaybackEnd::serverGone;
    switch (pa_context_errno(context_)) {
    case PA_ERR_NOENTITY:
        return PlaybackEnd::noDevice;
    case PA_ERR_TIMEOUT:
        return PlaybackEnd::timedOut;
    case PA_ERR_KILLED:
        return PlaybackEnd::killed;
    case PA_ERR_CONNECTIONTERMINATED:
        return PlaybackEnd::serverGone;
    default:
        return PlaybackEnd::refused;
    }
}

// --- whether it is heard ---------------------------------------------------------

void PulsePlayback::setHearing(StreamHearing hearing) {
    if (hearing == hearing_) return;
    hearing_ = hearing;
    if (request_.hearing) request_.hearing(hearing);
    if (hearingChanged_) hearingChanged_();
}

// The sink it plays into, at the start and after every move: the server's
// stand-in plays to nobody, and samples taken before a move count no more.
void PulsePlayback::followDevice() {
    const char* device = pa_stream_get_device_name(stream_);
    onStandIn_ = device && kStandInSink == device;
    setHearing(stalled_ ? StreamHearing::notAnswering
                        : (onStandIn_ ? StreamHearing::noDevice : StreamHearing::unknown));
}

void PulsePlayback::stall(bool stalled) {
    if (stalled_ == stalled) return;
    stalled_ = stalled;
    // After a stall only samples the server takes again tell it is heard.
    setHearing(stalled ? StreamHearing::notAnswering
                       : (onStandIn_ ? StreamHearing::noDevice : StreamHearing::unknown));
}

void PulsePlayback::heardFromServer() {
    lastWord_ = pulseNow();
    stall(false);
}

void PulsePlayback::check(pa_usec_t now) {
    if (!watched()) return;
    if (!probe_ && pa_stream_get_state(stream_) == PA_STREAM_READY && now >= lastWord_ + kAskAfter)
        probe_ = pa_stream_update_timing_info(stream_, &PulsePlayback::onTiming, this);
    if (now >= lastWord_ + kAnswerWithin) stall(true);
}

// --- the server's callbacks --------------------------------------------------------

void PulsePlayback::onState(pa_stream* s, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        self->heardFromServer();
        self->followDevice();
        break;
    case PA_STREAM_FAILED:
        self->finish_(*self, self->failure());
        break;
    case PA_STREAM_TERMINATED:
        self->finish_(*self, PlaybackEnd::killed);
        break;
    default:
        break;
    }
}

void PulsePlayback::onMoved(pa_stream*, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    self->heardFromServer();
    self->followDevice();
}

void PulsePlayback::onTiming(pa_stream*, int success, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    pa_operation_unref(std::exchange(self->probe_, nullptr));
    if (success) self->heardFromServer();
}

// Always answers in full: what the source has, then silence. A server left
// waiting would stop asking, and the sound would never come back.
void PulsePlayback::onWrite(pa_stream* s, std::size_t bytes, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    self->heardFromServer();
    const std::size_t frameBytes = pa_frame_size(&self->sampleFormat_);
    bool tookSamples = false;
    while (bytes >= frameBytes && !self->drain_) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(s, &data, &size) < 0 || !data) return;
        size = std::min(size, bytes);
        size -= size % frameBytes;
        if (size == 0) {
            pa_stream_cancel_write(s);
            return;
        }
        bool ended = false;
        std::size_t got = self->request_.source->pull(static_cast<char*>(data), size, &ended);
        got -= got % frameBytes;
        tookSamples = tookSamples || got > 0;
        if (ended) {
            if (got > 0) pa_stream_write(s, data, got, nullptr, 0, PA_SEEK_RELATIVE);
            else pa_stream_cancel_write(s);
            self->drain();  // may end this playback: nothing after it
            return;
        }
        std::memset(static_cast<char*>(data) + got, 0, size - got);
        pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= size;
        if (!self->started_) {
            // The first request can be smaller than what the server
            // buffers before it starts (seen: 37 of 50 ms); an alarm does
            // not wait for the rest.
            self->started_ = true;
            pa_operation* trigger = pa_stream_trigger(s, nullptr, nullptr);
            if (trigger) pa_operation_unref(trigger);
        }
    }
    if (tookSamples && !self->onStandIn_) self->setHearing(StreamHearing::heard);
}

// The source has ended: the server plays what it holds and says when it has.
void PulsePlayback::drain() {
    drain_ = pa_stream_drain(stream_, &PulsePlayback::onDrained, this);
    if (!drain_) finish_(*this, failure());
}

void PulsePlayback::onDrained(pa_stream* s, int success, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    pa_operation_unref(std::exchange(self->drain_, nullptr));
    // Never confirmed (the server did not answer in time, or turned the
    // stream down): the sound has ended all the same, and says why.
    if (!success) {
        self->finish_(*self, self->failure());
        return;
    }
    // Stays open, silent, until its owner stops it.
    pa_stream_set_write_callback(s, nullptr, nullptr);
    self->sounding_ = false;
    self->stall(false);
    if (std::function<void(PlaybackEnd)> ended = std::exchange(self->request_.ended, {})) ended(PlaybackEnd::playedOut);
}

}  // namespace corvane
