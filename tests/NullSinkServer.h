#pragma once

// One PulseAudio server of our own with a null sink as its only device, for
// the whole program: tests and benchmarks of the real audio output.
// Header-only.

#include "PulseServer.h"

namespace corvane::test {

// The program's one connection reads PULSE_SERVER when it is made, so the
// server must be named there before anything plays.
class NullSinkServer {
public:
    static NullSinkServer& instance() {
        static NullSinkServer server;
        return server;
    }
    bool running() const { return running_; }
    std::string address() const { return server_.address(); }

private:
    NullSinkServer() {
        running_ = server_.start(true);
        if (running_) qputenv("PULSE_SERVER", QByteArray::fromStdString(server_.address()));
    }

    PulseServer server_;
    bool running_ = false;
};

}  // namespace corvane::test
