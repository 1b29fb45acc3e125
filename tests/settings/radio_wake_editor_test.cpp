// The radio wake editor on a model with fake system services: fade entries,
// pasted wake links (with the name lookup against a loopback directory),
// the notices and the test button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QScreen>
#include <QTest>

#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "settings/DirectoryServer.h"
#include "settings/RadioWakeEditor.h"
#include "settings/StationPicker.h"
#include "shell/components/FocusRing.h"
#include "shell/components/TextLink.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using corvane::test::waitUntil;
using corvane::testing::DirectoryServer;
using corvane::testing::ModelHarness;
using Mode = AlarmSettings::RadioMode;
using Notice = RadioWakeEditor::Notice;

namespace {

// Fixture for the editor tests: the model harness, a loopback directory server that answers the
// name lookups, and a clipboard that the editor reads through a callback, so each test can set
// what a paste finds.
struct EditorFixture : ::testing::Test {
    ModelHarness h;
    DirectoryServer directory;
    std::optional<QString> clipboard;
    std::unique_ptr<RadioWakeEditor> editor;

    // Settings are written before the harness builds the model, so the model starts with `first`
    // as alarm 0, the alarm the editor is bound to. The editor is sized and shown so that
    // visibility checks and grabs have real geometry.
    AppModel& make(const AlarmSettings& first = {}) {
        AppSettings s = ModelHarness::quietSettings();
        s.alarms[0] = first;
        h.writeSettings(s);
        AppModel& m = h.make();
        RadioLinks links;
        // The lambda captures `this`, so each paste reads the current `clipboard`. Tests can
        // change it between pastes without building a new editor.
        links.clipboardText = [this] { return clipboard; };
        links.directory = directory.options();
        editor = std::make_unique<RadioWakeEditor>(m, 0, links);
        editor->resize(420, 400);
        editor->show();
        return m;
    }
    // Reads the live model settings, so after each edit it shows what the editor wrote.
    const AlarmSettings& alarm() { return h.model->settings().alarms[0]; }
    // The fade entries in combo order, used to check whether an extra first entry is present.
    std::vector<QString> fadeTexts() {
        std::vector<QString> out;
        for (int i = 0; i < editor->fadePicker()->count(); ++i) out.push_back(editor->fadePicker()->itemText(i));
        return out;
    }
};

// The baseline radio alarm is fade 30 and volume 70. The paste cases compare against these two
// numbers to see which values a link kept.
AlarmSettings radioAlarm(Mode mode, std::optional<QString> uuid = std::nullopt,
                         std::optional<QString> name = std::nullopt) {
    AlarmSettings a;
    a.wakeWithRadio = true;
    a.radioMode = mode;
    a.radioStationUUID = std::move(uuid);
    a.radioStationName = std::move(name);
    a.fadeSeconds = 30;
    a.radioVolume = 70;
    return a;
}

// Below 120 seconds the label counts seconds, so 100 stays "100 Sekunden". From 120 on it counts
// whole minutes rounded down: 150 gives 2 and 599 gives 9. Zero is the "Aus" label.
TEST(RadioWakeEditor, FadeLabels) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "Aus – sofort laut"},         {45, "In 45\u00A0Sekunden lauter"}, {100, "In 100\u00A0Sekunden lauter"},
        {120, "In 2\u00A0Minuten lauter"},     {150, "In 2\u00A0Minuten lauter"},  {599, "In 9\u00A0Minuten lauter"},
        {600, "In 10\u00A0Minuten lauter"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(RadioWakeEditor::fadeLabel(seconds), QString::fromUtf8(text)) << seconds;
}

