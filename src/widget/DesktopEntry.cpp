/*
 * Turns a desktop entry file into its lines, answers questions about its "[Desktop Entry]" group,
 * and rewrites such lines with an edit. read() looks at the name without following a link, then
 * reads at most 64 KiB through readRegularFile and keeps lines only when bytes came back.
 * startsProgram(), hasEntryGroup() and value() each scan the stored lines and track which group a
 * line falls in. edited() needs no read: it takes any list of lines, such as lines(), and builds
 * the new text in one pass.
 */
#include "widget/DesktopEntry.h"

#include <sys/stat.h>

#include <QFile>

#include <algorithm>

#include "platform/AtomicFile.h"

namespace corvane {

namespace {

constexpr const char* kEntryGroup = "[Desktop Entry]";
constexpr qint64 kMaxEntryBytes = 64 * 1024;  // far more than any launcher entry

// The key of a "Key=Value" line and its value, blanks around both dropped;
// nothing for groups, comments and blank lines.
std::optional<std::pair<QString, QString>> keyValue(const QString& line) {
    // Requiring eq > 0 turns away both lines without "=" and lines with an empty key; "Name =
    // Clock" gives ("Name", "Clock").
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || line.startsWith(u'#') || line.startsWith(u'[')) return std::nullopt;
    return std::make_pair(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
}

}  // namespace

DesktopEntry DesktopEntry::read(const QString& path) {
    DesktopEntry entry;
    struct stat info {};
    // lstat inspects the name itself, so a link is reported as a link even when its target is a
    // regular file.
    entry.isLink_ = ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    const ReadOutcome read = readRegularFile(path, kMaxEntryBytes);
    entry.missing_ = read.missing;
    // Both a non-regular file and an oversized one make replaceable() true.
    entry.notAFile_ = read.notRegular || read.tooLarge;
    entry.error_ = read.error;
    if (!read.bytes) return entry;
    QString text = QString::fromUtf8(*read.bytes);
    // Dropping every '\r' reads CRLF files as LF files.
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    // Splitting "a\nb\n" yields "a", "b", "", so the empty tail is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    entry.lines_ = std::move(lines);
    return entry;
}

bool DesktopEntry::isSwitchedOff(const QString& key, const QString& value) {
    // The match ignores case, so "Hidden=TRUE" also counts.
    if (key == QLatin1String("Hidden")) return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (key == QLatin1String("X-GNOME-Autostart-enabled"))
        return value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    return false;
}

bool DesktopEntry::startsProgram() const {
    if (!lines_) return false;
    bool inEntry = false;
    // Once a switch-off line is seen, no later line turns it back on.
    // "X-GNOME-Autostart-enabled=false" followed by "=true" still returns false.
    bool on = true;
    for (const QString& raw : *lines_) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Every header resets the flag, so keys under other groups are ignored.
            inEntry = line == QLatin1String(kEntryGroup);
            continue;
        }
        if (!inEntry) continue;
        if (const auto kv = keyValue(line); kv && isSwitchedOff(kv->first, kv->second)) on = false;
    }
    return on;
}

bool DesktopEntry::hasEntryGroup() const {
    return lines_ && std::any_of(lines_->cbegin(), lines_->cend(), [](const QString& line) {
               return line.trimmed() == QLatin1String(kEntryGroup);
           });
}

std::optional<QString> DesktopEntry::value(const QString& key) const {
    if (!lines_) return std::nullopt;
    bool inEntry = false;
    bool seenEntry = false;
    std::optional<QString> raw;
    for (const QString& line : *lines_) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            // Only the first group of the name is what a launcher reads.
            inEntry = !seenEntry && trimmed == QLatin1String(kEntryGroup);
            // Once the first matching group has ended, seenEntry keeps any later group of the same
            // name from being read.
            seenEntry = seenEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        // Later lines overwrite earlier ones, so the last occurrence of a key wins.
        if (const auto kv = keyValue(trimmed); kv && kv->first == key) raw = kv->second;
    }
    if (!raw) return std::nullopt;
    // The string escapes of a desktop file's values.
    QString text;
    for (qsizetype i = 0; i < raw->size(); ++i) {
        const QChar c = raw->at(i);
        // A lone backslash at the very end is kept literally.
        if (c != u'\\' || i + 1 == raw->size()) {
            text += c;
            continue;
        }
        const QChar next = raw->at(++i);
        // "a\sb" gives "a b". An unknown escape such as "\;" keeps only the character, ";".
        text += next == u's' ? QChar(u' ') : next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n')
                : next == u'r' ? QChar(u'\r') : next;
    }
    return text;
}

