#include "settings/SoundEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "platform/Text.h"
#include "services/AudioService.h"
#include "settings/kit/Bindings.h"
#include "settings/kit/FormGrid.h"
#include "settings/kit/ImportBusyRow.h"
#include "settings/kit/RevealInPage.h"
#include "settings/kit/ReflowRow.h"
#include "settings/kit/WrappingCheckBox.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"

namespace corvane {

SoundEditor::SoundEditor(AppModel& model, SoundSlot slot, QWidget* parent)
    : QWidget(parent), model_(model), slot_(slot) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    grid_ = new FormGrid(6, this);
    grid_->setLabelWidth(80);

    source_ = fitToEntries(new QComboBox);
    source_->setAccessibleName(tr("Alarmton-Quelle"));
    source_->addItem(tr("Systemklang"), int(SoundSource::system));
    source_->addItem(tr("Eigene MP3-Datei"), int(SoundSource::customFile));
    source_->addItem(tr("Integrierter Standardalarm"), int(SoundSource::builtIn));
    connect(source_, &QComboBox::activated, this, [this](int index) {
        const auto value = SoundSource(source_->itemData(index).toInt());
        editSound([&](SoundSettings& s) { s.source = value; });
    });
    grid_->addRow(tr("Alarmton"), source_);

    choice_ = new QWidget;
    auto* choiceBox = new QHBoxLayout(choice_);
    choiceBox->setContentsMargins(0, 0, 0, 0);
    builtInCaption_ = new Caption(tr("Synthetischer Signalton (immer verfügbar)"));
    builtInCaption_->setMinimumHeight(30);
    choiceBox->addWidget(builtInCaption_, 1);
    systemSound_ = fitToColumn(new QComboBox);
    systemSound_->setAccessibleName(tr("Systemklang"));
    connect(systemSound_, &QComboBox::activated, this, [this](int index) {
        const QString name = systemSound_->itemData(index).toString();
        editSound([&](SoundSettings& s) { s.systemSoundName = name; });
    });
    choiceBox->addWidget(systemSound_, 1);
    fileRow_ = new QWidget;
    // The whole name, never cut: beside the button while it fits there on
    // one line, else on a line of its own above it, wrapped where it must.
    fileLabel_ = new ThemedLabel(QString(), 13, QFont::Normal, ThemedLabel::Tone::foreground);
    fileLabel_->setWordWrap(true);
    browse_ = new ThemedButton(tr("Durchsuchen …"));
    browse_->setNaturalSize(true);
    connect(browse_, &QAbstractButton::clicked, this, [this] {
        busy_->beginPick(browse_);
        model_.chooseAlarmSoundFile(slot_, browse_);
    });
    (new ReflowLayout(fileLabel_, browse_, 8, fileRow_))->setBesideOnlyOnOneLine(true);
    choiceBox->addWidget(fileRow_, 1);
    choiceBox->addStretch(0);
    grid_->addRow(choice_);

    busy_ = new ImportBusyRow;
    connect(busy_, &ImportBusyRow::cancelRequested, this, [this] { model_.cancelSoundImport(slot_); });
    busy_->setFocusReturn(browse_);
    busyRow_ = grid_->addRow(busy_);

    // Why the file picked last could not be taken over, under the row it
    // was picked in.
    importProblem_ = new WarningText;
    importRow_ = grid_->addRow(importProblem_);

    warning_ = new WarningText;
    warningRow_ = grid_->addRow(warning_);

