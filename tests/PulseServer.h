#pragma once

// A PulseAudio server of the test's own, on a socket in a temporary folder,
// so the user's session and sound are never touched. Tests skip when the
// machine has no pulseaudio program or it will not run here.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <string>

#include "TestWait.h"

namespace corvane::test {

class PulseServer {
public:
    PulseServer() : socket_(dir_.filePath(QStringLiteral("native"))) {}
    ~PulseServer() { stop(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Where a client reaches it, whether it runs or not.
    std::string address() const { return "unix:" + QFile::encodeName(socket_).toStdString(); }

    // Starts it, with a null sink named `sinkName` when `withSink` (the
    // test's own device: another name than the stand-in "auto_null" a server
    // makes up without one); false when no server can run here.
    bool start(bool withSink = true, const QString& sinkName = QStringLiteral("corvane_test")) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !dir_.isValid()) return false;
        QStringList args{QStringLiteral("-n"),
                         QStringLiteral("--daemonize=no"),
                         QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--disable-shm=yes"),
                         QStringLiteral("--log-target=stderr"),
                         QStringLiteral("--log-level=error"),
                         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket_};
        if (withSink) args << QStringLiteral("--load=module-null-sink sink_name=") + sinkName;
        process_.setProcessEnvironment(environment());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program, args);
        if (!process_.waitForStarted(5000)) return false;
        if (!waitUntil([this] { return process_.state() != QProcess::Running || pactl({QStringLiteral("info")}); },
                       15000) ||
            process_.state() != QProcess::Running) {
            stop();
            return false;
        }
        return true;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Its process, to freeze and thaw; 0 while it does not run.
    qint64 pid() const { return process_.processId(); }

    // Runs pactl against this server; true when it succeeded.
    bool pactl(const QStringList& args) { return pactlOutput(args).has_value(); }
    // What pactl printed, when it succeeded.
    std::optional<QString> pactlOutput(const QStringList& args) {
        QProcess tool;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(address()));
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("pactl"), args);
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

private:
    // Its state, cookie and runtime files stay in the temporary folder.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(name), dir_.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

    QTemporaryDir dir_;
    QString socket_;
    QProcess process_;
};

}  // namespace corvane::test
