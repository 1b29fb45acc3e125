/*
 * Runs a libpulse threaded main loop and lets any thread hand work to it. `post` queues the work
 * under `postMutex_` and bumps an eventfd. `start` registers that eventfd as an input event, and
 * `onWake` drains the counter and runs the queue on the loop's thread. `PulseTimer` wraps one
 * libpulse time event. Its callback frees the event before calling back, so a timer can be started
 * again from its own callback.
 */
#include "platform/system/PulseLoop.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace corvane {

PulseLoop::PulseLoop() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return;
    pa_threaded_mainloop_set_name(loop_, "corvane-pulse");
    // On failure `wakeFd_` stays -1, and `start` then registers no wake event.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PulseLoop::~PulseLoop() {
    // An empty `tearDown` is allowed: `stop` calls it only when set.
    if (running_) stop({});
    if (loop_) {
        if (wakeEvent_) api()->io_free(wakeEvent_);
        pa_threaded_mainloop_free(loop_);
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

pa_mainloop_api* PulseLoop::api() const { return pa_threaded_mainloop_get_api(loop_); }

bool PulseLoop::start(const std::function<void()>& setUp) {
    if (!loop_) return false;
    pa_threaded_mainloop_lock(loop_);
    // Registered under the lock and before the thread runs, so no wake can come before `setUp` is
    // done.
    if (wakeFd_ >= 0) wakeEvent_ = api()->io_new(api(), wakeFd_, PA_IO_EVENT_INPUT, &PulseLoop::onWake, this);
    setUp();
    pa_threaded_mainloop_unlock(loop_);
    // `running_` decides whether `stop` must lock and stop the thread, so it is true only once the
    // thread has started.
    running_ = pa_threaded_mainloop_start(loop_) >= 0;
    return running_;
}

void PulseLoop::stop(const std::function<void()>& tearDown) {
    if (!loop_) return;
    // Before a successful start no other thread touches the loop, so no lock is taken.
    if (running_) pa_threaded_mainloop_lock(loop_);
    if (tearDown) tearDown();
    // Freed while the lock is held, so `onWake` cannot run on a half-stopped object.
    if (wakeEvent_) api()->io_free(wakeEvent_);
    wakeEvent_ = nullptr;
    if (running_) {
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
    }
    running_ = false;
    std::lock_guard lock(postMutex_);
    posted_.clear();
}

void PulseLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Only a full counter fails, and that wakes the loop all the same.
    }
}

void PulseLoop::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
    auto* self = static_cast<PulseLoop*>(userdata);
    std::uint64_t count = 0;
    if (::read(fd, &count, sizeof count) < 0) {
        // Nothing to read: another wake took it already.
    }
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(self->postMutex_);
        // Swapping the queue out lets `post` go on while this batch runs. Work posted meanwhile
        // waits for the next wake, still in posted order.
        work.swap(self->posted_);
    }
    for (auto& w : work) w();
}

PulseTimer::PulseTimer(pa_mainloop_api* api, std::function<void()> fired) : api_(api), fired_(std::move(fired)) {}

PulseTimer::~PulseTimer() { cancel(); }

void PulseTimer::start(pa_usec_t after) {
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, after);
    if (event_) {
        // A pending timer keeps its event and only gets the new time.
        api_->time_restart(event_, &when);
        return;
    }
    event_ = api_->time_new(api_, &when, &PulseTimer::onTime, this);
}

void PulseTimer::cancel() {
    if (!event_) return;
    api_->time_free(event_);
    event_ = nullptr;
}

void PulseTimer::onTime(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* userdata) {
    auto* self = static_cast<PulseTimer*>(userdata);
    // Freed and cleared before `fired_`, so `pending()` is false inside the callback and a `start`
    // there makes a fresh event.
    api->time_free(e);
    self->event_ = nullptr;
    self->fired_();
}

pa_usec_t pulseNow() { return pa_rtclock_now(); }

}  // namespace corvane
