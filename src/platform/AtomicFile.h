#pragma once

// Every file either program writes goes through here: the new bytes go to a
// temporary file beside the old one, each step is checked (every byte
// written, synced to disk, closed), and only then does one rename put the new
// file in place. On any failure the temporary file is removed and the old
// file stays exactly as it was. The destination itself is never opened, so a
// link, a pipe or a device under its name is replaced, never written through.
//
// Reading goes through readRegularFile, which never blocks on and never reads
// anything but a regular file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class QFile;

namespace corvane {

// The steps of a replacement, in order. `close` is where a file system that
// buffers (a network share) reports what it could not store.
enum class WriteStage { create, write, sync, close, rename };

// The error of a copy whose source is a folder, pipe, socket or device.
inline constexpr int kNotARegularFile = -1;
// The error of a folder whose name is a symbolic link that leads nowhere.
inline constexpr int kDanglingLink = -2;

// Never dropped: a write nobody checks fails without a word.
struct [[nodiscard]] WriteOutcome {
    int error = 0;  // errno of the failing step; 0 on success
    WriteStage stage = WriteStage::create;

    bool ok() const { return error == 0; }
};

// Replaces `path` with `bytes`. The folder must exist. A regular file already
// at `path` lends the new one its permissions and, where this process may
// give them, its owner and group.
WriteOutcome replaceFile(const QString& path, QByteArrayView bytes);

// Copies the regular file `source` to `destination` the same way (a new file
// appears whole or not at all). Refuses anything but a regular file, and one
// larger than `maxBytes` (EFBIG) when a bound is given. Once `cancel` is set
// the copy stops (ECANCELED) and leaves nothing behind.
WriteOutcome copyRegularFile(const QString& source, const QString& destination,
                             std::optional<qint64> maxBytes = std::nullopt,
                             const std::atomic<bool>* cancel = nullptr);

struct ReadOutcome {
    std::optional<QByteArray> bytes;  // absent on any failure
    int error = 0;                    // errno; 0 with absent bytes: see the flags
    bool missing = false;             // nothing under that name (or a dangling link)
    bool notRegular = false;          // a folder, pipe, socket or device (or a link to one)
    bool tooLarge = false;            // larger than the bound
};

// A regular file open for reading, or why not. Every reader of a file a user
// or a settings file names opens it here: judged before the open (opening
// some devices already does something) and again on the open file (a pipe
// may have taken its place meanwhile), and the open never waits for a writer.
// Links are followed; what they lead to must be a regular file.
struct RegularFile {
    int fd = -1;      // the caller's to close; -1 on failure
    qint64 size = 0;  // at the open
    int error = 0;    // errno of the failing step, or kNotARegularFile
};
RegularFile openRegularFile(const QString& path);
// The same into `file`, which then owns the descriptor. Returns the error
// (0 when open); `size`, when given, receives the size at the open.
int openRegularFile(const QString& path, QFile& file, qint64* size = nullptr);

// The whole content of a regular file of at most `maxBytes`. Links are
// followed; what they lead to must be a regular file. A pipe or device is
// never read, and opening one never blocks.
ReadOutcome readRegularFile(const QString& path, qint64 maxBytes);

// What a writer takes for its own file: at most `maxBytes`, with content that
// `isOurs` recognises. A user may keep such a file elsewhere and link it in;
// a link that leads to anything else (a project's package.json, a note) is
// never written through.
struct OwnFileKind {
    qint64 maxBytes = 0;
    std::function<bool(const QByteArray& content)> isOurs;
};

struct WriteTarget {
    QString path;           // what the replacement goes to
    bool isLink = false;    // the name itself is a symbolic link
    bool followed = false;  // ... to a file of our kind, which `path` names
};

// Where a replacement of `path` belongs: the regular file a link under that
// name leads to when it reads as `kind`, else `path` itself.
WriteTarget writeTargetOf(const QString& path, const OwnFileKind& kind);

// replaceFile at writeTargetOf(path, kind): a link to a file of ours stays
// and that file is replaced beside itself; any other link is replaced by the
// new file, and what it led to stays untouched.
WriteOutcome replaceOwnFile(const QString& path, QByteArrayView bytes, const OwnFileKind& kind);

// The name a replacement of `fileName` writes through before its rename.
bool isTemporaryNameOf(const QString& candidate, const QString& fileName);
// The file a temporary name of ours belongs to ("a.wav.tmp.Ab3xZ9" gives
// "a.wav"); empty for any other name.
QString fileOfTemporaryName(const QString& candidate);

// What a file was at one moment, as far as its status tells (where links
// lead, its identity, size and times): two equal stamps mean nothing was
// written to it or put in its place in between. Nothing there is a stamp of
// its own.
struct FileStamp {
    int error = 0;  // errno of the look; 0 when something is there
    bool regular = false;  // a regular file (or a link to one)
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& path);

// How removeFilesIn treats a folder that is itself a symbolic link.
enum class FolderLink {
    // Our own folder, which the user may have moved elsewhere and linked in:
    // deleting there what only we ever write is as safe as writing there.
    follow,
    // A folder whose files we would pick by what is missing from a list:
    // through a link that could be any folder of the user's, so nothing is
    // deleted at all. Nor when the name holds no folder.
    refuse,
};

// Deletes the regular files directly in `folder` whose names `chosen` picks
// and returns how many went. The folder is opened once, and every look and
// every deletion is made relative to it, so a folder swapped for a link
// meanwhile is never deleted in; a link, a folder or anything else that is not
// a regular file stays, whatever its name. A failing deletion is skipped.
int removeFilesIn(const QString& folder, FolderLink link, const std::function<bool(const QString& name)>& chosen);

// Deletes temporary files that a replacement of `fileName` in `folder` left
// behind when the process was killed midway. Only regular files whose name
// this code makes are touched (removeFilesIn, following a linked folder: our
// writes went there too).
void removeStrayTemporaries(const QString& folder, const QString& fileName);

// The same for the file at `path`, and also beside the file a link under
// that name leads to when replaceOwnFile would write there: a replacement
// through a link leaves its temporary file in that other folder.
void removeStrayTemporariesOf(const QString& path, const OwnFileKind& kind);

// Makes the folder `path` and every missing folder above it, each open to
// its owner only (0700, as the XDG base-directory rules ask for), and each
// synced into its parent, so that a file written into it and synced survives
// a power loss together with its folder. A folder already there stays as it
// is; a link to a folder counts as one (the user's own layout), and nothing is
// ever made where a dangling link leads. Returns 0 or why not: an errno
// (ENOTDIR where a file or a pipe stands in the way, ENOSPC, EACCES, ...) or
// kDanglingLink.
int makeFolders(const QString& path);

// German words for an errno, for the messages the user reads.
QString describeFileError(int error);
// Why makeFolders could not make `folder`, naming the folder:
// "Der Ordner „…“ konnte nicht angelegt werden (Kein Speicherplatz mehr frei)".
QString describeFolderNotMade(const QString& folder, int error);
// The same for a file of `size` bytes where at most `maxBytes` are taken:
// "Die Datei ist zu groß (4,3 GB, höchstens 512 MB)"; in bytes where the
// rounded sizes would read alike.
QString describeTooLarge(qint64 size, qint64 maxBytes);
// The same reason for a message that puts it in brackets itself:
// "Die Datei ist zu groß: 200 MB, höchstens 1 MB".
QString describeTooLargeInBrackets(qint64 size, qint64 maxBytes);

namespace testing {

// While one exists, every replacement in this process fails at `stage` with
// `error`, as a full disk or a broken share would make it fail. A failing
// write step first writes part of the bytes, as a disk that fills up midway.
class ScopedWriteFault {
public:
    ScopedWriteFault(WriteStage stage, int error);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

// While one is shut, every copy of copyRegularFile waits after its first
// bytes until it opens (or goes), as a copy from a slow disk would: a test
// can act while a copy is under way, and see whether the copy stops.
class ScopedCopyGate {
public:
    ScopedCopyGate();
    ~ScopedCopyGate();
    ScopedCopyGate(const ScopedCopyGate&) = delete;
    ScopedCopyGate& operator=(const ScopedCopyGate&) = delete;

