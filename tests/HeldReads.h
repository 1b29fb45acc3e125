#pragma once

// Reads of sound files as a test or a benchmark sees them: counted, and the
// next one held when asked, as on a disk that spins up or a network home
// that is busy for a moment. It takes the decoder's one read hook while it
// lives. Header-only.

#include "platform/system/AudioStream.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace corvane::test {

class HeldReads {
public:
    HeldReads() {
        reads_ = 0;
        holdMs_ = 0;
        heldOver_ = false;
        AudioStream::setFileReadHook(&onRead);
    }
    ~HeldReads() {
        AudioStream::setFileReadHook(nullptr);
        holdMs_ = 0;
    }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

    // The next read waits `ms` milliseconds before it reads.
    void holdNext(int ms) {
        heldOver_ = false;
        holdMs_ = ms;
    }
    // The read held last has returned.
    bool heldOver() const { return heldOver_; }
    int reads() const { return reads_; }

private:
    // On the decoding thread. Plain atomics with nothing to destroy: a
    // thread may still be in here while the process ends.
    static void onRead() {
        ++reads_;
        if (const int ms = holdMs_.exchange(0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            heldOver_ = true;
        }
    }

    static inline std::atomic<int> reads_{0};
    static inline std::atomic<int> holdMs_{0};
    static inline std::atomic<bool> heldOver_{false};
};

}  // namespace corvane::test
