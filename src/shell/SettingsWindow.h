#pragma once

#include <QHash>
#include <QWidget>
#include <optional>

#include "platform/ReportedPlace.h"

namespace corvane {

class AppModel;

// The second window, beside the clock window. Its pages come with the
// settings screens; until then it holds a plain page. Closing it and Esc
// inside it tell the model that the settings are closed.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 940;
    static constexpr int kHeight = 640;
    static constexpr int kMinWidth = 820;
    static constexpr int kMinHeight = 520;

    SettingsWindow(AppModel& model, QString stateFile);
    ~SettingsWindow() override;

    // Puts the window where it stood last time, at the size it had; false
    // when it never stood anywhere known (its size may still be restored).
    bool restoreFrame();
    // Stores the frame on the settings' write queue, so no window waits for
    // the disk; a failure goes to the log, as one at quit when `atQuit`. The
    // size is always stored; the place only as the window system reported it.
    void saveFrame(bool atQuit = false) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QHash<QString, QString> stored() const;

    AppModel& model_;
    QString stateFile_;
    bool closing_ = false;  // from the close until the hide it causes
    ReportedPlace place_;
};

}  // namespace corvane
