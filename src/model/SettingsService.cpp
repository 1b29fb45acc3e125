#include "model/SettingsService.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "model/SettingsCodec.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

namespace corvane {

namespace {

constexpr int kMaxImportBaseGraphemes = 60;
// Linux file systems take at most 255 bytes per name; sixty emoji sequences
// would exceed that and make every import of such a file fail.
constexpr qsizetype kMaxFileNameBytes = 255;

// A damaged file is set aside by renaming it, which keeps every byte for
// free. Only when that is impossible is it copied, and not beyond this: a
// file that large is no settings file the user could want back.
constexpr qint64 kMaxBackupCopyBytes = 8 * 1024 * 1024;
// The clean-up reads the backup to spare the media files it names; a backup
// it cannot read in full stops the clean-up.
constexpr qint64 kMaxBackupScanBytes = kMaxBackupCopyBytes;

QString settingsFileName() {
    return QStringLiteral("settings.json");
}

QString windowStateFileName() {
    return QStringLiteral("fenster.ini");
}

// Where a damaged settings file goes. Only when something that is no file
// stands under the first name (which an older backup gives up to a newer
// one) is it set aside under the next free one of the others.
constexpr int kBackupNames = 9;
QString backupFileName(int index = 0) {
    return index == 0 ? settingsFileName() + QStringLiteral(".defekt.bak")
                      : settingsFileName() + QStringLiteral(".defekt-%1.bak").arg(index + 1);
}

// Whether `bytes` (a damaged settings file) mention `name` as our encoder or
// another JSON writer would have spelt it.
bool namesFile(const QByteArray& bytes, const std::string& name) {
    if (bytes.contains(QByteArrayView(name.data(), qsizetype(name.size())))) return true;
    for (const bool ascii : {false, true}) {
        const std::string quoted = nlohmann::json(name).dump(-1, ' ', ascii, nlohmann::json::error_handler_t::replace);
        const std::string_view escaped = std::string_view(quoted).substr(1, quoted.size() - 2);
        if (bytes.contains(QByteArrayView(escaped.data(), qsizetype(escaped.size())))) return true;
    }
    return false;
}

QString saveFailed(const QString& reason) {
    return tr("Einstellungen konnten nicht gespeichert werden: ") + reason;
}

QString importFailed(const QString& reason) {
    return tr("Datei konnte nicht übernommen werden: ") + reason;
}

// The last component of a path, ignoring trailing separators ("/a/b/" → "b").
QString lastPathComponent(const QString& path) {
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/') --end;
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}

// Splits "Mein Wecker.MP3" into base and extension the way the file manager
// shows them: a leading dot marks a hidden file, not an extension.
void splitExtension(const QString& name, QString* base, QString* extension) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        *base = name;
        extension->clear();
        return;
    }
    *base = name.left(dot);
    *extension = name.mid(dot + 1);
}

// The first `graphemes` user-perceived characters of `text`, and fewer when
// their UTF-8 form would exceed `maxBytes`; never splits a character.
QString cutToGraphemes(const QString& text, int graphemes, qsizetype maxBytes) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (int count = 0; count < graphemes; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        const qsizetype size = QStringView(text).mid(end, next - end).toUtf8().size();
        if (bytes + size > maxBytes) break;
        bytes += size;
        end = next;
    }
    return text.left(end);
}

}  // namespace

// What the write queue's tasks touch.
struct SettingsService::Files {
    explicit Files(QString folder) : storageDirectory(std::move(folder)) {}

    const QString storageDirectory;

    mutable std::mutex errorMutex;
    std::optional<QString> lastError;

    // Set when a damaged settings file could not be set aside, with what was
    // in the way: no write of this run may then replace the only copy of the
    // user's settings. Set at the load, before any write is queued.
    std::atomic<bool> protectDamagedFile{false};
    QString protectReason;

    // The copies imports made, each with the number of clean-ups asked for
    // when it took its name: a clean-up spares what was imported after it
    // was asked for, as the settings it was given cannot name that yet.
    std::mutex importsMutex;
    quint64 cleanupsAsked = 0;
    std::vector<std::pair<quint64, QByteArray>> imported;

    QString settingsFilePath() const { return storageDirectory + u'/' + settingsFileName(); }
    QString mediaDirectory() const { return storageDirectory + QStringLiteral("/Medien"); }

