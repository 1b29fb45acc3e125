#pragma once

#include <QDialog>

class QDialogButtonBox;

namespace corvane {

class ThemedLabel;

// "Über Corvane": the program's icon, name, version and what it is, in a box
// as large as its content needs.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    static QString versionText();
    static QString summary();

    QDialogButtonBox* buttons() const { return buttons_; }

private:
    QDialogButtonBox* buttons_;
};

}  // namespace corvane
