#include "platform/TimeZones.h"

#include "platform/AtomicFile.h"
#include "platform/ZoneRules.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane {

bool isPlainZoneIdentifier(QStringView id) {
    if (id.isEmpty()) return false;
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= id.size(); ++i) {
        if (i == id.size() || id[i] == u'/') {
            const QStringView part = id.sliced(partStart, i - partStart);
            if (part.isEmpty() || part == u"." || part == u"..") return false;
            partStart = i + 1;
            continue;
        }
        const char16_t c = id[i].unicode();
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                             c == u'_' || c == u'-' || c == u'+' || c == u'.' || c == u':';
        if (!allowed) return false;
    }
    return true;
}

QTimeZone zoneForIdentifier(QStringView id) {
    if (!isPlainZoneIdentifier(id)) return {};
    return QTimeZone(id.toLatin1());
}

QHash<QString, QString> zoneLinksFromZi(QByteArrayView text) {
    // "L <target> <link>" lines; a target may itself be a link.
    QHash<QString, QString> direct;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        if (!line.startsWith("L ")) continue;
        const QList<QByteArray> fields = line.toByteArray().simplified().split(' ');
        if (fields.size() < 3) continue;
        const QString target = QString::fromLatin1(fields[1]);
        const QString link = QString::fromLatin1(fields[2]);
        if (isPlainZoneIdentifier(target) && isPlainZoneIdentifier(link) && target != link)
            direct.insert(link, target);
    }
    QHash<QString, QString> links;
    links.reserve(direct.size());
    for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
        QString zone = it.value();
        // The database keeps chains short; a loop (a broken file) ends here
        // and is left out.
        for (int hops = 0; hops < 8; ++hops) {
            const auto next = direct.constFind(zone);
            if (next == direct.cend()) break;
            zone = next.value();
        }
        if (!direct.contains(zone)) links.insert(it.key(), zone);
    }
    return links;
}

const QHash<QString, QString>& zoneLinks() {
    static const QHash<QString, QString> links = [] {
        // A regular file only: the folder is the system's, but a FIFO there
        // would block the first lookup for good.
        QFile file;
        if (openRegularFile(QStringLiteral("/usr/share/zoneinfo/tzdata.zi"), file) != 0) return QHash<QString, QString>();
        // The file is about 110 kB; anything far beyond is not the database.
        return zoneLinksFromZi(file.read(8 * 1024 * 1024));
    }();
    return links;
}

QString canonicalZoneID(const QString& id) { return zoneLinks().value(id, id); }