    void setLastError(std::optional<QString> message) {
        std::lock_guard lock(errorMutex);
        lastError = std::move(message);
    }
    std::optional<QString> error() const {
        std::lock_guard lock(errorMutex);
        return lastError;
    }

    quint64 askCleanup() {
        std::lock_guard lock(importsMutex);
        return ++cleanupsAsked;
    }
    void noteImport(const QString& fileName) {
        std::lock_guard lock(importsMutex);
        imported.emplace_back(cleanupsAsked, QFile::encodeName(fileName));
    }
    bool importedSince(const QByteArray& name, quint64 asked) {
        std::lock_guard lock(importsMutex);
        return std::any_of(imported.begin(), imported.end(),
                           [&](const auto& entry) { return entry.first >= asked && entry.second == name; });
    }

    bool write(const QByteArray& data);
    void removeImports(const std::function<bool(const QByteArray& name)>& chosen,
                       std::optional<quint64> sparedSince = std::nullopt);
};

// The write queue: one thread that runs its tasks in order.
struct SettingsService::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    // Where completions are posted; none once the service is gone.
    QObject* reportTo = nullptr;

    void push(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        wake.notify_one();
    }

    // Runs `done` on the service's thread, and not at all once it is gone:
    // posted under the lock the service's destructor takes first.
    void report(std::function<void()> done) {
        std::lock_guard lock(mutex);
        if (reportTo) QMetaObject::invokeMethod(reportTo, std::move(done), Qt::QueuedConnection);
    }

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                // Stopping still drains the queue: a write handed over must happen.
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

SettingsService::SettingsService(AppPaths paths, QObject* parent)
    : QObject(parent),
      m_files(std::make_shared<Files>(std::move(paths.dataFolder))),
      m_queue(std::make_shared<Queue>()) {
    m_queue->reportTo = this;
    m_worker = std::thread([queue = m_queue] { queue->run(); });
}

SettingsService::~SettingsService() {
    for (const auto& import : m_imports)
        if (const auto cancel = import.lock()) cancel->store(true);
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
        m_queue->reportTo = nullptr;
    }
    m_queue->wake.notify_all();
    if (!m_worker.joinable()) return;
    // A quit that stopped waiting for a disk that does not answer does not
    // wait here either: the thread owns what it still touches.
    if (m_gaveUp)
        m_worker.detach();
    else
        m_worker.join();
}

QString SettingsService::storageDirectory() const {
    return m_files->storageDirectory;
}

QString SettingsService::settingsFilePath() const {
    return m_files->settingsFilePath();
}

QString SettingsService::backupFilePath() const {
    return storageDirectory() + u'/' + backupFileName();
}

QString SettingsService::windowStateFilePath() const {
    return storageDirectory() + u'/' + windowStateFileName();
}

const IniLayout& SettingsService::windowStateLayout() {
    static const IniLayout layout{QStringLiteral("CorvaneSettings"), {QStringLiteral("geometry"), QStringLiteral("size")}};
    return layout;
}

QString SettingsService::mediaDirectory() const {
    return m_files->mediaDirectory();
}

std::optional<QString> SettingsService::lastError() const {
    return m_files->error();
}

void SettingsService::setLastError(std::optional<QString> message) {
    m_files->setLastError(std::move(message));
}

// ---------------------------------------------------------------------------
// Load

namespace {

struct SetAside {
    std::optional<QString> name;  // the backup's name, when it was made
    QString failure;              // else what stood in the way, naming it
};

// Moves the damaged file aside under the backup name, replacing an older
// backup there; where something that is no file stands under that name,
// under the first of the other names that is free. A link is renamed
// itself, so whatever it leads to stays untouched. Only a regular file that
// cannot be renamed (a mount point, a foreign file in a sticky folder) is
// copied instead, within a bound.
SetAside setAsideDamagedFile(const QString& folder) {
    const QString source = folder + u'/' + settingsFileName();
    const QByteArray from = QFile::encodeName(source);
    const auto named = [&](int index) { return QDir::toNativeSeparators(folder + u'/' + backupFileName(index)); };
    QString blocked;  // what stands under the first name
    for (int i = 0; i < kBackupNames; ++i) {
        const QString target = folder + u'/' + backupFileName(i);
        const QByteArray to = QFile::encodeName(target);
        struct stat entry {};
        const bool taken = ::lstat(to.constData(), &entry) == 0;
        // Only the first name's backup is the program's to replace.
        if (i > 0 && taken) continue;
        if (i == 0 && taken && S_ISDIR(entry.st_mode)) {
            blocked = tr("„%1“: %2").arg(named(0), describeFileError(EISDIR));
            continue;
        }
        if (std::rename(from.constData(), to.constData()) == 0) return {backupFileName(i), {}};
        int error = errno;
        if (i == 0 && (error == EISDIR || error == ENOTEMPTY || error == EEXIST)) {
            blocked = tr("„%1“: %2").arg(named(0), describeFileError(EISDIR));
            continue;
        }
        struct stat damaged {};
        if (::lstat(from.constData(), &damaged) == 0 && S_ISREG(damaged.st_mode)) {
            const WriteOutcome copied = copyRegularFile(source, target, kMaxBackupCopyBytes);
            if (copied.ok()) return {backupFileName(i), {}};
            error = copied.error;
        }
        return {std::nullopt, tr("„%1“: %2").arg(named(i), describeFileError(error))};
    }
    return {std::nullopt, tr("%1; auch „%2“ bis „%3“ sind belegt")
                              .arg(blocked, backupFileName(1), backupFileName(kBackupNames - 1))};
}

}  // namespace

