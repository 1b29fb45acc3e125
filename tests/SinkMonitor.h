#pragma once

// Listens at the null sink's monitor of a test's own PulseAudio server: what
// the program plays there is what a user would hear. Header-only; its own
// connection, so it tells nothing the program under test could know.

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace corvane::test {

class SinkMonitor {
public:
    using Clock = std::chrono::steady_clock;

    // Peaks above this count as sound; a null sink's silence is exactly 0.
    static constexpr int kLoud = 500;
    static constexpr std::uint32_t kRate = 48000;

    SinkMonitor() = default;
    ~SinkMonitor() { detach(); }
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Records from `source` on the server at `address`; after the server
    // restarted, attach again.
    void attach(const std::string& address, const std::string& source = "corvane_test.monitor") {
        detach();
        address_ = address;
        source_ = source;
        loop_ = pa_threaded_mainloop_new();
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "corvane-test-monitor");
        pa_context_set_state_callback(context_, &SinkMonitor::onContext, this);
        pa_context_connect(context_, address_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_start(loop_);
    }

    void detach() {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        recording_ = false;
    }

    bool recording() const { return recording_; }
    // When sound was last heard; the clock's epoch when never.
    Clock::time_point lastLoud() const { return Clock::time_point(Clock::duration(lastLoud_.load())); }
    bool loudSince(Clock::time_point since) const { return lastLoud() >= since; }
    // Frames heard loud since the monitor started.
    std::int64_t loudFrames() const { return loudFrames_.load(); }

    // Starts over the longest silence between two sounds heard.
    void watchGaps() {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        quietRun_ = 0;
        heardLoud_ = false;
        longestGap_ = 0;
        pa_threaded_mainloop_unlock(loop_);
    }
    // The longest silence between two sounds since watchGaps(), in
    // milliseconds of what the sink played (counted in its samples, so a
    // busy machine does not stretch it); a silence that has not ended yet
    // is not counted.
    double longestGapMs() const { return double(longestGap_.load()) * 1000.0 / kRate; }

private:
    static void onContext(pa_context* c, void* userdata) {
        auto* self = static_cast<SinkMonitor*>(userdata);
        if (pa_context_get_state(c) != PA_CONTEXT_READY) return;
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, kRate, 1};
        self->stream_ = pa_stream_new(c, "monitor", &sampleFormat, nullptr);
        pa_stream_set_read_callback(self->stream_, &SinkMonitor::onRead, self);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.fragsize = uint32_t(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &sampleFormat));
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        pa_stream_connect_record(self->stream_, self->source_.c_str(), &attr, PA_STREAM_ADJUST_LATENCY);
    }

    static void onRead(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<SinkMonitor*>(userdata);
        self->recording_ = true;
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
            if (bytes == 0) break;
            if (data) {
                const auto* samples = static_cast<const int16_t*>(data);
                std::int64_t loud = 0;
                for (size_t i = 0; i < bytes / 2; ++i) {
                    if (std::abs(int(samples[i])) <= kLoud) {
                        ++self->quietRun_;
                        continue;
                    }
                    ++loud;
                    if (self->heardLoud_ && self->quietRun_ > self->longestGap_.load())
                        self->longestGap_ = self->quietRun_;
                    self->heardLoud_ = true;
                    self->quietRun_ = 0;
                }
                if (loud > 0) {
                    self->loudFrames_ += loud;
                    self->lastLoud_ = Clock::now().time_since_epoch().count();
                }
            }
            pa_stream_drop(s);
        }
    }

    std::string address_;
    std::string source_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> recording_{false};
    std::atomic<Clock::rep> lastLoud_{0};
    std::atomic<std::int64_t> loudFrames_{0};
    // On the monitor's thread, or under its loop's lock.
    std::int64_t quietRun_ = 0;
    bool heardLoud_ = false;
    std::atomic<std::int64_t> longestGap_{0};
};

}  // namespace corvane::test
