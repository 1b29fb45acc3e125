#include "settings/display/DialGalleryCard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <memory>

#include "appmodel/AppModel.h"
#include "model/SettingsService.h"
#include "platform/AtomicFile.h"
#include "settings/display/DesignTile.h"
#include "settings/kit/ImportBusyRow.h"
#include "settings/kit/RevealInPage.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

namespace corvane {

namespace {
const int kImageTile = int(allCases<DialStyle>().size());
}

DialGalleryCard::DialGalleryCard(AppModel& model, QWidget* parent)
    : Card(QMargins(14, 12, 14, 12), parent), model_(model) {
    addWidget(new SectionTitle(tr("Standard-Zifferblatt"), this));
    auto* caption = new Caption(tr("Gilt für alle Uhren ohne eigenes Design."), this);
    caption->setContentsMargins(0, 0, 0, 8);
    // Full width: a wrapping text measured at another width loses lines.
    contentLayout()->addWidget(caption);

    auto* gridBox = new QWidget(this);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const DesignTile::Metrics metrics{70, 11, 6, 4, 0};
    std::vector<QString> titles;
    for (DialStyle style : allCases<DialStyle>()) titles.push_back(displayName(style));
    titles.push_back(tr("Eigenes Bild"));
    for (int i = 0; i < int(titles.size()); ++i) {
        auto* tile = new DesignTile(model_, titles[std::size_t(i)], metrics, gridBox);
        tiles_.push_back(tile);
        grid->addWidget(tile, i / 3, i % 3);
        connect(tile, &QAbstractButton::clicked, this, [this, i] {
            if (i == kImageTile)
                useOwnImage();
            else
                model_.setDefaultDialStyle(DialStyle(i));
        });
    }
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    contentLayout()->addWidget(gridBox);

    warning_ = new WarningText(std::nullopt, this);
    contentLayout()->addWidget(warning_);

    auto* imageRow = new QHBoxLayout;
    imageRow->setContentsMargins(0, 8, 0, 0);
    choose_ = new ThemedButton(tr("Bild auswählen …"), this);
    choose_->setNaturalSize(true);
    connect(choose_, &QAbstractButton::clicked, this, [this] {
        busy_->beginPick(choose_);
        model_.chooseSharedDialImage(choose_);
    });
    imageRow->addWidget(choose_);
    imageRow->addStretch(1);
    contentLayout()->addLayout(imageRow);
    busy_ = new ImportBusyRow(this);
    connect(busy_, &ImportBusyRow::cancelRequested, this, [this] { model_.cancelSharedImageImport(); });
    busy_->setFocusReturn(choose_);
    contentLayout()->addWidget(busy_);
    // Why the image picked last could not be taken over.
    importProblem_ = new WarningText(std::nullopt, this);
    contentLayout()->addWidget(importProblem_);

    auto* formats =
        new Caption(tr("JPG, PNG oder HEIC. Das Bild wird proportional skaliert und mittig rund zugeschnitten."), this);
    formats->setContentsMargins(0, 6, 0, 0);
    contentLayout()->addWidget(formats);

    connect(&model_, &AppModel::settingsChanged, this, &DialGalleryCard::refresh);
    connect(&model_, &AppModel::dialImageChanged, this, &DialGalleryCard::refresh);
    connect(&model_, &AppModel::importProblemsChanged, this, &DialGalleryCard::refresh);
    connect(&model_, &AppModel::importsInProgressChanged, this, &DialGalleryCard::refresh);
    // A refusal from before the page was built is no news to bring into view.
    shownProblem_ = model_.sharedImageImportProblem();
    refresh();
}

int DialGalleryCard::selectedTile() const {
    const AppSettings& s = model_.settings();
    return s.useCustomDial ? kImageTile : int(s.dialStyle);
}

void DialGalleryCard::useOwnImage() {
    const std::optional<QString> path = model_.settings().dialImagePath;
    if (!path || path->isEmpty()) {
        chooseOwnImage();
        return;
    }
    // A click while the look runs waits for its answer, as the first did.
    if (lookingForImage_) return;
    lookingForImage_ = true;
    // The look goes to the write queue: a network home that does not
    // answer holds the answer, not the window.
    auto there = std::make_shared<bool>(false);
    QPointer<DialGalleryCard> self(this);
    model_.settingsService().runOnWriteQueue([file = *path, there] { *there = stampOf(file).regular; },
                                             [self, file = *path, there] {
                                                 if (self) self->ownImageLooked(file, *there);
                                             });
}

void DialGalleryCard::ownImageLooked(const QString& path, bool there) {
    lookingForImage_ = false;
    // The image is reused without asking only while it is still the one
    // stored.
    if (there && model_.settings().dialImagePath == path) {
        model_.editSettings([](AppSettings& next) { next.useCustomDial = true; });
        return;
    }
    chooseOwnImage();
}

void DialGalleryCard::chooseOwnImage() {
    // Before the hold: the panel gives the keyboard back to the tile.
    DesignTile* tile = tiles_[std::size_t(kImageTile)];
    busy_->beginPick(tile);
    model_.chooseSharedDialImage(tile);
}

void DialGalleryCard::refresh() {
    const AppSettings& s = model_.settings();
    const int selected = selectedTile();
    for (int i = 0; i < int(tiles_.size()); ++i) {
        DialPreview::Look look;
        if (i == kImageTile) {
            if (model_.dialImage()) {
                look.style = s.dialStyle;
                look.image = *model_.dialImage();
            } else {
                look.placeholder = true;
                look.placeholderSymbol = 22;
            }
        } else {
            look.style = DialStyle(i);
            look.backgroundFace = true;
        }
        tiles_[std::size_t(i)]->preview()->setLook(look);
        tiles_[std::size_t(i)]->setSelected(i == selected);
    }
    warning_->setWarning(model_.dialImageWarning());
    // Whether the picture is still there is asked off this thread; the
    // warning follows once it is known.
    if (s.useCustomDial) model_.lookAtPicture(s.dialImagePath);
    const std::optional<QString> problem = model_.sharedImageImportProblem();
    importProblem_->setWarning(problem);
    busy_->setFileName(model_.sharedImageImportInProgress());
    // Under "Bild auswählen …" at the bottom of the view, the refusal would
    // appear where the user does not look.
    if (problem && problem != shownProblem_) revealInPage(importProblem_);
    shownProblem_ = problem;
}

}  // namespace corvane
