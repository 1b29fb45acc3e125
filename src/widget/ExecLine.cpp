#include "widget/ExecLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// Far beyond any launcher line: field codes that would make the line larger
// (a long name pasted a thousand times) leave it unread.
constexpr qsizetype kMaxLineLength = 64 * 1024;
// Wrappers in front of the program, env's -S texts among them: real lines
// have one or two.
constexpr int kMaxWrappers = 32;
// Distinct folders of a search path looked into.
constexpr int kMaxSearchFolders = 256;

using Words = QStringList;

// What a wrapper hands on to the program it starts.
struct Launch {
    QProcessEnvironment environment;
    QString folder;
    int wrappers = 0;
};

bool isNameStart(QChar c) { return c == u'_' || (c.unicode() < 128 && c.isLetter()); }
bool isNameChar(QChar c) { return isNameStart(c) || (c.unicode() < 128 && c.isDigit()); }

// The length of the shell name at `at`, 0 when there is none.
qsizetype nameLength(QStringView text, qsizetype at) {
    if (at >= text.size() || !isNameStart(text.at(at))) return 0;
    qsizetype end = at + 1;
    while (end < text.size() && isNameChar(text.at(end))) ++end;
    return end - at;
}

QString inFolder(const QString& folder, const QString& path) {
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

QString homeOf(const QProcessEnvironment& environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    return home.isEmpty() ? QDir::homePath() : home;
}

// The shell's quoting, which desktops follow too.

// '…' keeps all it holds: its text (the opening quote at `at`) goes to
// `word`; the result is where its closing quote is, none when it has none.
std::optional<qsizetype> appendSingleQuoted(QStringView text, qsizetype at, QString& word) {
    const qsizetype end = text.indexOf(u'\'', at + 1);
    if (end < 0) return std::nullopt;
    word += text.mid(at + 1, end - at - 1);
    return end;
}
// In "…" a backslash escapes only $ ` " \ and a line break (which then is
// no character): what the one at `at` stands for, `at` moved past it; none
// when it stands for itself.
std::optional<QString> escapedInDoubleQuotes(QStringView text, qsizetype& at) {
    if (at + 1 == text.size() || !QStringView(u"$`\"\\\n").contains(text.at(at + 1))) return std::nullopt;
    ++at;
    return text.at(at) == u'\n' ? QString() : QString(text.at(at));
}

// ---------------------------------------------------------------------------
// The desktop's own reading

// A text put into the line as one word, the way a desktop does it.
QString shellQuoted(const QString& text) {
    QString quoted = QStringLiteral("'");
    for (QChar c : text) quoted += c == u'\'' ? QStringLiteral("'\\''") : QString(c);
    return quoted + u'\'';
}

// Files and URLs are none at log-in; %c, %k and %i stand for the entry's name,
// file and icon; the deprecated codes and unknown ones stand for nothing.
std::optional<QString> expandFieldCodes(const QString& exec, const LaunchContext& context) {
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) != u'%' || i + 1 == exec.size()) {
            line += exec.at(i);
            continue;
        }
        switch (exec.at(++i).unicode()) {
            case u'%': line += u'%'; break;
            case u'c': line += shellQuoted(context.name); break;
            case u'k': line += shellQuoted(context.entryFile); break;
            case u'i':
                if (!context.icon.isEmpty()) line += QStringLiteral("--icon ") + shellQuoted(context.icon);
                break;
            default: break;
        }
        if (line.size() > kMaxLineLength) return std::nullopt;
    }
    return line;
}

// Split as desktops split a line for launching: words apart by blanks; '…'
// as it stands; in "…" a backslash escapes only $ ` " \ and a line break;
// elsewhere a backslash takes the next character as it is; "#" at a word's
// start comments out the rest of the line. A quote left open is an error.
std::optional<Words> splitLine(const QString& line) {
    Words words;
    QString word;
    bool inWord = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord) words << std::exchange(word, QString());
            inWord = false;
            continue;
        }
        if (c == u'#' && !inWord) {
            while (i + 1 < n && line.at(i + 1) != u'\n') ++i;
            continue;
        }
        inWord = true;
        if (c == u'\\') {
            if (++i == n) return std::nullopt;
            if (line.at(i) != u'\n') word += line.at(i);
        } else if (c == u'\'') {
            const std::optional<qsizetype> end = appendSingleQuoted(line, i, word);
            if (!end) return std::nullopt;
            i = *end;
        } else if (c == u'"') {
            for (++i;; ++i) {
                if (i == n) return std::nullopt;
                const QChar d = line.at(i);
                if (d == u'"') break;
                const std::optional<QString> escaped = d == u'\\' ? escapedInDoubleQuotes(line, i) : std::nullopt;
                word += escaped ? *escaped : QString(d);
            }
        } else {
            word += c;
        }
    }
    if (inWord) words << word;
    return words;
}