// The cases fix the notice order. notInstalled beats everything. Next comes chooseStation, but
// only for station mode with no UUID at all; an empty UUID string is not treated as missing here.
// After that comes testFailed, and otherwise silence.
TEST(RadioWakeEditor, NoticePriority) {
    const AlarmSettings noStation = radioAlarm(Mode::station);
    const AlarmSettings emptyStation = radioAlarm(Mode::station, QString());
    const AlarmSettings random = radioAlarm(Mode::randomFavorite);
    struct Case {
        const AlarmSettings* alarm;
        bool installed;
        bool testFailed;
        Notice expected;
    };
    const Case cases[] = {
        {&noStation, false, true, Notice::notInstalled},  {&noStation, true, true, Notice::chooseStation},
        {&emptyStation, true, false, Notice::silence},     {&emptyStation, true, true, Notice::testFailed},
        {&random, true, true, Notice::testFailed},         {&random, true, false, Notice::silence},
        {&random, false, false, Notice::notInstalled},
    };
    // On failure, the message prints the mode as a number and the two flags, which tells the cases
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(RadioWakeEditor::noticeFor(*c.alarm, c.installed, c.testFailed), c.expected)
            << int(c.alarm->radioMode) << c.installed << c.testFailed;
}

// Slider values round half up to a whole number and are clamped to 1..100. For example, 42.5 gives
// 43, 0.0 gives 1, and 250.0 gives 100.
TEST(RadioWakeEditor, SliderValuesBecomeWholePerCentWithinRange) {
    for (auto [slider, stored] : {std::pair{42.5, 43}, {42.49, 42}, {0.0, 1}, {0.5, 1}, {100.4, 100}, {250.0, 100}})
        EXPECT_EQ(RadioWakeEditor::volumeFromSlider(slider), stored) << slider;
}

// A stored fade of 45 is not one of the seven fixed choices. It shows as an eighth entry at index
// 0 and is selected.
TEST_F(EditorFixture, AnOddStoredFadeIsShownAsAnExtraFirstEntryUntilAFixedOneIsChosen) {
    AlarmSettings a;
    a.fadeSeconds = 45;
    make(a);
    std::vector<QString> texts = fadeTexts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "In 45\u00A0Sekunden lauter");
    EXPECT_EQ(texts[1], "Aus – sofort laut");
    EXPECT_EQ(editor->fadePicker()->currentIndex(), 0);

    // Choose "In 3 Minuten lauter" as a user would.
    const int chosen = editor->fadePicker()->findText("In 3\u00A0Minuten lauter");
    ASSERT_GE(chosen, 0);
    // The choice is driven through `activated`, the signal a user's pick emits. After a fixed
    // value is chosen, the extra entry goes away and seven remain.
    Q_EMIT editor->fadePicker()->activated(chosen);
    EXPECT_EQ(alarm().fadeSeconds, 180);
    texts = fadeTexts();
    EXPECT_EQ(texts.size(), 7u);
    EXPECT_EQ(editor->fadePicker()->currentText(), "In 3\u00A0Minuten lauter");
}

// Each case checks one rule of the link. Numbers are clamped: fade 900 becomes 600, volume 0
// becomes 1, -5 becomes 0, and 250 becomes 100. Scheme, host and "random" are matched regardless
// of case, and surrounding whitespace is ignored. Values that do not parse as whole numbers
// ("abc", "1.5") keep the stored ones. A link without a station selects lastPlayed. A station id
// selects station mode and clears the name.
TEST_F(EditorFixture, PastedLinksAreLimitedAndKeepWhatTheyDoNotName) {
    struct Case {
        const char* link;
        Mode mode;
        qint64 fade;
        qint64 volume;
        std::optional<QString> uuid;
        std::optional<QString> name;
    };
    // Before each paste: alarm tone, station "keep" named "Behalten", fade 30, volume 70.
    const Case cases[] = {
        {"sonvela://play?station=random&fade=900&volume=0", Mode::randomFavorite, 600, 1, "keep", "Behalten"},
        {"  SONVELA://Play?fade=-5&volume=250\n", Mode::lastPlayed, 0, 100, "keep", "Behalten"},
        {"sonvela://play?station=RANDOM", Mode::randomFavorite, 30, 70, "keep", "Behalten"},
        {"sonvela://play?fade=abc&volume=1.5", Mode::lastPlayed, 30, 70, "keep", "Behalten"},
        {"sonvela://play?station=Ab-12&fade=60", Mode::station, 60, 70, "Ab-12", std::nullopt},
    };
    // Radio starts switched off, so every case also proves that a paste turns the radio on and
    // shows the radio rows.
    AlarmSettings start = radioAlarm(Mode::station, QStringLiteral("keep"), QStringLiteral("Behalten"));
    start.wakeWithRadio = false;
    make(start);
    directory.body = "[]";  // the lookup finds nothing, so the name stays empty
    for (const Case& c : cases) {
        // The alarm is reset before each paste so that no case builds on the one before.
        h.model->editSettings([&](AppSettings& s) { s.alarms[0] = start; });
        clipboard = QString::fromUtf8(c.link);
        editor->pasteWakeLink();
        EXPECT_TRUE(alarm().wakeWithRadio) << c.link;
        EXPECT_EQ(alarm().radioMode, c.mode) << c.link;
        EXPECT_EQ(alarm().fadeSeconds, c.fade) << c.link;
        EXPECT_EQ(alarm().radioVolume, c.volume) << c.link;
        EXPECT_EQ(alarm().radioStationUUID, c.uuid) << c.link;
        EXPECT_EQ(alarm().radioStationName, c.name) << c.link;
        EXPECT_EQ(editor->linkMessage(), "Weck-Link übernommen.") << c.link;
        EXPECT_TRUE(editor->radioRows()->isVisibleTo(editor.get())) << c.link;
    }
}

