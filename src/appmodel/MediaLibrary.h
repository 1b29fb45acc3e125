#pragma once

// The files the user picks for the clocks and the sounds: each pick is copied
// into the media folder off the main thread, and only a copy whose place is
// still as it was at the pick is taken over, so a copy that ends late never
// undoes what the user did meanwhile. It keeps why a pick failed, which
// copies are under way, the decoded dial images, and removes the media files
// that no setting names any more once settings without them are on disk.
//
// Main thread only; the model owns it and tells it of every settings change.

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "model/Settings.h"
#include "model/SettingsService.h"
#include "platform/AtomicFile.h"

namespace corvane {

class FileChooser;
struct FileRequest;

// Where a file is picked for: the shared dial image, one clock's own image,
// or the own file of an alarm's or a countdown's sound.
struct MediaPlace {
    enum class Kind { sharedDial, clock, alarmSound, countdownSound };
    Kind kind = Kind::sharedDial;
    QString clockID;  // for a clock
    int index = 0;    // for a sound

    static MediaPlace sharedDial() { return {}; }
    static MediaPlace clock(const QString& id) { return {Kind::clock, id, 0}; }
    static MediaPlace sound(bool alarm, int index) {
        return {alarm ? Kind::alarmSound : Kind::countdownSound, QString(), index};
    }

    bool operator==(const MediaPlace&) const = default;
    bool operator<(const MediaPlace& other) const {
        return std::tie(kind, clockID, index) < std::tie(other.kind, other.clockID, other.index);
    }
};

class MediaLibrary final : public QObject {
    Q_OBJECT

public:
    // `settings` is the model's current value, read whenever a copy ends.
    MediaLibrary(SettingsService& service, FileChooser* chooser, const AppSettings& settings,
                 QObject* parent = nullptr);
    ~MediaLibrary() override;

    // Asks for a file and has it copied into the media folder off this
    // thread; `use` gets the copy's path once it is there, when `place`
    // still shows what it showed at the pick. A failure is kept for the
    // place (problem()). A later pick for the same place, cancel(), or a
    // change of the place meanwhile drops the copy and whatever it made. A
    // file over `maxBytes` is refused before any copying.
    // `probe` judges the copy before it is kept (SettingsService::importInBackground).
    void pick(const FileRequest& request, QStringView prefix, qint64 maxBytes, const MediaPlace& place,
              SettingsService::ImportProbe probe, std::function<void(const QString& path)> use);
    // The name of the file whose copy for `place` is under way, if any.
    std::optional<QString> inProgress(const MediaPlace& place) const;
    // Stops the copy under way for `place`, if any; it leaves nothing behind.
    void cancel(const MediaPlace& place);

    // The name of the file the user picked, for the copy at `path`: as it
    // was picked in this run, else as the copy's name keeps it ("Lang.wav"
    // for "ton-Lang-A1B2C3.wav", the first 60 characters of a longer one).
    // None for a path that is no copy of ours.
    std::optional<QString> pickedName(const QString& path) const;

    // Why the file last picked for `place` could not be taken over. It stays
    // until the next file is picked there or what that place shows changes.
    std::optional<QString> problem(const MediaPlace& place) const;

    // Follows a change of the settings from `old`: drops the problems and
    // the copies of places that changed, loads the dial images now wanted,
    // and notes the copies no setting names any more. Those go once settings
    // that do not name them are on disk (settingsWritten): until then the
    // settings file names them, and a kill would leave it naming a file
    // that is gone, while the new choice's file goes at the next start as
    // one nothing names.
    void settingsChanged(const AppSettings& old);
    // The model hands `settings` to the write queue; the number stands for
    // that write in settingsWritten().
    quint64 settingsHanded(const AppSettings& settings);
    // The write `handed` is on disk. When no later one is under way, the
    // copies that neither it nor the settings now name go.
    void settingsWritten(quint64 handed);
    // At start-up, when the settings name every file the user relies on:
    // removes every imported file they do not name.
    void removeUnnamedMedia();
    // The copies a change stopped naming that are still there, for the
    // save at quit to remove once it is on disk.
    QStringList unnamedCopies() const { return QStringList(m_unnamed.begin(), m_unnamed.end()); }
    // Every media file `settings` name: dial images and own sounds.
    static QStringList namedFiles(const AppSettings& settings);