// Before the first group only comments and blank lines are valid, and a
// launcher refuses an entry with anything else there.
QString DesktopEntry::edited(const QStringList& old, const Edit& edit) {
    struct Wanted {
        QString key;
        QString value;
        bool keepsExisting;  // added only where missing
        bool placed = false;
    };
    QList<Wanted> wanted;
    // Keys from add come before those from set, and placeRest and a new group write them in that
    // order.
    for (const auto& [key, value] : edit.add) wanted.append({key, value, true});
    for (const auto& [key, value] : edit.set) wanted.append({key, value, false});

    QStringList out;
    qsizetype preambleEnd = -1;  // where a missing group goes
    qsizetype groupEnd = -1;     // after the group's last line that is not blank
    enum class In { preamble, entry, laterEntry, other } in = In::preamble;
    bool seenEntry = false;

    const auto placeRest = [&](qsizetype at) {
        for (Wanted& w : wanted)
            if (!w.placed) out.insert(at++, w.key + u'=' + w.value);
    };
    const auto wantedFor = [&](const QString& key) -> Wanted* {
        for (Wanted& w : wanted)
            if (w.key == key) return &w;
        return nullptr;
    };

    for (const QString& raw : old) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // This is the position just before the first header, where a missing group would have
            // gone.
            if (in == In::preamble) preambleEnd = out.size();
            if (in == In::entry) placeRest(groupEnd);
            const bool isEntryGroup = line == QLatin1String(kEntryGroup);
            in = !isEntryGroup ? In::other : seenEntry ? In::laterEntry : In::entry;
            seenEntry = seenEntry || isEntryGroup;
            out << raw;
            // Starting groupEnd right after the header means an empty group gets new keys directly
            // beneath it.
            if (in == In::entry) groupEnd = out.size();
            continue;
        }
        const std::optional<std::pair<QString, QString>> kv = keyValue(line);
        const bool switchedOff = edit.switchOn && kv && isSwitchedOff(kv->first, kv->second);
        switch (in) {
            case In::preamble:
                if (line.isEmpty() || line.startsWith(u'#')) out << raw;
                break;
            case In::entry:
                // A set key is rewritten in place with the new value. An add key that already
                // exists falls to the last branch, keeps the user's value and is only marked as
                // placed.
                if (Wanted* w = kv ? wantedFor(kv->first) : nullptr; w && !w->keepsExisting) {
                    // A repeated key would leave it to the reader which one counts.
                    if (w->placed) break;
                    w->placed = true;
                    out << w->key + u'=' + w->value;
                } else if (switchedOff) {
                    // Hidden=true disappears, while X-GNOME-Autostart-enabled=false is rewritten
                    // as true.
                    if (kv->first == QLatin1String("Hidden")) break;
                    out << kv->first + QStringLiteral("=true");
                } else {
                    if (w) w->placed = true;
                    out << raw;
                }
                // Blank lines do not move groupEnd, so new keys go before the group's trailing
                // blank lines.
                if (!line.isEmpty()) groupEnd = out.size();
                break;
            case In::laterEntry:
                // In a later group of the same name, switch-off lines are removed outright rather
                // than rewritten.
                if (!switchedOff) out << raw;
                break;
            case In::other:
                out << raw;
                break;
        }
    }
    // This covers files that end inside the entry group.
    if (in == In::entry) placeRest(groupEnd);
    if (!seenEntry) {
        // The group goes first, after the comments at the top.
        const qsizetype at = preambleEnd >= 0 ? preambleEnd : out.size();
        QStringList group{QLatin1String(kEntryGroup)};
        for (const Wanted& w : wanted) group << w.key + u'=' + w.value;
        // The blank line keeps the new group apart from whatever follows it.
        if (at < out.size()) group << QString();
        for (qsizetype i = 0; i < group.size(); ++i) out.insert(at + i, group[i]);
    }
    // For example, {"[Desktop Entry]", "Name=A"} with set {"Exec", "x"} gives "[Desktop
    // Entry]\nName=A\nExec=x\n".
    return out.join(u'\n') + u'\n';
}

}  // namespace corvane
