#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/Text.h"

namespace corvane {

namespace {

constexpr int kNoFault = -1;
std::atomic<int> g_faultStage{kNoFault};
std::atomic<int> g_faultError{0};

constexpr char kTemporaryInfix[] = ".tmp.";
constexpr int kTemporaryTagLength = 6;
constexpr char kTagAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Where a test holds the work of other threads (testing::ScopedCopyGate,
// ScopedWriteGate and ScopedLookGate).
struct Gate {
    std::mutex mutex;
    std::condition_variable wake;
    bool shut = false;
    int waiting = 0;
    int stage = -1;                      // the write gate: the step it holds before
    std::chrono::milliseconds delay{0};  // the write gate: > 0 slows every pass instead

    // Held at `atStage` while the gate is shut there; never for long, should
    // the test forget to open it.
    void pass(int atStage = -1) {
        std::unique_lock lock(mutex);
        if (!shut || stage != atStage) return;
        ++waiting;
        wake.notify_all();
        wake.wait_for(lock, delay.count() > 0 ? delay : std::chrono::seconds(60), [this] { return !shut; });
        --waiting;
    }
    void close(int atStage, std::chrono::milliseconds slowBy) {
        std::lock_guard lock(mutex);
        shut = true;
        stage = atStage;
        delay = slowBy;
    }
    void open() {
        {
            std::lock_guard lock(mutex);
            shut = false;
        }
        wake.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex);
        return waiting;
    }
};

Gate g_copyGate;
Gate g_writeGate;
Gate g_lookGate;

void passWriteGate(WriteStage stage) {
    g_writeGate.pass(int(stage));
}

// The errno an injected fault gives for `stage`, or 0.
int injectedFault(WriteStage stage) {
    return g_faultStage.load() == int(stage) ? g_faultError.load() : 0;
}

bool isTagCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// Writes every byte or says why not. A short write is retried: it is how a
// disk that fills up reports the first bytes it could still take.
int writeAll(int fd, const char* data, qsizetype size) {
    if (const int fault = injectedFault(WriteStage::write)) {
        if (size > 1) (void)!::write(fd, data, size_t(size / 2));
        return fault;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

void syncFolder(const QByteArray& folder) {
    // Makes the rename itself survive a power loss. The new file is complete
    // either way, so a file system that cannot sync folders is no failure.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The common path of every replacement: `fill` writes the content into the
// open temporary file and returns 0 or an errno.
WriteOutcome replaceWith(const QString& path, const std::function<int(int fd)>& fill) {
    const QByteArray destination = QFile::encodeName(path);
    const QByteArray folder = folderOf(destination);

    // The old file's permissions and owner carry over; only a regular
    // file's count, a link's target is none of our business. (A link to a
    // file of ours arrives here as that file's own path.)
    std::optional<struct stat> old;
    if (struct stat info {}; ::lstat(destination.constData(), &info) == 0 && S_ISREG(info.st_mode)) old = info;

    QByteArray temporary;
    int fd = -1;
    passWriteGate(WriteStage::create);
    if (const int fault = injectedFault(WriteStage::create)) return {fault, WriteStage::create};
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = destination + kTemporaryInfix;
        for (int i = 0; i < kTemporaryTagLength; ++i)
            temporary.append(kTagAlphabet[QRandomGenerator::global()->bounded(int(sizeof kTagAlphabet) - 1)]);
        // 0666 less the umask, as any new file of the user's.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return {errno, WriteStage::create};
    }
    if (fd < 0) return {EEXIST, WriteStage::create};

    auto fail = [&](int error, WriteStage stage) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.constData());
        return WriteOutcome{error, stage};
    };

    if (old) {
        // Run as root, the new file would be root's: a user's own file would
        // no longer be theirs to change. Changing the owner is allowed only
        // to root; for anyone else it is the same owner anyway, and a
        // refusal costs nothing. Before the mode, which a change of owner
        // may strip of its set-id bits.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)!::fchown(fd, old->st_uid, old->st_gid);
        ::fchmod(fd, old->st_mode & 07777);
    }
    passWriteGate(WriteStage::write);
    if (const int error = fill(fd)) return fail(error, WriteStage::write);
    passWriteGate(WriteStage::sync);
    if (const int fault = injectedFault(WriteStage::sync)) return fail(fault, WriteStage::sync);
    if (::fsync(fd) != 0) return fail(errno, WriteStage::sync);
    passWriteGate(WriteStage::close);
    {
        const int fault = injectedFault(WriteStage::close);
        // Linux releases the descriptor even when close reports an error.
        const int closed = ::close(fd);
        fd = -1;
        if (fault) return fail(fault, WriteStage::close);
        if (closed != 0 && errno != EINTR) return fail(errno, WriteStage::close);
    }
    passWriteGate(WriteStage::rename);
    if (const int fault = injectedFault(WriteStage::rename)) return fail(fault, WriteStage::rename);
    if (::rename(temporary.constData(), destination.constData()) != 0) return fail(errno, WriteStage::rename);
    syncFolder(folder);
    return {};
}

}  // namespace

WriteOutcome replaceFile(const QString& path, QByteArrayView bytes) {
    return replaceWith(path, [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

WriteOutcome copyRegularFile(const QString& source, const QString& destination, std::optional<qint64> maxBytes,
                             const std::atomic<bool>* cancel) {
    const RegularFile opened = openRegularFile(source);
    if (opened.fd < 0) return {opened.error, WriteStage::create};
    const int in = opened.fd;
    if (maxBytes && opened.size > *maxBytes) {
        ::close(in);
        return {EFBIG, WriteStage::create};
    }
    const WriteOutcome outcome = replaceWith(destination, [&](int out) {
        char buffer[64 * 1024];
        qint64 total = 0;
        for (;;) {
            if (cancel && cancel->load()) return ECANCELED;
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) return 0;
            const bool first = total == 0;
            total += n;
            // Grown since the size check: the bound holds all the same.
            if (maxBytes && total > *maxBytes) return EFBIG;
            if (const int error = writeAll(out, buffer, n)) return error;
            if (first) g_copyGate.pass();
        }
    });
    ::close(in);
    return outcome;
}

RegularFile openRegularFile(const QString& path) {
    g_lookGate.pass();
    RegularFile out;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0) {
        out.error = name.isEmpty() ? ENOENT : errno;
        return out;
    }
    if (!S_ISREG(info.st_mode)) {
        out.error = kNotARegularFile;
        return out;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        out.error = kNotARegularFile;
        return out;
    }
    out.fd = fd;
    out.size = qint64(info.st_size);
    return out;
}

int openRegularFile(const QString& path, QFile& file, qint64* size) {
    const RegularFile opened = openRegularFile(path);
    if (opened.fd < 0) return opened.error;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return kNotARegularFile;
    }
    if (size) *size = opened.size;
    return 0;
}

ReadOutcome readRegularFile(const QString& path, qint64 maxBytes) {
    ReadOutcome out;
    const RegularFile opened = openRegularFile(path);
    if (opened.fd < 0) {
        if (opened.error == kNotARegularFile) {
            out.notRegular = true;
        } else {
            out.error = opened.error;
            out.missing = opened.error == ENOENT;
        }
        return out;
    }
    const int fd = opened.fd;
    if (opened.size > maxBytes) {
        out.tooLarge = true;
        ::close(fd);
        return out;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(opened.size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = errno;
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        // The file may have grown since the size check.
        if (bytes.size() + n > maxBytes) {
            out.tooLarge = true;
            ::close(fd);
            return out;
        }
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    out.bytes = std::move(bytes);
    return out;
}

FileStamp stampOf(const QString& path) {
    g_lookGate.pass();
    FileStamp stamp;
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0) {
        stamp.error = name.isEmpty() ? ENOENT : errno;
        return stamp;
    }
    stamp.regular = S_ISREG(info.st_mode);
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

WriteTarget writeTargetOf(const QString& path, const OwnFileKind& kind) {
    WriteTarget target{path};
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return target;
    target.isLink = true;
    // Read before resolving: readRegularFile refuses whatever is not a
    // regular file, and never blocks on a pipe the link may lead to.
    const ReadOutcome read = readRegularFile(path, kind.maxBytes);
    if (!read.bytes || !kind.isOurs || !kind.isOurs(*read.bytes)) return target;
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved) return target;
    target.path = QFile::decodeName(resolved);
    std::free(resolved);
    target.followed = true;
    return target;
}

WriteOutcome replaceOwnFile(const QString& path, QByteArrayView bytes, const OwnFileKind& kind) {
    return replaceFile(writeTargetOf(path, kind).path, bytes);
}

bool isTemporaryNameOf(const QString& candidate, const QString& fileName) {
    const QString head = fileName + QLatin1String(kTemporaryInfix);
    if (candidate.size() != head.size() + kTemporaryTagLength || !candidate.startsWith(head)) return false;
    for (qsizetype i = head.size(); i < candidate.size(); ++i)
        if (!isTagCharacter(candidate.at(i))) return false;
    return true;
}

QString fileOfTemporaryName(const QString& candidate) {
    const qsizetype infix = candidate.size() - kTemporaryTagLength - qsizetype(sizeof kTemporaryInfix - 1);
    if (infix <= 0) return {};
    const QString file = candidate.left(infix);
    return isTemporaryNameOf(candidate, file) ? file : QString();
}

int removeFilesIn(const QString& folder, FolderLink link, const std::function<bool(const QString& name)>& chosen) {
    g_lookGate.pass();
    // O_DIRECTORY: a pipe under the folder's name is refused, never opened.
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (link == FolderLink::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(folder).constData(), flags);
    if (fd < 0) return 0;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return 0;
    }
    const int at = ::dirfd(listing);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (!chosen(QFile::decodeName(entry->d_name))) continue;
        struct stat info {};
        if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlinkat(at, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

void removeStrayTemporaries(const QString& folder, const QString& fileName) {
    removeFilesIn(folder, FolderLink::follow, [&](const QString& name) { return isTemporaryNameOf(name, fileName); });
}

void removeStrayTemporariesOf(const QString& path, const OwnFileKind& kind) {
    const QFileInfo name(path);
    removeStrayTemporaries(name.absolutePath(), name.fileName());
    // Beside a foreign target nothing was ever written by us: a file there
    // that merely looks like our temporary belongs to someone else.
    const WriteTarget target = writeTargetOf(path, kind);
    if (!target.followed) return;
    const QFileInfo reached(target.path);
    removeStrayTemporaries(reached.absolutePath(), reached.fileName());
}

int makeFolders(const QString& path) {
    const QByteArray full = QFile::encodeName(QDir::cleanPath(path));
    struct stat info {};
    // The common case, a folder that is there, costs one look.
    if (::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
    for (qsizetype end = full.startsWith('/') ? 1 : 0; end <= full.size(); ++end) {
        if (end < full.size() && full.at(end) != '/') continue;
        const QByteArray folder = full.left(end);
        if (folder.isEmpty() || folder == "/") continue;
        // stat, not lstat: a link to a folder is the user's own layout. A
        // pipe is only looked at, never opened.
        if (::stat(folder.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return ENOTDIR;
            continue;
        }
        if (errno != ENOENT) return errno;
        // mkdir would not follow it either, but it would say "exists".
        if (::lstat(folder.constData(), &info) == 0 && S_ISLNK(info.st_mode)) return kDanglingLink;
        if (::mkdir(folder.constData(), 0700) != 0) {
            if (errno != EEXIST) return errno;
            // Made by someone else meanwhile: fine when it is a folder.
            if (::stat(folder.constData(), &info) != 0) return errno;
            if (!S_ISDIR(info.st_mode)) return ENOTDIR;
            continue;
        }
        syncFolder(folderOf(folder));
    }
    return 0;
}

QString describeFileError(int error) {
    switch (error) {
        case kNotARegularFile:
            return tr("Keine gewöhnliche Datei");
        case kDanglingLink:
            return tr("Die Verknüpfung führt ins Leere");
        case ENOSPC:
        case EDQUOT:
            return tr("Kein Speicherplatz mehr frei");
        case EACCES:
        case EPERM:
            return tr("Keine Zugriffsberechtigung");
        case EROFS:
            return tr("Das Laufwerk ist schreibgeschützt");
        case EISDIR:
            return tr("An der Stelle der Datei liegt ein Ordner");
        case ENOTDIR:
            return tr("Ein Teil des Pfads ist kein Ordner");
        case ENOENT:
            return tr("Der Ordner existiert nicht");
        case EIO:
            return tr("Ein-/Ausgabefehler des Laufwerks");
        case EFBIG:
            return tr("Die Datei ist zu groß");
        case ENAMETOOLONG:
            return tr("Der Dateiname ist zu lang");
        case ELOOP:
            return tr("Zu viele verkettete Verknüpfungen");
        case EMFILE:
        case ENFILE:
            return tr("Zu viele offene Dateien");
        case EBUSY:
        case ETXTBSY:
            return tr("Die Datei wird gerade verwendet");
        case ENXIO:
        case ENODEV:
            return tr("Kein Gerät unter diesem Namen");
        case ECANCELED:
            return tr("Abgebrochen");
        default:
            break;
    }
    const char* name = ::strerrorname_np(error);
    return tr("Systemfehler %1").arg(name ? QString::fromLatin1(name) : QString::number(error));
}

QString describeFolderNotMade(const QString& folder, int error) {
    return tr("Der Ordner „%1“ konnte nicht angelegt werden (%2)")
        .arg(QDir::toNativeSeparators(folder), describeFileError(error));
}

namespace {

// "4,3 GB, höchstens 512 MB", or in exact bytes where the rounded sizes would
// read alike.
QString sizeAgainstBound(qint64 size, qint64 maxBytes) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto text = [&](qint64 bytes) {
        if (bytes < 1024) return tr("%1 Bytes").arg(bytes);
        // "4,3 GB", and "512 MB" rather than "512,0 MB".
        QString size = german.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        return size.replace(german.decimalPoint() + QStringLiteral("0 "), QStringLiteral(" "));
    };
    QString sizeText = text(size), maxText = text(maxBytes);
    if (sizeText == maxText) {
        // Rounded, a file just over the bound reads as within it; the exact
        // counts show the difference.
        sizeText = tr("%1 Bytes").arg(german.toString(size));
        maxText = tr("%1 Bytes").arg(german.toString(maxBytes));
    }
    return tr("%1, höchstens %2").arg(sizeText, maxText);
}

}  // namespace

QString describeTooLarge(qint64 size, qint64 maxBytes) {
    return tr("Die Datei ist zu groß (%1)").arg(sizeAgainstBound(size, maxBytes));
}

QString describeTooLargeInBrackets(qint64 size, qint64 maxBytes) {
    return tr("Die Datei ist zu groß: %1").arg(sizeAgainstBound(size, maxBytes));
}

namespace testing {

ScopedWriteFault::ScopedWriteFault(WriteStage stage, int error) {
    g_faultError = error;
    g_faultStage = int(stage);
}

ScopedWriteFault::~ScopedWriteFault() {
    g_faultStage = kNoFault;
    g_faultError = 0;
}

ScopedCopyGate::ScopedCopyGate() {
    g_copyGate.close(-1, std::chrono::milliseconds(0));
}

ScopedCopyGate::~ScopedCopyGate() {
    open();
}

int ScopedCopyGate::waiting() {
    return g_copyGate.count();
}

void ScopedCopyGate::open() {
    g_copyGate.open();
}

ScopedWriteGate::ScopedWriteGate(WriteStage stage, std::chrono::milliseconds delay) {
    g_writeGate.close(int(stage), delay);
}

ScopedWriteGate::~ScopedWriteGate() {
    open();
}

int ScopedWriteGate::waiting() {
    return g_writeGate.count();
}

void ScopedWriteGate::open() {
    g_writeGate.open();
}

ScopedLookGate::ScopedLookGate(std::chrono::milliseconds holdAtMost) {
    g_lookGate.close(-1, holdAtMost);
}

ScopedLookGate::~ScopedLookGate() {
    open();
}

int ScopedLookGate::waiting() {
    return g_lookGate.count();
}

void ScopedLookGate::open() {
    g_lookGate.open();
}

}  // namespace testing

}  // namespace corvane
