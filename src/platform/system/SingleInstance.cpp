#include "platform/system/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/QuitLog.h"
#include "platform/Text.h"
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {
constexpr char kActivate[] = "activate";
constexpr char kActivationToken[] = "xdg-activation-token ";
constexpr char kStartupId[] = "desktop-startup-id ";
}  // namespace

QByteArray SingleInstance::activationMessage(const LaunchToken& launch) {
    QByteArray message = QByteArray(kActivate) + '\n';
    if (LaunchToken::isPlausible(launch.activationToken))
        message += kActivationToken + launch.activationToken + '\n';
    if (LaunchToken::isPlausible(launch.startupId)) message += kStartupId + launch.startupId + '\n';
    return message + '\n';
}

std::optional<LaunchToken> SingleInstance::readActivation(const QByteArray& message) {
    const QList<QByteArray> lines = message.split('\n');
    if (lines.first() != kActivate) return std::nullopt;
    LaunchToken launch;
    for (const QByteArray& line : lines) {
        // Parts it does not know, or cannot take, cost only the token.
        QByteArray* part = line.startsWith(kActivationToken) ? &launch.activationToken
                           : line.startsWith(kStartupId)     ? &launch.startupId
                                                             : nullptr;
        if (!part) continue;
        const QByteArray value = line.mid(line.indexOf(' ') + 1);
        if (LaunchToken::isPlausible(value)) *part = value;
    }
    return launch;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::ensurePrivateFolder(const QString& path, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(describeFolderNotMade(path, errno));
    struct stat info {};
    // lstat: a link planted in our place must not lead us into someone
    // else's folder.
    if (::lstat(native.constData(), &info) != 0) return refuse(describeFileError(errno));
    if (S_ISLNK(info.st_mode)) return refuse(tr("„%1“ ist eine Verknüpfung").arg(path));
    if (!S_ISDIR(info.st_mode)) return refuse(tr("„%1“ ist kein Ordner").arg(path));
    if (info.st_uid != ::getuid()) return refuse(tr("„%1“ gehört einem anderen Benutzer").arg(path));
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return refuse(tr("„%1“ lässt sich nicht für andere schließen (%2)").arg(path, describeFileError(errno)));
    return true;
}

QString SingleInstance::defaultPath() {
    const QString fallback = QDir::tempPath() + QStringLiteral("/corvane-runtime-%1").arg(::getuid());
    if (const QString runtime = runtimeDir(); !runtime.isEmpty()) {
        const QString folder = runtime + QStringLiteral("/corvane");
        QString why;
        if (ensurePrivateFolder(folder, &why)) return folder + QStringLiteral("/instance");
        // Otherwise a second start in this session looks elsewhere than the
        // user would: say where the socket went instead, and why.
        logFailure(tr("Der Laufzeitordner wird nicht benutzt: %1. Stattdessen dient „%2“.").arg(asClause(why), fallback));
    }
    QString why;
    if (ensurePrivateFolder(fallback, &why)) return fallback + QStringLiteral("/instance");
    logFailure(tr("Kein sicherer Ordner für die Verbindung zwischen zwei Starts: %1.").arg(asClause(why)));
    return {};
}

bool SingleInstance::claim(const LaunchToken& launch, int timeoutMs) {
    // No safe place to meet: rather two windows than handing over to
    // whatever someone else put there.
    if (path_.isEmpty()) return true;
    {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(timeoutMs)) {
            probe.write(activationMessage(launch));
            probe.waitForBytesWritten(timeoutMs);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answered: a socket file left behind by a crashed instance must
    // not keep us from listening.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // Without the socket we still run; a second start would then simply
        // start a second window rather than none at all.
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) listenTo(client);
    });
    return true;
}

namespace {
// What one connection has sent so far.
struct Incoming : QObject {
    using QObject::QObject;
    QByteArray received;
    QTimer wait;
    bool done = false;
};
}  // namespace

void SingleInstance::listenTo(QLocalSocket* client) {
    // Whatever comes, a connection costs at most kMaxMessage bytes and
    // kMessageWaitMs, and asks for one activation at most; and however many
    // come, they cost no more than kMaxWaiting of them.
    if (waiting_ >= kMaxWaiting) {
        client->abort();
        client->deleteLater();
        return;
    }
    ++waiting_;
    auto* incoming = new Incoming(client);
    const auto finish = [this, client, incoming](bool complete) {
        if (incoming->done) return;
        incoming->done = true;
        --waiting_;
        incoming->wait.stop();
        const std::optional<LaunchToken> launch = complete ? readActivation(incoming->received) : std::nullopt;
        client->disconnect(this);
        client->abort();
        client->deleteLater();
        if (launch) Q_EMIT activationRequested(*launch);
    };
    const auto take = [client, incoming](qint64 most) {
        incoming->received += client->read(std::max<qint64>(0, most - incoming->received.size()));
    };
    incoming->wait.setSingleShot(true);
    connect(&incoming->wait, &QTimer::timeout, this, [finish] { finish(false); });
    connect(client, &QLocalSocket::readyRead, this, [incoming, take, finish] {
        take(kMaxMessage + 1);
        if (incoming->received.size() > kMaxMessage) return finish(false);
        // An empty line ends the message.
        const qsizetype end = incoming->received.indexOf("\n\n");
        if (end < 0) return;
        incoming->received.truncate(end);
        finish(true);
    });
    // Earlier versions hang up after "activate".
    connect(client, &QLocalSocket::disconnected, this, [incoming, take, finish] {
        take(kMaxMessage + 1);
        finish(incoming->received.size() <= kMaxMessage);
    });
    incoming->wait.start(kMessageWaitMs);
}

}  // namespace corvane
