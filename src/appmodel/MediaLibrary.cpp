#include "appmodel/MediaLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <algorithm>
#include <utility>

#include "model/SettingsService.h"
#include "platform/FileChooser.h"
#include "platform/Text.h"
#include "platform/system/ImageFile.h"

namespace corvane {

QStringList MediaLibrary::namedFiles(const AppSettings& settings) {
    QStringList named;
    for (const ClockEntry& clock : settings.clocks)
        if (clock.dialImagePath) named << *clock.dialImagePath;
    if (settings.dialImagePath) named << *settings.dialImagePath;
    for (const AlarmSettings& alarm : settings.alarms)
        if (alarm.sound.customFilePath) named << *alarm.sound.customFilePath;
    for (const CountdownSettings& countdown : settings.countdowns)
        if (countdown.sound.customFilePath) named << *countdown.sound.customFilePath;
    return named;
}

MediaLibrary::MediaLibrary(SettingsService& service, FileChooser* chooser, const AppSettings& settings,
                           QObject* parent)
    : QObject(parent), m_service(service), m_chooser(chooser), m_settings(settings) {}

MediaLibrary::~MediaLibrary() {
    // A copy still under way has nobody left to take it.
    for (auto& [place, copy] : m_copies) copy.cancel->store(true);
}

// ---------------------------------------------------------------------------
// Picks

MediaLibrary::PlaceValue MediaLibrary::valueOf(const AppSettings& settings, const MediaPlace& place) {
    PlaceValue value;
    switch (place.kind) {
        case MediaPlace::Kind::sharedDial:
            value.exists = true;
            value.path = settings.dialImagePath;
            value.choice = int(settings.dialStyle);
            value.setting = settings.useCustomDial ? 1 : 0;
            break;
        case MediaPlace::Kind::clock:
            for (const ClockEntry& clock : settings.clocks) {
                if (clock.id != place.clockID) continue;
                value.exists = true;
                value.path = clock.dialImagePath;
                value.choice = clock.dialStyle ? int(*clock.dialStyle) : -1;
                break;
            }
            break;
        case MediaPlace::Kind::alarmSound:
        case MediaPlace::Kind::countdownSound:
            if (const SoundSettings* sound = settings.soundOf(place.kind == MediaPlace::Kind::alarmSound, place.index)) {
                value.exists = true;
                value.path = sound->customFilePath;
                value.choice = int(sound->source);
                value.name = sound->systemSoundName;
            }
            break;
    }
    return value;
}

void MediaLibrary::pick(const FileRequest& request, QStringView prefix, qint64 maxBytes,
                        const MediaPlace& place, SettingsService::ImportProbe probe,
                        std::function<void(const QString& path)> use) {
    if (!m_chooser) return;
    const std::optional<QString> picked = m_chooser->chooseFile(request);
    // Cancelling says nothing new about the place: an earlier failure stays.
    if (!picked || picked->isEmpty()) return;
    // Of two picks for one place the later one counts, whichever copy would
    // end first; why an earlier one failed is no longer news.
    drop(place);
    setProblem(place, std::nullopt);
    Copy& copy = m_copies[place];
    copy.fileName = QFileInfo(*picked).fileName();
    copy.value = valueOf(m_settings, place);
    // The service is the model's, as this library is, and runs no completion
    // once it is gone or the copy was cancelled.
    copy.cancel = m_service.importInBackground(
        *picked, prefix, maxBytes,
        [this, place, name = copy.fileName, use = std::move(use)](const std::optional<QString>& path,
                                                                  const std::optional<QString>& failure) {
            if (path) m_pickedNames[*path] = name;
            copyEnded(place, path, failure, use);
        },
        std::move(probe));
    Q_EMIT importsInProgressChanged();
}

void MediaLibrary::copyEnded(const MediaPlace& place, const std::optional<QString>& path,
                             const std::optional<QString>& failure,
                             const std::function<void(const QString&)>& use) {
    m_copies.erase(place);
    Q_EMIT importsInProgressChanged();
    setProblem(place, path ? std::nullopt : failure);
    if (path) use(*path);
}

bool MediaLibrary::drop(const MediaPlace& place) {
    const auto it = m_copies.find(place);
    if (it == m_copies.end()) return false;
    it->second.cancel->store(true);
    m_copies.erase(it);
    return true;
}

void MediaLibrary::cancel(const MediaPlace& place) {
    if (drop(place)) Q_EMIT importsInProgressChanged();
}

std::optional<QString> MediaLibrary::inProgress(const MediaPlace& place) const {
    const auto it = m_copies.find(place);
    if (it == m_copies.end()) return std::nullopt;
    return it->second.fileName;
}

void MediaLibrary::setProblem(const MediaPlace& place, const std::optional<QString>& message) {
    const auto it = m_problems.find(place);
    if (message) {
        if (it != m_problems.end() && it->second == *message) return;
        m_problems[place] = *message;
    } else {
        if (it == m_problems.end()) return;
        m_problems.erase(it);
    }
    Q_EMIT importProblemsChanged();
}

std::optional<QString> MediaLibrary::pickedName(const QString& path) const {
    if (const auto it = m_pickedNames.find(path); it != m_pickedNames.end()) return it->second;
    const QFileInfo file(path);
    const QString name = file.fileName();
    // Only a copy the program made is named after what was picked; a path
    // written by hand into the settings names a file of the user's own.
    if (!SettingsService::isImportedFileName(name) ||
        QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QFileInfo(m_service.mediaDirectory()).absoluteFilePath()))
        return std::nullopt;
    return SettingsService::pickedFileName(name);
}

