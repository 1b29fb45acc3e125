/*
 * Tests SettingsService on a real temporary folder per test: loading with fallback to defaults,
 * setting a damaged file aside under a backup name, saving by writing a temporary file and
 * renaming it over the old one, queued background writes whose completions arrive on the main
 * thread, and importing picked files into the media folder and cleaning up unused copies there.
 * The fixture derives every path from its own QTemporaryDir, so tests share no files. Helpers from
 * HostileFiles.h build links, pipes, sockets and full disks in the place of files and folders.
 * While a ScopedWriteFault is in scope, one stage of writing fails with a chosen errno. Tests that
 * need root or the right to mount skip themselves without it.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "HostileFiles.h"
#include "model/SettingsCodec.h"
#include "model/SettingsService.h"
#include "platform/AtomicFile.h"

using namespace corvane;

namespace {

// root must stay declared before paths. Members are built in declaration order, and the
// initialiser of paths reads root.path(), so swapping them would read a directory that does not
// exist yet.
class SettingsServiceTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    AppPaths paths = AppPaths::under(root.path());

    QString dataPath(const QString& name) const { return paths.dataFolder + u'/' + name; }

    // Creates the parent folders first. The ASSERTs return only from this helper, not from the
    // calling test, so a failed write is reported but the test keeps running.
    void writeFile(const QString& path, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened reads as empty bytes, so a missing file and an empty one
    // compare alike. Tests that need to tell them apart also check QFileInfo::exists.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Defaults with only the user name changed, so the name found in a file shows which save wrote
    // it.
    static AppSettings settingsNamed(const QString& name) {
        AppSettings s = AppSettings::defaults();
        s.userName = name;
        return s;
    }

    // Bytes that do not decode give a placeholder that no test uses as a name, so a broken file
    // can never pass for an expected or empty name.
    static QString userNameIn(const QByteArray& bytes) {
        const auto decoded = decodeSettings(bytes);
        return decoded ? decoded->settings.userName : QStringLiteral("<nicht lesbar>");
    }
};

// The load message goes on with a reason and a closing bracket; the save message goes on with the
// cause. Tests compare these prefixes wherever only the reason varies.
const QString kLoadMessageStart = QStringLiteral("Die Einstellungen konnten nicht geladen werden (");
const QString kSaveMessageStart = QStringLiteral("Einstellungen konnten nicht gespeichert werden: ");

// Returns 0 when stat fails. The same inode before and after means the very file was renamed; a
// different inode means a new file replaced it.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Spins the main thread's event loop until `done` holds or time runs out.
template <typename Predicate>
bool spinUntil(Predicate done, int timeoutMs = 5000) {
    // processEvents delivers the completions that worker threads queued to this thread, and the
    // short sleep keeps the loop from spinning hot. Returning false on timeout lets the caller's
    // ASSERT report a hang instead of blocking the suite.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Defaults carry a fresh clock identifier each time; compare the rest.
bool isDefaults(const AppSettings& settings) {
    AppSettings expected = AppSettings::defaults();
    if (expected.clocks.size() != settings.clocks.size()) return false;
    // Differing clock counts fail before any indexing. With the ids copied over, operator==
    // compares every remaining field.
    for (size_t i = 0; i < expected.clocks.size(); ++i) expected.clocks[i].id = settings.clocks[i].id;
    return expected == settings;
}

// Counts grapheme clusters. toNextBoundary returns a positive position for each boundary after the
// start and -1 at the end, which stops the loop. An e followed by a combining acute accent is two
// UTF-16 units but counts 1.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

}  // namespace

// A missing data folder is an ordinary first start. load reports no failure and no message, allows
// the media clean-up and creates nothing; the first save creates the folder.
TEST_F(SettingsServiceTest, MissingFolderGivesDefaultsAndFirstSaveCreatesIt) {
    SettingsService service(paths);
    const SettingsLoadResult loaded = service.load();
    EXPECT_TRUE(isDefaults(loaded.settings));
    EXPECT_FALSE(loaded.failed);
    EXPECT_TRUE(loaded.allowsMediaCleanup());
    EXPECT_FALSE(service.lastError());
    EXPECT_FALSE(QFileInfo::exists(paths.dataFolder));

    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Anna"))));
    EXPECT_FALSE(service.lastError());
    // The user's alone, as any folder of the user's data should be.
    EXPECT_EQ(corvane::test::permissionsOf(paths.dataFolder), mode_t(0700));
    SettingsService again(paths);
    EXPECT_EQ(again.load().settings.userName, QStringLiteral("Anna"));
}

// A key of the wrong type, here a number as the user name, is dropped on its own: the name falls
// back to empty while the load neither fails nor makes a backup. droppedUnreadableKey then turns
// on and allowsMediaCleanup, its opposite in both cases, turns off.
TEST_F(SettingsServiceTest, GoodFileReportsWhetherAPresentKeyWasUnreadable) {
    struct Case {
        const char* json;
        const char* userName;
        bool dropped;
    };
    const Case cases[] = {
        {R"({"UserName": "Anna"})", "Anna", false},
        {R"({"UserName": 5, "ShowGreeting": true})", "", true},
    };
    for (const Case& c : cases) {
        writeFile(dataPath(QStringLiteral("settings.json")), c.json);
        SettingsService service(paths);
        const SettingsLoadResult loaded = service.load();
        EXPECT_FALSE(loaded.failed) << c.json;
        EXPECT_EQ(loaded.settings.userName, QString::fromUtf8(c.userName)) << c.json;
        EXPECT_EQ(loaded.droppedUnreadableKey, c.dropped) << c.json;
        EXPECT_EQ(loaded.allowsMediaCleanup(), !c.dropped) << c.json;
        EXPECT_FALSE(service.lastError()) << c.json;
        EXPECT_FALSE(QFileInfo::exists(service.backupFilePath())) << c.json;
    }
}

// Text that is not JSON and JSON cut off midway both fail the load and give defaults. Each round
// makes a new service for a new damaged file, so the second round's file replaces the backup that
// the first round left.
TEST_F(SettingsServiceTest, DamagedFileIsSetAsideAndTheNewestDamageReplacesTheBackup) {
    const QString file = dataPath(QStringLiteral("settings.json"));
    for (const QByteArray& damage : {QByteArray("das ist kein JSON"), QByteArray("{\"UserName\": ")}) {
        writeFile(file, damage);
        const ino_t damaged = inodeOf(file);
        SettingsService service(paths);
        const SettingsLoadResult loaded = service.load();
        EXPECT_TRUE(loaded.failed);
        EXPECT_FALSE(loaded.allowsMediaCleanup());
        EXPECT_TRUE(isDefaults(loaded.settings));
        ASSERT_TRUE(service.lastError());
        EXPECT_TRUE(service.lastError()->startsWith(kLoadMessageStart)) << service.lastError()->toStdString();
        EXPECT_TRUE(service.lastError()->endsWith(
            QStringLiteral("). Es werden Standardwerte verwendet. Die Datei wurde als "
                           "„settings.json.defekt.bak“ aufbewahrt.")));
        // Renamed aside, not copied: the very file, every byte, no second copy.
        EXPECT_EQ(readFile(service.backupFilePath()), damage);
        EXPECT_EQ(inodeOf(service.backupFilePath()), damaged);
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // A save after a failed load writes a new settings file beside the backup and leaves the
    // backup alone, so the folder ends with exactly these two entries.
    SettingsService service(paths);
    service.load();
    EXPECT_TRUE(service.save(settingsNamed(QStringLiteral("Neu"))));
    EXPECT_FALSE(service.lastError());
    EXPECT_EQ(userNameIn(readFile(file)), QStringLiteral("Neu"));
    EXPECT_EQ(QDir(paths.dataFolder).entryList(QDir::Files | QDir::Hidden).size(), 2);  // file and backup
}

// Size alone decides. huge is 20 bytes of valid JSON plus kMaxSettingsFileBytes blanks, 20 bytes
// over the cap, and the backup keeps all of its bytes.
TEST_F(SettingsServiceTest, UnreadableOrHugeFilesFallBackToDefaults) {
    const QString file = dataPath(QStringLiteral("settings.json"));
    // Valid JSON padded past the cap: the size alone makes it damaged.
    QByteArray huge = R"({"UserName": "Anna"})";
    huge.append(kMaxSettingsFileBytes, ' ');
    writeFile(file, huge);
    {
        SettingsService service(paths);
        const SettingsLoadResult loaded = service.load();
        EXPECT_TRUE(loaded.failed);
        EXPECT_TRUE(isDefaults(loaded.settings));
        ASSERT_TRUE(service.lastError());
        EXPECT_TRUE(service.lastError()->startsWith(kLoadMessageStart));
        EXPECT_EQ(QFileInfo(service.backupFilePath()).size(), huge.size());
    }
    // An empty file, a top-level array and 100000 open brackets each fail the load and leave a
    // message.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("[1, 2, 3]"), QByteArray(100000, '[')}) {
        writeFile(file, bytes);
        SettingsService service(paths);
        EXPECT_TRUE(service.load().failed) << bytes.left(20).toStdString();
        EXPECT_TRUE(service.lastError()) << bytes.left(20).toStdString();
    }
    // A folder where the file should be: nothing to read, and nothing to
    // copy aside either.
    QFile::remove(file);
    // Once a folder stands where the file belongs, the load fails with the same message prefix.
    ASSERT_TRUE(QDir().mkpath(file));
    SettingsService service(paths);
    EXPECT_TRUE(service.load().failed);
    ASSERT_TRUE(service.lastError());
    EXPECT_TRUE(service.lastError()->startsWith(kLoadMessageStart));
}

// Something that is no file under the backup's name: the damaged file goes
// under the next free name, and the saves go on. Only when no name is free
// is it kept in place, never replaced, and the messages name what is in
// the way.
TEST_F(SettingsServiceTest, ADamagedFileGoesUnderAFreeNameAndIsNeverReplacedWithoutOne) {
    const QString file = dataPath(QStringLiteral("settings.json"));
    const QByteArray damage = "{ beschädigt";
    const struct {
        const char* what;
        QStringList taken;  // besides the folder under the first name
        const char* keptAs;  // none: no name was free
    } cases[] = {
        {"the next name free", {}, "settings.json.defekt-2.bak"},
        {"an older backup under the next", {QStringLiteral("settings.json.defekt-2.bak")}, "settings.json.defekt-3.bak"},
        {"every name taken",
         {QStringLiteral("settings.json.defekt-2.bak"), QStringLiteral("settings.json.defekt-3.bak"),
          QStringLiteral("settings.json.defekt-4.bak"), QStringLiteral("settings.json.defekt-5.bak"),
          QStringLiteral("settings.json.defekt-6.bak"), QStringLiteral("settings.json.defekt-7.bak"),
          QStringLiteral("settings.json.defekt-8.bak"), QStringLiteral("settings.json.defekt-9.bak")},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(paths.dataFolder).removeRecursively();
        writeFile(file, damage);
        // A folder in the way of the backup; running as root, permissions
        // would not stop a copy.
        writeFile(dataPath(QStringLiteral("settings.json.defekt.bak/alt.txt")), "alt");
        for (const QString& name : c.taken) writeFile(dataPath(name), "älter");

        SettingsService service(paths);
        EXPECT_TRUE(service.load().failed);
        ASSERT_TRUE(service.lastError());
        EXPECT_TRUE(service.lastError()->startsWith(kLoadMessageStart));
        // The expected cause names the backup path as a user sees it, with native separators.
        const QString inTheWay = QStringLiteral("„%1“: An der Stelle der Datei liegt ein Ordner")
                                     .arg(QDir::toNativeSeparators(service.backupFilePath()));
        const bool saved = service.save(settingsNamed(QStringLiteral("Anna")));
        if (c.keptAs) {
            // When the file found a free name, any message left must not carry the note that the
            // file was not set aside.
            EXPECT_TRUE(service.lastError() == std::nullopt || !service.lastError()->contains(u"nicht gesichert"));
            EXPECT_EQ(readFile(dataPath(QString::fromUtf8(c.keptAs))), damage);
            EXPECT_TRUE(saved);
            EXPECT_EQ(userNameIn(readFile(file)), QStringLiteral("Anna"));
        } else {
            EXPECT_TRUE(service.lastError()->contains(inTheWay)) << service.lastError()->toStdString();
            EXPECT_FALSE(saved);
            ASSERT_TRUE(service.lastError());
            EXPECT_TRUE(service.lastError()->startsWith(kSaveMessageStart));
            EXPECT_TRUE(service.lastError()->contains(inTheWay)) << service.lastError()->toStdString();

            // The queued write refuses as well: its completion reports false, and the damaged file
            // keeps every byte.
            bool done = false;
            bool okReported = true;
            service.writeAndNotify(SettingsService::encode(settingsNamed(QStringLiteral("Berta"))),
                                   [&](bool ok, const std::optional<QString>&) {
                                       done = true;
                                       okReported = ok;
                                   });
            ASSERT_TRUE(spinUntil([&] { return done; }));
            EXPECT_FALSE(okReported);
            EXPECT_EQ(readFile(file), damage);
        }
        // Older backups and the folder in the way of the backup are never touched.
        for (const QString& name : c.taken) EXPECT_EQ(readFile(dataPath(name)), "älter");
        EXPECT_EQ(readFile(dataPath(QStringLiteral("settings.json.defekt.bak/alt.txt"))), "alt");
    }
}

// The saved file keeps the 0600 mode it had, appears under a new inode and leaves nothing else in
// the folder.
TEST_F(SettingsServiceTest, WriteReplacesTheFileAtomicallyOrReportsWhy) {
    const QString file = dataPath(QStringLiteral("settings.json"));
    writeFile(file, SettingsService::encode(settingsNamed(QStringLiteral("Alt"))));
    // A user who made the file private keeps it private.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    const ino_t before = inodeOf(file);
    SettingsService service(paths);
    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Neu"))));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A new inode: the new content was renamed over the old file, never
    // written into it, so a crash midway leaves either version whole.
    EXPECT_NE(inodeOf(file), before);
    EXPECT_EQ(userNameIn(readFile(file)), QStringLiteral("Neu"));
    EXPECT_EQ(QDir(paths.dataFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("settings.json")});

    // A file where the data folder should be: the folder cannot be made.
    QTemporaryDir other;
    // blocked is a regular file, so a data folder below it cannot be created and the save fails
    // before writing anything.
    const QString blocked = other.path() + QStringLiteral("/blockiert");
    writeFile(blocked, "x");
    SettingsService failing(AppPaths{blocked + QStringLiteral("/Corvane"), other.path()});
    EXPECT_FALSE(failing.save(AppSettings::defaults()));
    ASSERT_TRUE(failing.lastError());
    EXPECT_TRUE(failing.lastError()->startsWith(kSaveMessageStart));
    // The next success clears the message.
    EXPECT_TRUE(service.save(AppSettings::defaults()));
    EXPECT_FALSE(service.lastError());
}

// Twenty writes queue one behind another, and each completion runs in queue order on the
// application thread. save() runs after everything queued before it and returns only once its own
// write is done. That is why the file already holds its value before a single event has been
// processed.
TEST_F(SettingsServiceTest, QueuedWritesRunInOrderAndReportOnTheMainThread) {
    SettingsService service(paths);
    constexpr int kWrites = 20;
    std::vector<int> order;
    bool allOnMainThread = true;
    for (int i = 0; i < kWrites; ++i) {
        service.writeAndNotify(SettingsService::encode(settingsNamed(QString::number(i))),
                               [&, i](bool ok, const std::optional<QString>& message) {
                                   EXPECT_TRUE(ok);
                                   EXPECT_FALSE(message);
                                   allOnMainThread &= QThread::currentThread() == qApp->thread();
                                   order.push_back(i);
                               });
    }
    // The shutdown save comes after everything queued before it, so the file
    // ends with its value and not with a late queued one.
    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Ende"))));
    EXPECT_EQ(userNameIn(readFile(dataPath(QStringLiteral("settings.json")))), QStringLiteral("Ende"));

    // Completions are queued to the main thread, which has not spun yet.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(spinUntil([&] { return order.size() == size_t(kWrites); }));
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMainThread);
}

// Destroying the service still carries out the queued write, so the file holds the value once the
// scope ends. The completion, which could only arrive through the event loop, is never called.
TEST_F(SettingsServiceTest, DestroyingTheServiceStillRunsQueuedWrites) {
    bool called = false;
    {
        SettingsService service(paths);
        service.writeAndNotify(SettingsService::encode(settingsNamed(QStringLiteral("Zuletzt"))),
                               [&](bool, const std::optional<QString>&) { called = true; });
    }
    EXPECT_EQ(userNameIn(readFile(dataPath(QStringLiteral("settings.json")))), QStringLiteral("Zuletzt"));
    // The completion belonged to the service and went with it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// importedFileName builds prefix-base-tag.ext. The extension is lower-cased, or ".dat" when there
// is none. The base is everything before the last dot with '/' turned into '-', and a name that
// only starts with a dot is kept whole as the base. The base is cut to at most 60 characters,
// counted as graphemes, so the result stays valid UTF-16 and within 255 UTF-8 bytes.
TEST(ImportedFileNameTest, BuildsNamesFromWholeCharacters) {
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");  // one character, eleven UTF-16 units
    struct Case {
        QString picked;
        QString expected;  // empty: check only the cut
    };
    const Case cases[] = {
        {QStringLiteral("Mein Wecker.MP3"), QStringLiteral("ton-Mein Wecker-ABC123.mp3")},
        {QStringLiteral("klang"), QStringLiteral("ton-klang-ABC123.dat")},
        {QStringLiteral("alt.tar.WAV"), QStringLiteral("ton-alt.tar-ABC123.wav")},
        {QStringLiteral(".versteckt"), QStringLiteral("ton-.versteckt-ABC123.dat")},
        {QStringLiteral("a/b.ogg"), QStringLiteral("ton-a-b-ABC123.ogg")},
        {QString(100, u'x') + QStringLiteral(".wav"),
         QStringLiteral("ton-") + QString(60, u'x') + QStringLiteral("-ABC123.wav")},
        {QStringLiteral("e\u0301").repeated(70) + QStringLiteral(".wav"),
         QStringLiteral("ton-") + QStringLiteral("e\u0301").repeated(60) + QStringLiteral("-ABC123.wav")},
    };
    for (const Case& c : cases) {
        const QString name = SettingsService::importedFileName(c.picked, u"ton", u"ABC123");
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(name, c.expected) << c.picked.toStdString();
        }
        EXPECT_TRUE(name.isValidUtf16()) << c.picked.toStdString();
        EXPECT_LE(name.toUtf8().size(), 255) << c.picked.toStdString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("ton-"))) << c.picked.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral("-ABC123."))) << c.picked.toStdString();
    }
    // Longer characters: the cut keeps them whole, and stops early when the
    // name would not fit the file system's 255 bytes.
    const QString tail = QStringLiteral("-ABC123.wav");
    // "ton-" and the tail take 15 bytes, leaving 240. A musical note is 4 UTF-8 bytes, so 60 fit.
    // The thumb with a skin tone is 8 bytes, so 30 fit. The family is four 4-byte emoji and three
    // 3-byte joiners, 25 bytes, so at most 9 fit. In each case one more would pass 255.
    for (const QString& character : {QStringLiteral("🎵"), QStringLiteral("👍🏽"), family}) {
        const QString name =
            SettingsService::importedFileName(character.repeated(61) + ".wav", u"ton", u"ABC123");
        ASSERT_TRUE(name.endsWith(tail));
        // The base is what lies between the four characters of "ton-" and the tail.
        const QString base = name.mid(4, name.size() - 4 - tail.size());
        const int count = graphemeCount(base);
        EXPECT_EQ(base, character.repeated(count)) << character.toStdString();
        EXPECT_LE(name.toUtf8().size(), 255) << character.toStdString();
        EXPECT_GT(name.toUtf8().size() + character.toUtf8().size(), 255) << character.toStdString();
        if (character == QStringLiteral("🎵")) {
            EXPECT_EQ(count, 60);  // 240 bytes: exactly what is left
        }
    }
}

// The copy lands directly in mediaDirectory(), which is created with mode 0700. Its name carries
// the prefix, the picked base and a lower-cased extension, and its bytes are the same. A missing
// file and a folder are both refused with the import message prefix.
TEST_F(SettingsServiceTest, ImportCopiesIntoTheMediaFolderOrSaysWhyNot) {
    const QString picked = root.path() + QStringLiteral("/Auswahl/Mein Wecker.MP3");
    writeFile(picked, "RIFF....");
    SettingsService service(paths);
    const auto imported = service.importPickedFile(picked, u"ton");
    ASSERT_TRUE(imported);
    const QFileInfo info(*imported);
    EXPECT_EQ(info.absolutePath(), service.mediaDirectory());
    EXPECT_EQ(corvane::test::permissionsOf(service.mediaDirectory()), mode_t(0700));
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("ton-Mein Wecker-")));
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".mp3")));
    EXPECT_EQ(readFile(*imported), "RIFF....");
    EXPECT_FALSE(service.lastError());

    for (const QString& bad :
         {root.path() + QStringLiteral("/fehlt.wav"), root.path() + QStringLiteral("/Auswahl")}) {
        EXPECT_FALSE(service.importPickedFile(bad, u"zifferblatt")) << bad.toStdString();
        ASSERT_TRUE(service.lastError());
        EXPECT_TRUE(
            service.lastError()->startsWith(QStringLiteral("Datei konnte nicht übernommen werden: ")));
    }
}

// Only regular files at the top level are deleted, whose names importedFileName could have made,
// or a .tmp leftover of such a copy, and only when no referenced path ends in the same file name.
// Look-alikes that differ in case, tag length or extension case stay, and so do hidden files,
// subfolders and both links.
TEST_F(SettingsServiceTest, CleanupDeletesOnlyUnreferencedCopiesOfItsOwn) {
    SettingsService service(paths);
    const QString media = service.mediaDirectory();
    const QString outside = root.path() + QStringLiteral("/woanders.wav");
    writeFile(outside, "fremd");
    // Copies of ours: one in use, two stale, and what a killed copy left.
    // Beside them files that only look alike, and the user's own.
    const QStringList ours{"ton-behalten-ABC123.wav", "ton-alt-ABC124.wav", "zifferblatt-Bild-DEF456.png",
                           "ton-halb-000000.mp3.tmp.Ab3xZ9"};
    const QStringList users{"ton-alt.wav", "Ton-Behalten-ABC123.WAV", "ton-x-abc123.wav", "ton-x-ABC123.WAV",
                            "ton-x-ABC12.wav", ".versteckt", "Lieblingslied.mp3", "Ordner/ton-drin-ABC123.wav"};
    for (const QString& name : ours + users) writeFile(media + u'/' + name, "x");
    ASSERT_TRUE(QFile::link(outside, media + QStringLiteral("/ton-verweis-ABC125.wav")));
    // This link leads to a stale copy inside the folder. The copy is deleted and the link stays,
    // now leading nowhere.
    ASSERT_TRUE(QFile::link(media + QStringLiteral("/ton-alt-ABC124.wav"),
                            media + QStringLiteral("/ton-innen-ABC126.wav")));

    // A referenced path elsewhere still protects the media file of that name.
    service.cleanupMedia({QStringLiteral("/irgendwo/ton-behalten-ABC123.wav"), QString()});
    // cleanupMedia only queues the work; waitUntilIdle blocks until that work has run.
    service.waitUntilIdle();

    EXPECT_EQ(corvane::test::entriesOf(media),
              (QStringList{".versteckt", "Lieblingslied.mp3", "Ordner", "Ton-Behalten-ABC123.WAV", "ton-alt.wav",
                           "ton-behalten-ABC123.wav", "ton-innen-ABC126.wav", "ton-verweis-ABC125.wav",
                           "ton-x-ABC12.wav", "ton-x-ABC123.WAV", "ton-x-abc123.wav"}));
    EXPECT_TRUE(QFileInfo::exists(media + QStringLiteral("/Ordner/ton-drin-ABC123.wav")));
    EXPECT_EQ(readFile(outside), "fremd");

    // No media folder: nothing to do, nothing reported.
    QDir(media).removeRecursively();
    service.cleanupMedia({});
    service.waitUntilIdle();
    EXPECT_FALSE(service.lastError());
}

// "Medien" may be a link to the user's music on another disk, or anything
// else the user or another program put there. The clean-up deletes in a
// real folder only; behind anything else every file stays, byte for byte,
// even one that carries the name of a copy of ours. A copy still goes
// through a link to a folder.
TEST_F(SettingsServiceTest, CleanupDeletesNothingThroughALinkOrInWhatIsNoFolder) {
    // ton-Alt-ABC123.mp3 has the form of an imported name. In the real folder it is deleted, and
    // behind any other kind of entry it must stay.
    const QStringList userFiles{"Lieblingslied.mp3", "Urlaub.flac", "notiz.txt", "ton-Alt-ABC123.mp3"};
    const auto fillUsersFolder = [&](const QString& folder) {
        for (const QString& name : userFiles) writeFile(folder + u'/' + name, "Inhalt von " + name.toUtf8());
    };
    const struct {
        const char* what;
        // make builds the entry at the media path and returns whether that worked.
        std::function<bool(const QString& media, const QString& elsewhere)> make;
        bool deletes;
    } cases[] = {
        {"a real folder",
         [&](const QString& media, const QString&) {
             fillUsersFolder(media);
             return true;
         },
         true},
        {"a link to a folder",
         [&](const QString& media, const QString& elsewhere) {
             fillUsersFolder(elsewhere + QStringLiteral("/Musik"));
             return QFile::link(elsewhere + QStringLiteral("/Musik"), media);
         },
         false},
        {"a link to a file",
         [&](const QString& media, const QString& elsewhere) {
             writeFile(elsewhere + QStringLiteral("/ton-Alt-ABC123.mp3"), "Inhalt");
             return QFile::link(elsewhere + QStringLiteral("/ton-Alt-ABC123.mp3"), media);
         },
         false},
        {"a dangling link",
         [&](const QString& media, const QString& elsewhere) {
             return QFile::link(elsewhere + QStringLiteral("/gibt-es-nicht"), media);
         },
         false},
        {"a FIFO",
         [&](const QString& media, const QString&) {
             return ::mkfifo(QFile::encodeName(media).constData(), 0600) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir scratch;
        const AppPaths here = AppPaths::under(scratch.path());
        const QString elsewhere = scratch.path() + QStringLiteral("/anderswo");
        QDir().mkpath(here.dataFolder);
        QDir().mkpath(elsewhere);
        SettingsService service(here);
        ASSERT_TRUE(c.make(service.mediaDirectory(), elsewhere));
        // The entry type before the clean-up: the clean-up must not turn a link, pipe or folder
        // into anything else.
        const mode_t type = corvane::test::entryType(service.mediaDirectory());
        // Every file of the user's, wherever it is, with its bytes.
        const auto snapshot = [&] {
            std::map<QString, QByteArray> files;
            for (const QString& folder : {service.mediaDirectory(), elsewhere, elsewhere + QStringLiteral("/Musik")}) {
                if (!QFileInfo(folder).isDir()) continue;
                for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                    files[folder + u'/' + name] = readFile(folder + u'/' + name);
            }
            return files;
        };
        const std::map<QString, QByteArray> before = snapshot();

        // Bounded to five seconds, so a clean-up stuck on the FIFO fails the test instead of
        // hanging it.
        ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] {
            service.cleanupMedia({});
            service.waitUntilIdle();
        }));
        EXPECT_EQ(corvane::test::entryType(service.mediaDirectory()), type);
        std::map<QString, QByteArray> expected = before;
        if (c.deletes) expected.erase(service.mediaDirectory() + QStringLiteral("/ton-Alt-ABC123.mp3"));
        EXPECT_EQ(snapshot(), expected);

        // Behind a link to a folder only deleting is held back. An import still writes through the
        // link into the folder it leads to.
        if (c.what == std::string("a link to a folder")) {
            const QString picked = scratch.path() + QStringLiteral("/Gong.wav");
            writeFile(picked, "RIFF");
            const std::optional<QString> imported = service.importPickedFile(picked, u"ton");
            ASSERT_TRUE(imported);
            EXPECT_EQ(readFile(elsewhere + QStringLiteral("/Musik/") + QFileInfo(*imported).fileName()), "RIFF");
        }
    }
}

// isImportedFileName accepts every name that importedFileName makes, for both prefixes, even for
// picks that already look like imported names. It rejects a tag in lower case or of the wrong
// length, an empty base, another or upper-case prefix, an upper-case or empty extension, anything
// before the prefix, and the temporary suffix of a copy.
TEST(ImportedFileNameTest, OnlyTheNamesAnImportMakesAreOurs) {
    for (const QString& picked : {QStringLiteral("Mein Wecker.MP3"), QStringLiteral("klang"),
                                  QStringLiteral("alt.tar.WAV"), QStringLiteral(".versteckt"),
                                  QStringLiteral("a-b-ABC123.ogg"), QStringLiteral("Ünïcødé 🎵.Flac")}) {
        for (const QStringView prefix : {u"ton", u"zifferblatt"}) {
            const QString name = SettingsService::importedFileName(picked, prefix, u"0A1B2C");
            EXPECT_TRUE(SettingsService::isImportedFileName(name)) << name.toStdString();
        }
    }
    for (const char* name : {"ton-alt.wav", "ton--ABC123", "Ton-x-ABC123.wav", "bild-x-ABC123.png", "ton-x-abc123.wav",
                             "ton-x-ABC12.wav", "ton-x-ABC1234.wav", "ton-x-ABC123.WAV", "ton-x-ABC123.", "xton-x-ABC123.wav",
                             "ton-x-ABC123.wav.tmp.Ab3xZ9", "Lieblingslied.mp3"}) {
        EXPECT_FALSE(SettingsService::isImportedFileName(QString::fromUtf8(name))) << name;
    }
}

// A pick larger than the player or the dial would take is refused before a
// byte is copied, at once, and says how large it is.
TEST_F(SettingsServiceTest, ImportRefusesAFileOverItsBoundBeforeCopying) {
    const QString picked = root.path() + QStringLiteral("/Film.mp4");
    {
        QFile film(picked);
        ASSERT_TRUE(film.open(QIODevice::WriteOnly));
        ASSERT_TRUE(film.resize(qint64(5) * 1024 * 1024 * 1024));  // sparse: takes no room
    }
    SettingsService service(paths);
    std::optional<QString> failure;
    std::optional<QString> imported;
    QElapsedTimer took;
    took.start();
    imported = service.importPickedFile(picked, u"ton", &failure, qint64(512) * 1024 * 1024);
    EXPECT_LT(took.elapsed(), 100);
    EXPECT_FALSE(imported);
    EXPECT_EQ(failure, QStringLiteral("Datei konnte nicht übernommen werden: Die Datei ist zu groß (5 GB, höchstens 512 MB)"));
    EXPECT_EQ(service.lastError(), failure);
    EXPECT_FALSE(QFileInfo::exists(service.mediaDirectory()));

    // At the bound it is taken.
    const QString small = root.path() + QStringLiteral("/Gong.wav");
    writeFile(small, QByteArray(1000, 'x'));
    // The bound is inclusive: 1000 bytes pass a bound of 1000 and fail one of 999.
    EXPECT_TRUE(service.importPickedFile(small, u"ton", &failure, 1000));
    EXPECT_FALSE(service.importPickedFile(small, u"ton", &failure, 999));
}

// The clean-up waits behind twenty queued writes while the import copies at once on this thread,
// so the clean-up can run after the new copy exists. The new copy must survive it, while the stale
// one goes.
TEST_F(SettingsServiceTest, AnImportRightAfterACleanupSurvivesWhileWritesAreQueued) {
    SettingsService service(paths);
    const QString media = service.mediaDirectory();
    writeFile(media + QStringLiteral("/ton-alt-ABC123.wav"), "x");
    const QString picked = root.path() + QStringLiteral("/Gong.wav");
    writeFile(picked, "RIFF");

    // Writes waiting on the queue, as after a burst of changes at start-up.
    for (int i = 0; i < 20; ++i)
        service.writeAndNotify(SettingsService::encode(settingsNamed(QString::number(i))), [](bool, auto) {});
    service.cleanupMedia({});
    const std::optional<QString> imported = service.importPickedFile(picked, u"ton");
    service.waitUntilIdle();

    ASSERT_TRUE(imported);
    EXPECT_TRUE(QFileInfo::exists(*imported));
    EXPECT_FALSE(QFileInfo::exists(media + QStringLiteral("/ton-alt-ABC123.wav")));
}

// ---------------------------------------------------------------------------
// Full disks, odd files and links

namespace {

using corvane::test::Oddity;

const QString kNoSpace = QStringLiteral("Einstellungen konnten nicht gespeichert werden: Kein Speicherplatz mehr frei");

}  // namespace

// Each case makes one stage of the write fail with one errno. The message is the save prefix plus
// a text chosen by errno, with ENOSPC and EDQUOT sharing one. The old file keeps its bytes, and no
// temporary file stays behind.
TEST_F(SettingsServiceTest, AFailingStepKeepsTheOldFileAndNamesTheCause) {
    struct Case {
        WriteStage stage;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {WriteStage::create, ENOSPC, "Kein Speicherplatz mehr frei"},
        {WriteStage::write, ENOSPC, "Kein Speicherplatz mehr frei"},
        {WriteStage::write, EDQUOT, "Kein Speicherplatz mehr frei"},
        {WriteStage::sync, EIO, "Ein-/Ausgabefehler des Laufwerks"},
        {WriteStage::close, ENOSPC, "Kein Speicherplatz mehr frei"},
        {WriteStage::rename, EROFS, "Das Laufwerk ist schreibgeschützt"},
        {WriteStage::create, EACCES, "Keine Zugriffsberechtigung"},
    };
    const QString file = dataPath(QStringLiteral("settings.json"));
    const QByteArray old = SettingsService::encode(settingsNamed(QStringLiteral("Alt")));
    writeFile(file, old);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " at stage " + std::to_string(int(c.stage)));
        SettingsService service(paths);
        ASSERT_FALSE(service.load().failed);
        {
            // While the fault is in scope, both the blocking save and the queued write meet it.
            corvane::testing::ScopedWriteFault fault(c.stage, c.error);
            EXPECT_FALSE(service.save(settingsNamed(QStringLiteral("Neu"))));
            ASSERT_TRUE(service.lastError());
            EXPECT_EQ(*service.lastError(), kSaveMessageStart + QString::fromUtf8(c.message));

            // The queued path reports the same to the model.
            std::optional<bool> reported;
            std::optional<QString> message;
            service.writeAndNotify(SettingsService::encode(settingsNamed(QStringLiteral("Neu"))),
                                   [&](bool ok, const std::optional<QString>& m) {
                                       reported = ok;
                                       message = m;
                                   });
            ASSERT_TRUE(spinUntil([&] { return reported.has_value(); }));
            EXPECT_FALSE(*reported);
            EXPECT_EQ(message, service.lastError());
        }
        // Checked after the fault has ended: neither failed write touched the file or left
        // anything beside it.
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(corvane::test::entriesOf(paths.dataFolder), QStringList{QStringLiteral("settings.json")});
        // Room again: the next save goes through and the message goes away.
        EXPECT_TRUE(service.save(settingsNamed(QStringLiteral("Neu"))));
        EXPECT_FALSE(service.lastError());
        EXPECT_EQ(userNameIn(readFile(file)), QStringLiteral("Neu"));
        // Restores the old bytes, so each case starts from the same file.
        writeFile(file, old);
    }
}

// The first save succeeds on the mounted disk. After disk.fill(), a save with a 20000-character
// name must fail with the no-space message and leave the earlier file, which a new service still
// reads. After disk.makeRoom(), the same save goes through.
TEST_F(SettingsServiceTest, AFullFileSystemKeepsTheOldFile) {
    corvane::test::FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no permission to mount a tmpfs";
    const AppPaths onDisk = AppPaths::under(disk.path());
    SettingsService service(onDisk);
    service.load();
    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Alt"))));
    const QByteArray old = readFile(service.settingsFilePath());

    disk.fill();
    AppSettings big = settingsNamed(QString(20000, u'x'));
    EXPECT_FALSE(service.save(big));
    ASSERT_TRUE(service.lastError());
    EXPECT_EQ(*service.lastError(), kNoSpace);
    EXPECT_EQ(readFile(service.settingsFilePath()), old);
    EXPECT_EQ(corvane::test::entriesOf(onDisk.dataFolder), QStringList{QStringLiteral("settings.json")});

    // The next start still finds the user's settings.
    SettingsService restarted(onDisk);
    EXPECT_EQ(restarted.load().settings.userName, QStringLiteral("Alt"));

    disk.makeRoom();
    EXPECT_TRUE(restarted.save(big));
    EXPECT_FALSE(restarted.lastError());
    EXPECT_EQ(SettingsService(onDisk).load().settings.userName.size(), 20000);
}

// Nothing that is not a regular file is ever opened: start-up does not hang
// on a pipe, nothing is written through a link, and what stood there is kept
// as the backup, exactly as it was.
TEST_F(SettingsServiceTest, OddThingsInTheFilesPlaceAreSetAsideUnopened) {
    for (const Oddity what : corvane::test::kOddities) {
        SCOPED_TRACE(corvane::test::oddityName(what));
        QTemporaryDir scratch;
        const AppPaths here = AppPaths::under(scratch.path());
        const QString elsewhere = scratch.path() + QStringLiteral("/anderswo");
        QDir().mkpath(here.dataFolder);
        const QString file = here.dataFolder + QStringLiteral("/settings.json");
        ASSERT_TRUE(corvane::test::makeOddity(what, file, elsewhere));
        // The entry type is recorded so the backup can be shown to be the same entry, renamed
        // rather than copied.
        const mode_t type = corvane::test::entryType(file);

        SettingsService service(here);
        SettingsLoadResult loaded;
        // Bounded to five seconds, because opening a pipe for reading would block until a writer
        // appeared.
        ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] { loaded = service.load(); }))
            << "start-up hangs";
        EXPECT_TRUE(loaded.failed);
        ASSERT_TRUE(service.lastError());
        EXPECT_TRUE(service.lastError()->startsWith(kLoadMessageStart)) << service.lastError()->toStdString();
        // Renaming aside worked for every oddity, so the message never says the file was not set
        // aside.
        EXPECT_FALSE(service.lastError()->contains(QStringLiteral("nicht gesichert")));
        EXPECT_EQ(corvane::test::entryType(service.backupFilePath()), type);
        EXPECT_FALSE(QFileInfo::exists(file) || QFileInfo(file).isSymLink());

        ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] {
            EXPECT_TRUE(service.save(settingsNamed(QStringLiteral("Neu"))));
        }));
        EXPECT_EQ(corvane::test::entryType(file), mode_t(S_IFREG));
        EXPECT_EQ(userNameIn(readFile(file)), QStringLiteral("Neu"));
        // Whatever a link led to is left as it was.
        corvane::test::expectForeignUntouched(what, elsewhere);
    }
}

// A folder in the file's place fails the load but is not renamed. The save then refuses instead of
// writing into it or over it, and the folder's own file keeps its bytes.
TEST_F(SettingsServiceTest, AFolderInTheFilesPlaceGetsNoWriteAndAClearMessage) {
    const QString file = dataPath(QStringLiteral("settings.json"));
    writeFile(file + QStringLiteral("/eigenes.txt"), "meins");
    SettingsService service(paths);
    EXPECT_TRUE(service.load().failed);
    EXPECT_FALSE(service.save(settingsNamed(QStringLiteral("Neu"))));
    ASSERT_TRUE(service.lastError());
    EXPECT_EQ(*service.lastError(), kSaveMessageStart + QStringLiteral("An der Stelle der Datei liegt ein Ordner"));
    EXPECT_EQ(readFile(file + QStringLiteral("/eigenes.txt")), "meins");
    EXPECT_EQ(corvane::test::entriesOf(paths.dataFolder), QStringList{QStringLiteral("settings.json")});
}

// What stands where the data folder or "Medien" belongs, when it is no
// folder and no link to one (that is the user's own layout): the save or the
// copy stops at once and names the folder and why; nothing is written or
// made where a link leads, and a pipe is never opened. At start-up there is
// no settings file to set aside, and the message does not claim one.
TEST_F(SettingsServiceTest, AFolderOfTheChainThatIsNoFolderStopsTheWriteWithItsCause) {
    const Oddity oddities[] = {Oddity::fifo,
                               Oddity::socket,
                               Oddity::linkToDevice,
                               Oddity::danglingLink,
                               Oddity::linkToForeignFile,
                               Oddity::linkToForeignJson};
    // Each oddity stands first where the data folder belongs, then where the media folder belongs.
    for (const bool media : {false, true}) {
        for (const Oddity what : oddities) {
            SCOPED_TRACE(std::string(media ? "Medien: " : "data folder: ") + corvane::test::oddityName(what));
            QTemporaryDir scratch;
            const AppPaths here = AppPaths::under(scratch.path());
            const QString elsewhere = scratch.path() + QStringLiteral("/anderswo");
            SettingsService service(here);
            const QString folder = media ? service.mediaDirectory() : here.dataFolder;
            QDir().mkpath(QFileInfo(folder).absolutePath());
            ASSERT_TRUE(corvane::test::makeOddity(what, folder, elsewhere));
            const mode_t type = corvane::test::entryType(folder);
            // A dangling link has its own reason; every other oddity reads as a part of the path
            // that is no folder.
            const QString why = what == Oddity::danglingLink
                                    ? QStringLiteral("Die Verknüpfung führt ins Leere")
                                    : QStringLiteral("Ein Teil des Pfads ist kein Ordner");
            const QString folderMessage =
                QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden (%2)").arg(folder, why);

            if (media) {
                const QString picked = scratch.path() + QStringLiteral("/Gong.wav");
                writeFile(picked, "RIFF");
                std::optional<QString> failure;
                ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] {
                    EXPECT_FALSE(service.importPickedFile(picked, u"ton", &failure));
                }));
                EXPECT_EQ(failure, QStringLiteral("Datei konnte nicht übernommen werden: ") + folderMessage);
            } else {
                SettingsLoadResult loaded;
                ASSERT_TRUE(
                    corvane::test::endsWithin(std::chrono::seconds(5), [&] { loaded = service.load(); }));
                // A dangling link as the data folder loads like a missing folder, with no failure
                // and no message, since there is no file to read. The save still refuses to create
                // a folder at the end of the link.
                if (what == Oddity::danglingLink) {
                    EXPECT_FALSE(loaded.failed);
                    EXPECT_FALSE(service.lastError());
                } else {
                    EXPECT_TRUE(loaded.failed);
                    EXPECT_EQ(
                        service.lastError(),
                        kLoadMessageStart + why + QStringLiteral("). Es werden Standardwerte verwendet."));
                }
                bool saved = true;
                ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] {
                    saved = service.save(settingsNamed(QStringLiteral("Neu")));
                }));
                EXPECT_FALSE(saved);
                EXPECT_EQ(service.lastError(), kSaveMessageStart + folderMessage);
            }
            EXPECT_EQ(corvane::test::entryType(folder), type);
            corvane::test::expectForeignUntouched(what, elsewhere);
            // Not even the folder the dangling link names was created.
            if (what == Oddity::danglingLink) {
                EXPECT_FALSE(QFileInfo::exists(elsewhere));
            }
        }
    }
}

// A user who keeps the settings elsewhere and links them in: the link is
// followed, the file it leads to replaced beside itself, the link kept.
TEST_F(SettingsServiceTest, ALinkToAValidFileIsFollowedAndItsTargetReplaced) {
    const QString elsewhere = root.path() + QStringLiteral("/Dotfiles");
    const QString target = elsewhere + QStringLiteral("/corvane.json");
    writeFile(target, SettingsService::encode(settingsNamed(QStringLiteral("Anna"))));
    QDir().mkpath(paths.dataFolder);
    const QString file = dataPath(QStringLiteral("settings.json"));
    // A relative link is tried first, and an absolute one if the file system refuses it.
    ASSERT_TRUE(QFile::link(QStringLiteral("../Dotfiles/corvane.json"), file) ||
                QFile::link(target, file));

    SettingsService service(paths);
    const SettingsLoadResult loaded = service.load();
    EXPECT_FALSE(loaded.failed);
    EXPECT_EQ(loaded.settings.userName, QStringLiteral("Anna"));
    const ino_t before = inodeOf(target);
    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Berta"))));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_NE(inodeOf(target), before);  // replaced, not written into
    EXPECT_EQ(userNameIn(readFile(target)), QStringLiteral("Berta"));
    // No temporary file stays beside the target.
    EXPECT_EQ(corvane::test::entriesOf(elsewhere), QStringList{QStringLiteral("corvane.json")});

    // Should the target turn into something else while running, the link is
    // not written through.
    QFile::remove(target);
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    bool saved = true;
    // Bounded, because a write that opened the FIFO would block.
    ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5),
                                          [&] { saved = service.save(settingsNamed(QStringLiteral("C"))); }));
    EXPECT_FALSE(saved);
    ASSERT_TRUE(service.lastError());
    EXPECT_TRUE(service.lastError()->startsWith(kSaveMessageStart));
    EXPECT_EQ(corvane::test::entryType(target), mode_t(S_IFIFO));
}

// A link is followed only to a file that reads as our settings. Any other
// JSON decodes as well (a foreign object as the defaults), so without that
// check the first save would replace, say, a project's package.json.
TEST_F(SettingsServiceTest, ALinkIsFollowedOnlyToAFileOfOurs) {
    struct Case {
        const char* what;
        QByteArray target;
        bool ours;
    };
    // An empty object counts as ours, as does one with a single known key. An object of other
    // keys, an array and plain text do not.
    const Case cases[] = {
        {"foreign object", R"({"name": "mein-projekt", "version": "1.0.0", "private": true})", false},
        {"array", "[1, 2, 3]\n", false},
        {"text", "meine Notizen\n", false},
        {"settings with one key", R"({"UserName": "Anna"})", true},
        {"empty object", "{}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir scratch;
        const AppPaths here = AppPaths::under(scratch.path());
        const QString target = scratch.path() + QStringLiteral("/Projekt/package.json");
        writeFile(target, c.target);
        QDir().mkpath(here.dataFolder);
        const QString file = here.dataFolder + QStringLiteral("/settings.json");
        ASSERT_TRUE(QFile::link(target, file));

        SettingsService service(here);
        const SettingsLoadResult loaded = service.load();
        // The load fails, and a message is set, exactly when the target is not ours.
        EXPECT_EQ(loaded.failed, !c.ours);
        EXPECT_EQ(service.lastError().has_value(), !c.ours);
        if (c.ours) {
            EXPECT_EQ(loaded.settings.userName,
                      c.target.contains("Anna") ? QStringLiteral("Anna") : QString());
            ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Neu"))));
            EXPECT_TRUE(QFileInfo(file).isSymLink());
            EXPECT_EQ(userNameIn(readFile(target)), QStringLiteral("Neu"));
            EXPECT_FALSE(QFileInfo::exists(service.backupFilePath()));
            continue;
        }
        EXPECT_TRUE(isDefaults(loaded.settings));
        EXPECT_TRUE(service.lastError()->startsWith(kLoadMessageStart)) << service.lastError()->toStdString();
        // The link itself is the backup, still leading to the user's file.
        EXPECT_EQ(QFileInfo(service.backupFilePath()).symLinkTarget(), target);
        ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Neu"))));
        // The save then writes a regular file of its own in the link's old place, and the user's
        // file keeps its bytes.
        EXPECT_EQ(corvane::test::entryType(file), mode_t(S_IFREG));
        EXPECT_EQ(readFile(target), c.target);

        // A link put there while the program runs is not written through
        // either: the save says why and leaves both files alone.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::link(target, file));
        EXPECT_FALSE(service.save(settingsNamed(QStringLiteral("Dritte"))));
        ASSERT_TRUE(service.lastError());
        EXPECT_TRUE(service.lastError()->startsWith(kSaveMessageStart));
        EXPECT_EQ(readFile(target), c.target);
        EXPECT_TRUE(QFileInfo(file).isSymLink());
        EXPECT_EQ(corvane::test::entriesOf(QFileInfo(target).absolutePath()), QStringList{"package.json"});
    }
}

// A number no double can hold costs its own field, like an integer out of
// range; the rest of the file stays, and nothing is set aside.
TEST_F(SettingsServiceTest, ANumberBeyondRangeCostsOnlyItsField) {
    struct Case {
        const char* number;
        double fontSize;  // after repair
        double latitude;  // not clamped
        std::optional<double> windowLeft;
    };
    const std::optional<double> absent;
    // 2^64, which a double holds exactly although it is one past the largest 64-bit unsigned
    // integer.
    const double twoTo64 = 18446744073709551616.0;
    // Numbers no double can hold reset only their own fields: font size 120, latitude 52.52 and no
    // window position, while every other key loads. 1e308 and 2^64 are valid doubles: the font
    // size is clamped to 320, and latitude and window position are kept as read.
    const Case cases[] = {
        {"1e400", 120, 52.52, absent},
        {"-1e999", 120, 52.52, absent},
        {"1e99999", 120, 52.52, absent},
        {"1e308", 320, 1e308, 1e308},
        {"18446744073709551616", 320, twoTo64, twoTo64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QByteArray n(c.number);
        writeFile(dataPath(QStringLiteral("settings.json")),
                  R"({"UserName": "Zahl", "FontSize": )" + n + R"(, "Theme": "Dark", "Dusk": {"Latitude": )" +
                      n + R"(, "Longitude": 8.5}, "Alarms": [{"Hour": )" + n +
                      R"(, "Minute": 5, "FadeSeconds": )" + n + R"(}], "WindowLeft": )" + n +
                      R"(, "WindowTop": 10})");
        SettingsService service(paths);
        const SettingsLoadResult loaded = service.load();
        EXPECT_FALSE(loaded.failed);
        EXPECT_FALSE(service.lastError());
        EXPECT_FALSE(QFileInfo::exists(service.backupFilePath()));
        const AppSettings& s = loaded.settings;
        EXPECT_EQ(s.userName, QStringLiteral("Zahl"));
        EXPECT_EQ(s.theme, ThemeMode::dark);
        EXPECT_EQ(s.fontSize, c.fontSize);
        EXPECT_EQ(s.dusk.latitude, c.latitude);
        EXPECT_EQ(s.dusk.longitude, 8.5);
        EXPECT_EQ(s.alarms[0].hour, 7);  // no integer
        EXPECT_EQ(s.alarms[0].minute, 5);
        EXPECT_EQ(s.alarms[0].fadeSeconds, 0);
        EXPECT_EQ(s.windowLeft, c.windowLeft);
        EXPECT_EQ(s.windowTop, 10);
    }
}

// A save through a link writes its temporary file beside the link's target;
// a run killed then leaves it there.
TEST_F(SettingsServiceTest, StartUpRemovesItsTemporaryFilesBesideALinksTarget) {
    const QString elsewhere = root.path() + QStringLiteral("/Dotfiles");
    const QString other = root.path() + QStringLiteral("/Projekt");
    // A stray carries the target's own file name, ".tmp." and six letters or digits. The user's
    // files differ in suffix length, in the characters used, in the base name, or are a plain
    // backup copy.
    const QStringList strays{"corvane.json.tmp.Ab3xZ9", "package.json.tmp.Ab3xZ9"};
    const QStringList users{"corvane.json.tmp.kurz", "corvane.json.tmp.Ab3xZ9a", "corvane.json.tmp.Ab-xZ9",
                            "notizen.txt.tmp.Ab3xZ9", "corvane.json.bak"};
    for (const QString& folder : {elsewhere, other})
        for (const QString& name : strays + users) writeFile(folder + u'/' + name, "halb");
    writeFile(elsewhere + QStringLiteral("/corvane.json"), R"({"UserName": "Anna"})");
    writeFile(other + QStringLiteral("/package.json"), R"({"name": "mein-projekt"})");
    QDir().mkpath(paths.dataFolder);
    QDir().mkpath(elsewhere + QStringLiteral("/corvane.json.tmp.Ordner"));
    ASSERT_TRUE(
        QFile::link(elsewhere + QStringLiteral("/corvane.json"), dataPath(QStringLiteral("settings.json"))));
    ASSERT_TRUE(
        QFile::link(other + QStringLiteral("/package.json"), dataPath(QStringLiteral("fenster.ini"))));

    SettingsService service(paths);
    EXPECT_FALSE(service.load().failed);
    QStringList left =
        users + QStringList{"corvane.json", "corvane.json.tmp.Ordner", "package.json.tmp.Ab3xZ9"};
    left.sort();
    // Only the strays of corvane.json, the target of the settings link, go.
    // package.json.tmp.Ab3xZ9 stays in this folder because it does not carry the target's name,
    // and the folder with a .tmp. name stays too.
    EXPECT_EQ(corvane::test::entriesOf(elsewhere), left);
    // Beside a target that is not ours nothing was ever written by us.
    QStringList untouched = strays + users + QStringList{"package.json"};
    untouched.sort();
    EXPECT_EQ(corvane::test::entriesOf(other), untouched);
}

TEST_F(SettingsServiceTest, StartUpRemovesOnlyItsOwnStrayTemporaryFiles) {
    writeFile(dataPath(QStringLiteral("settings.json")), SettingsService::encode(settingsNamed(QStringLiteral("A"))));
    // Strays of settings.json, of fenster.ini and of the backup names up to -9 go. A tag of
    // another length, a -10 backup, another suffix, a folder and strays of other files stay.
    for (const char* name : {"settings.json.tmp.Ab3xZ9", "fenster.ini.tmp.000000", "settings.json.defekt.bak.tmp.qqqqqq",
                             "settings.json.defekt-2.bak.tmp.Zz9xY8", "settings.json.defekt-9.bak.tmp.aaaaaa",
                             "settings.json.defekt-10.bak.tmp.Ab3xZ9", "settings.json.tmp.kurz", "settings.json.backup",
                             "notizen.txt.tmp.Ab3xZ9"})
        writeFile(dataPath(QString::fromUtf8(name)), "x");
    QDir().mkpath(dataPath(QStringLiteral("settings.json.tmp.Ordner")));

    SettingsService service(paths);
    EXPECT_FALSE(service.load().failed);
    EXPECT_EQ(corvane::test::entriesOf(paths.dataFolder),
              (QStringList{"notizen.txt.tmp.Ab3xZ9", "settings.json", "settings.json.backup",
                           "settings.json.defekt-10.bak.tmp.Ab3xZ9", "settings.json.tmp.Ordner",
                           "settings.json.tmp.kurz"}));
}

TEST_F(SettingsServiceTest, CleanupSparesTheFilesTheBackupNames) {
    SettingsService service(paths);
    const QString media = service.mediaDirectory();
    for (const char* name : {"ton-Wecker-ABC123.mp3", "zifferblatt-Ü-DEF456.png", "ton-weg-000000.wav"})
        writeFile(media + u'/' + QString::fromUtf8(name), "x");
    // A damaged file cut off midway still names the files it used; one
    // spelt with escapes, as another JSON writer would.
    writeFile(service.backupFilePath(),
              "{\"Alarms\": [{\"Sound\": {\"CustomFilePath\": \"" + media.toUtf8() +
                  "/ton-Wecker-ABC123.mp3\"}}], \"DialImagePath\": \"/x/zifferblatt-\\u00dc-DEF456.png\", \"Us");

    service.cleanupMedia({});
    service.waitUntilIdle();
    EXPECT_EQ(corvane::test::entriesOf(media),
              (QStringList{"ton-Wecker-ABC123.mp3", QString::fromUtf8("zifferblatt-Ü-DEF456.png")}));

    // A backup too large to read through: nothing is deleted at all.
    writeFile(media + QStringLiteral("/ton-weg-000000.wav"), "x");
    // A 9 MiB backup is too large to read through, and the clean-up then deletes nothing, so all
    // three files stay.
    writeFile(service.backupFilePath(), QByteArray(9 * 1024 * 1024, ' '));
    service.cleanupMedia({});
    service.waitUntilIdle();
    EXPECT_EQ(corvane::test::entriesOf(media).size(), 3);

    // A backup that is a pipe names nothing and is not opened.
    QFile::remove(service.backupFilePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(service.backupFilePath()).constData(), 0600), 0);
    ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] {
        service.cleanupMedia({});
        service.waitUntilIdle();
    }));
    // With the pipe ignored, no name is protected and all three copies go.
    EXPECT_EQ(corvane::test::entriesOf(media).size(), 0);
}

TEST_F(SettingsServiceTest, ImportNeverOpensWhatIsNotARegularFile) {
    SettingsService service(paths);
    // Each oddity is refused within five seconds with the not-a-regular-file message, and nothing
    // appears in the media folder.
    for (const Oddity what : {Oddity::fifo, Oddity::linkToDevice, Oddity::socket, Oddity::linkToFolder}) {
        SCOPED_TRACE(corvane::test::oddityName(what));
        QTemporaryDir scratch;
        const QString picked = scratch.path() + QStringLiteral("/Klang.wav");
        ASSERT_TRUE(corvane::test::makeOddity(what, picked, scratch.path() + QStringLiteral("/x")));
        std::optional<QString> imported;
        ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5),
                                              [&] { imported = service.importPickedFile(picked, u"ton"); }));
        EXPECT_FALSE(imported);
        ASSERT_TRUE(service.lastError());
        EXPECT_EQ(*service.lastError(),
                  QStringLiteral("Datei konnte nicht übernommen werden: Keine gewöhnliche Datei"));
        EXPECT_TRUE(corvane::test::entriesOf(service.mediaDirectory()).isEmpty());
    }
    // A copy that fails midway leaves nothing half-written in the media folder.
    const QString picked = root.path() + QStringLiteral("/Gong.wav");
    writeFile(picked, QByteArray(100000, 'x'));
    {
        corvane::testing::ScopedWriteFault fault(WriteStage::write, ENOSPC);
        EXPECT_FALSE(service.importPickedFile(picked, u"ton"));
    }
    EXPECT_EQ(*service.lastError(), QStringLiteral("Datei konnte nicht übernommen werden: Kein Speicherplatz mehr frei"));
    EXPECT_TRUE(corvane::test::entriesOf(service.mediaDirectory()).isEmpty());
}

// A file that cannot be renamed (here: a mount point) is copied aside, but
// never beyond a bound; one too large to copy is never replaced instead.
TEST_F(SettingsServiceTest, ADamagedFileThatCannotBeRenamedIsCopiedWithinABound) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the right to mount";
    const QString file = dataPath(QStringLiteral("settings.json"));
    writeFile(file, "Platzhalter");
    struct Case {
        QByteArray damage;
        bool copied;
    };
    // A small damaged file is copied to the backup. 9 MiB is past the copy bound, so no backup is
    // made and the message says the file was not set aside. In both cases the file stays and the
    // save refuses.
    const Case cases[] = {{"{ kaputt", true}, {QByteArray(9 * 1024 * 1024, '['), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage.size());
        QTemporaryDir other;
        const QString source = other.path() + QStringLiteral("/kaputt.json");
        writeFile(source, c.damage);
        // The bind mount lays source over file, so the entry at file is a mount point that cannot
        // be renamed away.
        if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(file).constData(), nullptr, MS_BIND,
                    nullptr) != 0)
            GTEST_SKIP() << "bind mount refused";
        // Undone however the case ends.
        const std::unique_ptr<const QString, void (*)(const QString*)> unmount(
            &file, [](const QString* f) { ::umount2(QFile::encodeName(*f).constData(), MNT_DETACH); });
        // Removes the backup the previous case made, so the existence check below concerns only
        // this case.
        QFile::remove(dataPath(QStringLiteral("settings.json.defekt.bak")));
        {
            SettingsService service(paths);
            EXPECT_TRUE(service.load().failed);
            ASSERT_TRUE(service.lastError());
            EXPECT_EQ(service.lastError()->contains(QStringLiteral("nicht gesichert")), !c.copied);
            if (c.copied)
                EXPECT_EQ(readFile(service.backupFilePath()), c.damage);
            else
                EXPECT_FALSE(QFileInfo::exists(service.backupFilePath()));
            EXPECT_FALSE(service.save(settingsNamed(QStringLiteral("Neu"))));
        }
        // After the service is gone, the file still holds the damage.
        EXPECT_EQ(readFile(file), c.damage);
    }
}

// Every reason why a file could not be loaded stands in the brackets of one
// sentence, with no brackets of its own and one full stop after them, sizes
// as every size message writes them; and the user learns where the file
// went, unless nothing was there to keep.
TEST_F(SettingsServiceTest, TheLoadMessageSaysWhyInOneBracketAndWhereTheFileWent) {
    const QString file = dataPath(QStringLiteral("settings.json"));
    QByteArray huge = R"({"UserName": "Anna"})";
    huge.append(kMaxSettingsFileBytes, ' ');
    QByteArray late = R"({"UserName": )";
    late.append(2000, ' ');
    late.append("kaputt}");
    const struct {
        const char* what;
        std::function<void()> make;
        QString reason;
        bool kept;
    } cases[] = {
        {"just too large", [&] { writeFile(file, huge); },
         QStringLiteral("Die Datei ist zu groß: 1.048.596 Bytes, höchstens 1.048.576 Bytes"), true},
        {"far too large",
         [&] {
             writeFile(file, "{}");
             ASSERT_TRUE(QFile::resize(file, 209715200));
         },
         QStringLiteral("Die Datei ist zu groß: 200 MB, höchstens 1 MB"), true},
        {"nested too deep", [&] { writeFile(file, QByteArray(100, '[') + QByteArray(100, ']')); },
         QStringLiteral("Die Datei ist zu tief verschachtelt"), true},
        {"not JSON", [&] { writeFile(file, "kein JSON"); },
         QStringLiteral("Kein gültiges JSON, Fehler bei Byte 1"), true},
        {"not JSON late", [&] { writeFile(file, late); },
         QStringLiteral("Kein gültiges JSON, Fehler bei Byte 2.014"), true},
        {"a list", [&] { writeFile(file, "[1, 2]"); },
         QStringLiteral("Die oberste Ebene ist kein JSON-Objekt"), true},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(file).constData(), 0600); },
         QStringLiteral("Keine gewöhnliche Datei"), true},
        {"a folder", [&] { QDir().mkpath(file); }, QStringLiteral("An der Stelle der Datei liegt ein Ordner"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        QDir(file).removeRecursively();
        QFile::remove(dataPath(QStringLiteral("settings.json.defekt.bak")));
        c.make();
        SettingsService service(paths);
        ASSERT_TRUE(service.load().failed);
        QString expected =
            kLoadMessageStart + c.reason + QStringLiteral("). Es werden Standardwerte verwendet.");
        if (c.kept) expected += QStringLiteral(" Die Datei wurde als „settings.json.defekt.bak“ aufbewahrt.");
        EXPECT_EQ(service.lastError(), expected);
        EXPECT_EQ(QFileInfo::exists(service.backupFilePath()), c.kept);
    }
}

// Run as root, a save would leave the user's file root's. The replacement
// takes the owner of the file it replaces, through a followed link too.
TEST_F(SettingsServiceTest, AReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    // Arbitrary ids of no real user, distinct from root's, so a file left to root would show.
    const uid_t user = 4321;
    const gid_t group = 4322;
    const QString target = root.path() + QStringLiteral("/Dotfiles/corvane.json");
    writeFile(target, SettingsService::encode(settingsNamed(QStringLiteral("Anna"))));
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), user, group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QDir().mkpath(paths.dataFolder);
    ASSERT_TRUE(QFile::link(target, dataPath(QStringLiteral("settings.json"))));
    const QString own = dataPath(QStringLiteral("fenster.ini"));
    writeFile(own, "[CorvaneSettings]\ngeometry=00\n");
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), user, group), 0);

    SettingsService service(paths);
    ASSERT_FALSE(service.load().failed);
    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Berta"))));
    // The window-state file written through writeIniGroup keeps its owner as well.
    ASSERT_TRUE(writeIniGroup(own, SettingsService::windowStateLayout(), {{"geometry", "01"}}).ok());
    for (const QString& path : {target, own}) {
        SCOPED_TRACE(path.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, user);
        EXPECT_EQ(info.st_gid, group);
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The whole mode is kept, including the special bits, as 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(userNameIn(readFile(target)), QStringLiteral("Berta"));
}

// The data folder itself moved to another disk and linked in: the user's
// own layout. Settings are read and written there, a killed save's leftover
// goes, and the clean-up works in the real "Medien" inside as anywhere.
TEST_F(SettingsServiceTest, ALinkedDataFolderIsTheUsersOwnLayout) {
    const QString moved = root.path() + QStringLiteral("/Platte/Corvane");
    writeFile(moved + QStringLiteral("/settings.json"), SettingsService::encode(settingsNamed(QStringLiteral("Anna"))));
    writeFile(moved + QStringLiteral("/settings.json.tmp.Ab3xZ9"), "halb");
    writeFile(moved + QStringLiteral("/Medien/ton-alt-ABC123.mp3"), "alt");
    writeFile(moved + QStringLiteral("/Medien/Lieblingslied.mp3"), "Lied");
    QDir().mkpath(QFileInfo(paths.dataFolder).absolutePath());
    // The data folder itself is a link to the moved folder.
    ASSERT_TRUE(QFile::link(moved, paths.dataFolder));

    SettingsService service(paths);
    const SettingsLoadResult loaded = service.load();
    ASSERT_FALSE(loaded.failed);
    EXPECT_EQ(loaded.settings.userName, QStringLiteral("Anna"));
    // The save runs after the queued clean-up, so both have finished by the time of the checks.
    service.cleanupMedia({});
    ASSERT_TRUE(service.save(settingsNamed(QStringLiteral("Berta"))));

    EXPECT_TRUE(QFileInfo(paths.dataFolder).isSymLink());
    // The killed save's leftover is gone, and only the settings file and the media folder remain.
    EXPECT_EQ(corvane::test::entriesOf(moved), (QStringList{"Medien", "settings.json"}));
    EXPECT_EQ(userNameIn(readFile(moved + QStringLiteral("/settings.json"))), QStringLiteral("Berta"));
    EXPECT_EQ(corvane::test::entriesOf(moved + QStringLiteral("/Medien")), QStringList{"Lieblingslied.mp3"});
}

// A copy still running when the program ends stops there: nothing half
// written stays in the media folder, and no completion reaches a model that
// is gone.
TEST_F(SettingsServiceTest, ABackgroundImportEndsWithItsService) {
    const QString picked = root.path() + QStringLiteral("/Gross.wav");
    writeFile(picked, QByteArray(32 * 1024 * 1024, 'x'));
    bool completed = false;
    QString media;
    {
        SettingsService service(paths);
        media = service.mediaDirectory();
        // kNoSizeBound lifts the size limit for the 32 MiB pick.
        service.importInBackground(picked, u"ton", SettingsService::kNoSizeBound,
                                   [&](const std::optional<QString>&, const std::optional<QString>&) { completed = true; });
    }
    // waitForDone lets any task in the pool finish, and the two processEvents calls deliver
    // anything it queued. A completion that reached a lambda after its service was gone would set
    // completed.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    // Either the copy ended before the service did, whole, or not at all.
    for (const QString& name : corvane::test::entriesOf(media)) {
        EXPECT_TRUE(SettingsService::isImportedFileName(name)) << name.toStdString();
        EXPECT_EQ(QFileInfo(media + u'/' + name).size(), 32 * 1024 * 1024);
    }

    // With the service alive, the completion brings the copy's path, and a
    // failure's message also in lastError().
    SettingsService service(paths);
    std::optional<QString> path;
    std::optional<QString> failure;
    int calls = 0;
    const auto done = [&](const std::optional<QString>& p, const std::optional<QString>& f) {
        path = p;
        failure = f;
        ++calls;
    };
    service.importInBackground(picked, u"ton", SettingsService::kNoSizeBound, done);
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).size(), 32 * 1024 * 1024);
    EXPECT_FALSE(failure);
    // A missing pick with a 100-byte bound fails with its own message, which also becomes
    // lastError.
    service.importInBackground(root.path() + QStringLiteral("/fehlt.wav"), u"ton", 100, done);
    ASSERT_TRUE(spinUntil([&] { return calls == 2; }));
    EXPECT_FALSE(path);
    EXPECT_EQ(failure, QStringLiteral("Datei konnte nicht übernommen werden: Die gewählte Datei gibt es nicht mehr"));
    EXPECT_EQ(service.lastError(), failure);
}