    auto* volumeRow = new QWidget;
    auto* volumeBox = new QHBoxLayout(volumeRow);
    volumeBox->setContentsMargins(0, 0, 0, 0);
    volume_ = new QSlider(Qt::Horizontal);
    volume_->setRange(0, 100);
    volume_->setSingleStep(1);
    volume_->setPageStep(10);
    volume_->setAccessibleName(tr("Lautstärke"));
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        editSound([&](SoundSettings& s) { s.volume = value; });
    });
    volumeBox->addWidget(volume_, 1);
    volumeText_ = new QLabel;
    volumeText_->setFixedWidth(44);
    volumeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    volumeBox->addWidget(volumeText_);
    grid_->addRowWithTopMargin(2, tr("Lautstärke"), volumeRow);
    column->addWidget(grid_);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 10, 0, 0);
    loop_ = new WrappingCheckBox(tr("Endlos wiederholen"));
    connect(loop_, &QCheckBox::clicked, this, [this](bool on) { editSound([&](SoundSettings& s) { s.loop = on; }); });
    bottom->addWidget(loop_, 1);
    test_ = new ThemedButton;
    test_->setFixedWidth(110);
    test_->setToolTip(tr("Alarmton testen / Test beenden"));
    connect(test_, &QAbstractButton::clicked, this, [this] { model_.previewSound(slot_); });
    bottom->addWidget(test_);
    column->addLayout(bottom);
    // Why the last test here could not play; gone with the next clean test.
    previewProblem_ = new WarningText(std::nullopt, this);
    column->addWidget(previewProblem_);

    connect(&model_, &AppModel::settingsChanged, this, &SoundEditor::refresh);
    connect(&model_.audio(), &AudioService::previewOwnerChanged, this, &SoundEditor::refreshTestButton);
    connect(&model_, &AppModel::previewProblemChanged, this,
            [this] { previewProblem_->setWarning(model_.previewProblem(slot_)); });
    connect(&model_, &AppModel::importProblemsChanged, this, &SoundEditor::refresh);
    connect(&model_, &AppModel::importsInProgressChanged, this, &SoundEditor::refresh);
    // A refusal from before the editor was built is no news to bring into view.
    shownImportProblem_ = model_.soundImportProblem(slot_);
    refresh();
    refreshTestButton();
    previewProblem_->setWarning(model_.previewProblem(slot_));
}

QString SoundEditor::displayName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

bool SoundEditor::warningShown() const { return grid_->isRowVisible(warningRow_); }
bool SoundEditor::importProblemShown() const { return grid_->isRowVisible(importRow_); }

template <typename Edit>
void SoundEditor::editSound(Edit&& edit) {
    if (!model_.sound(slot_)) return;
    model_.editSettings([&](AppSettings& next) {
        SoundSettings& s = slot_.kind == SoundSlot::Kind::alarm ? next.alarms[std::size_t(slot_.index)].sound
                                                                 : next.countdowns[std::size_t(slot_.index)].sound;
        edit(s);
    });
}

void SoundEditor::refresh() {
    const SoundSettings* sound = model_.sound(slot_);
    setEnabled(sound != nullptr);
    if (!sound) return;

    const int sourceIndex = source_->findData(int(sound->source));
    if (source_->currentIndex() != sourceIndex) {
        const QSignalBlocker block(source_);
        source_->setCurrentIndex(sourceIndex);
    }
    builtInCaption_->setVisible(sound->source == SoundSource::builtIn);
    systemSound_->setVisible(sound->source == SoundSource::system);
    fileRow_->setVisible(sound->source == SoundSource::customFile);
    if (sound->source == SoundSource::system) refreshSystemSounds(sound->systemSoundName);

    // A copy by the name of the file the user picked (where and under what
    // name the program keeps it is its own business); a file of the user's
    // own by its name, and where it lies in the tooltip.
    const QString path = sound->customFilePath.value_or(QString());
    const std::optional<QString> picked = path.isEmpty() ? std::nullopt : model_.pickedFileName(path);
    const QString shown = path.isEmpty() ? tr("Keine Datei ausgewählt") : picked.value_or(QFileInfo(path).fileName());
    if (fileLabel_->text() != shown) {
        fileLabel_->setText(shown);
        fileLabel_->setAccessibleName(shown);
        fileLabel_->updateGeometry();
    }
    fileLabel_->setToolTip(path.isEmpty() ? QString() : picked.value_or(path));

    busy_->setFileName(sound->source == SoundSource::customFile ? model_.soundImportInProgress(slot_)
                                                                : std::nullopt);
    grid_->setRowVisible(busyRow_, busy_->busy());

    const std::optional<QString> importProblem =
        sound->source == SoundSource::customFile ? model_.soundImportProblem(slot_) : std::nullopt;
    importProblem_->setWarning(importProblem);
    grid_->setRowVisible(importRow_, importProblem.has_value());
    // Under a file row at the bottom of the view, the refusal would appear
    // where the user does not look.
    if (importProblem && importProblem != shownImportProblem_) revealInPage(importProblem_);
    shownImportProblem_ = importProblem;

    refreshWarning(*sound);

    const int volume = int(std::clamp<qint64>(sound->volume, 0, 100));
    if (volume_->value() != volume) {
        const QSignalBlocker block(volume_);
        volume_->setValue(volume);
    }
    volumeText_->setText(QStringLiteral("%1\u00A0%").arg(sound->volume));
    if (loop_->isChecked() != sound->loop) {
        const QSignalBlocker block(loop_);
        loop_->setChecked(sound->loop);
    }
}