SettingsLoadResult SettingsService::load() {
    setLastError(std::nullopt);
    SettingsLoadResult result{AppSettings::defaults(), false, false};

    // Left behind by a run that was killed while it wrote, also beside a
    // file of ours that a link leads to.
    removeStrayTemporariesOf(settingsFilePath(), settingsFileKind());
    // One listing for the copies of every backup name.
    removeFilesIn(storageDirectory(), FolderLink::follow, [](const QString& name) {
        const QString file = fileOfTemporaryName(name);
        for (int i = 0; !file.isEmpty() && i < kBackupNames; ++i)
            if (file == backupFileName(i)) return true;
        return false;
    });
    removeStrayTemporariesOf(windowStateFilePath(), iniFileKind(windowStateLayout()));

    const QString path = settingsFilePath();
    struct stat entry {};
    const int looked = ::lstat(QFile::encodeName(path).constData(), &entry) == 0 ? 0 : errno;
    if (looked == ENOENT) return result;

    QString reason;
    bool setAside = true;
    std::optional<SettingsDecodeResult> decoded;
    if (looked == ENOTDIR) {
        // The data folder is a file or a pipe (or a link to one): there is
        // no settings file to lose, and every save says why it cannot write.
        reason = describeFileError(ENOTDIR);
        setAside = false;
    } else if (S_ISDIR(entry.st_mode)) {
        // Nothing of ours to keep, and nothing a save could replace: every
        // save says why it cannot write.
        reason = describeFileError(EISDIR);
        setAside = false;
    } else {
        // A link is followed when it leads to a settings file (the user
        // keeps the settings elsewhere); a pipe, socket or device is never
        // opened.
        const ReadOutcome read = readRegularFile(path, kMaxSettingsFileBytes);
        if (read.bytes) {
            decoded = decodeSettings(*read.bytes, &reason);
            if (!decoded && reason.isEmpty()) reason = tr("Unbekannter Fehler");
            // Someone else's JSON object decodes too (as the defaults), and
            // the first save would replace it: the link goes aside instead.
            if (decoded && S_ISLNK(entry.st_mode) && !decoded->holdsOwnKeys) {
                decoded.reset();
                reason =
                    tr("Die Verknüpfung führt zu einer Datei, die keine Einstellungen von Corvane enthält");
            }
        } else if (read.tooLarge) {
            reason = describeTooLargeInBrackets(QFileInfo(path).size(), kMaxSettingsFileBytes);
        } else if (read.missing && S_ISLNK(entry.st_mode)) {
            reason = tr("Die Verknüpfung führt ins Leere");
        } else if (read.notRegular) {
            reason = describeFileError(kNotARegularFile);
        } else {
            reason = describeFileError(read.error);
        }
    }

    if (decoded) {
        result.settings = std::move(decoded->settings);
        result.droppedUnreadableKey = decoded->droppedUnreadableKey;
        return result;
    }

    result.failed = true;
    QString message =
        tr("Die Einstellungen konnten nicht geladen werden (%1). Es werden Standardwerte verwendet.")
            .arg(asClause(reason));
    if (setAside) {
        const SetAside aside = setAsideDamagedFile(storageDirectory());
        if (aside.name) {
            // The user's settings are not lost, and this is where to look.
            message += u' ' + tr("Die Datei wurde als „%1“ aufbewahrt.").arg(*aside.name);
        } else {
            m_files->protectReason = aside.failure;
            m_files->protectDamagedFile = true;
            message += u' ' + tr("Die beschädigte Datei konnte nicht gesichert werden (%1) und wird bis zum "
                                 "nächsten Start nicht überschrieben; Änderungen werden so lange nicht gespeichert.")
                                  .arg(aside.failure);
        }
    }
    setLastError(message);
    return result;
}