namespace {

constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kYear = 366 * kDay;

// A zone file's data as the C library reads it, and the zone it holds.
struct ZoneFile {
    QByteArray data;  // header, data and the closing rule's line: what makes the zone
    TzifZone zone;
};

// The zone file at `path` (links followed), read by the sizes its header
// gives and never beyond what a zone file can hold; absent when it is none
// the C library reads. Only a regular file is opened, never waiting on a
// pipe.
std::optional<ZoneFile> readZoneFile(const QString& path) {
    const RegularFile opened = openRegularFile(path);
    if (opened.fd < 0) return std::nullopt;
    const qint64 want = std::min<qint64>(opened.size, TzifZone::kMaxBytes + 2048);
    QByteArray bytes(want, Qt::Uninitialized);
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(opened.fd, bytes.data() + got, std::size_t(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(opened.fd);
    bytes.truncate(got);
    std::optional<TzifZone> zone = TzifZone::parse(bytes, opened.size);
    if (!zone) return std::nullopt;
    bytes.truncate(zone->dataSize());
    return ZoneFile{std::move(bytes), std::move(*zone)};
}

// The database's name for a file a link leads to: what follows the database
// folder, or else "/zoneinfo/", in its path (as Qt reads it); the "posix"
// copy of a zone is that zone. Empty when the path is not in the database.
QString nameInDatabase(const QString& target, const QString& zoneinfo) {
    const QString path = QDir::cleanPath(target);
    const QString root = QDir::cleanPath(zoneinfo) + u'/';
    QString name;
    if (path.startsWith(root)) {
        name = path.mid(root.size());
    } else {
        const qsizetype at = path.indexOf(QLatin1String("/zoneinfo/"));
        if (at < 0) return {};
        name = path.mid(at + 10);
    }
    if (name.startsWith(QLatin1String("posix/"))) name = name.mid(6);
    return isPlainZoneIdentifier(name) ? name : QString();
}

QString zoneFilePath(const SystemZoneFiles& files, const QString& name) {
    return files.zoneinfo + u'/' + name;
}

// The path and every place a link on the way leads to, in order, as the
// system follows them.
QStringList linkChain(const QString& path) {
    QStringList chain{path};
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(at);
        struct stat entry {};
        if (::lstat(name.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)) break;
        std::array<char, 4096> target{};
        const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
        if (length <= 0 || std::size_t(length) >= target.size()) break;
        QString next = QFile::decodeName(QByteArray(target.data(), length));
        if (!next.startsWith(u'/')) next = QFileInfo(at).path() + u'/' + next;
        at = QDir::cleanPath(next);
        chain.append(at);
    }
    return chain;
}

// The database's own files with exactly these bytes; links are left out, so
// on a database of symbolic links these are the zones' own names.
QStringList databaseFilesLike(const SystemZoneFiles& files, const QByteArray& data) {
    QStringList names;
    const QString root = QDir::cleanPath(files.zoneinfo) + u'/';
    QDirIterator it(files.zoneinfo, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.size() != data.size()) continue;
        const QString name = QDir::cleanPath(info.filePath()).mid(root.size());
        // "right" counts leap seconds the C library's clock does not have;
        // "posix" repeats the zones.
        if (name.startsWith(QLatin1String("right/")) || name.startsWith(QLatin1String("posix/"))) continue;
        if (!isPlainZoneIdentifier(name)) continue;
        if (readRegularFile(info.filePath(), data.size()).bytes == data) names.append(name);
    }
    names.sort();
    return names;
}

// Which file the C library reads for the zone, and what it falls back to.
struct ZoneSource {
    QString path;                 // empty: UTC without a file
    bool isDefault = false;       // /etc/localtime, which /etc/timezone may hint at
    std::optional<QByteArray> rule;  // TZ, read as a rule when the file is none
};

ZoneSource zoneSource(const SystemZoneFiles& files, const ZoneEnvironment& environment) {
    ZoneSource source;
    std::optional<QByteArray> tz = environment.tz;
    // TZ="" is "Universal"; a leading colon adds nothing here.
    if (tz && tz->isEmpty()) tz = QByteArrayLiteral("Universal");
    if (tz && tz->startsWith(':')) tz = tz->mid(1);
    if (tz && tz->isEmpty()) return source;
    if (!tz) {
        source.path = files.localtime;
    } else if (tz->startsWith('/')) {
        source.path = QFile::decodeName(*tz);
    } else {
        const bool ownFolder = environment.tzdir && !environment.tzdir->isEmpty();
        source.path = (ownFolder ? QFile::decodeName(*environment.tzdir) : files.zoneinfo) + u'/' + QFile::decodeName(*tz);
    }
    source.isDefault = source.path == files.localtime;
    if (tz && !source.isDefault) source.rule = tz;
    return source;
}

LocalZone utcZone(std::int64_t now) { return LocalZone{QTimeZone::utc(), QByteArrayLiteral("UTC"), now + kYear}; }

LocalZone namedZone(const QString& name, std::int64_t now) {
    const QTimeZone zone(name.toLatin1());
    if (!zone.isValid()) return {};
    return LocalZone{zone, name.toLatin1(), now + kYear};
}

// A zone known by its offsets: read again at its next change, where a
// title that names its offset changes.
LocalZone offsetZone(const ZoneRules& rules, std::int64_t now) {
    const QtZone qt = qtZoneFor(rules, now);
    std::int64_t until = qt.validUntil;
    for (std::int64_t change : rules.changesIn(now, until)) {
        if (change <= now) continue;
        until = change;
        break;
    }
    return LocalZone{qt.zone, qt.zone == QTimeZone::utc() ? QByteArrayLiteral("UTC") : QByteArray(), until};
}

std::optional<LocalZone> zoneInFile(const SystemZoneFiles& files, const ZoneSource& source, const QByteArray& previous,
                                    std::int64_t now) {
    const std::optional<ZoneFile> file = readZoneFile(source.path);
    if (!file) return std::nullopt;
    const auto sameData = [&file](const QString& path) {
        const std::optional<ZoneFile> other = readZoneFile(path);
        return other && other->data == file->data;
    };

    // A link into the database, or a file there: named by that first step
    // when it holds these very data (a database folder elsewhere may be
    // another release).
    for (const QString& step : linkChain(source.path)) {
        const QString name = nameInDatabase(step, files.zoneinfo);
        if (name.isEmpty()) continue;
        if (sameData(zoneFilePath(files, name))) {
            if (LocalZone zone = namedZone(name, now); zone.zone.isValid()) return zone;
        }
        break;
    }

    // A copy: named by the database file with the same data; first the
    // names the system or the last answer give, which is the common case.
    QStringList hints;
    if (source.isDefault) {
        if (const ReadOutcome named = readRegularFile(files.timezone, 4096); named.bytes) {
            const QString name = QString::fromLatin1(named.bytes->trimmed().split('\n').value(0).trimmed());
            if (isPlainZoneIdentifier(name)) hints.append(name);
        }
    }
    if (isPlainZoneIdentifier(QString::fromLatin1(previous))) hints.append(QString::fromLatin1(previous));
    for (const QString& hint : std::as_const(hints)) {
        if (!sameData(zoneFilePath(files, hint))) continue;
        if (LocalZone zone = namedZone(hint, now); zone.zone.isValid()) return zone;
    }
    QStringList same = databaseFilesLike(files, file->data);
    // Where the database has hard links instead, the zone's own name first.
    std::stable_partition(same.begin(), same.end(), [](const QString& name) { return canonicalZoneID(name) == name; });
    for (const QString& name : std::as_const(same)) {
        if (LocalZone zone = namedZone(name, now); zone.zone.isValid()) return zone;
    }

    // A copy from another release of the database still goes by the name
    // of the zone whose offsets it gives, for now and the coming year.
    const ZoneRules rules(file->zone);
    for (const QString& hint : std::as_const(hints)) {
        LocalZone zone = namedZone(hint, now);
        if (zone.zone.isValid() && sameOffsets(zone.zone, rules, now - 8 * kDay, now + 400 * kDay)) return zone;
    }
    // Anything else is known by its offsets alone.
    return offsetZone(rules, now);
}

}  // namespace

