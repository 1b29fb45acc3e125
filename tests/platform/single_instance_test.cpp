/*
 * Tests that SingleInstance claims a per-user local socket in a private folder under
 * XDG_RUNTIME_DIR, or in a private folder under TMPDIR when that variable is unset or its folder
 * is refused. A second claim on the same path fails, and the first instance then emits
 * activationRequested carrying the launch token that was passed on. Stale, squatted, garbled and
 * flooding connections must neither block a claim nor activate the window. The fixture points both
 * variables at fresh 0700 folders inside a QTemporaryDir and restores them afterwards, so every
 * defaultPath() call resolves inside that tree. Squatter stands in for a foreign server, and
 * Activations records the emitted tokens in order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "LogCapture.h"
#include "TestWait.h"
#include "platform/system/SingleInstance.h"

namespace corvane {
// Readable in a failure.
void PrintTo(const LaunchToken& launch, std::ostream* out) {
    *out << "{\"" << launch.activationToken.toStdString() << "\", \"" << launch.startupId.toStdString() << "\"}";
}
}  // namespace corvane

using namespace corvane;
using corvane::test::LogCapture;
namespace test = corvane::test;

namespace {

// Uses lstat, so a symlink reports its own mode rather than its target's. A failed lstat returns
// 0, which no expected mode equals, so a missing path fails the comparison. Masking with 07777
// keeps the permission bits and the setuid, setgid and sticky bits, so the result compares
// directly with 0700.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Every test gets its own runtime and temporary folders, so nothing here can
// meet a Corvane the user is running.
class SingleInstanceTest : public ::testing::Test {
protected:
    // Both the value and whether the variable was set are saved, because an empty value is not the
    // same as an unset variable. TearDown restores whichever of the two held before.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        savedTmp_ = qgetenv("TMPDIR");
        hadTmp_ = qEnvironmentVariableIsSet("TMPDIR");
        // The folders exist, with mode 0700, before the environment names them, so the first
        // defaultPath() call sees ready folders.
        runtime_ = makeFolder(QStringLiteral("run"));
        tmp_ = makeFolder(QStringLiteral("tmp"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        qputenv("TMPDIR", QFile::encodeName(tmp_));
    }
    void TearDown() override {
        if (hadRuntime_) qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        else qunsetenv("XDG_RUNTIME_DIR");
        if (hadTmp_) qputenv("TMPDIR", savedTmp_);
        else qunsetenv("TMPDIR");
    }
    // mkpath's resulting mode depends on the umask, so chmod pins it to 0700. A test that wants an
    // open folder loosens it afterwards.
    QString makeFolder(const QString& name) {
        const QString path = root_.filePath(name);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
        return path;
    }
    // Where earlier versions put the socket: a bare name Qt resolves in the
    // shared temporary directory.
    QString oldSharedName() const { return tmp_ + QStringLiteral("/corvane-%1").arg(::getuid()); }

    // Everything the tests create, including socket files, lives under root_ and goes when the
    // fixture is destroyed.
    QTemporaryDir root_;
    QString runtime_, tmp_;

private:
    QByteArray savedRuntime_, savedTmp_;
    bool hadRuntime_ = false, hadTmp_ = false;
};

// A stranger's server that accepts every connection and never answers.
struct Squatter {
    // WorldAccessOption makes the squatter reachable by anyone. Each accepted socket is reparented
    // to the server, so it stays connected, is never read and is never answered until the Squatter
    // is destroyed.
    QLocalServer server;
    explicit Squatter(const QString& path) {
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* s = server.nextPendingConnection()) s->setParent(&server);
        });
        listening = server.listen(path);
    }
    bool listening = false;
};

}  // namespace

// Calling defaultPath() alone already creates runtime/corvane with mode 0700, as the mode check
// shows, before any claim. The socket file appears only once claim() succeeds.
TEST_F(SingleInstanceTest, SocketLivesInAPrivateFolderOfTheRuntimeDirectory) {
    const QString path = SingleInstance::defaultPath();
    EXPECT_EQ(path, runtime_ + QStringLiteral("/corvane/instance"));
    EXPECT_EQ(modeOf(runtime_ + QStringLiteral("/corvane")), 0700u);

    SingleInstance first(path);
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(QFileInfo::exists(path));
}

// The first claim succeeds. The second on the same default path returns false, and its connection
// makes the first instance emit within 2 s.
TEST_F(SingleInstanceTest, SecondStartWithTheSameRuntimeDirectoryRaisesTheFirst) {
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activated.wait(2000));
}

TEST_F(SingleInstanceTest, AnotherRuntimeDirectoryIsAnotherInstance) {
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    // With a new runtime folder, the second instance computes another path, so both claims succeed
    // and the first hears nothing within 300 ms.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(makeFolder(QStringLiteral("other-session"))));
    SingleInstance second;
    EXPECT_TRUE(second.claim());
    EXPECT_FALSE(activated.wait(300));
}

// Two phases: first a listening squatter sits at the TMPDIR name, then a regular file does. In
// both, the instance ignores that name, claims its own path, and a second start still fails its
// claim.
TEST_F(SingleInstanceTest, AnythingPlantedAtTheOldSharedNameChangesNothing) {
    {
        Squatter squatter(oldSharedName());
        ASSERT_TRUE(squatter.listening);
        SingleInstance first;
        EXPECT_TRUE(first.claim(200));
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        SingleInstance second;
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(activated.wait(2000));
    }
    // Removing the squatter's socket frees the name for the planted file. A fresh runtime folder
    // gives the second phase a path no instance of the first phase used.
    QLocalServer::removeServer(oldSharedName());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(makeFolder(QStringLiteral("run2"))));
    {
        QFile planted(oldSharedName());
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("not a socket");
        planted.close();
        SingleInstance first;
        EXPECT_TRUE(first.claim(200));
        SingleInstance second;
        EXPECT_FALSE(second.claim());
        // The planted file is still there, so claiming neither deleted nor replaced it.
        EXPECT_TRUE(QFile::exists(oldSharedName()));
    }
}

TEST_F(SingleInstanceTest, StaleSocketFromACrashedInstanceIsTakenOver) {
    const QString path = SingleInstance::defaultPath();
    {
        // What a crashed instance leaves: a socket file nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // A socket bound and then closed leaves a socket file on disk with no listener behind it,
        // which is the state claim() must take over.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // The address is zero-initialised, and requiring the path to be strictly shorter than
        // sun_path leaves room for its terminating NUL.
        ASSERT_LT(std::size_t(native.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    SingleInstance instance(path);
    EXPECT_TRUE(instance.claim(200));
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    SingleInstance second(path);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activated.wait(2000));
}

TEST_F(SingleInstanceTest, WithoutARuntimeDirectoryAPrivateTemporaryFolderServes) {
    // With XDG_RUNTIME_DIR unset, the path becomes TMPDIR/corvane-runtime-<uid>/instance, and that
    // folder is made 0700.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = tmp_ + QStringLiteral("/corvane-runtime-%1").arg(::getuid());
    EXPECT_EQ(SingleInstance::defaultPath(), folder + QStringLiteral("/instance"));
    EXPECT_EQ(modeOf(folder), 0700u);

    SingleInstance first;
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activated.wait(2000));
}

// A refused runtime folder moves the socket elsewhere; the log says why and
// where to, since a second start would otherwise seem not to find the first.
TEST_F(SingleInstanceTest, ARefusedRuntimeFolderIsLoggedWithItsCause) {
    // Every case must land on the TMPDIR fallback. A symlink or a regular file at runtime/corvane
    // yields exactly one log line naming the folder, its cause and the fallback folder. A relative
    // XDG_RUNTIME_DIR is passed over without a log line.
    const QString fallback = tmp_ + QStringLiteral("/corvane-runtime-%1").arg(::getuid()) + QStringLiteral("/instance");
    const QString ours = runtime_ + QStringLiteral("/corvane");
    const struct {
        const char* what;
        std::function<bool()> make;
        const char* cause;  // empty: nothing to log
    } cases[] = {
        {"a link", [&] { return QFile::link(root_.filePath(QStringLiteral("tmp")), ours); }, "ist eine Verknüpfung"},
        {"a file", [&] { return QFile(ours).open(QIODevice::WriteOnly); }, "ist kein Ordner"},
        {"a relative runtime directory, ignored",
         [] {
             // This runs after the reset at the top of the loop, so the relative value is the one
             // defaultPath() reads.
             qputenv("XDG_RUNTIME_DIR", "run");
             return true;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case put at the folder's path: the link itself, not its
        // target, or the file.
        QFile::remove(ours);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        ASSERT_TRUE(c.make());
        LogCapture log;
        EXPECT_EQ(SingleInstance::defaultPath(), fallback);
        // An empty cause string has a NUL as its first character, which selects the branch
        // expecting no log line.
        if (*c.cause) {
            ASSERT_EQ(log.lines.size(), 1);
            // In the log line, the folder path is followed directly by a closing typographic
            // quote, a space and the cause.
            EXPECT_TRUE(log.lines[0].contains(ours + QStringLiteral("“ ") + QString::fromUtf8(c.cause)))
                << log.lines[0].toStdString();
            EXPECT_TRUE(log.lines[0].contains(QFileInfo(fallback).path())) << log.lines[0].toStdString();
        } else {
            EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();
        }
    }
}

// ensurePrivateFolder creates a missing folder as 0700 and tightens an existing folder of ours
// from 0777 to 0700. It refuses a symlink even when it points to a good folder, refuses a regular
// file, and does not create a missing parent.
TEST_F(SingleInstanceTest, OnlyAFolderOfOurOwnClosedToOthersCounts) {
    const QString mine = root_.filePath(QStringLiteral("mine"));
    EXPECT_TRUE(SingleInstance::ensurePrivateFolder(mine));
    EXPECT_EQ(modeOf(mine), 0700u);

    const QString loose = makeFolder(QStringLiteral("loose"));
    ::chmod(QFile::encodeName(loose).constData(), 0777);
    EXPECT_TRUE(SingleInstance::ensurePrivateFolder(loose));
    EXPECT_EQ(modeOf(loose), 0700u) << "a folder of ours left open is closed, not used open";

    const QString link = root_.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(mine, link));
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(link));

    const QString file = root_.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(file));

    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(root_.filePath(QStringLiteral("missing/parent"))));
}

TEST_F(SingleInstanceTest, AFallbackFolderTakenByAnotherUserIsNotUsed) {
    // Only root can chown a folder to another user id, so other users skip this test.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = tmp_ + QStringLiteral("/corvane-runtime-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 4242, 4242), 0);
    Squatter squatter(folder + QStringLiteral("/instance"));
    ASSERT_TRUE(squatter.listening);

    // When neither the runtime folder nor the fallback folder is usable, defaultPath() is empty.
    // claim() then still returns true, so this instance runs alone rather than reaching the
    // stranger's listening server.
    EXPECT_EQ(SingleInstance::defaultPath(), QString());
    SingleInstance instance;
    EXPECT_TRUE(instance.claim(200)) << "runs on its own rather than handing over to the stranger";
}

namespace {

// Activations that reached `instance`, in order.
struct Activations {
    // Tokens are appended in emission order. waitFor polls until at least count have arrived or ms
    // run out, and returns whether they arrived.
    QList<LaunchToken> seen;
    explicit Activations(SingleInstance& instance) {
        QObject::connect(&instance, &SingleInstance::activationRequested,
                         [this](const LaunchToken& launch) { seen << launch; });
    }
    bool waitFor(qsizetype count, int ms = 2000) {
        return test::waitUntil([&] { return seen.size() >= count; }, ms);
    }
};

}  // namespace

// A second start hands its launch's token on, so the window system lets the
// running window come forward; what no desktop would hand out is left out.
TEST_F(SingleInstanceTest, ASecondStartPassesItsLaunchTokenOn) {
    // One byte over kMaxLength. The cases show that each part of the token is checked on its own:
    // an overlong activation token is dropped while a valid startup id survives, and a blank or
    // line break empties its part.
    const QByteArray tooLong(LaunchToken::kMaxLength + 1, 'a');
    const struct {
        const char* what;
        LaunchToken sent;
        LaunchToken received;
    } cases[] = {
        {"no token", {}, {}},
        {"Wayland's token", {"3f7a9c", {}}, {"3f7a9c", {}}},
        {"an X startup id", {{}, "xfce4-panel/|usr|bin|corvane/1234-0-host_TIME812345"},
         {{}, "xfce4-panel/|usr|bin|corvane/1234-0-host_TIME812345"}},
        {"both", {"gnome-shell/Corvane/2-1_TIME99", "gnome-shell/Corvane/2-1_TIME99"},
         {"gnome-shell/Corvane/2-1_TIME99", "gnome-shell/Corvane/2-1_TIME99"}},
        {"a blank inside, a line break, far too long", {"a b", "x\nactivate"}, {}},
        {"one part too long", {tooLong, "fine_TIME1"}, {{}, "fine_TIME1"}},
    };
    // One running instance serves every case. seen is cleared per case, so index 0 is always this
    // case's activation.
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    Activations activations(first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activations.seen.clear();
        SingleInstance second;
        EXPECT_FALSE(second.claim(c.sent));
        ASSERT_TRUE(activations.waitFor(1));
        // The extra 50 ms give a duplicate activation time to show up before exactly one is
        // required.
        QTest::qWait(50);
        ASSERT_EQ(activations.seen.size(), 1);
        EXPECT_EQ(activations.seen[0], c.received);
    }
}

// Either side may be an earlier version: its "activate" alone still brings
// the window forward, and one that reads any message holding "activate"
// takes the new message too.
TEST_F(SingleInstanceTest, EarlierVersionsOnEitherSideStillActivate) {
    {
        // A client that writes only "activate\n" and hangs up still activates, with an empty
        // token.
        SingleInstance first;
        ASSERT_TRUE(first.claim());
        Activations activations(first);
        QLocalSocket earlier;
        earlier.connectToServer(SingleInstance::defaultPath());
        ASSERT_TRUE(earlier.waitForConnected(1000));
        earlier.write("activate\n");
        ASSERT_TRUE(earlier.waitForBytesWritten(1000));
        earlier.disconnectFromServer();
        ASSERT_TRUE(activations.waitFor(1));
        EXPECT_EQ(activations.seen[0], LaunchToken{});
    }
    // Listening is asserted to succeed at the same path once the first instance is destroyed at
    // the closing brace. The server counts every read that contains "activate", so the token lines
    // that claim() sends must not displace that word.
    QLocalServer earlier;
    earlier.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(earlier.listen(SingleInstance::defaultPath()));
    int activated = 0;
    QObject::connect(&earlier, &QLocalServer::newConnection, [&] {
        QLocalSocket* client = earlier.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead, [&, client] {
            if (client->readAll().contains("activate")) ++activated;
            client->disconnectFromServer();
        });
    });
    SingleInstance second;
    EXPECT_FALSE(second.claim(LaunchToken{"3f7a9c", "host_TIME5"}));
    EXPECT_TRUE(test::waitUntil([&] { return activated == 1; }, 2000));
}

// The socket is the user's alone, yet whatever arrives on it, garbled or
// hostile, costs the running instance a bounded wait and a few bytes: it
// never crashes, never hangs, asks for nothing it was not asked, and a
// real second start meanwhile comes through at once.
TEST_F(SingleInstanceTest, GarbledOrHostileMessagesNeitherHangNorActivate) {
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    Activations activations(first);
    // 1 MiB of 'x'. The NUL case passes its length explicitly, so the bytes after the embedded NUL
    // are kept.
    const QByteArray flood(1 << 20, 'x');
    const QByteArray nul("activ\0ate\n\n", 11);
    const struct {
        const char* what;
        QByteArray sent;
        bool hangUp;
    } cases[] = {
        {"says nothing and stays", {}, false},
        {"garbage, then an empty line", "GET / HTTP/1.1\r\n\r\n\n\n", false},
        {"a flood without an end", flood, false},
        {"a flood, then hangs up", flood, true},
        {"activate, but never ends the message", "activate\nxdg-activation-token abc\n", false},
        {"a NUL in the first line", nul, true},
        {"activate after other lines", "hello\nactivate\n\n", true},
        {"an endless token line", "activate\nxdg-activation-token " + flood, false},
    };
    // The vector owns every client, so each connection stays open until the instance drops it or
    // the vector is cleared.
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    const auto connectClient = [&] {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(SingleInstance::defaultPath());
        EXPECT_TRUE(client->waitForConnected(1000));
        // Processing events here lets the server accept each client before the next one connects.
        QApplication::processEvents();  // the instance takes it
        clients.push_back(std::move(client));
        return clients.back().get();
    };
    const auto allGone = [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [](const auto& c) { return c->state() == QLocalSocket::UnconnectedState; });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalSocket* client = connectClient();
        client->write(c.sent);
        client->flush();
        if (c.hangUp) {
            client->waitForBytesWritten(1000);
            client->disconnectFromServer();
        }
    }
    // Twenty more that connect and wait: still fewer than are let wait.
    for (int i = 0; i < 20; ++i) connectClient();
    // Despite the open hostile connections, the real second start must activate within 1500 ms.
    QElapsedTimer took;
    took.start();
    {
        // The braces destroy the second instance before the wait.
        SingleInstance second;
        EXPECT_FALSE(second.claim(LaunchToken{"real", {}}));
    }
    ASSERT_TRUE(activations.waitFor(1, 1500));
    EXPECT_LT(took.elapsed(), 1500);
    // The first recorded activation is the real token, so no hostile case activated before it.
    EXPECT_EQ(activations.seen[0], (LaunchToken{"real", {}}));
    // Each of them is dropped once its time is up, and none activated.
    EXPECT_TRUE(test::waitUntil(allGone, SingleInstance::kMessageWaitMs + 2000));

    // Hundreds at once: those beyond the ones let wait are dropped at once,
    // and once the rest have had their time a second start comes through.
    clients.clear();
    // Of 300 connections made at once, at most kMaxWaiting are still open after 200 ms, and all
    // are closed within kMessageWaitMs plus 2 s.
    for (int i = 0; i < 300; ++i) connectClient();
    QTest::qWait(200);
    const auto open = std::count_if(clients.begin(), clients.end(),
                                    [](const auto& c) { return c->state() != QLocalSocket::UnconnectedState; });
    EXPECT_LE(open, SingleInstance::kMaxWaiting);
    EXPECT_TRUE(test::waitUntil(allGone, SingleInstance::kMessageWaitMs + 2000));
    {
        SingleInstance second;
        EXPECT_FALSE(second.claim(LaunchToken{{}, "again_TIME7"}));
    }
    ASSERT_TRUE(activations.waitFor(2, 1500));
    EXPECT_EQ(activations.seen[1], (LaunchToken{{}, "again_TIME7"}));
    // After 100 more ms there are still exactly two activations, so nothing activated late.
    QTest::qWait(100);
    EXPECT_EQ(activations.seen.size(), 2);
}