// ---------------------------------------------------------------------------
// Writing

QByteArray SettingsService::encode(const AppSettings& settings) {
    return encodeSettings(settings);
}

bool SettingsService::Files::write(const QByteArray& data) {
    if (protectDamagedFile) {
        setLastError(saveFailed(tr("Die beschädigte Einstellungsdatei konnte nicht gesichert werden (%1) und "
                                   "bleibt deshalb unverändert.")
                                    .arg(protectReason)));
        return false;
    }
    if (const int error = makeFolders(storageDirectory)) {
        setLastError(saveFailed(describeFolderNotMade(storageDirectory, error)));
        return false;
    }
    // The user keeps the file elsewhere: the settings file the link leads to
    // is replaced, beside itself. A link to anything else is never written
    // through; start-up sets such a link aside, so one here was changed
    // while the program ran, and the user hears of it at once.
    const WriteTarget target = writeTargetOf(settingsFilePath(), settingsFileKind());
    if (target.isLink && !target.followed) {
        setLastError(saveFailed(tr("„%1“ ist eine Verknüpfung, die zu keiner Einstellungsdatei führt")
                                    .arg(QDir::toNativeSeparators(settingsFilePath()))));
        return false;
    }
    const WriteOutcome written = replaceFile(target.path, data);
    if (!written.ok()) {
        setLastError(saveFailed(describeFileError(written.error)));
        return false;
    }
    setLastError(std::nullopt);
    return true;
}

bool SettingsService::save(const AppSettings& settings) {
    const QByteArray data = encode(settings);
    if (data.isEmpty()) {
        setLastError(tr("Einstellungen konnten nicht serialisiert werden."));
        return false;
    }
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    enqueue([files = m_files, &data, &done] { done.set_value(files->write(data)); });
    return result.get();
}

namespace {

// The last components of `paths`, as the media folder lists them.
QSet<QByteArray> fileNamesOf(const QStringList& paths) {
    QSet<QByteArray> names;
    for (const QString& path : paths) {
        const QString name = lastPathComponent(path);
        if (!name.isEmpty()) names.insert(QFile::encodeName(name));
    }
    return names;
}

QSet<QByteArray> namesGone(const QStringList& paths, const QStringList& kept) {
    QSet<QByteArray> gone = fileNamesOf(paths);
    gone.subtract(fileNamesOf(kept));
    return gone;
}

}  // namespace

std::optional<bool> SettingsService::saveWithin(const AppSettings& settings, const QStringList& dropped,
                                                const QStringList& kept, std::chrono::milliseconds bound) {
    const QByteArray data = encode(settings);
    if (data.isEmpty()) {
        setLastError(tr("Einstellungen konnten nicht serialisiert werden."));
        return false;
    }
    // Shared: the wait may end before the task, which then still sets it.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    enqueue([files = m_files, data, gone = namesGone(dropped, kept), done] {
        const bool ok = files->write(data);
        if (ok && !gone.isEmpty()) files->removeImports([&](const QByteArray& name) { return gone.contains(name); });
        done->set_value(ok);
    });
    if (result.wait_for(bound) != std::future_status::ready) {
        m_gaveUp = true;
        return std::nullopt;
    }
    return result.get();
}

void SettingsService::writeAndNotify(QByteArray data, WriteCompletion completion) {
    struct Outcome {
        bool ok = false;
        std::optional<QString> message;
    };
    auto outcome = std::make_shared<Outcome>();
    runOnWriteQueue(
        [files = m_files, data = std::move(data), outcome] {
            outcome->ok = files->write(data);
            // Read here: the next write may change it before the completion runs.
            outcome->message = files->error();
        },
        [outcome, completion = std::move(completion)] {
            if (completion) completion(outcome->ok, outcome->message);
        });
}

void SettingsService::runOnWriteQueue(std::function<void()> work, std::function<void()> done) {
    enqueue([queue = std::weak_ptr<Queue>(m_queue), work = std::move(work), done = std::move(done)]() mutable {
        work();
        if (!done) return;
        // Runs on the service's (the main) thread, and never after the
        // service is gone.
        if (const std::shared_ptr<Queue> q = queue.lock()) q->report(std::move(done));
    });
}

