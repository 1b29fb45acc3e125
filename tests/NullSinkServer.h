#pragma once

// A PulseAudio server of our own with a null sink as its only device, for
// tests and benchmarks of the real audio output. Header-only.

#include "TestWait.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace corvane::test {

// One server for the whole program: Qt connects to the sound server once and
// keeps the connection, so the server must be there before the first look.
class NullSinkServer {
public:
    static NullSinkServer& instance() {
        static NullSinkServer server;
        return server;
    }
    bool running() const { return running_; }
    ~NullSinkServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    NullSinkServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !dir_.isValid()) return;
        const QString socket = dir_.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.remove(QStringLiteral("DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir_.path());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                                 QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                                 QStringLiteral("module-null-sink sink_name=leer"), QStringLiteral("-L"),
                                 QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (!process_.waitForStarted(5000)) return;
        running_ = waitUntil([&] { return QFileInfo::exists(socket); }, 10000) &&
                   process_.state() == QProcess::Running;
        if (running_) qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    }

    QTemporaryDir dir_;
    QProcess process_;
    bool running_ = false;
};

}  // namespace corvane::test
