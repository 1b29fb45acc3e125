#include "platform/system/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/QuitLog.h"
#include "platform/Text.h"
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {
constexpr char kActivate[] = "activate\n";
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

bool SingleInstance::claim(int timeoutMs) {
    // No safe place to meet: rather two windows than handing over to
    // whatever someone else put there.
    if (path_.isEmpty()) return true;
    {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(timeoutMs)) {
            probe.write(kActivate);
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
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains("activate")) Q_EMIT activationRequested();
                client->disconnectFromServer();
            });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    return true;
}

}  // namespace corvane
