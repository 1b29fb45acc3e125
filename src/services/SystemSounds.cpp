/*
 * Finds and orders the system sounds an alarm can play. It lists the sound files in a fixed row of
 * folders, keeps only the first file of each name, and sorts the names with alarm-like ones first
 * and then by the locale's collation. A lookup by name walks the same folders in the same order,
 * so the folder whose file is listed is also the one whose path is returned. The list is built
 * once, on the first call to systemSounds(), and kept. useSoundsOfThisComputer swaps a stored
 * system sound name for this computer's counterpart when the stored name is not found here.
 */
#include "services/SystemSounds.h"

#include "model/Locale.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultSounds.h"
#include "platform/system/AudioDecoder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "platform/Paths.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvane {

// The order of the folders matters: an earlier folder wins both when names are listed and when a
// name is looked up.
const QStringList& systemSoundFolders() {
    // Never destroyed: a player's thread looks a sound up here, and a look
    // that hangs on a network home may end while the program quits.
    static const QStringList& folders = *new QStringList{QStringLiteral("/usr/share/sounds/freedesktop/stereo"),
                                                         QStringLiteral("/usr/share/sounds"),
                                                         dataHome() + QStringLiteral("/sounds")};
    return folders;
}

const QStringList& soundExtensions() { return decodableExtensions(); }

// Only the text after the last dot counts, lower-cased: "Bell.OGG" is checked as "ogg". A name
// with no dot never counts as a sound.
bool hasSoundExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    return soundExtensions().contains(extension);
}

// The caller lower-cases the name, because startsWith here is case-sensitive. For example,
// "alarm-clock.oga" gets 0, "ringtone.ogg" gets 1 and "bell.ogg" gets 2, so alarm-like names sort
// first.
int systemSoundRank(const QString& lowerCaseName) {
    if (lowerCaseName.startsWith(QLatin1String("alarm"))) return 0;
    if (lowerCaseName.startsWith(QLatin1String("ring"))) return 1;
    return 2;
}

namespace {

// Hands the QString's UTF-16 buffer to ICU as UChar units with no conversion, because both hold
// the same UTF-16 code units.
icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

}  // namespace

// If no collator can be made, names are compared case-insensitively and then case-sensitively
// alone. Those two tie-breaks also give names that the collator finds equal, such as "a.ogg" and
// "A.ogg", a fixed order, which keeps the comparison a strict ordering for std::sort.
void sortSoundNames(QStringList& names, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator.reset();
    // Secondary strength: accents count, case does not.
    if (collator) collator->setStrength(icu::Collator::SECONDARY);

    struct Key {
        int rank;
        QString name;
        icu::UnicodeString text;
    };
    // Rank and ICU text are worked out once per name, not in every comparison.
    std::vector<Key> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& n : names) keys.push_back({systemSoundRank(n.toLower()), n, toIcu(n)});

    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        int order = 0;
        if (collator) {
            UErrorCode s = U_ZERO_ERROR;
            order = collator->compare(a.text, b.text, s);
            // A comparison that fails is treated as a tie, so the Qt comparisons below decide.
            if (U_FAILURE(s)) order = 0;
        }
        if (order == 0) order = a.name.compare(b.name, Qt::CaseInsensitive);
        if (order == 0) order = a.name.compare(b.name, Qt::CaseSensitive);
        return order < 0;
    });
    names.clear();
    for (Key& k : keys) names.append(std::move(k.name));
}

QStringList listSoundFolders(const QStringList& folders, const icu::Locale& locale) {
    QSet<QString> seen;
    QStringList names;
    for (const QString& folder : folders) {
        // A folder that does not exist gives an empty list and adds nothing. QDir::Hidden also
        // lists files whose names start with a dot.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& entry : entries) {
            // Only regular files (or links to them) play; a folder named
            // like a sound would only fail later as an unreadable file.
            if (!entry.isFile() || !hasSoundExtension(entry.fileName())) continue;
            // Duplicates are found by file name alone, so the copy in the earlier folder is the
            // one kept, as findSoundIn would find it.
            if (seen.contains(entry.fileName())) continue;
            seen.insert(entry.fileName());
            names.append(entry.fileName());
        }
    }
    sortSoundNames(names, locale);
    return names;
}

std::optional<QString> findSoundIn(const QStringList& folders, const QString& name) {
    // A name with a slash or a NUL could reach outside the folders or be cut short, so it finds
    // nothing, as an empty name does.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return std::nullopt;
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + name;
        if (stampOf(path).regular) return path;
    }
    return std::nullopt;
}

const QStringList& systemSounds() {
    // Built on the first call and kept; sounds added to the folders later do not show until the
    // program starts again.
    static const QStringList sounds = listSoundFolders(systemSoundFolders(), appLocale());
    return sounds;
}

std::optional<QString> findSystemSound(const QString& name) { return findSoundIn(systemSoundFolders(), name); }

// The stored name is kept when there is no counterpart for it, or when the folders hold it anyway.
// Only a name missing here that has a counterpart is replaced by that counterpart.
QString systemSoundNameHere(const QString& name, const QStringList& folders) {
    const std::optional<QString> here = soundCounterpart(name);
    if (!here || findSoundIn(folders, name)) return name;
    return *here;
}

// Only the sounds of alarms and countdowns are renewed; an own file or the built-in tone keeps its
// name field as it is.
void useSoundsOfThisComputer(AppSettings& settings, const QStringList& folders) {
    const auto renew = [&](SoundSettings& sound) {
        sound.systemSoundName = systemSoundNameHere(sound.systemSoundName, folders);
    };
    for (AlarmSettings& alarm : settings.alarms) renew(alarm.sound);
    for (CountdownSettings& countdown : settings.countdowns) renew(countdown.sound);
}

}  // namespace corvane