std::optional<QString> MediaLibrary::problem(const MediaPlace& place) const {
    const auto it = m_problems.find(place);
    if (it == m_problems.end()) return std::nullopt;
    return it->second;
}

void MediaLibrary::settingsChanged(const AppSettings& old) {
    const AppSettings& now = m_settings;
    if (old.useCustomDial != now.useCustomDial || old.dialImagePath != now.dialImagePath) loadDialImage();
    if (old.clocks != now.clocks) loadClockImages();

    if (std::erase_if(m_problems, [&](const auto& p) { return valueOf(old, p.first) != valueOf(now, p.first); }))
        Q_EMIT importProblemsChanged();

    // The user chose something else for the place meanwhile: taking the copy
    // over once whole would undo that.
    const auto changedSincePick = [&](const auto& c) {
        if (c.second.value == valueOf(now, c.first)) return false;
        c.second.cancel->store(true);
        return true;
    };
    if (std::erase_if(m_copies, changedSincePick)) Q_EMIT importsInProgressChanged();

    // A file replaced or cleared goes in this run, not at the next start,
    // but only once the settings on disk no longer name it.
    if (old.clocks != now.clocks || old.dialImagePath != now.dialImagePath || old.alarms != now.alarms ||
        old.countdowns != now.countdowns) {
        const QStringList named = namedFiles(now);
        for (const QString& path : namedFiles(old))
            if (!named.contains(path)) m_unnamed.insert(path);
        for (const QString& path : named) m_unnamed.remove(path);
    }
}

quint64 MediaLibrary::settingsHanded(const AppSettings& settings) {
    m_handedNames = namedFiles(settings);
    return ++m_handed;
}

void MediaLibrary::settingsWritten(quint64 handed) {
    // A later write may still name a file this one dropped; its own
    // completion decides then.
    if (handed != m_handed || m_unnamed.isEmpty()) return;
    const QStringList now = namedFiles(m_settings);
    const QStringList gone(m_unnamed.begin(), m_unnamed.end());
    m_service.removeMedia(gone, m_handedNames + now);
    // What the file on disk names stays noted until settings without it
    // follow; what the settings name again is no longer unnamed.
    m_unnamed.clear();
    for (const QString& path : gone)
        if (m_handedNames.contains(path) && !now.contains(path)) m_unnamed.insert(path);
}

void MediaLibrary::removeUnnamedMedia() {
    m_service.cleanupMedia(namedFiles(m_settings));
}

// ---------------------------------------------------------------------------
// Dial images

int MediaLibrary::maxDialImageSide() {
    int side = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize size = screen->size() * screen->devicePixelRatio();
            side = std::max(side, std::min(size.width(), size.height()));
        }
    }
    return side > 0 ? std::clamp(side, 512, 8192) : 2048;
}