// None of these texts may count as a wake link. The list covers no text, empty text, the wrong
// scheme, the wrong path, a scheme without "//", plain words, a 1 MiB station id and control
// characters. Each must leave the alarm untouched and return within a second.
TEST_F(EditorFixture, AnythingButAWakeLinkChangesNothing) {
    const AlarmSettings start = radioAlarm(Mode::station, QStringLiteral("keep"), QStringLiteral("Behalten"));
    make(start);
    // The station value alone is 1024 * 1024 characters.
    QString huge = QStringLiteral("sonvela://play?station=") + QString(1024 * 1024, u'x');
    const QString controls = QStringLiteral("sonvela://play?station=a") + QChar(1) + QChar(2) + u'b' + QChar(0x7f) +
                             QChar(0) + QStringLiteral("&fade=5");
    const std::optional<QString> texts[] = {
        std::nullopt, QString(), QStringLiteral("https://play?station=x"), QStringLiteral("sonvela://open"),
        QStringLiteral("sonvela:play?station=x"), QStringLiteral("kein Link"), huge, controls,
    };
    for (const auto& text : texts) {
        clipboard = text;
        QElapsedTimer clock;
        clock.start();
        editor->pasteWakeLink();
        EXPECT_LT(clock.elapsed(), 1000);
        // The failure message is cut to 40 characters so the huge case does not flood the output.
        EXPECT_EQ(alarm(), start) << text.value_or("(none)").left(40).toStdString();
        EXPECT_EQ(editor->linkMessage(), "In der Zwischenablage ist kein Weck-Link von Sonvela.");
    }
    // Rejected texts must never reach the directory.
    EXPECT_EQ(directory.requestCount(), 0);
}

