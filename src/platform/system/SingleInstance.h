#pragma once

#include <QObject>
#include <QString>

#include "platform/LaunchToken.h"

class QLocalServer;
class QLocalSocket;

namespace corvane {

// One Corvane per user: the first start listens on a local socket, a second
// start finds it, asks it to come to the front (passing on its launch's
// token, without which a window system may refuse) and then exits.
//
// The message is one line "activate", then a line for each part of the
// token ("xdg-activation-token …", "desktop-startup-id …"), and an empty
// line. Earlier versions send "activate" alone and hang up, and take any
// message that holds "activate" for one. A connection that sends anything
// else, more than kMaxMessage bytes, or nothing complete within
// kMessageWaitMs is dropped without a word, and beyond kMaxWaiting
// connections at a time each new one is dropped at once.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` is the full path of the socket; the default is per user and
    // per session. An empty path means no safe place was found: claim() then
    // runs this process on its own without listening.
    explicit SingleInstance(QString socketPath = defaultPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. False when another one
    // runs; it has then been asked to show itself, with `launch`.
    bool claim(const LaunchToken& launch, int timeoutMs = 500);
    bool claim(int timeoutMs = 500) { return claim(LaunchToken{}, timeoutMs); }

    static constexpr int kMaxMessage = 4096;
    static constexpr int kMessageWaitMs = 2000;
    static constexpr int kMaxWaiting = 32;

    // The message a second start sends, and what a running instance reads
    // from one (nothing when it asks for no activation).
    static QByteArray activationMessage(const LaunchToken& launch);
    static std::optional<LaunchToken> readActivation(const QByteArray& message);

    // "$XDG_RUNTIME_DIR/corvane/instance"; without that variable (or with a
    // relative one), or when that folder is refused (a link, no folder,
    // another user's; logged with the cause), a folder of our own in the
    // temporary directory. Never a name in a folder other users can write
    // to, where a stranger could take it first.
    static QString defaultPath();

    // Makes sure `path` is a real folder (no link) owned by this user and
    // closed to everybody else, creating it if missing. False when it is not
    // and can't be made so, with the cause in `why`.
    static bool ensurePrivateFolder(const QString& path, QString* why = nullptr);

Q_SIGNALS:
    // Another start asked this instance to come to the front.
    void activationRequested(const corvane::LaunchToken& launch);

private:
    void listenTo(QLocalSocket* client);

    QString path_;
    QLocalServer* server_ = nullptr;
    int waiting_ = 0;
};

}  // namespace corvane