namespace {

// What the fallback warning depends on, beyond the file itself.
bool sameChoice(const SoundSettings& a, const SoundSettings& b) {
    return a.source == b.source && a.systemSoundName == b.systemSoundName && a.customFilePath == b.customFilePath;
}

// Whether the warning needs a look at a file: the tone, or an own file not
// chosen, are judged by the settings alone.
bool needsLook(const SoundSettings& sound) {
    return sound.source == SoundSource::system ||
           (sound.source == SoundSource::customFile && sound.customFilePath && !sound.customFilePath->isEmpty());
}

}  // namespace

void SoundEditor::showWarning(const std::optional<QString>& warning) {
    warning_->setWarning(warning);
    grid_->setRowVisible(warningRow_, warning.has_value());
}

void SoundEditor::refreshWarning(const SoundSettings& sound) {
    if (!needsLook(sound)) {
        warningFor_ = sound;
        showWarning(AudioService::fallbackWarning(sound));
        return;
    }
    // A warning about another file is no longer true; one about this file
    // stays until the look says otherwise.
    if (!warningFor_ || !sameChoice(*warningFor_, sound)) {
        warningFor_.reset();
        showWarning(std::nullopt);
    }
    lookForWarning(sound);
}

void SoundEditor::lookForWarning(const SoundSettings& sound) {
    if (lookingForWarning_) {
        lookAgain_ = true;
        return;
    }
    lookingForWarning_ = true;
    // The look goes to the write queue: a network home that does not answer
    // holds the warning, not every window.
    auto warning = std::make_shared<std::optional<QString>>();
    QPointer<SoundEditor> self(this);
    model_.settingsService().runOnWriteQueue(
        [sound, warning] { *warning = AudioService::fallbackWarning(sound); },
        [self, sound, warning] {
            if (self) self->warningLooked(sound, *warning);
        });
}

void SoundEditor::warningLooked(const SoundSettings& looked, const std::optional<QString>& warning) {
    lookingForWarning_ = false;
    const SoundSettings* now = model_.sound(slot_);
    if (now && needsLook(*now) && sameChoice(*now, looked)) {
        warningFor_ = looked;
        showWarning(warning);
    }
    if (std::exchange(lookAgain_, false) && now && needsLook(*now)) lookForWarning(*now);
}

void SoundEditor::refreshSystemSounds(const QString& stored) {
    const QStringList& sounds = AudioService::systemSounds();
    const std::optional<QString> extra =
        sounds.contains(stored) ? std::nullopt : std::optional<QString>(stored);
    if (!systemListBuilt_ || extra != extraSystemEntry_) {
        // The folders are read once per run; only the extra entry for a
        // stored name they do not hold can change the list.
        const QSignalBlocker block(systemSound_);
        systemSound_->clear();
        if (extra) systemSound_->addItem(displayName(*extra), *extra);
        for (const QString& name : sounds) systemSound_->addItem(displayName(name), name);
        extraSystemEntry_ = extra;
        systemListBuilt_ = true;
    }
    const int index = systemSound_->findData(stored);
    if (systemSound_->currentIndex() != index) {
        const QSignalBlocker block(systemSound_);
        systemSound_->setCurrentIndex(index);
    }
}

void SoundEditor::refreshTestButton() {
    const bool playing = model_.audio().isOwner(AudioChannel::preview, slot_.id());
    test_->setText(playing ? tr("■  Stopp") : tr("▶  Testen"));
    test_->setAccessibleName(test_->text());
}

}  // namespace corvane