// `holdAnswers` keeps the server from answering until `release`, so the test can look at the
// editor while the lookup is still open.
TEST_F(EditorFixture, TheNameLookupFillsTheNameOnlyWhileTheAlarmHoldsThatStation) {
    make(radioAlarm(Mode::randomFavorite));
    directory.holdAnswers = true;
    directory.body = R"([{"stationuuid":"s-1","name":"  Radio Paloma\n"}])";

    clipboard = QStringLiteral("sonvela://play?station=s-1");
    editor->pasteWakeLink();
    ASSERT_TRUE(waitUntil([&] { return directory.requestCount() == 1; }));
    // The lookup asks the byuuid endpoint with the pasted id as the `uuids` query item.
    EXPECT_EQ(directory.path(0), "/json/stations/byuuid");
    EXPECT_EQ(directory.queryItem(0, "uuids"), "s-1");
    // Until the name comes the row shows the identifier, as a chosen station.
    EXPECT_EQ(editor->stationText().text(), "s-1");
    EXPECT_TRUE(editor->stationText().isPrimary());
    directory.release();
    ASSERT_TRUE(waitUntil([&] { return alarm().radioStationName.has_value(); }));
    // The returned name is trimmed of surrounding whitespace and newlines before it is stored.
    EXPECT_EQ(alarm().radioStationName, "Radio Paloma");
    EXPECT_EQ(editor->stationText().text(), "Radio Paloma");

    // A second link, then another station picked before its answer arrives.
    clipboard = QStringLiteral("sonvela://play?station=s-2");
    editor->pasteWakeLink();
    ASSERT_TRUE(waitUntil([&] { return directory.requestCount() == 2; }));
    // A second lookup is now pending when a different station is picked. Its late answer must not
    // replace the picked station or its name.
    Sonvela::Station other;
    other.stationuuid = QStringLiteral("s-3");
    other.name = QStringLiteral("Drei");
    editor->pickStation(other);
    // The body is changed before release so that the stale answer carries a name for s-2. An
    // overwrite would therefore show up as "Zwei".
    directory.body = R"([{"stationuuid":"s-2","name":"Zwei"}])";
    directory.release();
    // There is no state to wait for, since nothing may change, so a fixed wait gives the late
    // answer time to arrive.
    QTest::qWait(200);
    EXPECT_EQ(alarm().radioStationUUID, "s-3");
    EXPECT_EQ(alarm().radioStationName, "Drei");
}

// The editor is destroyed while its lookup is held. The name must still reach the model once the
// answer comes.
TEST_F(EditorFixture, ALookupThatEndsAfterTheEditorClosedStillNamesTheStation) {
    make(radioAlarm(Mode::station));
    directory.holdAnswers = true;
    directory.body = R"([{"stationuuid":"late","name":"Spät"}])";
    clipboard = QStringLiteral("sonvela://play?station=late");
    editor->pasteWakeLink();
    ASSERT_TRUE(waitUntil([&] { return directory.requestCount() == 1; }));
    editor.reset();
    directory.release();
    ASSERT_TRUE(waitUntil([&] { return alarm().radioStationName.has_value(); }));
    EXPECT_EQ(alarm().radioStationName, "Spät");
}

// A name without a UUID is shown, but not as a chosen station. The test button stays disabled and
// the notice asks for a station.
TEST_F(EditorFixture, StationRowAndTestButtonFollowTheStation) {
    make(radioAlarm(Mode::station, std::nullopt, QStringLiteral("Nur ein Name")));
    EXPECT_EQ(editor->stationText().text(), "Nur ein Name");
    EXPECT_FALSE(editor->stationText().isPrimary());
    EXPECT_FALSE(editor->testButton()->isEnabled());
    EXPECT_EQ(editor->notice(), Notice::chooseStation);

    // An edit made outside the editor is reflected in the row at once. With no name either, the
    // row shows the placeholder text.
    h.model->editSettings([](AppSettings& s) { s.alarms[0].radioStationName.reset(); });
    EXPECT_EQ(editor->stationText().text(), "Kein Sender gewählt");

    Sonvela::Station picked;
    picked.stationuuid = QStringLiteral("p-1");
    picked.name = QStringLiteral(" Gewählt\n");
    // Picking trims the name, sets station mode and enables the test button.
    editor->pickStation(picked);
    EXPECT_EQ(alarm().radioStationUUID, "p-1");
    EXPECT_EQ(alarm().radioStationName, "Gewählt");
    EXPECT_EQ(alarm().radioMode, Mode::station);
    EXPECT_TRUE(editor->stationText().isPrimary());
    EXPECT_TRUE(editor->testButton()->isEnabled());
    EXPECT_EQ(editor->notice(), Notice::silence);

    // The other modes need no station.
    h.model->editSettings([](AppSettings& s) {
        s.alarms[0].radioMode = Mode::lastPlayed;
        s.alarms[0].radioStationUUID.reset();
    });
    EXPECT_TRUE(editor->testButton()->isEnabled());
}