    // --- Dial images -------------------------------------------------------------
    const std::optional<QImage>& dialImage() const { return m_dialImage; }
    const std::optional<QString>& dialImageLoadedPath() const { return m_dialImageLoadedPath; }
    const std::map<QString, QImage>& clockImages() const { return m_clockImages; }
    void loadDialImage();
    void loadClockImages();
    // The warning of the default-dial card, if any.
    std::optional<QString> dialImageWarning() const;
    // The same for a clock's own picture, in its design panel: missing, or
    // why it did not read.
    std::optional<QString> clockImageWarning(const ClockEntry& clock) const;
    // Looks at the picture at `path` on the write queue, for the warnings
    // above; one look per path at a time, and one more when asked again
    // meanwhile. A look that finds the file gone or back changes them.
    void lookAtPicture(const std::optional<QString>& path);
    // The image a clock's dial shows instead of a drawn face, if any.
    std::optional<QImage> clockImage(const ClockEntry& clock) const;
    // Decoded images are scaled down to this side at most; a dial is never
    // drawn larger than the largest screen.
    static int maxDialImageSide();
    static QImage decodeDialImage(const QString& path, int maxSide);
    // Refuses a picked picture that the dial would not read.
    static SettingsService::ImportProbe pictureProbe();
    // The largest file decodeDialImage reads, and so the largest picture a
    // pick takes over. Qt's readers refuse an image whose pixels would take
    // more than their allocation limit (128 MB in Qt 6.4), the HEIF reader
    // one of more than 16384 × 16384 pixels (1 GB); a JPEG, PNG or HEIC file
    // holds fewer bytes than the pixels it decodes to, an uncompressed PNG
    // about as many. So a larger file is no picture any of them turns into
    // a dial, with room left for the largest HEIC.
    static constexpr qint64 kMaxDialImageFileBytes = qint64(256) * 1024 * 1024;

Q_SIGNALS:
    void dialImageChanged();
    void clockImagesChanged(const QString& path);
    void importProblemsChanged();
    void importsInProgressChanged();

private:
    // What a place shows: equal values mean nothing the user sees there
    // changed. A clock that is gone has no value.
    struct PlaceValue {
        bool exists = false;
        std::optional<QString> path;
        int choice = -1;              // the style, or the sound's source
        int setting = -1;             // the shared image switched on
        std::optional<QString> name;  // the system sound
        bool operator==(const PlaceValue&) const = default;
    };
    static PlaceValue valueOf(const AppSettings& settings, const MediaPlace& place);

    // A copy under way. Whatever changes its place cancels it, and the
    // service runs no completion for a cancelled copy (it removes the file
    // itself), so a copy that ends is still the place's latest and the place
    // is as it was at the pick.
    struct Copy {
        QString fileName;
        PlaceValue value;  // at the pick
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    void copyEnded(const MediaPlace& place, const std::optional<QString>& path,
                   const std::optional<QString>& failure, const std::function<void(const QString&)>& use);
    // Stops the copy, if any; true when there was one.
    bool drop(const MediaPlace& place);
    void setProblem(const MediaPlace& place, const std::optional<QString>& message);
    void setDialImage(std::optional<QImage> image);
    void setDialImageFailed(bool failed);
    void dialImageDecoded(const QString& path, const QImage& image, const QString& problem);
    // `file` is the file as it was read; `same` says it is still the one
    // that failed before, and was not read again.
    void clockImageDecoded(const QString& path, const QImage& image, const QString& problem, const FileStamp& file,
                           bool same);

    SettingsService& m_service;
    FileChooser* m_chooser;
    const AppSettings& m_settings;

    std::map<MediaPlace, Copy> m_copies;
    std::map<MediaPlace, QString> m_problems;
    // The copies made in this run, with the names of the files picked:
    // the copy's own name may keep only part of it.
    std::map<QString, QString> m_pickedNames;

    // Copies a change stopped naming, by path, that wait for settings on
    // disk that do not name them either.
    QSet<QString> m_unnamed;
    quint64 m_handed = 0;       // the latest write handed to the queue
    QStringList m_handedNames;  // the files its settings name

    std::optional<QImage> m_dialImage;
    std::optional<QString> m_dialImageLoadedPath;
    bool m_dialImageFailed = false;  // the file at m_dialImageLoadedPath decoded to nothing
    QString m_dialImageProblem;      // why, when something is there; empty when nothing is
    // Only the images some clock shows: each is a whole decoded picture.
    std::map<QString, QImage> m_clockImages;
    QSet<QString> m_clockImagesLoading;
    // The files that gave no image, as they were then, with why (empty when
    // missing): read again only once they changed, not at every edit of the
    // clock list.
    struct ClockImageFailure {
        FileStamp file;
        QString problem;
    };
    std::map<QString, ClockImageFailure> m_clockImageFailures;

    void pictureLooked(const QString& path, bool there);
    std::optional<bool> pictureThere(const std::optional<QString>& path) const;
    // Whether a picture is there, as the last look found it; a path not
    // looked at yet warns only once its image is read.
    std::map<QString, bool> m_pictureThere;
    QSet<QString> m_pictureLooks;      // under way
    QSet<QString> m_pictureLookAgain;  // asked again meanwhile
};

}  // namespace corvane
