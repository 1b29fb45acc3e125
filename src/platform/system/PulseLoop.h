#pragma once

#include <pulse/mainloop-api.h>
#include <pulse/sample.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <functional>
#include <mutex>
#include <vector>

namespace corvane {

// The sound server's thread: a libpulse threaded main loop, and work handed
// to it from any other thread. Handing over never takes the loop's lock, so
// a server that hangs while the loop holds it never holds the caller.
class PulseLoop {
public:
    // Made and named, not yet running; valid() tells whether it could be.
    PulseLoop();
    // Stops the thread if it runs.
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    bool valid() const { return loop_ != nullptr; }
    pa_mainloop_api* api() const;

    // Runs `setUp` under the loop's lock, then starts the thread; false when
    // it would not start (nothing runs on it then).
    bool start(const std::function<void()>& setUp);
    // Runs `tearDown` under the loop's lock, then ends the thread. Work
    // posted and not yet run is dropped.
    void stop(const std::function<void()>& tearDown);

    // Runs `work` on the loop's thread, in the order posted; returns at once.
    void post(std::function<void()> work);

private:
    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata);

    pa_threaded_mainloop* loop_ = nullptr;
    bool running_ = false;
    int wakeFd_ = -1;
    pa_io_event* wakeEvent_ = nullptr;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
};

// A one-shot timer on the loop's thread; start, restart and cancel only
// there. Cancelled when it goes.
class PulseTimer {
public:
    PulseTimer(pa_mainloop_api* api, std::function<void()> fired);
    ~PulseTimer();
    PulseTimer(const PulseTimer&) = delete;
    PulseTimer& operator=(const PulseTimer&) = delete;

    // Fires once, `after` from now; a pending time is replaced.
    void start(pa_usec_t after);
    void cancel();
    bool pending() const { return event_ != nullptr; }

private:
    static void onTime(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* userdata);

    pa_mainloop_api* api_;
    std::function<void()> fired_;
    pa_time_event* event_ = nullptr;
};

// Microseconds on the clock libpulse's timers use.
pa_usec_t pulseNow();

}  // namespace corvane
