#pragma once

// Under the control that picked a file: while its copy runs, the file's
// name, a busy bar and a button that cancels the copy. Hidden, and taking no
// space, while nothing is copied there. It asks for no more width than the
// bar and the button: in a narrow column they go under the name rather than
// widen the column.

#include <QPointer>
#include <QWidget>
#include <optional>

class QProgressBar;

namespace corvane {

class Caption;
class ReflowLayout;
class ThemedButton;

class ImportBusyRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 64;

    explicit ImportBusyRow(QWidget* parent = nullptr);

    // The file being copied, or none.
    void setFileName(const std::optional<QString>& name);
    bool busy() const { return busy_; }

    // Where the keyboard goes when the row goes while it had it (its
    // "Abbrechen" pressed, or the copy done): the control the file was picked
    // with, not whatever comes next in the window.
    void setFocusReturn(QWidget* control) { focusReturn_ = control; }
    // A file is about to be picked with `picker`, by mouse or by keyboard:
    // it takes the keyboard now (a tile takes none on a click), so the file
    // dialog gives it back there, not to a control that had it before and
    // whose Space would change what the copy is for; the row's "Abbrechen"
    // comes next after it in the Tab order, and the keyboard returns to it
    // when the row goes.
    void beginPick(QWidget* picker);

    // The name stays beside the bar and "Abbrechen", wrapping onto lines
    // of its own there, as long as a short line of it fits: the row keeps
    // the height of a line or two. By default the name goes above them once
    // it would wrap.
    void setNameBesideControls(bool beside);

    // For the pages' tests.
    Caption* label() const { return label_; }
    ThemedButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void cancelRequested();

private:
    ReflowLayout* row_;
    QProgressBar* bar_;
    Caption* label_;
    ThemedButton* cancel_;
    QPointer<QWidget> focusReturn_;
    bool busy_ = false;
};

}  // namespace corvane