// ---------------------------------------------------------------------------
// env, as Debian's coreutils has it

// The text of -S split into words: apart by blanks; '…' keeps all but the
// escapes \\ and \'; "…" and bare text take the escapes \\ \" \' \# \$
// \_ (a blank, between words outside quotes) \t \n \r \f \v and \c (the
// end), and ${NAME} from the environment; "#" at a word's start comments out
// the rest.
std::optional<Words> splitEnvText(QStringView text, const QProcessEnvironment& environment) {
    Words words;
    QString word;
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord) words << std::exchange(word, QString());
        inWord = false;
    };
    enum class Quote { none, single, twin } quote = Quote::none;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quote == Quote::single) {
            if (c == u'\'') {
                quote = Quote::none;
            } else if (c == u'\\' && i + 1 < n && (text.at(i + 1) == u'\\' || text.at(i + 1) == u'\'')) {
                word += text.at(++i);
            } else {
                word += c;
            }
            continue;
        }
        if (quote == Quote::none) {
            if (QStringView(u" \t\n\v\f\r").contains(c)) {
                endWord();
                continue;
            }
            if (c == u'#' && !inWord) break;
            if (c == u'\'' || c == u'"') {
                quote = c == u'\'' ? Quote::single : Quote::twin;
                inWord = true;
                continue;
            }
        } else if (c == u'"') {
            quote = Quote::none;
            continue;
        }
        if (c == u'\\') {
            if (++i == n) return std::nullopt;
            const QChar e = text.at(i);
            if (e == u'c') {
                if (quote != Quote::none) return std::nullopt;
                break;
            }
            if (e == u'_') {
                if (quote == Quote::none) {
                    endWord();
                } else {
                    word += u' ';
                }
                continue;
            }
            const qsizetype known = QStringView(u"\\\"'#$tnrfv").indexOf(e);
            if (known < 0) return std::nullopt;
            word += QStringView(u"\\\"'#$\t\n\r\f\v").at(known);
            inWord = true;
            continue;
        }
        if (c == u'$') {
            const qsizetype length = i + 1 < n && text.at(i + 1) == u'{' ? nameLength(text, i + 2) : 0;
            if (length == 0 || i + 2 + length >= n || text.at(i + 2 + length) != u'}') return std::nullopt;
            word += environment.value(text.mid(i + 2, length).toString());
            i += 2 + length;
            inWord = true;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (quote != Quote::none) return std::nullopt;
    endWord();
    return words;
}

struct EnvOption {
    const char* name;
    char code;
    enum { none, required, optional } argument;
};
constexpr EnvOption kEnvOptions[] = {
    {"ignore-environment", 'i', EnvOption::none}, {"null", '0', EnvOption::none},
    {"unset", 'u', EnvOption::required},          {"chdir", 'C', EnvOption::required},
    {"split-string", 'S', EnvOption::required},   {"block-signal", 's', EnvOption::optional},
    {"default-signal", 's', EnvOption::optional}, {"ignore-signal", 's', EnvOption::optional},
    {"list-signal-handling", 's', EnvOption::none}, {"debug", 'v', EnvOption::none},
    {"help", 'h', EnvOption::none},               {"version", 'h', EnvOption::none},
};

// A long option by its name or a prefix that names only one.
const EnvOption* longEnvOption(QStringView name) {
    const EnvOption* found = nullptr;
    for (const EnvOption& option : kEnvOptions) {
        const QLatin1String full(option.name);
        if (name == full) return &option;
        if (!name.isEmpty() && full.startsWith(name)) {
            if (found) return nullptr;
            found = &option;
        }
    }
    return found;
}

