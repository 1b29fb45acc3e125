#pragma once

#include "platform/system/PulseLoop.h"

#include <pulse/context.h>

#include <functional>
#include <memory>
#include <string>

namespace corvane {

// The connection to the sound server, kept up on the loop's thread. A server
// that is missing or goes away is asked for again: at once when its socket
// appears, after a second while sound is awaited, and otherwise after a
// pause that doubles up to half a minute, so waiting costs next to nothing.
// An attempt that has no answer within five seconds counts as no server,
// though it goes on: a server that answers late is taken all the same.
// It never starts a server of its own.
//
// Everything here runs on the loop's thread.
class PulseConnection {
public:
    struct Listener {
        // The server answered: `context` is ready for queries and streams.
        std::function<void(pa_context* context)> ready;
        // There is no server to play to: an attempt failed or has had no
        // answer for five seconds, or a ready connection ended. Its streams
        // are gone with it.
        std::function<void()> missing;
    };

    // `server` names the server to reach ("unix:/path"); empty: the user's
    // own, as PULSE_SERVER or the session says.
    PulseConnection(PulseLoop& loop, std::string server, Listener listener);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // The first attempt.
    void begin();
    // Lets the connection go and asks for no other.
    void end();

    // Null while there is no attempt under way and no connection.
    pa_context* context() const { return context_; }
    bool ready() const;
    // An attempt is under way and not yet given up on.
    bool awaitingAnswer() const { return context_ && !told_ && !ready(); }
    // Sound is wanted now (something plays, or waits to ring): a missing
    // server is asked for every second rather than ever more rarely.
    void setAwaited(bool awaited);

    // An attempt not ready within five seconds is no server, and is shown
    // as none by then: the wait ends with room to tell it.
    static constexpr pa_usec_t kAnswerWithin = 4500 * PA_USEC_PER_MSEC;

private:
    class SocketWatch;

    void connect();
    void release();
    void failed();
    void scheduleRetry();
    void socketAppeared();
    static void onState(pa_context* c, void* userdata);

    PulseLoop& loop_;
    std::string server_;
    Listener listener_;
    pa_context* context_ = nullptr;
    bool awaited_ = false;
    bool ended_ = false;
    bool told_ = false;  // the listener knows already that this attempt found no server
    pa_usec_t nextPause_;
    PulseTimer retry_;
    PulseTimer deadline_;
    std::unique_ptr<SocketWatch> socket_;
};

}  // namespace corvane