// With `accepts` false, opening the radio fails. The harness counts one open, and the editor
// records the failure.
TEST_F(EditorFixture, AFailedTestShowsItsWarningUnlessTheRadioIsMissing) {
    make(radioAlarm(Mode::randomFavorite));
    h.scheme.accepts = false;
    QTest::mouseClick(editor->testButton(), Qt::LeftButton);
    EXPECT_EQ(h.scheme.opened, 1);
    EXPECT_TRUE(editor->testFailed());
    EXPECT_EQ(editor->notice(), Notice::testFailed);

    // The warning stays through later edits until a test works.
    h.model->editSettings([](AppSettings& s) { s.alarms[0].radioVolume = 20; });
    EXPECT_EQ(editor->notice(), Notice::testFailed);
    h.scheme.accepts = true;
    editor->testPlay();
    EXPECT_EQ(editor->notice(), Notice::silence);

    // With the radio missing, testFailed is still set, but the notice shows notInstalled because
    // that notice outranks it.
    h.scheme.installed = false;
    editor->testPlay();
    EXPECT_TRUE(editor->testFailed());
    EXPECT_EQ(editor->notice(), Notice::notInstalled);
}

// With a default alarm the radio rows start hidden.
TEST_F(EditorFixture, SourceAndModeControlsWriteTheAlarm) {
    make();
    EXPECT_FALSE(editor->radioRows()->isVisibleTo(editor.get()));
    QTest::mouseClick(editor->sourceButton(true), Qt::LeftButton);
    EXPECT_TRUE(alarm().wakeWithRadio);
    EXPECT_TRUE(editor->radioRows()->isVisibleTo(editor.get()));

    // Index 1 of the mode combo stands for station mode.
    Q_EMIT editor->modePicker()->activated(1);
    EXPECT_EQ(alarm().radioMode, Mode::station);
    editor->volumeSlider()->setValue(37);
    EXPECT_EQ(alarm().radioVolume, 37);
    // The volume text uses a non-breaking space before the percent sign.
    EXPECT_EQ(editor->volumeText(), "37\u00A0%");

    // Back to the tone: the radio fields stay as they were.
    QTest::mouseClick(editor->sourceButton(false), Qt::LeftButton);
    EXPECT_FALSE(alarm().wakeWithRadio);
    EXPECT_EQ(alarm().radioMode, Mode::station);
    EXPECT_EQ(alarm().radioVolume, 37);
    EXPECT_FALSE(editor->radioRows()->isVisibleTo(editor.get()));
}

