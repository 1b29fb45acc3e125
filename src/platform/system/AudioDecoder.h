#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Whether the file would play, told from its first frames only: none when
// it holds an audio stream that decodes, else a German sentence why not.
// Costs milliseconds whatever the file's length.
std::optional<QString> probeAudioFile(const QString& path);
// The same for a pick, as the user reads it: "„kaputt.mp3“ ist keine
// lesbare Audiodatei (…)", naming the file as it was picked (`shownName`).
std::optional<QString> soundRefusal(const QString& path, const QString& shownName);

// The lower-case file extensions of what the demuxers we allow play, most
// common first: the one list behind the system sounds and the own-file
// dialog.
const QStringList& decodableExtensions();

// Upper bound on a sound file: what a pick takes over as a sound at most,
// and what the probe refuses before reading. A larger file is a film rather
// than an alarm sound. Playing streams, so no bound on the length applies.
inline constexpr qint64 kMaxSoundFileBytes = qint64(512) * 1024 * 1024;

}  // namespace corvane