SettingsService::ImportProbe MediaLibrary::pictureProbe() {
    // Read as the dial will read it, at the size it will be read at, which
    // only this thread can ask the screens for.
    return [maxSide = maxDialImageSide()](const QString& copy, const QString&) {
        return pictureRefusal(copy, maxSide, kMaxDialImageFileBytes);
    };
}

QImage MediaLibrary::decodeDialImage(const QString& path, int maxSide) {
    return readImageFile(path, maxSide, kMaxDialImageFileBytes).image;
}

void MediaLibrary::setDialImage(std::optional<QImage> image) {
    const bool same = image.has_value() == m_dialImage.has_value() &&
                      (!image || image->cacheKey() == m_dialImage->cacheKey());
    if (same) return;
    m_dialImage = std::move(image);
    Q_EMIT dialImageChanged();
}

void MediaLibrary::loadDialImage() {
    const std::optional<QString> path = m_settings.useCustomDial ? m_settings.dialImagePath : std::nullopt;
    if (path == m_dialImageLoadedPath) return;
    m_dialImageLoadedPath = path;
    setDialImageFailed(false);
    if (!path || path->isEmpty()) {
        setDialImage(std::nullopt);
        return;
    }
    QPointer<MediaLibrary> self(this);
    const QString file = *path;
    const int maxSide = maxDialImageSide();
    QThreadPool::globalInstance()->start([self, file, maxSide]() mutable {
        ImageFileRead read = readImageFile(file, maxSide, kMaxDialImageFileBytes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), file, read = std::move(read)] {
                if (self) self->dialImageDecoded(file, read.image, read.problem);
            },
            Qt::QueuedConnection);
    });
}

void MediaLibrary::dialImageDecoded(const QString& path, const QImage& image, const QString& problem) {
    // A result for a path no longer wanted is dropped.
    if (m_dialImageLoadedPath != path) return;
    m_dialImageProblem = problem;
    setDialImage(image.isNull() ? std::nullopt : std::optional<QImage>(image));
    setDialImageFailed(image.isNull());
}

void MediaLibrary::setDialImageFailed(bool failed) {
    if (failed == m_dialImageFailed) return;
    m_dialImageFailed = failed;
    // The warning of the default-dial card depends on it.
    Q_EMIT dialImageChanged();
}

namespace {

// The paths of the clocks' own images.
QSet<QString> clockImagePaths(const AppSettings& settings) {
    QSet<QString> paths;
    for (const ClockEntry& clock : settings.clocks)
        if (clock.dialImagePath) paths.insert(*clock.dialImagePath);
    return paths;
}

}  // namespace

void MediaLibrary::loadClockImages() {
    const QSet<QString> paths = clockImagePaths(m_settings);
    std::erase_if(m_clockImages, [&](const auto& entry) { return !paths.contains(entry.first); });
    std::erase_if(m_clockImageFailures, [&](const auto& entry) { return !paths.contains(entry.first); });
    const int maxSide = maxDialImageSide();
    for (const QString& path : paths) {
        if (m_clockImages.count(path) || m_clockImagesLoading.contains(path)) continue;
        m_clockImagesLoading.insert(path);
        // A file that did not read is not read again at every change of the
        // settings (a keystroke in a clock's label), only once it changed.
        std::optional<FileStamp> failed;
        if (const auto it = m_clockImageFailures.find(path); it != m_clockImageFailures.end())
            failed = it->second.file;
        QPointer<MediaLibrary> self(this);
        // The look at the file happens there too: a slow disk must not stall
        // the edit.
        QThreadPool::globalInstance()->start([self, path, maxSide, failed]() mutable {
            const FileStamp file = stampOf(path);
            const bool same = failed && *failed == file;
            ImageFileRead read = same ? ImageFileRead() : readImageFile(path, maxSide, kMaxDialImageFileBytes);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self = std::move(self), path, read = std::move(read), file, same] {
                    if (self) self->clockImageDecoded(path, read.image, read.problem, file, same);
                },
                Qt::QueuedConnection);
        });
    }
}

