#include "platform/system/DecodingThreads.h"

#include <QCoreApplication>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace corvane::decodingThreads {
namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    int working = 0;  // started, not ended, and not resting
    bool quitting = false;
    bool hooked = false;
};

// Never destroyed: a thread that comes out of a hanging read after the
// program's statics are gone still finds it.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

thread_local bool t_decoding = false;

void quitNow() { quit(); }

}  // namespace

bool start(std::function<void()> work) {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.quitting) return false;
        if (!std::exchange(r.hooked, true)) {
            // The application object goes before the statics do, so this
            // comes first; the exit handler covers a process ended by exit().
            qAddPostRoutine(&quitNow);
            std::atexit(&quitNow);
        }
        ++r.working;
    }
    try {
        std::thread([work = std::move(work)]() mutable {
            t_decoding = true;
            pthread_setname_np(pthread_self(), "corvane-decode");
            work();
            work = nullptr;  // still counted as working: this may close the file
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            --r.working;
            r.changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(r.mutex);
        --r.working;
        return false;
    }
    return true;
}

Rest::Rest() : counted_(t_decoding) {
    if (!counted_) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    --r.working;
    r.changed.notify_all();
}

Rest::~Rest() {
    if (!counted_) return;
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // Once the quit has begun, what comes after the rest may be gone: the
    // thread stays here until the process ends.
    r.changed.wait(lock, [&] { return !r.quitting; });
    ++r.working;
}

void quit() {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.quitting = true;
    // Between two rests a thread only decodes a little or gives up on a
    // stopped sound: milliseconds. The bound is for a machine that stalls.
    r.changed.wait_for(lock, std::chrono::seconds(1), [&] { return r.working == 0; });
}

}  // namespace corvane::decodingThreads