ZoneEnvironment ZoneEnvironment::ofProcess() {
    ZoneEnvironment environment;
    if (const char* tz = std::getenv("TZ")) environment.tz = QByteArray(tz);
    if (const char* dir = std::getenv("TZDIR")) environment.tzdir = QByteArray(dir);
    return environment;
}

LocalZone readLocalZone(const SystemZoneFiles& files, const ZoneEnvironment& environment, const QByteArray& previous,
                        std::int64_t now) {
    const ZoneSource source = zoneSource(files, environment);
    if (source.path.isEmpty()) return utcZone(now);
    if (std::optional<LocalZone> zone = zoneInFile(files, source, previous, now)) return *zone;
    // No file the C library reads: UTC, unless TZ holds a rule.
    if (!source.rule) return utcZone(now);
    return offsetZone(ZoneRules(TzRule::parse(*source.rule)), now);
}

// --- SystemTimeZoneProvider ----------------------------------------------------------------

namespace {

std::int64_t wallSecs() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What a file's status tells of it: where it is (device, inode), what it is
// and its size and times. A link replaced, a file written or renamed over,
// something appearing or going: each changes it.
using Stamp = std::vector<std::array<std::int64_t, 6>>;

void addStamp(const QString& path, bool followLinks, Stamp& stamp) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0) {
        stamp.push_back({-1, errno, 0, 0, 0, 0});
        return;
    }
    stamp.push_back({std::int64_t(st.st_dev), std::int64_t(st.st_ino), std::int64_t(st.st_mode),
                     std::int64_t(st.st_size), st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec});
}

bool sameValue(const std::optional<QByteArray>& kept, const char* value) {
    return value ? kept && *kept == value : !kept;
}

}  // namespace