// Options until the first word that is none, "-" for -i, the NAME=value
// words, then the program with its arguments; -S puts the words of its
// text where it stood. None where env would fail or start nothing.
std::optional<Words> runEnv(Words words, Launch& launch) {
    bool nullEnded = false;
    qsizetype i = 1;
    // What one option does; false where env stops with an error.
    const auto apply = [&](char code, const QString& argument) {
        switch (code) {
            case 'i': launch.environment.clear(); return true;
            case '0': nullEnded = true; return true;
            case 'u':
                if (argument.isEmpty() || argument.contains(u'=')) return false;
                launch.environment.remove(argument);
                return true;
            case 'C': {
                const QString folder = inFolder(launch.folder, argument);
                if (argument.isEmpty() || !QFileInfo(folder).isDir()) return false;
                launch.folder = folder;
                return true;
            }
            case 'S': {
                if (++launch.wrappers > kMaxWrappers) return false;
                const std::optional<Words> split = splitEnvText(argument, launch.environment);
                if (!split) return false;
                for (qsizetype k = 0; k < split->size(); ++k) words.insert(i + k, split->at(k));
                return true;
            }
            case 's':
            case 'v': return true;
            default: return false;  // --help, --version: they start nothing
        }
    };
    while (i < words.size()) {
        const QString word = words.at(i++);
        if (word == QLatin1String("--")) break;
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype eq = word.indexOf(u'=');
            const EnvOption* option = longEnvOption(QStringView(word).mid(2, eq < 0 ? -1 : eq - 2));
            if (!option || (eq >= 0 && option->argument == EnvOption::none)) return std::nullopt;
            QString argument;
            if (eq >= 0) {
                argument = word.mid(eq + 1);
            } else if (option->argument == EnvOption::required) {
                if (i == words.size()) return std::nullopt;
                argument = words.at(i++);
            }
            if (!apply(option->code, argument)) return std::nullopt;
            continue;
        }
        if (!word.startsWith(u'-') || word.size() == 1) {
            --i;
            break;
        }
        for (qsizetype k = 1; k < word.size(); ++k) {
            const char code = char(word.at(k).unicode() < 128 ? word.at(k).unicode() : 0);
            if (code == 'u' || code == 'C' || code == 'S') {
                QString argument = word.mid(k + 1);
                if (argument.isEmpty()) {
                    if (i == words.size()) return std::nullopt;
                    argument = words.at(i++);
                }
                if (!apply(code, argument)) return std::nullopt;
                break;
            }
            if (!QByteArrayView("i0v").contains(code) || !apply(code, QString())) return std::nullopt;
        }
    }
    if (i < words.size() && words.at(i) == QLatin1String("-")) {
        launch.environment.clear();
        ++i;
    }
    for (; i < words.size() && words.at(i).contains(u'='); ++i) {
        const QString& assignment = words.at(i);
        const qsizetype eq = assignment.indexOf(u'=');
        launch.environment.insert(assignment.left(eq), assignment.mid(eq + 1));
    }
    // Without a program env prints the environment; with -0 it refuses one.
    if (i == words.size() || nullEnded) return std::nullopt;
    return words.mid(i);
}

// ---------------------------------------------------------------------------
// sh -c, for one simple command

bool isShell(const QString& name) {
    static const QStringList shells{QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("dash"),
                                    QStringLiteral("ash"), QStringLiteral("ksh"),  QStringLiteral("mksh"),
                                    QStringLiteral("zsh")};
    return shells.contains(name);
}