void SettingsService::waitUntilIdle() {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    enqueue([&done] { done.set_value(); });
    finished.wait();
}

void SettingsService::enqueue(std::function<void()> task) {
    m_queue->push(std::move(task));
}

// ---------------------------------------------------------------------------
// Media folder

QString SettingsService::importedFileName(const QString& pickedFileName, QStringView prefix,
                                          QStringView tag) {
    QString base;
    QString extension;
    splitExtension(pickedFileName, &base, &extension);
    base.replace(u'/', u'-');
    extension = extension.isEmpty() ? QStringLiteral("dat") : extension.toLower();

    const QString head = prefix.toString() + u'-';
    const QString tail = u'-' + tag.toString() + u'.' + extension;
    const qsizetype budget = kMaxFileNameBytes - head.toUtf8().size() - tail.toUtf8().size();
    return head + cutToGraphemes(base, kMaxImportBaseGraphemes, std::max<qsizetype>(budget, 0)) + tail;
}

QString SettingsService::pickedFileName(const QString& importedName) {
    // The tag is what follows the last "-" before the extension; the prefix
    // holds no "-".
    const qsizetype dot = importedName.lastIndexOf(u'.');
    const qsizetype tag = importedName.lastIndexOf(u'-', dot - 1);
    const qsizetype base = importedName.indexOf(u'-') + 1;
    return importedName.mid(base, tag - base) + importedName.mid(dot);
}

namespace {

struct ImportOutcome {
    std::optional<QString> path;
    std::optional<QString> failure;
};

// The whole import, touching nothing of the service: it may run on a thread
// of the pool while the service goes away.
// `taken` hears of the name before the copy appears under it.
ImportOutcome copyIntoMedia(const QString& media, const QString& pickedPath, const QString& prefix, qint64 maxBytes,
                            const std::atomic<bool>* cancel, const SettingsService::ImportProbe& probe,
                            const std::function<void(const QString& name)>& taken) {
    const auto fail = [](const QString& reason) { return ImportOutcome{std::nullopt, importFailed(reason)}; };
    // Judged before anything is made or copied: neither the player nor the
    // dial reader would take a file beyond the bound, and copying it would
    // only fill the disk.
    struct stat picked {};
    if (::stat(QFile::encodeName(pickedPath).constData(), &picked) != 0) {
        // Gone since it was picked (or a link to nowhere): no folder is
        // missing, whatever ENOENT says elsewhere.
        if (errno == ENOENT) return fail(tr("Die gewählte Datei gibt es nicht mehr"));
        return fail(describeFileError(errno));
    }
    if (!S_ISREG(picked.st_mode)) return fail(describeFileError(kNotARegularFile));
    if (picked.st_size > maxBytes) return fail(describeTooLarge(picked.st_size, maxBytes));

    if (const int error = makeFolders(media)) return fail(describeFolderNotMade(media, error));
    const QString base = lastPathComponent(pickedPath);
    QString destination;
    // The copy would replace a file of the same name, which another setting
    // may use: a tag that is taken is drawn anew.
    for (int attempt = 0; attempt < 8 && destination.isEmpty(); ++attempt) {
        const QString candidate = media + u'/' + SettingsService::importedFileName(base, prefix, newUuidText().left(6));
        struct stat entry {};
        if (::lstat(QFile::encodeName(candidate).constData(), &entry) != 0 && errno == ENOENT)
            destination = candidate;
    }
    if (destination.isEmpty()) return fail(describeFileError(EEXIST));
    taken(lastPathComponent(destination));
    const WriteOutcome copied = copyRegularFile(pickedPath, destination, maxBytes, cancel);
    if (copied.error == EFBIG) {
        // Grown past the bound since it was judged.
        struct stat now {};
        const qint64 size = ::stat(QFile::encodeName(pickedPath).constData(), &now) == 0 ? now.st_size : maxBytes + 1;
        return fail(describeTooLarge(std::max(size, maxBytes + 1), maxBytes));
    }
    if (!copied.ok()) return fail(describeFileError(copied.error));
    // The copy is what will be played or drawn, so it is the copy that is
    // judged: the picked file may change after it was read.
    if (probe) {
        if (const std::optional<QString> refusal = probe(destination, base)) {
            QFile::remove(destination);
            return fail(*refusal);
        }
    }
    return {destination, std::nullopt};
}

}  // namespace

