#include "shell/SettingsWindow.h"

#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "appmodel/AppModel.h"
#include "model/SettingsService.h"
#include "platform/AtomicFile.h"
#include "platform/DisplayServer.h"
#include "platform/IniFile.h"
#include "platform/QuitLog.h"
#include "platform/Text.h"
#include "shell/ViewFactories.h"
#include "shell/components/OwnWindows.h"
#include "shell/components/TextLines.h"

namespace corvane {

namespace {
// The frame file's one key.
QString geometryKey() {
    return SettingsService::windowStateLayout().keys.front();
}
}  // namespace

SettingsWindow::SettingsWindow(AppModel& model, QString stateFile)
    : QWidget(nullptr, Qt::Window), model_(model), stateFile_(std::move(stateFile)) {
    setWindowTitle(tr("Einstellungen – Corvane"));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    if (const ViewFactory& makeRoot = viewFactories().settingsRoot) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeRoot(model_, this));
        return;
    }
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new SectionTitle(tr("Einstellungen")));
    layout->addStretch(1);
}

SettingsWindow::~SettingsWindow() = default;

namespace {

// What QWidget::saveGeometry() writes (its layout 3, Qt 5.12 on), read so
// that only the place in it can be kept while the size changes.
struct SavedGeometry {
    static constexpr quint32 kMagic = 0x1D9D0CB;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    qint32 screen = 0;
    quint8 maximized = 0, fullScreen = 0;
    qint32 screenWidth = 0;
    QRect client;

    static std::optional<SavedGeometry> read(const QByteArray& bytes) {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_0);
        quint32 magic = 0;
        SavedGeometry g;
        in >> magic >> g.major >> g.minor;
        if (magic != kMagic || g.major != 3) return std::nullopt;
        in >> g.frame >> g.normal >> g.screen >> g.maximized >> g.fullScreen >> g.screenWidth >> g.client;
        if (in.status() != QDataStream::Ok) return std::nullopt;
        return g;
    }
    void moveBy(QPoint by) {
        frame.translate(by);
        normal.translate(by);
        client.translate(by);
    }
    QByteArray bytes() const {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << kMagic << major << minor << frame << normal << screen << maximized << fullScreen << screenWidth
               << client;
        return out;
    }
};

}  // namespace

QByteArray SettingsWindow::storedGeometry() const {
    const QString hex =
        readIniGroup(stateFile_, SettingsService::windowStateLayout().group).value(geometryKey());
    return QByteArray::fromHex(hex.toLatin1());
}

bool SettingsWindow::restoreFrame() {
    const QByteArray geometry = storedGeometry();
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

std::optional<QString> SettingsWindow::saveFrame() const {
    QByteArray geometry = saveGeometry();
    if (!windowPositionsKnown()) {
        // The place the window system reports here is none (0,0): keep the
        // one stored where it was known, with the size the user gave it.
        // Nothing stored yet: no place to keep, and none to make up.
        const std::optional<SavedGeometry> stored = SavedGeometry::read(storedGeometry());
        std::optional<SavedGeometry> now = SavedGeometry::read(geometry);
        if (!stored || !now) return std::nullopt;
        now->moveBy(stored->frame.topLeft() - now->frame.topLeft());
        geometry = now->bytes();
    }
    // Hex keeps the value a plain INI word. A frame that cannot be stored
    // costs only the window's place next time; the old one stays whole.
    const QString failed =
        tr("Größe und Position des Einstellungsfensters konnten nicht gespeichert werden: ");
    if (const int error = makeFolders(QFileInfo(stateFile_).absolutePath()))
        return failed + describeFileError(error);
    const WriteOutcome written = writeIniGroup(stateFile_, SettingsService::windowStateLayout(),
                                               {{geometryKey(), QString::fromLatin1(geometry.toHex())}});
    if (written.ok()) return std::nullopt;
    return failed + describeFileError(written.error);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // With a dialog or panel of a page open, Esc that lands here (the
        // window that last had the focus) is the user's answer to that
        // dialog, not a wish to leave the settings.
        if (passKeyToOwnWindow(this, event)) return;
        if (swallowHeldEscape(event)) return;
        // Esc closes the settings, not the clock window.
        if (model_.isSettingsOpen()) {
            model_.setSettingsOpen(false);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    closing_ = true;
    // The window stays (hidden) and every save writes its whole frame: the
    // next close or the quit stores it after all.
    if (const std::optional<QString> failure = saveFrame()) logFailure(*failure);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    closing_ = false;
    QWidget::showEvent(event);
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimised, the settings are still open; closed from the dock or task
    // bar while minimised, they are not.
    const bool closing = std::exchange(closing_, false);
    if (isMinimized() && !closing) return;
    // Nothing of a page stays behind on screen (a colour dialog still
    // editing, a panel with its clock marked, a file dialog's modal loop)
    // once the settings are gone.
    closeOwnWindows(this);
    // However the window went away, the clock stops highlighting the clock
    // whose design was being edited, and the model knows it is closed.
    model_.setHighlightedClockID(std::nullopt);
    if (model_.isSettingsOpen()) model_.setSettingsOpen(false);
}

}  // namespace corvane
