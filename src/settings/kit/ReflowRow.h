#pragma once

#include <QLayout>

namespace corvane {

// A text and the button that goes with it (a file name and "Durchsuchen …",
// a station and "Suchen …"): side by side while the text gets at least its
// minimum width there, else the button moves under the text, so neither is
// cut in a narrow column. The text takes what the button leaves. When one of
// the two is deleted, the other has the row to itself.
class ReflowLayout : public QLayout {
    Q_OBJECT
public:
    ReflowLayout(QWidget* text, QWidget* button, int spacing, QWidget* parent);
    ~ReflowLayout() override;

    // Whether the button stands beside the text at `width`.
    bool sideBySide(int width) const;
    // For a text that wraps: beside the button only while it takes one
    // line; where it would wrap, it takes the whole width above the button.
    void setBesideOnlyOnOneLine(bool oneLine);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // What the text gets beside the button in a row of `inner` width.
    int textWidthBeside(int inner) const;

    // Either is null once Qt took it out (its widget was deleted or moved).
    QLayoutItem* text_ = nullptr;
    QLayoutItem* button_ = nullptr;
    bool oneLine_ = false;
};

}  // namespace corvane