std::optional<QString> SettingsService::importPickedFile(const QString& pickedPath, QStringView prefix,
                                                         std::optional<QString>* failure, qint64 maxBytes) {
    const ImportOutcome outcome =
        copyIntoMedia(mediaDirectory(), pickedPath, prefix.toString(), maxBytes, nullptr, {},
                      [files = m_files](const QString& name) { files->noteImport(name); });
    if (outcome.failure) setLastError(outcome.failure);
    if (failure) *failure = outcome.failure;
    return outcome.path;
}

SettingsService::ImportCancel SettingsService::importInBackground(const QString& pickedPath,
                                                                  QStringView prefix, qint64 maxBytes,
                                                                  ImportCompletion completion, ImportProbe probe) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::erase_if(m_imports, [](const auto& import) { return import.expired(); });
    m_imports.push_back(cancel);
    QPointer<SettingsService> self(this);
    QThreadPool::globalInstance()->start([self, cancel, files = m_files, pickedPath, prefix = prefix.toString(),
                                          maxBytes, completion = std::move(completion),
                                          probe = std::move(probe)]() mutable {
        ImportOutcome outcome = copyIntoMedia(files->mediaDirectory(), pickedPath, prefix, maxBytes, cancel.get(),
                                              probe, [&](const QString& name) { files->noteImport(name); });
        // Through the application object: this service may be gone by now,
        // which the pointer tells only on its own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), cancel = std::move(cancel), outcome = std::move(outcome),
             completion = std::move(completion)] {
                if (!self) return;
                if (cancel->load()) {
                    // Cancelled after the copy was whole: nothing may name it.
                    if (outcome.path) self->removeMedia({*outcome.path});
                    return;
                }
                if (outcome.failure) self->setLastError(outcome.failure);
                if (completion) completion(outcome.path, outcome.failure);
            },
            Qt::QueuedConnection);
    });
    return cancel;
}

bool SettingsService::isImportedFileName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:ton|zifferblatt)-.*-[0-9A-F]{6}\\.([^./]+)\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && match.captured(1) == match.captured(1).toLower();
}

void SettingsService::cleanupMedia(const QStringList& referencedPaths) {
    const quint64 asked = m_files->askCleanup();
    enqueue([files = m_files, keep = fileNamesOf(referencedPaths), asked] {
        files->removeImports([&](const QByteArray& name) { return !keep.contains(name); }, asked);
    });
}

void SettingsService::removeMedia(const QStringList& paths, const QStringList& kept) {
    QSet<QByteArray> gone = namesGone(paths, kept);
    if (gone.isEmpty()) return;
    enqueue([files = m_files, gone = std::move(gone)] {
        files->removeImports([&](const QByteArray& name) { return gone.contains(name); });
    });
}

void SettingsService::Files::removeImports(const std::function<bool(const QByteArray& name)>& chosen,
                                           std::optional<quint64> sparedSince) {
    // Restoring a backup of a damaged file must find the files it names.
    // What it names is read from its bytes, since it rarely decodes; a
    // backup that cannot be read in full leaves every file where it is.
    std::vector<QByteArray> backups;
    for (int i = 0; i < kBackupNames; ++i) {
        ReadOutcome read = readRegularFile(storageDirectory + u'/' + backupFileName(i), kMaxBackupScanBytes);
        if (read.bytes)
            backups.push_back(std::move(*read.bytes));
        else if (!read.missing && !read.notRegular)
            return;
    }
    // Only a name an import makes can be ours: a link named "Medien" may
    // lead to the user's music, and a file of the user's put into the
    // folder by hand is theirs.
    removeFilesIn(mediaDirectory(), FolderLink::refuse, [&](const QString& name) {
        const QString temporaryOf = fileOfTemporaryName(name);
        const QString copy = temporaryOf.isEmpty() ? name : temporaryOf;
        if (!isImportedFileName(copy)) return false;
        const QByteArray encoded = QFile::encodeName(name);
        if (!chosen(encoded)) return false;
        // Imported after the clean-up was asked for: the settings it was
        // given could not name it yet.
        if (sparedSince && importedSince(QFile::encodeName(copy), *sparedSince)) return false;
        return std::none_of(backups.begin(), backups.end(),
                            [&](const QByteArray& backup) { return namesFile(backup, encoded.toStdString()); });
    });
}

}  // namespace corvane
