#include "shell/SettingsWindow.h"

#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "appmodel/AppModel.h"
#include "model/SettingsService.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/QuitLog.h"
#include "platform/Text.h"
#include "shell/ViewFactories.h"
#include "shell/components/OwnWindows.h"
#include "shell/components/TextLines.h"

namespace corvane {

namespace {
// The frame file's keys: Qt's own record of the frame, which holds a place,
// and the size alone, which is kept where no place is known.
QString geometryKey() {
    return SettingsService::windowStateLayout().keys.at(0);
}
QString sizeKey() {
    return SettingsService::windowStateLayout().keys.at(1);
}

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

std::optional<QSize> sizeFrom(const QString& text) {
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2) return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    // Far beyond any screen: a broken file, not a size.
    constexpr int kLimit = 100'000;
    if (!okW || !okH || w <= 0 || h <= 0 || w > kLimit || h > kLimit) return std::nullopt;
    return QSize(w, h);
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

QHash<QString, QString> SettingsWindow::stored() const {
    return readIniGroup(stateFile_, SettingsService::windowStateLayout().group);
}

bool SettingsWindow::restoreFrame() {
    const QHash<QString, QString> frame = stored();
    const QByteArray geometry = QByteArray::fromHex(frame.value(geometryKey()).toLatin1());
    // Every save that keeps a place puts the size of the moment in it.
    if (!geometry.isEmpty() && restoreGeometry(geometry)) return true;
    // Saved only where no place was ever known: the size all the same, as
    // far as the screen holds it.
    if (std::optional<QSize> size = sizeFrom(frame.value(sizeKey()))) {
        if (const QScreen* s = screen()) size = size->boundedTo(s->availableGeometry().size());
        resize(size->expandedTo(minimumSize()));
    }
    return false;
}

namespace {

// Reads what is stored, puts the frame of the moment in it and writes it
// back: on the write queue, touching nothing of the window.
std::optional<QString> storeFrame(const QString& stateFile, const QByteArray& frame,
                                  const std::optional<QPoint>& reportedPlace, QSize size) {
    const QHash<QString, QString> before = readIniGroup(stateFile, SettingsService::windowStateLayout().group);
    QString geometry = before.value(geometryKey());
    if (std::optional<SavedGeometry> now = SavedGeometry::read(frame)) {
        // A place only where the window system reported one: where it
        // reports none (native Wayland, 0,0) or has not carried out the
        // program's own placing, the place stored where it was known stays,
        // with the size the user gave the window. Nothing stored yet: no
        // place to keep, and none to make up.
        std::optional<QPoint> shift;
        if (reportedPlace)
            shift = *reportedPlace - now->client.topLeft();
        else if (const std::optional<SavedGeometry> old = SavedGeometry::read(QByteArray::fromHex(geometry.toLatin1())))
            shift = old->frame.topLeft() - now->frame.topLeft();
        if (shift) {
            now->moveBy(*shift);
            geometry = QString::fromLatin1(now->bytes().toHex());
        }
    }
    QList<QPair<QString, QString>> entries;
    // Hex keeps the value a plain INI word.
    if (!geometry.isEmpty()) entries.append({geometryKey(), geometry});
    entries.append({sizeKey(), sizeText(size)});
    // A frame that cannot be stored costs only the window's place and size
    // next time; the old one stays whole.
    const QString failed =
        SettingsWindow::tr("Größe und Position des Einstellungsfensters konnten nicht gespeichert werden: ");
    if (const int error = makeFolders(QFileInfo(stateFile).absolutePath())) return failed + describeFileError(error);
    const WriteOutcome written = writeIniGroup(stateFile, SettingsService::windowStateLayout(), entries);
    if (written.ok()) return std::nullopt;
    return failed + describeFileError(written.error);
}

}  // namespace

void SettingsWindow::saveFrame(bool atQuit) const {
    // The file is read and written on the write queue, which the quit waits
    // for within its bound; told there, a failure reaches the log even when
    // no event loop is left to hear of it.
    model_.settingsService().runOnWriteQueue(
        [stateFile = stateFile_, frame = saveGeometry(), place = place_.position(), size = normalGeometry().size(),
         atQuit] {
            if (const std::optional<QString> failure = storeFrame(stateFile, frame, place, size))
                atQuit ? logFailureAtQuit(*failure) : logFailure(*failure);
        },
        {});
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
    saveFrame();
}

void SettingsWindow::showEvent(QShowEvent* event) {
    closing_ = false;
    QWidget::showEvent(event);
    place_.watch(windowHandle());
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