// The words of `command` when it is one simple command the shell runs as a
// program: NAME=value words (which go into the program's environment), then
// its words, with quoting, a leading "~", and $NAME and ${NAME} taken from
// the environment. None for everything that cannot be told without running
// it: a second command, a pipe, a redirection, a substitution, a pattern, a
// compound command.
std::optional<Words> simpleCommand(QStringView command, Launch& launch) {
    Words words;
    QList<std::pair<QString, QString>> assignments;
    const qsizetype n = command.size();
    qsizetype i = 0;
    // The value of $NAME or ${NAME} at `i` (on the '$'), moving `i` past
    // it; none for every other expansion. A '$' before nothing of the kind
    // stands for itself.
    const auto expansion = [&](bool quoted) -> std::optional<QString> {
        const bool braced = i + 1 < n && command.at(i + 1) == u'{';
        const qsizetype length = nameLength(command, i + (braced ? 2 : 1));
        if (!braced && length == 0) {
            const QChar next = i + 1 < n ? command.at(i + 1) : QChar(u' ');
            if (next.isSpace() || next == u'"' || next == u'/') return QStringLiteral("$");
            return std::nullopt;
        }
        if (braced && (length == 0 || i + 2 + length >= n || command.at(i + 2 + length) != u'}'))
            return std::nullopt;
        const QString value = launch.environment.value(command.mid(i + (braced ? 2 : 1), length).toString());
        i += length + (braced ? 2 : 0);
        // Unquoted, the value would be split into words and matched as a
        // pattern.
        if (!quoted && std::any_of(value.cbegin(), value.cend(), [](QChar c) {
                return QStringView(u" \t\n*?[").contains(c);
            }))
            return std::nullopt;
        return value;
    };

    for (;;) {
        while (i < n && (command.at(i) == u' ' || command.at(i) == u'\t')) ++i;
        if (i == n) break;
        if (command.at(i) == u'#' || command.at(i) == u'\n') {
            // A comment or the end of the line: only more of them may follow.
            for (; i < n; ++i) {
                if (command.at(i) == u'#') {
                    while (i < n && command.at(i) != u'\n') ++i;
                    if (i == n) break;
                }
                if (!command.at(i).isSpace()) return std::nullopt;
            }
            break;
        }
        QString word;
        bool quoted = false;
        // Where an unquoted "=" ends a name at the word's start.
        qsizetype assignmentAt = -1;
        bool plain = true;  // nothing quoted or expanded so far
        if (command.at(i) == u'~') {
            const qsizetype after = i + 1;
            if (after < n && !QStringView(u" \t\n/").contains(command.at(after))) return std::nullopt;
            word = homeOf(launch.environment);
            plain = false;
            ++i;
        }
        for (; i < n; ++i) {
            const QChar c = command.at(i);
            if (c == u' ' || c == u'\t' || c == u'\n') break;
            if (QStringView(u"|&;<>()`*?[").contains(c)) return std::nullopt;
            if (c == u'\\') {
                if (++i == n) break;
                if (command.at(i) != u'\n') word += command.at(i);
                plain = false;
            } else if (c == u'\'') {
                const std::optional<qsizetype> end = appendSingleQuoted(command, i, word);
                if (!end) return std::nullopt;
                i = *end;
                quoted = true;
                plain = false;
            } else if (c == u'"') {
                for (++i;; ++i) {
                    if (i == n) return std::nullopt;
                    const QChar d = command.at(i);
                    if (d == u'"') break;
                    if (d == u'`') return std::nullopt;
                    if (const auto escaped = d == u'\\' ? escapedInDoubleQuotes(command, i) : std::nullopt) {
                        word += *escaped;
                    } else if (d == u'$') {
                        const std::optional<QString> value = expansion(true);
                        if (!value) return std::nullopt;
                        word += *value;
                    } else {
                        word += d;
                    }
                }
                quoted = true;
                plain = false;
            } else if (c == u'$') {
                const std::optional<QString> value = expansion(false);
                if (!value) return std::nullopt;
                word += *value;
                plain = false;
            } else {
                if (c == u'=' && plain && assignmentAt < 0 && !word.isEmpty() &&
                    nameLength(word, 0) == word.size())
                    assignmentAt = word.size();
                word += c;
            }
        }
        if (words.isEmpty() && assignmentAt > 0) {
            assignments.append({word.left(assignmentAt), word.mid(assignmentAt + 1)});
            continue;
        }
        // A word of nothing but expansions that were empty is no word.
        if (word.isEmpty() && !quoted) continue;
        words << word;
    }

    static const QStringList reserved{
        QStringLiteral("!"),    QStringLiteral("{"),     QStringLiteral("}"),     QStringLiteral("if"),
        QStringLiteral("then"), QStringLiteral("else"),  QStringLiteral("elif"),  QStringLiteral("fi"),
        QStringLiteral("do"),   QStringLiteral("done"),  QStringLiteral("case"),  QStringLiteral("esac"),
        QStringLiteral("while"), QStringLiteral("until"), QStringLiteral("for"),  QStringLiteral("function"),
        QStringLiteral("select"), QStringLiteral("[["), QStringLiteral("time"),  QStringLiteral("coproc")};
    if (words.isEmpty() || reserved.contains(words.first())) return std::nullopt;
    for (const auto& [name, value] : assignments) launch.environment.insert(name, value);

    // "exec" and "command" run the program named after them.
    while (!words.isEmpty() &&
           (words.first() == QLatin1String("exec") || words.first() == QLatin1String("command"))) {
        const bool exec = words.first() == QLatin1String("exec");
        words.removeFirst();
        while (!words.isEmpty() && words.first().startsWith(u'-')) {
            const QString option = words.takeFirst();
            if (option == QLatin1String("--")) break;
            for (qsizetype k = 1; k < option.size(); ++k) {
                const QChar o = option.at(k);
                if (exec && o == u'c') {
                    launch.environment.clear();
                } else if (exec && o == u'a' && k + 1 == option.size() && !words.isEmpty()) {
                    words.removeFirst();  // the name the program is given
                } else if (!(exec && o == u'l')) {
                    return std::nullopt;
                }
            }
        }
    }
    if (words.isEmpty()) return std::nullopt;
    return words;
}

