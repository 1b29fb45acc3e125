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
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || line.startsWith(u'#') || line.startsWith(u'[')) return std::nullopt;
    return std::make_pair(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
}

}  // namespace

DesktopEntry DesktopEntry::read(const QString& path) {
    DesktopEntry entry;
    struct stat info {};
    entry.isLink_ = ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    const ReadOutcome read = readRegularFile(path, kMaxEntryBytes);
    entry.missing_ = read.missing;
    entry.notAFile_ = read.notRegular || read.tooLarge;
    entry.error_ = read.error;
    if (!read.bytes) return entry;
    QString text = QString::fromUtf8(*read.bytes);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    entry.lines_ = std::move(lines);
    return entry;
}

bool DesktopEntry::isSwitchedOff(const QString& key, const QString& value) {
    if (key == QLatin1String("Hidden")) return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (key == QLatin1String("X-GNOME-Autostart-enabled"))
        return value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    return false;
}

bool DesktopEntry::startsProgram() const {
    if (!lines_) return false;
    bool inEntry = false;
    bool on = true;
    for (const QString& raw : *lines_) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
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

std::optional<QStringList> DesktopEntry::execArguments() const {
    if (!lines_) return std::nullopt;
    bool inEntry = false;
    bool seenEntry = false;
    std::optional<QString> exec;
    for (const QString& raw : *lines_) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Only the first group of the name is what a launcher reads it from.
            inEntry = !seenEntry && line == QLatin1String(kEntryGroup);
            seenEntry = seenEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        if (const auto kv = keyValue(line); kv && kv->first == QLatin1String("Exec")) exec = kv->second;
    }
    if (!exec) return std::nullopt;

    // First the value's own string escapes, then the argument quoting of
    // Exec, whose backslash escapes only count inside double quotes.
    QString value;
    for (qsizetype i = 0; i < exec->size(); ++i) {
        const QChar c = exec->at(i);
        if (c != u'\\' || i + 1 == exec->size()) {
            value += c;
            continue;
        }
        const QChar next = exec->at(++i);
        value += next == u's' ? QChar(u' ') : next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n')
                 : next == u'r' ? QChar(u'\r') : next;
    }
    QStringList arguments;
    qsizetype i = 0;
    while (i < value.size()) {
        if (value.at(i).isSpace()) {
            ++i;
            continue;
        }
        QString argument;
        if (value.at(i) == u'"') {
            for (++i; i < value.size() && value.at(i) != u'"'; ++i) {
                if (value.at(i) == u'\\' && i + 1 < value.size()) ++i;
                argument += value.at(i);
            }
            ++i;  // the closing quote
        } else {
            while (i < value.size() && !value.at(i).isSpace()) argument += value.at(i++);
        }
        // "%%" is a literal '%' among the field codes.
        arguments << argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

std::optional<QString> DesktopEntry::execProgram() const {
    const std::optional<QStringList> arguments = execArguments();
    if (!arguments || arguments->isEmpty()) return std::nullopt;
    qsizetype at = 0;
    // "env NAME=value … program": the entry sets the program's environment,
    // and the program is the one after the assignments.
    const QString& first = arguments->first();
    if (first == QLatin1String("env") || first.endsWith(QLatin1String("/env"))) {
        at = 1;
        while (at < arguments->size() && arguments->at(at).indexOf(u'=') > 0) ++at;
        if (at == arguments->size()) return std::nullopt;
    }
    const QString& program = arguments->at(at);
    if (program.isEmpty()) return std::nullopt;
    return program;
}

// Before the first group only comments and blank lines are valid, and a
// launcher refuses an entry with anything else there.
QString DesktopEntry::edited(const QStringList& old, const Edit& edit) {
    QStringList out;
    QList<bool> placed(edit.set.size(), false);
    qsizetype preambleEnd = -1;  // where a missing group goes
    qsizetype groupEnd = -1;     // after the group's last line that is not blank
    enum class In { preamble, entry, laterEntry, other } in = In::preamble;
    bool seenEntry = false;

    const auto placeRest = [&](qsizetype at) {
        for (qsizetype i = 0; i < edit.set.size(); ++i)
            if (!placed[i]) out.insert(at++, edit.set[i].first + u'=' + edit.set[i].second);
    };
    const auto indexOfSet = [&](const QString& key) -> qsizetype {
        for (qsizetype i = 0; i < edit.set.size(); ++i)
            if (edit.set[i].first == key) return i;
        return -1;
    };

    for (const QString& raw : old) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            if (in == In::preamble) preambleEnd = out.size();
            if (in == In::entry) placeRest(groupEnd);
            const bool isEntryGroup = line == QLatin1String(kEntryGroup);
            in = !isEntryGroup ? In::other : seenEntry ? In::laterEntry : In::entry;
            seenEntry = seenEntry || isEntryGroup;
            out << raw;
            if (in == In::entry) groupEnd = out.size();
            continue;
        }
        const std::optional<std::pair<QString, QString>> kv = keyValue(line);
        switch (in) {
            case In::preamble:
                if (line.isEmpty() || line.startsWith(u'#')) out << raw;
                break;
            case In::entry:
                if (kv && edit.drop.contains(kv->first)) break;
                if (const qsizetype i = kv ? indexOfSet(kv->first) : -1; i >= 0) {
                    // A repeated key would leave it to the reader which one counts.
                    if (placed[i]) break;
                    placed[i] = true;
                    out << edit.set[i].first + u'=' + edit.set[i].second;
                } else {
                    out << raw;
                }
                if (!line.isEmpty()) groupEnd = out.size();
                break;
            case In::laterEntry:
                if (edit.clearLaterSwitches && kv && isSwitchedOff(kv->first, kv->second)) break;
                out << raw;
                break;
            case In::other:
                out << raw;
                break;
        }
    }
    if (in == In::entry) placeRest(groupEnd);
    if (!seenEntry) {
        // The group goes first, after the comments at the top.
        const qsizetype at = preambleEnd >= 0 ? preambleEnd : out.size();
        QStringList group{QLatin1String(kEntryGroup)};
        for (const auto& [key, value] : edit.set) group << key + u'=' + value;
        if (at < out.size()) group << QString();
        for (qsizetype i = 0; i < group.size(); ++i) out.insert(at + i, group[i]);
    }
    return out.join(u'\n') + u'\n';
}

}  // namespace corvane
