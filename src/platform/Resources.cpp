/*
 * Finds resource files by trying, in order, the CORVANE_RESOURCE_DIR override, the installed share
 * folder beside the executable and the source resources folder compiled in. Also turns a failed
 * read into a resource state.
 */
#include "platform/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AtomicFile.h"

namespace corvane {

namespace {

// /proc/self/exe works before a QCoreApplication exists, unlike
// QCoreApplication::applicationDirPath(); the catalogue may be read first
// from any thread.
QString executableFolder() {
    // Empty when the link cannot be read, and then the installed folder is skipped.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

}  // namespace

QString resourcePath(const QString& fileName) {
    const QByteArray overridden = qgetenv("CORVANE_RESOURCE_DIR");
    // The override wins even when the file is not in that folder.
    if (!overridden.isEmpty()) return QDir(QFile::decodeName(overridden)).filePath(fileName);

    const QString exeFolder = executableFolder();
    if (!exeFolder.isEmpty()) {
        const QString installed =
            QDir::cleanPath(exeFolder + QStringLiteral("/../share/corvane/") + fileName);
        if (QFileInfo::exists(installed)) return installed;
    }
    // This last path is returned without checking that the file exists.
    return QDir(QStringLiteral(CORVANE_SOURCE_RESOURCES)).filePath(fileName);
}

ResourceState stateOfFailedRead(const ReadOutcome& read) {
    if (read.tooLarge) return ResourceState::tooLarge;
    // A read that was too large counts as such even if it is also marked missing.
    return read.missing ? ResourceState::missing : ResourceState::unreadable;
}

}  // namespace corvane
