#include "widget/HostSettings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "widget/DesktopEntry.h"
#include "widget/ExecLine.h"

namespace corvane {

namespace {

// The program's own name, which a login entry may give instead of a path.
constexpr char kProgramName[] = "tickora-widget";
constexpr const char* kFamilyKey = "family";
constexpr const char* kXKey = "x";
constexpr const char* kYKey = "y";
constexpr const char* kAutostartKey = "autostart";

// Every key the file may hold; a file with anything else is not ours.
const IniLayout& hostLayout() {
    static const IniLayout layout{QStringLiteral("General"),
                                  {QLatin1String(kFamilyKey), QLatin1String(kXKey), QLatin1String(kYKey),
                                   QLatin1String(kAutostartKey)}};
    return layout;
}

std::optional<int> intValue(const QHash<QString, QString>& settings, const char* key) {
    const auto value = settings.constFind(QLatin1String(key));
    if (value == settings.cend()) return std::nullopt;
    bool ok = false;
    const qlonglong n = value->toLongLong(&ok);
    // Far beyond any screen: a broken file, not a position.
    if (!ok || n < -1'000'000 || n > 1'000'000) return std::nullopt;
    return int(n);
}

// The folder is what the user looks into to mend it.
QString inFolder(const QString& reason, const QString& folder) {
    return tr("%1 (im Ordner „%2“)").arg(reason, QDir::toNativeSeparators(folder));
}

}  // namespace

QString widgetDescription() {
    return QStringLiteral("Deine Uhren mit Zeitzonen und Zifferblättern – genau wie in der App eingestellt.");
}

HostSettings::HostSettings(QString configFolder, QString program, QProcessEnvironment session)
    : config_(std::move(configFolder)), program_(std::move(program)), session_(std::move(session)) {}

QString HostSettings::settingsFile() const {
    return QDir(config_).filePath(QStringLiteral("Corvane/tickora-widget.conf"));
}

QString HostSettings::autostartFile() const {
    return QDir(config_).filePath(QStringLiteral("autostart/de.velmor.corvane.widget.desktop"));
}

HostState HostSettings::load() const {
    // Left behind by a copy that was killed while it wrote.
    removeStrayTemporariesOf(settingsFile(), iniFileKind(hostLayout()));
    // The entry is never written through a link (one to the launcher in
    // /usr/share is common): only its own folder can hold our leftovers.
    removeStrayTemporaries(QFileInfo(autostartFile()).absolutePath(), QFileInfo(autostartFile()).fileName());

    HostState state;
    const QHash<QString, QString> settings = readIniGroup(settingsFile(), hostLayout().group);
    if (auto family = familyFromKey(settings.value(QLatin1String(kFamilyKey)))) state.family = *family;
    const std::optional<int> x = intValue(settings, kXKey);
    const std::optional<int> y = intValue(settings, kYKey);
    if (x && y) state.position = QPoint(*x, *y);
    state.autostart = autostartEnabled();
    return state;
}

bool HostSettings::autostartEnabled() const {
    const DesktopEntry entry = DesktopEntry::read(autostartFile());
    return entry.startsProgram() && startsWidget(entry);
}

bool HostSettings::startsWidget(const DesktopEntry& entry) const {
    const std::optional<QString> exec = entry.value(QStringLiteral("Exec"));
    if (!exec) return false;
    LaunchContext context;
    context.environment = session_;
    // A launcher starts the program in the entry's Path=, else at home.
    context.workingFolder = entry.value(QStringLiteral("Path")).value_or(QString());
    if (context.workingFolder.isEmpty()) context.workingFolder = session_.value(QStringLiteral("HOME"));
    if (context.workingFolder.isEmpty()) context.workingFolder = QDir::homePath();
    context.entryFile = autostartFile();
    context.name = entry.value(QStringLiteral("Name")).value_or(QString());
    context.icon = entry.value(QStringLiteral("Icon")).value_or(QString());
    const std::optional<LaunchedProgram> launched = launchedProgram(*exec, context);
    if (!launched) return false;
    if (program_.contains(u'/')) return launched->file && sameProgramFile(*launched->file, program_);
    // Where this program lies is not known: only its name can tell.
    return !launched->named.contains(u'/') &&
           (launched->named == program_ || launched->named == QLatin1String(kProgramName));
}

bool HostSettings::save(const HostState& state, QString* reason) const {
    const QString folder = QFileInfo(settingsFile()).absolutePath();
    if (const int error = makeFolders(folder)) {
        if (reason) *reason = describeFolderNotMade(folder, error);
        return false;
    }
    QList<QPair<QString, QString>> entries{{QLatin1String(kFamilyKey), familyKey(state.family)}};
    if (state.position) {
        entries.append({QLatin1String(kXKey), QString::number(state.position->x())});
        entries.append({QLatin1String(kYKey), QString::number(state.position->y())});
    }
    entries.append({QLatin1String(kAutostartKey), state.autostart ? QStringLiteral("true") : QStringLiteral("false")});
    const WriteOutcome written = writeIniGroup(settingsFile(), hostLayout(), entries);
    if (!written.ok() && reason) *reason = describeFileError(written.error);
    return written.ok();
}

bool HostSettings::setAutostart(bool on, QString* reason) const {
    const auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    const QString path = autostartFile();
    const DesktopEntry old = DesktopEntry::read(path);
    // Nothing there starts the widget.
    if (!on && old.missing()) return true;
    // The folder first: when it cannot be there (a file in its place), the
    // entry cannot be read either, and the folder is what the user must fix.
    const QString folder = QFileInfo(path).absolutePath();
    if (const int error = makeFolders(folder)) return fail(describeFolderNotMade(folder, error));
    if (!old.lines() && !old.replaceable()) return fail(inFolder(describeFileError(old.error()), folder));
    // What a link leads to is not ours to carry over: a foreign entry's
    // Name and keys would end up in ours, and switched off, without an Exec.
    // Our own whole entry replaces the link; its target stays as it was.
    const QStringList base = old.isLink() ? QStringList() : old.lines().value_or(QStringList());

    DesktopEntry::Edit edit;
    const QList<std::pair<QString, QString>> needed{{QStringLiteral("Type"), QStringLiteral("Application")},
                                                    {QStringLiteral("Name"), QStringLiteral("Corvane-Widget")}};
    const std::pair<QString, QString> exec{QStringLiteral("Exec"), desktopExec(program_)};
    if (old.isLink() || !old.hasEntryGroup()) {
        // Nothing of an entry there yet: a whole one of ours.
        edit.set = needed;
        edit.set.append({{QStringLiteral("Comment"), widgetDescription()},
                         exec,
                         {QStringLiteral("Icon"), QStringLiteral("de.velmor.corvane")},
                         {QStringLiteral("Terminal"), QStringLiteral("false")},
                         {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")}});
    } else if (on) {
        // The user's own entry stays theirs: an Exec that starts this
        // widget already ("env LANG=de_DE.UTF-8 tickora-widget", arguments
        // of its own) stays as it is, and so does every other key.
        edit.add = needed;
        if (!startsWidget(old)) edit.set.append(exec);
    }
    // Switched off, an entry keeps everything and only says so: the desktop
    // treats Hidden=true as deleted, and switching on again finds what the
    // desktop or the user added still there.
    if (on)
        edit.switchOn = true;
    else
        edit.set.append({QStringLiteral("Hidden"), QStringLiteral("true")});

    // A link is replaced by the entry itself; what it led to stays as it was.
    const WriteOutcome written = replaceFile(path, DesktopEntry::edited(base, edit).toUtf8());
    if (!written.ok()) return fail(inFolder(describeFileError(written.error), folder));
    return true;
}

QString HostSettings::desktopExec(const QString& program) {
    // A line break cannot be quoted at all and would end the key: such a
    // path is left to the search path instead.
    if (program.isEmpty() || program.contains(u'\n') || program.contains(u'\r'))
        return QString::fromLatin1(kProgramName);
    // Quoted as an Exec argument, then escaped once more as a desktop-file
    // string; '%' would start a field code.
    QString quoted = QStringLiteral("\"");
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    QString escaped;
    for (QChar c : quoted) {
        if (c == u'\\') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace corvane