void MediaLibrary::clockImageDecoded(const QString& path, const QImage& image, const QString& problem,
                                     const FileStamp& file, bool same) {
    m_clockImagesLoading.remove(path);
    // No clock shows it any more: keeping it would only hold its memory.
    if (!clockImagePaths(m_settings).contains(path)) return;
    if (same) return;
    if (image.isNull()) {
        m_clockImageFailures[path] = {file, problem};
    } else {
        m_clockImageFailures.erase(path);
        m_clockImages[path] = image;
    }
    // Either way the clock's panel changes: the picture, or why there is none.
    Q_EMIT clockImagesChanged(path);
}

namespace {

// What a dial card says about a picture it was to show: nothing while it is
// there and reads (or has not been read or looked at yet). `there` is what
// the last look found.
std::optional<QString> imageWarning(const std::optional<QString>& path, bool unreadable, const QString& problem,
                                    std::optional<bool> there) {
    // "Not found" would send the user looking for a file that is there.
    if (unreadable && !problem.isEmpty())
        return MediaLibrary::tr("Bilddatei konnte nicht gelesen werden (%1) – das gewählte Design wird angezeigt.")
            .arg(asClause(problem));
    if (path && !path->isEmpty() && there != false && !unreadable) return std::nullopt;
    return MediaLibrary::tr("Bilddatei nicht gefunden – das gewählte Design wird angezeigt.");
}

}  // namespace

std::optional<QString> MediaLibrary::dialImageWarning() const {
    if (!m_settings.useCustomDial) return std::nullopt;
    const auto& path = m_settings.dialImagePath;
    // A file that is there but cannot be read as an image is as good as
    // gone: the clocks show the style, and the user is told so.
    const bool unreadable = m_dialImageFailed && m_dialImageLoadedPath == path;
    return imageWarning(path, unreadable, m_dialImageProblem, pictureThere(path));
}

std::optional<QString> MediaLibrary::clockImageWarning(const ClockEntry& clock) const {
    if (!clock.dialImagePath) return std::nullopt;
    const auto failure = m_clockImageFailures.find(*clock.dialImagePath);
    const bool unreadable = failure != m_clockImageFailures.end();
    return imageWarning(clock.dialImagePath, unreadable, unreadable ? failure->second.problem : QString(),
                        pictureThere(clock.dialImagePath));
}

std::optional<bool> MediaLibrary::pictureThere(const std::optional<QString>& path) const {
    if (!path) return std::nullopt;
    const auto it = m_pictureThere.find(*path);
    if (it == m_pictureThere.end()) return std::nullopt;
    return it->second;
}

void MediaLibrary::lookAtPicture(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return;
    if (m_pictureLooks.contains(*path)) {
        m_pictureLookAgain.insert(*path);
        return;
    }
    m_pictureLooks.insert(*path);
    auto there = std::make_shared<bool>(false);
    QPointer<MediaLibrary> self(this);
    // On the write queue: on a network home that does not answer, the look
    // waits there and not in a window.
    m_service.runOnWriteQueue([path = *path, there] { *there = stampOf(path).error == 0; },
                              [self, path = *path, there] {
                                  if (self) self->pictureLooked(path, *there);
                              });
}

void MediaLibrary::pictureLooked(const QString& path, bool there) {
    m_pictureLooks.remove(path);
    const auto it = m_pictureThere.find(path);
    const bool changed = it == m_pictureThere.end() || it->second != there;
    // Only paths still named are kept: the map grows no further than the
    // settings do.
    if (namedFiles(m_settings).contains(path))
        m_pictureThere[path] = there;
    else
        m_pictureThere.erase(path);
    if (m_pictureLookAgain.remove(path)) lookAtPicture(path);
    if (!changed) return;
    if (m_settings.dialImagePath == path) Q_EMIT dialImageChanged();
    if (clockImagePaths(m_settings).contains(path)) Q_EMIT clockImagesChanged(path);
}

std::optional<QImage> MediaLibrary::clockImage(const ClockEntry& clock) const {
    if (clock.dialImagePath) {
        const auto it = m_clockImages.find(*clock.dialImagePath);
        if (it == m_clockImages.end()) return std::nullopt;
        return it->second;
    }
    if (!clock.dialStyle) return m_dialImage;
    return std::nullopt;
}

}  // namespace corvane