// The shell's options, then with -c the command it runs; a shell reading a
// script or its input runs nothing that can be told here.
std::optional<Words> runShell(const Words& words, Launch& launch) {
    bool command = false;
    qsizetype i = 1;
    while (i < words.size()) {
        const QString& word = words.at(i);
        if (word == QLatin1String("--") || word == QLatin1String("-")) {
            ++i;
            break;
        }
        if (word.startsWith(QLatin1String("--"))) {
            // bash's long options; two of them name a file.
            i += word == QLatin1String("--rcfile") || word == QLatin1String("--init-file") ? 2 : 1;
            continue;
        }
        if (word.size() < 2 || (word.at(0) != u'-' && word.at(0) != u'+')) break;
        ++i;
        for (qsizetype k = 1; k < word.size(); ++k) {
            if (word.at(k) == u'c' && word.at(0) == u'-') command = true;
            // -o and -O name an option in the next word.
            if (word.at(k) == u'o' || word.at(k) == u'O') ++i;
        }
    }
    if (!command || i >= words.size()) return std::nullopt;
    return simpleCommand(words.at(i), launch);
}

// ---------------------------------------------------------------------------

bool isExecutableFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(name.constData(), X_OK) == 0;
}

// Where a program name leads: a path taken from the folder the program
// starts in, a bare name looked up on the search path it gets.
LaunchedProgram resolve(const QString& name, const Launch& launch) {
    if (name.contains(u'/')) return {name, inFolder(launch.folder, name)};
    // Without PATH, the C library's own search path.
    const QString path = launch.environment.contains(QStringLiteral("PATH"))
                             ? launch.environment.value(QStringLiteral("PATH"))
                             : QStringLiteral("/bin:/usr/bin");
    QSet<QString> seen;
    for (const QStringView entry : QStringView(path).split(u':')) {
        // An empty entry is the folder the program starts in.
        const QString folder = inFolder(launch.folder, entry.isEmpty() ? QStringLiteral(".") : entry.toString());
        if (seen.contains(folder)) continue;
        if (seen.size() == kMaxSearchFolders) break;
        seen.insert(folder);
        const QString candidate = folder + u'/' + name;
        if (isExecutableFile(candidate)) return {name, candidate};
    }
    return {name, std::nullopt};
}

}  // namespace

std::optional<LaunchedProgram> launchedProgram(const QString& exec, const LaunchContext& context) {
    if (exec.size() > kMaxLineLength) return std::nullopt;
    const std::optional<QString> line = expandFieldCodes(exec, context);
    if (!line) return std::nullopt;
    std::optional<Words> words = splitLine(*line);
    Launch launch{context.environment, context.workingFolder, 0};
    while (words && !words->isEmpty() && !words->first().isEmpty()) {
        const QString name = words->first().section(u'/', -1);
        if (name == QLatin1String("env")) {
            words = runEnv(std::move(*words), launch);
        } else if (isShell(name)) {
            words = runShell(*words, launch);
        } else {
            return resolve(words->first(), launch);
        }
        if (++launch.wrappers > kMaxWrappers) return std::nullopt;
    }
    return std::nullopt;
}

bool sameProgramFile(const QString& a, const QString& b) {
    if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace corvane
