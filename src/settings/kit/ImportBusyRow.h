#pragma once

// Under the control that picked a file: while its copy runs, a busy bar, the
// file's name and a button that cancels the copy. Hidden, and taking no
// space, while nothing is copied there.

#include <QWidget>
#include <optional>

class QProgressBar;

namespace corvane {

class Caption;
class ThemedButton;

class ImportBusyRow : public QWidget {
    Q_OBJECT
public:
    explicit ImportBusyRow(QWidget* parent = nullptr);

    // The file being copied, or none.
    void setFileName(const std::optional<QString>& name);
    bool busy() const { return busy_; }

    // For the pages' tests.
    Caption* label() const { return label_; }
    ThemedButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void cancelRequested();

private:
    QProgressBar* bar_;
    Caption* label_;
    ThemedButton* cancel_;
    bool busy_ = false;
};

}  // namespace corvane
