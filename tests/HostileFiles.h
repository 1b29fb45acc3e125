#pragma once

// What the storage tests put where a program expects its file: pipes,
// sockets, links to devices, dangling links, and a file system that is full.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace corvane::test {

enum class Oddity {
    fifo,
    socket,
    linkToDevice,
    danglingLink,
    linkToForeignFile,
    linkToFolder,
    // Someone else's files that read almost like ours: a JSON object with
    // one key of the widget's snapshot, a desktop entry of another program.
    linkToForeignJson,
    linkToForeignEntry,
};

inline const char* oddityName(Oddity o) {
    switch (o) {
        case Oddity::fifo: return "FIFO";
        case Oddity::socket: return "socket";
        case Oddity::linkToDevice: return "link to /dev/zero";
        case Oddity::danglingLink: return "dangling link";
        case Oddity::linkToForeignFile: return "link to a foreign file";
        case Oddity::linkToFolder: return "link to a folder";
        case Oddity::linkToForeignJson: return "link to a foreign {\"clocks\":[]}";
        case Oddity::linkToForeignEntry: return "link to a foreign desktop entry";
    }
    return "?";
}

inline constexpr Oddity kOddities[] = {Oddity::fifo,
                                       Oddity::socket,
                                       Oddity::linkToDevice,
                                       Oddity::danglingLink,
                                       Oddity::linkToForeignFile,
                                       Oddity::linkToFolder,
                                       Oddity::linkToForeignJson,
                                       Oddity::linkToForeignEntry};

// The foreign file a link may lead to, and what it must still hold after.
inline const QByteArray kForeignContent = "meine Notizen, kein JSON\n";
inline const QByteArray kForeignJson = R"({"clocks":[]})";
inline const QByteArray kForeignEntry = "[Desktop Entry]\nType=Application\nName=Fremd\nX-Fremd=1\n";

// Where `what` keeps its foreign file under `elsewhere`, and what it holds;
// nothing for the oddities without one.
inline std::optional<std::pair<QString, QByteArray>> foreignFileOf(Oddity what, const QString& elsewhere) {
    switch (what) {
        case Oddity::linkToForeignFile: return std::make_pair(elsewhere + QStringLiteral("/notizen.txt"), kForeignContent);
        case Oddity::linkToForeignJson: return std::make_pair(elsewhere + QStringLiteral("/fremd.json"), kForeignJson);
        case Oddity::linkToForeignEntry:
            return std::make_pair(elsewhere + QStringLiteral("/fremd.desktop"), kForeignEntry);
        default: return std::nullopt;
    }
}

// Puts `what` at `path`; a foreign file or folder it needs goes under
// `elsewhere`. False when the system refused.
inline bool makeOddity(Oddity what, const QString& path, const QString& elsewhere) {
    const QByteArray p = QFile::encodeName(path);
    switch (what) {
        case Oddity::fifo:
            return ::mkfifo(p.constData(), 0600) == 0;
        case Oddity::socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (size_t(p.size()) >= sizeof address.sun_path) return false;
            std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0) ::close(fd);
            return bound;
        }
        case Oddity::linkToDevice:
            return ::symlink("/dev/zero", p.constData()) == 0;
        case Oddity::danglingLink:
            return ::symlink(QFile::encodeName(elsewhere + QStringLiteral("/gibt-es-nicht")).constData(),
                             p.constData()) == 0;
        case Oddity::linkToForeignFile:
        case Oddity::linkToForeignJson:
        case Oddity::linkToForeignEntry: {
            const auto [file, content] = *foreignFileOf(what, elsewhere);
            QDir().mkpath(elsewhere);
            QFile foreign(file);
            if (!foreign.open(QIODevice::WriteOnly) || foreign.write(content) != content.size()) return false;
            foreign.close();
            return QFile::link(foreign.fileName(), path);
        }
        case Oddity::linkToFolder:
            QDir().mkpath(elsewhere + QStringLiteral("/ordner"));
            return QFile::link(elsewhere + QStringLiteral("/ordner"), path);
    }
    return false;
}

// The file type of `path` itself (a link is a link).
inline mode_t entryType(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The permission bits of what `path` names (through a link).
inline mode_t permissionsOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(-1);
}

// Whether nothing foreign was touched: the device is still a device, the
// foreign file holds what it held.
inline void expectForeignUntouched(Oddity what, const QString& elsewhere) {
    if (what == Oddity::linkToDevice) {
        struct stat info {};
        ASSERT_EQ(::stat("/dev/zero", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/zero was replaced";
    }
    if (const auto foreign = foreignFileOf(what, elsewhere)) {
        QFile file(foreign->first);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), foreign->second);
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(foreign->first).fileName()})
            << "something was left beside the foreign file";
    }
    if (what == Oddity::linkToFolder) {
        EXPECT_TRUE(QDir(elsewhere + QStringLiteral("/ordner")).isEmpty());
    }
}

// Runs `work` on its own thread and says whether it ended in time, so that a
// test of something that once hung fails instead of hanging itself.
inline bool endsWithin(std::chrono::milliseconds limit, std::function<void()> work) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return done.wait_for(limit) == std::future_status::ready;
}

// A small tmpfs of its own, filled to the last byte on request. Needs root
// (or the right to mount); `mounted()` is false otherwise.
class FullDisk {
public:
    FullDisk() {
        if (::geteuid() != 0 || !folder_.isValid()) return;
        const QByteArray where = QFile::encodeName(folder_.path());
        // Few inodes, so that fillInodes() is quick.
        mounted_ = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=256k,nr_inodes=64,mode=0755") == 0;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return folder_.path(); }

    // Writes a filler file until the file system takes no more.
    void fill() {
        QFile filler(path() + QStringLiteral("/fueller"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // Whatever half block is still free goes too.
        const int fd = ::open(QFile::encodeName(path() + QStringLiteral("/rest")).constData(), O_WRONLY | O_CREAT, 0600);
        if (fd >= 0) {
            while (::write(fd, "x", 1) == 1) {
            }
            ::close(fd);
        }
    }
    // Takes every free inode too: a full disk of blocks only still makes a
    // folder on a tmpfs, where one of ext4 would refuse it.
    void fillInodes() {
        for (int i = 0;; ++i) {
            const int fd = ::open(QFile::encodeName(path() + QStringLiteral("/leer-%1").arg(i)).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0) {
                ASSERT_EQ(errno, ENOSPC);
                return;
            }
            ::close(fd);
        }
    }
    void makeRoom() {
        QFile::remove(path() + QStringLiteral("/fueller"));
        QFile::remove(path() + QStringLiteral("/rest"));
        for (const QString& name : QDir(path()).entryList({QStringLiteral("leer-*")}, QDir::Files))
            QFile::remove(path() + u'/' + name);
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

// The entries of a folder, hidden ones included.
inline QStringList entriesOf(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace corvane::test
