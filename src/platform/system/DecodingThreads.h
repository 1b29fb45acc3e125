#pragma once

#include <functional>

namespace corvane::decodingThreads {

// The threads that open and decode sounds. Nothing waits for them to end: a
// read on a network home that does not answer may hang for minutes, and a
// stop or a quit must not. So that none of them goes on into what the end
// of the program tears down, each marks the stretches in which it waits for
// the file system or for room and touches only what it owns (a Rest). When
// the application object goes, the program waits, briefly, only for the
// threads that work between two rests; any thread that comes out of a rest
// after that stays there until the process ends.

// Runs `work` on a thread of its own, named "corvane-decode"; what `work`
// holds is released on that thread. False when no thread could be made or
// the program is quitting: `work` then never runs.
bool start(std::function<void()> work);

// A stretch of waiting on a decoding thread; nothing on any other thread.
class Rest {
public:
    Rest();
    ~Rest();
    Rest(const Rest&) = delete;
    Rest& operator=(const Rest&) = delete;

private:
    bool counted_;
};

// Waits until every decoding thread rests or has ended, at most a second;
// from then on none comes out of a rest. Runs by itself when the
// application object goes, and at exit.
void quit();

}  // namespace corvane::decodingThreads
