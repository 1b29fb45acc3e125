// A dial picture draws the same wherever it shows (a clock row's design
// button, the gallery's image tile, the design panel, the clock window),
// whatever pixel format its file holds.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "DisplayHost.h"
#include "PictureFixtures.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/DesignTile.h"
#include "settings/display/DialGalleryCard.h"
#include "shell/views/ClockView.h"
#include "shell/views/RootView.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Three points in the upper half of the dial, apart enough that the hands
// cover one of them at most; two must show the picture's colour.
bool drawsColour(QWidget* widget, const QRectF& dial, QColor wanted, std::string* seen) {
    const QImage shot = widget->grab().toImage();
    const double scale = shot.devicePixelRatio();
    const QPointF c = dial.center();
    const double d = dial.width();
    int matching = 0;
    for (const QPointF at : {c + QPointF(-d / 5, -d / 6), c + QPointF(d / 5, -d / 6), c + QPointF(0, -d / 4)}) {
        const QColor colour = shot.pixelColor(int(std::lround(at.x() * scale)), int(std::lround(at.y() * scale)));
        *seen += test::colourText(colour) + ' ';
        matching += test::looksLike(colour, wanted);
    }
    return matching >= 2;
}

}  // namespace

TEST(PictureFormats, EveryDrawingOfAPictureShowsItsColourWhateverItsPixelFormat) {
    QTemporaryDir pictures;
    for (const test::PictureFixture& f : test::writePictureFixtures(pictures.path())) {
        SCOPED_TRACE(f.what);
        DisplayHost h;
        ClockEntry own = clockIn("Europe/Berlin");
        own.dialStyle = DialStyle::classic;
        own.dialImagePath = f.fileName;
        AppSettings s = withClocks({clockIn("Asia/Tokyo"), own});
        s.displayMode = ClockDisplayMode::analog;
        s.useCustomDial = true;
        s.dialImagePath = f.fileName;
        // Every hand points down, clear of where the colour is looked at.
        h.clock.setWall(utcMs(2026, 3, 10, 5, 30, 30));
        AppModel& m = h.start(s);
        ModelHarness::settle();  // the pictures are read off the main thread
        ASSERT_TRUE(m.dialImage());

        std::string seen;
        auto* row = new ClockDesignButton(m, m.settings().clocks[1], 1);
        h.show(row, row->size());
        const QRectF rowDial = QRectF(row->preview()->geometry());
        EXPECT_TRUE(drawsColour(row, rowDial, f.shows, &seen)) << "row button: " << seen;

        seen.clear();
        row->click();  // opens its panel
        ModelHarness::settle();
        ClockDesignPanel* panel = row->panel();
        ASSERT_TRUE(panel->isVisible());
        DesignTile* panelTile = panel->tile(ClockDesignPanel::selectedTile(m.settings().clocks[1]));
        ASSERT_TRUE(panelTile->selected());
        EXPECT_TRUE(drawsColour(panelTile->preview(), panelTile->preview()->rect(), f.shows, &seen))
            << "design panel: " << seen;

        seen.clear();
        auto* gallery = new DialGalleryCard(m);
        h.show(gallery, QSize(400, 600));
        DialPreview* tile = gallery->tile(gallery->selectedTile())->preview();
        ASSERT_FALSE(tile->look().placeholder);
        EXPECT_TRUE(drawsColour(tile, tile->rect(), f.shows, &seen)) << "gallery tile: " << seen;
        delete gallery;

        // The clock window with the first clock alone, drawn with the
        // shared picture.
        seen.clear();
        m.editSettings([](AppSettings& next) { next.clocks.pop_back(); });
        auto* root = new RootView(m);
        h.show(root, QSize(460, 460));
        ModelHarness::settle();
        SingleAnalogClock* single = root->clockView()->singleAnalog();
        ASSERT_TRUE(single);
        // The face is drawn on a layer beneath the clock's own widget, which
        // places its dial when first painted.
        root->grab();
        const QRectF dial = single->dialRect().translated(single->mapTo(root, QPoint(0, 0)));
        EXPECT_TRUE(drawsColour(root, dial, f.shows, &seen)) << "clock window: " << seen;

    }
}
