#pragma once

// One PulseAudio server of our own with a null sink as its only device, for
// the whole program: tests and benchmarks of the real audio output.
// Header-only.

#include "PulseServer.h"

namespace corvane::test {

// Qt connects to the sound server once and keeps the connection, so the
// server must be there, and named in PULSE_SERVER, before Qt first looks.
class NullSinkServer {
public:
    static NullSinkServer& instance() {
        static NullSinkServer server;
        return server;
    }
    bool running() const { return running_; }

private:
    NullSinkServer() {
        running_ = server_.start(true);
        if (running_) qputenv("PULSE_SERVER", QByteArray::fromStdString(server_.address()));
    }

    PulseServer server_;
    bool running_ = false;
};

}  // namespace corvane::test