// After the picker closes and reopens, it starts again with an empty query and the idle state.
TEST_F(EditorFixture, SearchOpensAFreshPickerThatClosesOnAPick) {
    make(radioAlarm(Mode::station));
    directory.body = corvane::testing::kStations;
    QTest::mouseClick(editor->searchButton(), Qt::LeftButton);
    StationPicker* picker = editor->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->query().isEmpty());
    QTest::keyClicks(picker->searchField(), QStringLiteral("Radio"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    // The stations fixture gives two results for "Radio".
    ASSERT_TRUE(waitUntil([&] { return picker->results().size() == 2; }));
    picker->resultList()->setCurrentRow(0);
    Q_EMIT picker->resultList()->clicked(picker->resultList()->model()->index(0, 0));
    EXPECT_EQ(alarm().radioStationUUID, "u-1");
    EXPECT_EQ(alarm().radioStationName, "Radio Eins");
    // Closing the picker on a pick may not be immediate, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return editor->picker() == nullptr; }));

    QTest::mouseClick(editor->searchButton(), Qt::LeftButton);
    ASSERT_NE(editor->picker(), nullptr);
    EXPECT_TRUE(editor->picker()->query().isEmpty());
    EXPECT_EQ(editor->picker()->state(), StationPicker::SearchState::idle);
}

// The editor is placed so that it reaches 40 pixels below the available screen bottom. A list
// opening downward would therefore leave the screen.
TEST_F(EditorFixture, PickerPopupFitsItsContentBothWaysAndStaysOnTheScreen) {
    make(radioAlarm(Mode::station));
    directory.body = corvane::testing::kStations;
    // The editor low on the screen, so a list would reach past its bottom.
    const QRect screen = editor->screen()->availableGeometry();
    editor->move(screen.left() + 20, screen.bottom() - editor->height() + 40);
    // Lets the move take effect before positions are measured.
    h.settle();
    QTest::mouseClick(editor->searchButton(), Qt::LeftButton);
    StationPicker* picker = editor->picker();
    ASSERT_NE(picker, nullptr);
    // The window holding the picker is the popup whose size and frame are checked.
    QWidget* popup = picker->window();
    h.settle();
    const QSize idle = popup->size();
    EXPECT_EQ(idle, popup->sizeHint());
    EXPECT_TRUE(screen.contains(popup->frameGeometry())) << "idle popup off the screen";

    QTest::keyClicks(picker->searchField(), QStringLiteral("Radio"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picker->results().size() == 2; }));
    h.settle();
    // Growing by more than half of kListHeight shows that the list got its room, not just a
    // sliver.
    EXPECT_GT(popup->height(), idle.height() + StationPicker::kListHeight / 2) << "the list did not get its room";
    EXPECT_TRUE(screen.contains(popup->frameGeometry())) << "the grown popup left the screen";
    // The button rectangle in global coordinates, to compare with the popup frame.
    const QRect button(editor->searchButton()->mapToGlobal(QPoint(0, 0)), editor->searchButton()->size());
    EXPECT_FALSE(popup->frameGeometry().intersects(button)) << "the popup covers its button";

    // Down to one character: the list hides and the popup shrinks back.
    picker->searchField()->setText(QStringLiteral("R"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picker->resultList()->isHidden(); }));
    h.settle();
    EXPECT_EQ(popup->size(), idle);
    EXPECT_TRUE(screen.contains(popup->frameGeometry()));
}

}  // namespace

// Without the radio program the notice offers its web page: one Tab stop,
// and the ring that shows it stands around the word, leaving every pixel
// of it as it was.
TEST_F(EditorFixture, TheDownloadLinkIsOneTabStopWithItsRingAroundTheWord) {
    // Set before the editor is built, so it starts with the notInstalled notice.
    h.scheme.installed = false;
    make(radioAlarm(Mode::randomFavorite));
    ThemeProvider provider;
    ThemeProvider::attach(editor.get(), &provider);
    // Makes the editor the active window so that setFocus and the Tab key presses take effect.
    QApplication::setActiveWindow(editor.get());
    editor->refresh();
    QApplication::processEvents();
    ASSERT_EQ(editor->notice(), Notice::notInstalled);
    TextLink* link = editor->downloadLink();
    ASSERT_TRUE(link->isVisible());
    EXPECT_EQ(link->text(), QStringLiteral("Laden"));
    EXPECT_EQ(link->target(), Sonvela::webPageURL());

    // Focus starts on the test button. One Tab must land on the link, its next stop.
    editor->testButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), link);
    ASSERT_NE(FocusRing::shownOn(link), nullptr);
    const QImage ringed = editor->grab().toImage();

    // The same picture without the ring: what differs is the ring, and none
    // of it lies on the word.
    FocusRing::shownOn(link)->hide();
    const QImage plain = editor->grab().toImage();
    // The word's rectangle is mapped into editor coordinates to match the grabbed images.
    const QRect word = link->textRect().toAlignedRect().translated(link->mapTo(editor.get(), QPoint()));
    int ringPixels = 0;
    // Every pixel that differs between the two grabs belongs to the ring. Each one must lie
    // outside the word, and there must be at least one.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (ringed.pixel(x, y) == plain.pixel(x, y)) continue;
            ++ringPixels;
            EXPECT_FALSE(word.contains(x, y)) << "the ring covers the word at " << x << "," << y;
        }
    EXPECT_GT(ringPixels, 0) << "no ring painted";

    // The next Tab leaves the link.
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), link) << "the link took a second Tab stop";
}