class SystemTimeZoneProvider::Reader {
public:
    explicit Reader(SystemZoneFiles zoneFiles) : files(std::move(zoneFiles)) {}
    ~Reader() {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    // Starts the thread on first use and waits a moment for its first answer.
    void start(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Reader>& self) {
        if (started) return;
        started = true;
        environment = ZoneEnvironment::ofProcess();
        asked = 1;
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread = std::thread([self] { self->run(); });
        answers.wait_for(lock, std::chrono::seconds(2), [this] { return answered; });
        adoptLocked();
    }

    // Asks for a pass and waits for it, `patience` at most.
    void askAndWait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds patience) {
        const std::uint64_t ask = ++asked;
        wake();
        answers.wait_for(lock, patience, [this, ask] { return answeredAsk >= ask; });
        adoptLocked();
    }

    void wake() const {
        if (wakeFd < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    void adoptLocked() {
        if (!answered) return;
        adopted = latest.zone;
        adoptedRevision = revision;
    }

    void stop() {
        std::unique_lock lock(mutex);
        if (!started) return;
        stopping = true;
        wake();
        // A thread caught in a disk that does not answer is left behind, not
        // waited for: the program can still quit.
        const bool ended = answers.wait_for(lock, std::chrono::seconds(1), [this] { return exited; });
        lock.unlock();
        if (ended) {
            thread.join();
        } else {
            thread.detach();
        }
    }

    void run();

    const SystemZoneFiles files;
    std::mutex mutex;
    std::condition_variable answers;
    // Asked of the thread.
    ZoneEnvironment environment;
    std::uint64_t asked = 0;
    bool stopping = false;
    // Its answers.
    LocalZone latest;
    std::uint64_t revision = 0;
    std::uint64_t answeredAsk = 0;
    bool answered = false;
    bool exited = false;
    // What current() gives.
    QTimeZone adopted = QTimeZone::utc();
    std::uint64_t adoptedRevision = 0;
    bool started = false;
    // Called with their own lock held, so that unlisten() waits for a call
    // under way.
    std::mutex listenersMutex;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 0;
    std::atomic<int> listenerCount{0};

    int wakeFd = -1;
    std::thread thread;
};

void SystemTimeZoneProvider::Reader::run() {
    const int notes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::map<QString, std::uint32_t> watched;
    std::vector<int> watches;
    LocalZone answer;
    int answeredOffset = 0;
    Stamp lastStamp;
    ZoneEnvironment lastEnvironment;
    std::uint64_t handled = 0;
    bool first = true;
    for (;;) {
        ZoneEnvironment environmentNow;
        std::uint64_t ask = 0;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            environmentNow = environment;
            ask = asked;
        }
        // Every step's status, taken before anything is read: a change while
        // reading shows at the next look.
        const ZoneSource source = zoneSource(files, environmentNow);
        Stamp stamp;
        std::map<QString, std::uint32_t> watch;
        constexpr std::uint32_t kFolder = IN_ONLYDIR | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
        constexpr std::uint32_t kFile = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
        if (!source.path.isEmpty()) {
            const QStringList chain = linkChain(source.path);
            for (const QString& step : chain) {
                addStamp(step, false, stamp);
                watch[QFileInfo(step).path()] |= kFolder;
            }
            addStamp(chain.last(), true, stamp);
            watch[chain.last()] |= kFile;
        }
        if (source.isDefault) {
            addStamp(files.timezone, true, stamp);
            watch[QFileInfo(files.timezone).path()] |= kFolder;
        }

        const std::int64_t now = wallSecs();
        if (first || ask != handled || environmentNow != lastEnvironment || stamp != lastStamp ||
            now >= answer.validUntil) {
            LocalZone next = readLocalZone(files, environmentNow, answer.name, now);
            const int offset = utcOffsetSecs(next.zone, now * 1000);
            // A zone known by its offsets is titled by its offset, which is
            // news when it changes.
            const bool differs =
                first || next.zone.id() != answer.zone.id() || (next.name.isEmpty() && offset != answeredOffset);
            answer = next;
            answeredOffset = offset;
            {
                std::lock_guard lock(mutex);
                latest = std::move(next);
                if (differs) ++revision;
                answered = true;
                answeredAsk = ask;
            }
            answers.notify_all();
            if (differs) {
                std::lock_guard lock(listenersMutex);
                for (const auto& [id, ready] : listeners) ready();
            }
            first = false;
            handled = ask;
            lastStamp = std::move(stamp);
            lastEnvironment = environmentNow;
            if (notes >= 0 && watch != watched) {
                for (int wd : watches) ::inotify_rm_watch(notes, wd);
                watches.clear();
                for (const auto& [path, mask] : watch) {
                    const int wd = ::inotify_add_watch(notes, QFile::encodeName(path).constData(), mask);
                    if (wd >= 0) watches.push_back(wd);
                }
                watched = std::move(watch);
            }
        } else {
            {
                std::lock_guard lock(mutex);
                answeredAsk = ask;
            }
            answers.notify_all();
        }

        // Once a second besides the watches: a folder on a network share, or
        // swapped under a mount, may tell them nothing.
        const std::int64_t untilValid = std::max<std::int64_t>(0, answer.validUntil - wallSecs()) * 1000 + 1;
        pollfd waits[2] = {{wakeFd, POLLIN, 0}, {notes, POLLIN, 0}};
        ::poll(waits, notes >= 0 ? 2 : 1, int(std::min<std::int64_t>(1000, untilValid)));
        std::array<char, 4096> drain{};
        while (wakeFd >= 0 && ::read(wakeFd, drain.data(), drain.size()) > 0) {
        }
        while (notes >= 0 && ::read(notes, drain.data(), drain.size()) > 0) {
        }
    }
    if (notes >= 0) ::close(notes);
    std::lock_guard lock(mutex);
    exited = true;
    answers.notify_all();
}

SystemTimeZoneProvider::SystemTimeZoneProvider() : SystemTimeZoneProvider(SystemZoneFiles{}) {}

SystemTimeZoneProvider::SystemTimeZoneProvider(SystemZoneFiles files)
    : reader_(std::make_shared<Reader>(std::move(files))) {
    // The reading thread makes zones of every kind. Qt's caches for them are
    // made here, before this object is complete, so that at exit they are
    // destroyed after it, once its thread has stopped.
    const QTimeZone rule(QByteArrayLiteral("<+01>-1<+02>,M3.5.0,M10.5.0/3"));
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    (void)rule.transitions(epoch, epoch.addDays(400));
    (void)QTimeZone(QByteArrayLiteral("Etc/UTC")).offsetFromUtc(epoch);
    (void)QTimeZone::utc().offsetFromUtc(epoch);
}

SystemTimeZoneProvider::~SystemTimeZoneProvider() { reader_->stop(); }

QTimeZone SystemTimeZoneProvider::current() const {
    Reader& r = *reader_;
    std::unique_lock lock(r.mutex);
    r.start(lock, reader_);
    // TZ is read by the caller: the environment may only be read on the
    // thread that changes it. A new value is read at once.
    if (!sameValue(r.environment.tz, std::getenv("TZ")) || !sameValue(r.environment.tzdir, std::getenv("TZDIR"))) {
        r.environment = ZoneEnvironment::ofProcess();
        r.askAndWait(lock, std::chrono::seconds(2));
    }
    if (r.listenerCount.load() == 0) r.adoptLocked();
    return r.adopted;
}

void SystemTimeZoneProvider::refresh() {
    std::unique_lock lock(reader_->mutex);
    reader_->start(lock, reader_);
    reader_->askAndWait(lock, std::chrono::seconds(5));
}

void SystemTimeZoneProvider::poke() {
    std::lock_guard lock(reader_->mutex);
    if (!reader_->started) return;
    ++reader_->asked;
    reader_->wake();
}

int SystemTimeZoneProvider::listen(std::function<void()> ready) {
    {
        std::unique_lock lock(reader_->mutex);
        reader_->start(lock, reader_);
    }
    std::lock_guard lock(reader_->listenersMutex);
    const int id = ++reader_->nextListener;
    reader_->listeners.emplace(id, std::move(ready));
    ++reader_->listenerCount;
    return id;
}

void SystemTimeZoneProvider::unlisten(int id) {
    std::lock_guard lock(reader_->listenersMutex);
    if (reader_->listeners.erase(id) > 0) --reader_->listenerCount;
}

std::uint64_t SystemTimeZoneProvider::adopt() {
    std::unique_lock lock(reader_->mutex);
    reader_->start(lock, reader_);
    reader_->adoptLocked();
    return reader_->adoptedRevision;
}

SystemTimeZoneProvider& SystemTimeZoneProvider::instance() {
    static SystemTimeZoneProvider provider;
    return provider;
}

// Days from civil and back: the well-known era-based conversion for the
// proleptic Gregorian calendar, exact for every year a clock can show.
qint64 daysFromCivil(CivilDate date) {
    const qint64 y = qint64(date.year) - (date.month <= 2 ? 1 : 0);
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 mp = (date.month + 9) % 12;
    const qint64 doy = (153 * mp + 2) / 5 + date.day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(qint64 days) {
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{int(year), month, day};
}

int weekdayOfDays(qint64 days) {
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    qint64 r = (days + 4) % 7;
    if (r < 0) r += 7;
    return int(r) + 1;
}

int dayOfYear(CivilDate date) {
    return int(daysFromCivil(date) - daysFromCivil(CivilDate{date.year, 1, 1})) + 1;
}

int utcOffsetSecs(const QTimeZone& zone, qint64 utcMSecs) {
    // A UTC QDateTime is stored inline and the zone lookup works on the
    // parsed transition table, so this does not touch the heap.
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC));
}

