#pragma once

// The one object that touches the data folder: it reads settings.json at
// start-up (keeping a backup of a damaged file), writes it after changes
// (atomically, on its own write queue, reporting back on the main thread) or
// synchronously at shutdown, copies sound files and dial images the user
// picks into the media folder, and deletes media files no setting references.
// Nothing here throws; failures return a flag or nothing and leave a German
// message in lastError().

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "model/Settings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace corvane {

struct SettingsLoadResult {
    AppSettings settings;
    // The file existed but could not be read or decoded; the defaults are in
    // use and lastError() says why.
    bool failed = false;
    // The file was read, but a key that was present could not be and kept its
    // default, so the settings may reference fewer files than the user has.
    bool droppedUnreadableKey = false;

    // Deleting unreferenced media is only safe when the settings name every
    // file the user still relies on.
    bool allowsMediaCleanup() const { return !failed && !droppedUnreadableKey; }
};

class SettingsService : public QObject {
    Q_OBJECT

public:
    using WriteCompletion = std::function<void(bool ok, const std::optional<QString>& message)>;

    // Creates no file or folder; the first write does.
    explicit SettingsService(AppPaths paths, QObject* parent = nullptr);
    // Runs every write still queued before returning, unless a bounded wait
    // gave up on them before: then they are left to their thread, which may
    // end them after the service is gone.
    ~SettingsService() override;

    QString storageDirectory() const;
    QString settingsFilePath() const;
    // The name a damaged settings file is set aside under,
    // "settings.json.defekt.bak"; where something that is no file stands
    // there, the first free one of "settings.json.defekt-2.bak" to "-9.bak".
    QString backupFilePath() const;
    QString mediaDirectory() const;
    // Where the settings window keeps its frame, and how: one group with
    // the frame (place and size) and the size alone.
    QString windowStateFilePath() const;
    static const IniLayout& windowStateLayout();

    // The German message of the most recent failure, if any.
    std::optional<QString> lastError() const;

    // Main thread, once at start-up.
    SettingsLoadResult load();

    // The bytes a save writes; empty when encoding failed.
    static QByteArray encode(const AppSettings& settings);

    // Synchronous save: runs after every write queued before it and returns
    // its result.
    [[nodiscard]] bool save(const AppSettings& settings);

    // The save at quit: after everything queued before it, waiting for it
    // and for them at most `bound`. Once the file is written the copies among
    // `dropped` that `kept` does not name go too, never before, so nothing
    // the settings on disk may still name is deleted. None when the bound
    // passed first; the write may still end later, and the service no
    // longer waits for it when it goes.
    [[nodiscard]] std::optional<bool> saveWithin(const AppSettings& settings, const QStringList& dropped,
                                                 const QStringList& kept, std::chrono::milliseconds bound);

    // Queues a write of already encoded settings; `completion` runs on the
    // thread of this object (the main thread) with the result and the message
    // of that very write.
    void writeAndNotify(QByteArray data, WriteCompletion completion);

    // Runs `work` on the write queue, after everything queued before it, and
    // then `done` on this object's thread; `done` never runs once the service
    // is gone. For the other files the program writes: no window may wait
    // for a slow disk.
    void runOnWriteQueue(std::function<void()> work, std::function<void()> done);

    static constexpr qint64 kNoSizeBound = std::numeric_limits<qint64>::max();

    // Copies a picked file into the media folder under a new name built from
    // `prefix` ("ton", "zifferblatt") and returns the copy's path. A file
    // larger than `maxBytes` is refused before anything is copied. A failure
    // also hands its message to `failure`: a write finishing on the queue
    // meanwhile may already have cleared lastError().
    [[nodiscard]] std::optional<QString> importPickedFile(const QString& pickedPath, QStringView prefix,
                                                          std::optional<QString>* failure = nullptr,
                                                          qint64 maxBytes = kNoSizeBound);

    // The path of the copy, or the message of why there is none.
    using ImportCompletion =
        std::function<void(const std::optional<QString>& path, const std::optional<QString>& failure)>;
    // Set to stop one import: its copy stops and leaves nothing behind, a
    // copy that was already whole is removed, and its completion never runs.
    using ImportCancel = std::shared_ptr<std::atomic<bool>>;
    // importPickedFile on a thread of the pool: a large file on a slow disk
    // takes seconds to copy and sync, and no window may wait for that.
    // `completion` runs on this object's thread, after lastError() took a
    // failure's message, and not at all once the service is gone (a copy
    // still running then stops and leaves nothing behind).
    //
    // `probe`, when given, judges the copy on that thread before it is kept:
    // it gets the copy's path and the picked file's name and answers why the
    // copy is of no use, which then goes again and fails the import with
    // that reason.
    using ImportProbe =
        std::function<std::optional<QString>(const QString& copyPath, const QString& pickedName)>;
    ImportCancel importInBackground(const QString& pickedPath, QStringView prefix, qint64 maxBytes,
                                    ImportCompletion completion, ImportProbe probe = {});

    // The name an import gives a picked file: prefix-base-tag.extension, the
    // base cut to whole characters as the user sees them.
    static QString importedFileName(const QString& pickedFileName, QStringView prefix, QStringView tag);
    // Whether `name` is one importedFileName() makes: "ton" or "zifferblatt",
    // "-", any base, "-", six upper-case hexadecimal digits, "." and a lower
    // case extension without dots.
    static bool isImportedFileName(const QString& name);
    // The picked file's name back from a name isImportedFileName() accepts:
    // its base and extension, without prefix and tag.
    static QString pickedFileName(const QString& importedName);

    // Deletes, on the write queue, the files an import made (importedFileName,
    // or the temporary file of such a copy) in the media folder whose names
    // are not the last component of one of `referencedPaths` and that no
    // backup of a damaged settings file names, except the copies imported
    // after this call. Nothing else is ever deleted there: no file of another
    // name, no link, no folder, and nothing at all when the media folder is
    // itself a link or no folder.
    void cleanupMedia(const QStringList& referencedPaths);
    // Deletes, on the write queue, the files among `paths` that an import
    // made in the media folder, on the same terms, unless `kept` names a file
    // of that name: for a copy no setting names any more.
    void removeMedia(const QStringList& paths, const QStringList& kept = {});

    // Blocks until everything queued so far has run.
    void waitUntilIdle();

private:
    // What the write queue's tasks touch, and the queue itself: shared with
    // its thread, which may outlive the service when a quit stopped waiting
    // for a disk that does not answer.
    struct Files;
    struct Queue;

    void setLastError(std::optional<QString> message);
    void enqueue(std::function<void()> task);

    std::shared_ptr<Files> m_files;
    std::shared_ptr<Queue> m_queue;

    // The imports under way (main thread only): they stop when the service
    // goes.
    std::vector<std::weak_ptr<std::atomic<bool>>> m_imports;

    // A bounded wait gave up on the queue: the destructor leaves it.
    bool m_gaveUp = false;
    std::thread m_worker;
};

}  // namespace corvane