    // The copies waiting at the gate now.
    static int waiting();
    void open();
};

// While one is shut, every replacement in this process waits before its
// `stage` step until the gate opens (or goes): a test can look at the disk
// as a kill at that moment would leave it. With a `delay`, each replacement
// waits that long instead, as on a disk that takes its time (a network home
// that needs half a second per sync).
class ScopedWriteGate {
public:
    explicit ScopedWriteGate(WriteStage stage,
                             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~ScopedWriteGate();
    ScopedWriteGate(const ScopedWriteGate&) = delete;
    ScopedWriteGate& operator=(const ScopedWriteGate&) = delete;

    // The replacements waiting at the gate now.
    static int waiting();
    void open();
};

// While one is shut, every look at a file in this process (stampOf, an open
// for reading, the listing of removeFilesIn) waits until it opens, or for
// `holdAtMost`, as on a network home that does not answer: a test can see
// that no window waits for it.
class ScopedLookGate {
public:
    explicit ScopedLookGate(std::chrono::milliseconds holdAtMost = std::chrono::seconds(60));
    ~ScopedLookGate();
    ScopedLookGate(const ScopedLookGate&) = delete;
    ScopedLookGate& operator=(const ScopedLookGate&) = delete;

    // The looks waiting at the gate now.
    static int waiting();
    void open();
};

}  // namespace testing

}  // namespace corvane