QString utcOffsetLabel(qint64 offsetSecs) {
    const QString sign = offsetSecs >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    const qint64 magnitude = offsetSecs < 0 ? -offsetSecs : offsetSecs;
    const qint64 h = magnitude / 3600;
    const qint64 r = magnitude % 3600;
    if (r >= 60) return QStringLiteral("UTC%1%2:%3").arg(sign).arg(h).arg(r / 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("UTC%1%2").arg(sign).arg(h);
}

LocalTime toLocal(const QTimeZone& zone, qint64 utcMSecs) {
    LocalTime t;
    t.offsetSecs = utcOffsetSecs(zone, utcMSecs);
    const qint64 local = utcMSecs + qint64(t.offsetSecs) * 1000;
    t.days = floorDiv(local, kMSecsPerDay);
    t.msOfDay = local - t.days * kMSecsPerDay;
    return t;
}

qint64 resolveWallTime(const QTimeZone& zone, qint64 days, qint64 hour, qint64 minute) {
    // Settings are range-checked when read; the clamp only keeps a hostile
    // value from overflowing the arithmetic below.
    constexpr qint64 kLimit = 1'000'000;
    hour = std::clamp(hour, -kLimit, kLimit);
    minute = std::clamp(minute, -kLimit, kLimit);
    days = std::clamp(days, -100 * kLimit, 100 * kLimit);
    const qint64 wall = days * kMSecsPerDay + (hour * 60 + minute) * 60'000;
    auto wallOf = [&zone](qint64 utc) { return utc + qint64(utcOffsetSecs(zone, utc)) * 1000; };

    // Every instant that can show this wall time lies within a day of it
    // (offsets stay within -12 h ... +14 h), so the offsets in force a day
    // before and a day after, and those at the instants they point to, are
    // all the offsets that can matter. Qt's own local-to-UTC conversion is
    // not used: inside a gap it moves the time by the gap's length.
    std::array<int, 4> offsets{};
    offsets[0] = utcOffsetSecs(zone, wall - kMSecsPerDay);
    offsets[1] = utcOffsetSecs(zone, wall + kMSecsPerDay);
    offsets[2] = utcOffsetSecs(zone, wall - qint64(offsets[0]) * 1000);
    offsets[3] = utcOffsetSecs(zone, wall - qint64(offsets[1]) * 1000);

    bool found = false;
    qint64 first = 0;
    bool haveBelow = false, haveAbove = false;
    qint64 below = 0, above = 0;  // instants whose wall time is before / after `wall`
    for (int offset : offsets) {
        const qint64 utc = wall - qint64(offset) * 1000;
        const qint64 shown = wallOf(utc);
        if (shown == wall) {
            // A repeated time has two such instants: the earlier one wins.
            if (!found || utc < first) first = utc;
            found = true;
        } else if (shown < wall) {
            if (!haveBelow || utc > below) below = utc;
            haveBelow = true;
        } else {
            if (!haveAbove || utc < above) above = utc;
            haveAbove = true;
        }
    }
    if (found) return first;
    if (!haveBelow || !haveAbove || below >= above) {
        // Not a gap we can bracket (should not happen with real zone data):
        // take the offset in force just before.
        return wall - qint64(offsets[2]) * 1000;
    }

    // Inside a gap: the first instant whose wall time is at or past `wall`
    // is the moment the clocks jumped, i.e. the first existing time after it.
    qint64 lo = below, hi = above;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (wallOf(mid) >= wall) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

}  // namespace corvane
