#pragma once

#include <QWidget>
#include <array>
#include <map>
#include <vector>

#include "model/Settings.h"
#include "settings/display/DialPreview.h"
#include "settings/kit/FittedLineEdit.h"
#include "shell/components/Card.h"


namespace corvane {

class AppModel;
class ClockDesignButton;
class IconButton;
class RowStack;
class ThemedButton;
class ThemedLabel;
class TimeZoneButton;

// The current time of a row's clock, "HH:mm:ss", repainted only when the
// second it shows changes.
class RowTime : public QWidget {
    Q_OBJECT
public:
    RowTime(AppModel& model, QWidget* parent = nullptr);
    // The clock's zone identifier, "" for the local time.
    void setZoneID(const QString& timeZoneID);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();

    ZoneSeconds seconds_;
    QString text_;
};

// One clock of the list: design button, zone button, label field, current
// time, and the move and remove buttons, with room for the card's number in
// front. The row belongs to the clock's id: when the clock moves, the row
// moves with everything open or typed in it. Where one line leaves the label
// field too little room, the field takes a second line under the zone button.
class ClockRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLabel = 30;

    ClockRow(AppModel& model, const ClockEntry& clock, QWidget* parent = nullptr);

    // The clock at position `index` of `count`, as the model has it now.
    void setClock(const ClockEntry& clock, int index, int count);
    const QString& clockID() const { return clockID_; }

    ClockDesignButton* designButton() const { return design_; }
    TimeZoneButton* zoneButton() const { return zone_; }
    FittedLineEdit* labelField() const { return label_; }
    RowTime* time() const { return time_; }
    IconButton* upButton() const { return up_; }
    IconButton* downButton() const { return down_; }
    IconButton* removeButton() const { return remove_; }
    // The row's controls in the order Tab visits them.
    std::array<QWidget*, 6> focusOrder() const;

    // Stores a typed label, cut to 30 characters, in the row's clock; nothing
    // when the clock is gone.
    void setLabel(const QString& text);

    // The width of the card's column of zone buttons.
    void setZoneColumn(int natural);

    // Whether the label field stands on a line of its own.
    bool wrapped() const { return wrapped_; }
    // The height of the first line, where the card's number stands.
    int lineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void wrappedChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    // The width of the row's parts but the label field, without the gaps.
    int partsWidth() const;
    // What the label field gets beside the others in a row `width` wide.
    int labelWidthInOneLine(int width) const;
    bool wrapsAt(int width) const;

    AppModel& model_;
    QString clockID_;
    int numberWidth_ = 0;
    bool wrapped_ = false;
    ClockDesignButton* design_;
    TimeZoneButton* zone_;
    FittedLineEdit* label_;
    RowTime* time_;
    IconButton* up_;
    IconButton* down_;
    IconButton* remove_;
};

// "Uhren & Zeitzonen": every clock of the settings in order, with adding,
// moving and removing. Rows are updated in place, never rebuilt, so typing
// in a row survives any change of the model.
class ClocksCard : public Card {
    Q_OBJECT
public:
    explicit ClocksCard(AppModel& model, QWidget* parent = nullptr);

    ThemedButton* addButton() const { return add_; }
    int rowCount() const;
    ClockRow* row(int index) const;
    ClockRow* rowFor(const QString& clockID) const;
    // "1.", "2.", …: they stand at the places, not on the rows, so a moving
    // row passes them by.
    ThemedLabel* number(int index) const;
    // The rows, which glide to their places after a change of the list.
    RowStack* rows() const { return rows_; }

private:
    void refresh();
    void alignZoneButtons();
    void chainFocus();

    AppModel& model_;
    ThemedButton* add_;
    RowStack* rows_;
    std::vector<ThemedLabel*> numbers_;
    std::map<QString, ClockRow*> byID_;
};

}  // namespace corvane
