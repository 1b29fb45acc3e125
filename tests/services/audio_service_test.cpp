/*
 * Tests AudioService, which plays sounds on two independent channels (alarm and preview), each
 * with an owner string, and gives way to a built-in tone with a warning when the chosen sound
 * cannot be used. The first fixture drives the service through a fake player factory and a fake
 * output status: ends, decoding failures and refusals are triggered by hand and then delivered by
 * pumping the event loop. The second fixture runs the real streaming player and decoder against a
 * fake output whose samples the test pulls frame by frame. Most checks compare lastWarning, the
 * owners and their change signals, playFailure and the fallback flag after each step.
 */
#include <gtest/gtest.h>

#include "GeneratedSound.h"
#include "HostileFiles.h"
#include "FakeSoundOutput.h"
#include "PulseServer.h"
#include "TestWait.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "FakeSoundPlayer.h"
#include "platform/system/SoundFeed.h"
#include "platform/system/PulseAudio.h"
#include "services/AudioService.h"
#include "services/BuiltInTone.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <unistd.h>

using namespace corvane;

namespace {

// The bare warning expected when nothing can sound and no earlier reason exists to put in front of
// it; several tests compare against it.
const QString kNoOutput = QStringLiteral("Audioausgabe nicht möglich.");

// A late refusal passes the player and then the service, each queued.
void deliverQueued() {
    // Each pass delivers what the pass before it queued, so a chain of up to three queued hops
    // completes; a tone turned down later, after its file, needs two calls of this, as the table
    // test further down does.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// An output status whose state the tests set directly between steps; the service reads it for
// isOutputSilent and for the reason a start failed.
class FakeOutput final : public AudioOutputStatus {
public:
    bool silent = false;
    // Takes precedence over silent: any value other than audible is reported as it is, whatever
    // silent says.
    OutputState absent = OutputState::audible;  // noServer or noDevice: no output at all
    OutputState outputState() const override {
        if (absent != OutputState::audible) return absent;
        return silent ? OutputState::muted : OutputState::audible;
    }
    // No list of sink inputs is ever offered, so nothing the service does may depend on one here.
    std::optional<std::vector<SinkInputInfo>> sinkInputs() const override { return std::nullopt; }
};

// Each test gets a fresh temporary folder holding song.mp3 and a service built on a fake player
// factory. Members are destroyed in reverse order, so the service goes before the output status
// and the folder it uses.
class AudioServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        song = dir.filePath(QStringLiteral("song.mp3"));
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is enough: the path checks only need a regular file that exists, and the fake
        // player decides how it plays or fails.
        f.write("x");
        auto owned = std::make_unique<FakeSoundPlayerFactory>();
        // The raw pointer is taken before ownership moves into the service; it stays valid as long
        // as the service lives, and the tests use it to reach each player made.
        factory = owned.get();
        // The service is handed the address of the output member, which is declared earlier and so
        // outlives it.
        service = std::make_unique<AudioService>(std::move(owned), &output);
    }

    // Defaults give a looping sound at volume 80, which the fade test expects to reach the player
    // as a target of 0.8.
    SoundSettings ownFile(bool loop = true, qint64 volume = 80) const {
        SoundSettings s;
        s.source = SoundSource::customFile;
        s.customFilePath = song;
        s.loop = loop;
        s.volume = volume;
        return s;
    }
    // The volume is left at the settings' default; only the source and loop flag matter to the
    // tests using this.
    static SoundSettings builtIn(bool loop) {
        SoundSettings s;
        s.source = SoundSource::builtIn;
        s.loop = loop;
        return s;
    }

    QTemporaryDir dir;
    QString song;
    FakeOutput output;
    FakeSoundPlayerFactory* factory = nullptr;
    std::unique_ptr<AudioService> service;
};

}  // namespace

TEST_F(AudioServiceTest, FallbackWarningsNameWhyTheToneWillPlay) {
    const QString noSystem =
        QStringLiteral("Systemklang nicht vorhanden – der integrierte Standardalarm wird verwendet.");
    const QString noChoice = QStringLiteral("Keine Datei gewählt – der integrierte Standardalarm wird verwendet.");
    const QString notFound = QStringLiteral("Datei nicht gefunden – der integrierte Standardalarm wird verwendet.");
    // Something is there, but nothing to play: the user is not sent looking
    // for a file that is missing.
    const QString notAFile =
        QStringLiteral("Keine gewöhnliche Datei – der integrierte Standardalarm wird verwendet.");
    // A named pipe, a socket and a dangling link: each is something on disk that is not a regular
    // file, or leads to none.
    const QString pipe = dir.filePath(QStringLiteral("rohr.mp3"));
    // mkfifo returns 0 on success; mode 0600 keeps it to the test's user.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socket = dir.filePath(QStringLiteral("s.mp3"));
    ASSERT_TRUE(corvane::test::makeOddity(corvane::test::Oddity::socket, socket, dir.path()));
    const QString dangling = dir.filePath(QStringLiteral("weg.mp3"));
    // QFile::link takes the target first, then the link's name; the target never exists, so the
    // link dangles.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gibt-es-nicht.mp3")), dangling));

    // A warning of nullopt means none is expected; a path of nullopt means no file was ever
    // chosen, unlike an empty one.
    struct Case {
        SoundSource source;
        QString systemName;
        std::optional<QString> path;
        std::optional<QString> warning;
    };
    // Built-in never warns; an unknown, empty, dot, dot-dot or upward system name gives the system
    // warning; an absent or empty path gives the no-choice warning; a missing file or dangling
    // link gives not-found; a folder, pipe, socket or device gives not-a-file; only the real song
    // gives none.
    const Case cases[] = {
        {SoundSource::builtIn, {}, {}, std::nullopt},
        {SoundSource::system, QStringLiteral("Keinklang-xyz.aiff"), {}, noSystem},
        {SoundSource::system, QString(), {}, noSystem},
        // Folders, not sounds: these used to resolve and then fail as unreadable.
        {SoundSource::system, QStringLiteral("."), {}, noSystem},
        {SoundSource::system, QStringLiteral(".."), {}, noSystem},
        {SoundSource::system, QStringLiteral("../x.aiff"), {}, noSystem},
        {SoundSource::customFile, {}, std::nullopt, noChoice},
        {SoundSource::customFile, {}, QString(), noChoice},
        {SoundSource::customFile, {}, dir.filePath(QStringLiteral("gone.mp3")), notFound},
        {SoundSource::customFile, {}, dir.path(), notAFile},
        {SoundSource::customFile, {}, pipe, notAFile},
        {SoundSource::customFile, {}, socket, notAFile},
        {SoundSource::customFile, {}, QStringLiteral("/dev/zero"), notAFile},
        {SoundSource::customFile, {}, dangling, notFound},
        {SoundSource::customFile, {}, song, std::nullopt},
    };
    for (const Case& c : cases) {
        SoundSettings s;
        s.source = c.source;
        s.systemSoundName = c.systemName;
        s.customFilePath = c.path;
        SCOPED_TRACE((c.systemName + QLatin1Char('|') + c.path.value_or(QStringLiteral("<none>"))).toStdString());
        EXPECT_EQ(AudioService::fallbackWarning(s), c.warning);
        // A sound either resolves to a file or carries a warning, never both.
        if (c.source != SoundSource::builtIn) {
            // Built-in is skipped: it carries no warning, yet resolves to no file, so the
            // either-or rule would wrongly fail there.
            EXPECT_NE(AudioService::resolveSoundPath(s).has_value(), c.warning.has_value());
        }
    }
    // A usable own file resolves to exactly the path given.
    EXPECT_EQ(AudioService::resolveSoundPath(ownFile()), song);
}

TEST_F(AudioServiceTest, ChannelsAreIndependentAndReplacingSendsNoEnd) {
    // The preview channel is started first so the test can check later that replacing the alarm
    // player leaves it alone.
    service->play(AudioChannel::preview, ownFile(), QStringLiteral("alarm-0"));
    FakeSoundPlayer* preview = factory->last();
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-A"));
    // QPointer turns null once the player object is deleted, which is how the release on
    // replacement is observed.
    QPointer<FakeSoundPlayer> first = factory->last();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->playCalls(), 1);

    // The first alarm player reports its end just as it is replaced.
    first->endPlaying(false);
    // The spy starts after the first alarm play, so it counts only what the replacement causes.
    QSignalSpy ownerSpy(service.get(), &AudioService::alarmOwnerChanged);
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-B"));
    // The replaced player is gone at once, inside play(), not on a later pass of the event loop.
    EXPECT_TRUE(first.isNull()) << "a replaced player is released";
    // Gives the first player's queued failing end the chance to reach the service; the checks
    // below prove it is ignored.
    deliverQueued();

    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-B"));
    EXPECT_TRUE(service->isOwner(AudioChannel::alarm, QStringLiteral("alert-B")));
    EXPECT_FALSE(service->isPlayingFallback(AudioChannel::alarm));
    EXPECT_FALSE(service->lastWarning().has_value()) << "the stale end must not start a fallback";
    EXPECT_EQ(ownerSpy.count(), 2);  // cleared by the stop, then set again

    EXPECT_EQ(service->previewOwner(), QStringLiteral("alarm-0"));
    // The preview player is the very object made for it at the start, still playing.
    EXPECT_EQ(service->currentPlayer(AudioChannel::preview), preview);
    EXPECT_TRUE(preview->isPlaying());

    service->stop(AudioChannel::preview);
    EXPECT_FALSE(service->previewOwner().has_value());
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-B"));
}

TEST_F(AudioServiceTest, NonLoopingSoundPlaysOnceAndClearsItsOwnerAtTheEnd) {
    service->play(AudioChannel::alarm, ownFile(/*loop=*/false), QStringLiteral("alert-1"));
    FakeSoundPlayer* player = factory->last();
    ASSERT_NE(player, nullptr);
    // Zero repeats means a single play; a looping sound asks for -1, checked at the end of this
    // test.
    EXPECT_EQ(player->numberOfLoops(), 0);
    EXPECT_TRUE(service->isOwner(AudioChannel::alarm, QStringLiteral("alert-1")));

    QSignalSpy ownerSpy(service.get(), &AudioService::alarmOwnerChanged);
    // true marks a normal end, not a failure, so no fallback and no warning may follow.
    player->endPlaying(true);
    EXPECT_TRUE(service->isOwner(AudioChannel::alarm, QStringLiteral("alert-1"))) << "ends arrive queued";
    deliverQueued();
    EXPECT_FALSE(service->isOwner(AudioChannel::alarm, QStringLiteral("alert-1")));
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->currentPlayer(AudioChannel::alarm), nullptr);
    // One change only: the owner being cleared at the end.
    EXPECT_EQ(ownerSpy.count(), 1);
    EXPECT_FALSE(service->lastWarning().has_value());

    service->play(AudioChannel::alarm, ownFile(/*loop=*/true), QStringLiteral("alert-2"));
    EXPECT_EQ(factory->last()->numberOfLoops(), -1);
}

// The player looks at the file only after play() returned: the channel
// rings the sound at first, and gives way to the tone with the same words a
// start that knew at once would give.
TEST_F(AudioServiceTest, AFileFoundUnusableAfterTheStartFallsBackToTheToneWithItsReason) {
    // A system sound whose name no folder holds; the player, not the start, finds that out in this
    // test.
    SoundSettings system;
    system.source = SoundSource::system;
    system.systemSoundName = QStringLiteral("Keinklang-xyz.oga");
    system.loop = false;
    const struct {
        const char* what;
        SoundSettings sound;
        // nullopt means the factory reports the file as the locator finds it rather than with a
        // set fault.
        std::optional<SoundFileFault> fault;  // none: as the locator finds it
        const char* reason;
        QString warning;
    } cases[] = {
        // The reason's own full stop goes: one sentence, one stop.
        {"no audio", ownFile(false), SoundFileFault::unreadable, "Die Datei enthält keine Audiodaten.",
         QStringLiteral("Audiodatei konnte nicht gelesen werden (Die Datei enthält keine Audiodaten) – "
                        "Standardalarm wird verwendet.")},
        {"unreadable", ownFile(false), SoundFileFault::unreadable, "Unbekanntes oder beschädigtes Audioformat.",
         QStringLiteral("Audiodatei konnte nicht gelesen werden (Unbekanntes oder beschädigtes Audioformat) – "
                        "Standardalarm wird verwendet.")},
        {"a reason with its own brackets", ownFile(false), SoundFileFault::unreadable,
         "Die Datei ist zu groß (600 MB, höchstens 512 MB).",
         QStringLiteral("Audiodatei konnte nicht gelesen werden (Die Datei ist zu groß (600 MB, höchstens 512 MB)) – "
                        "Standardalarm wird verwendet.")},
        // As the sound editor says it under the sound.
        {"own file gone", ownFile(false), SoundFileFault::missing, "",
         QStringLiteral("Datei nicht gefunden – der integrierte Standardalarm wird verwendet.")},
        {"own file is a folder", ownFile(false), SoundFileFault::notAFile, "",
         QStringLiteral("Keine gewöhnliche Datei – der integrierte Standardalarm wird verwendet.")},
        {"system sound in no folder", system, std::nullopt, "",
         QStringLiteral("Systemklang nicht vorhanden – der integrierte Standardalarm wird verwendet.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSoundPlayerFactory::Answer answer;
        answer.fileFault = c.fault;
        answer.fileReason = QString::fromUtf8(c.reason);
        // The answer is keyed by the song's path and replaced each pass, so every case starts from
        // its own fault and reason.
        factory->answerFile(song, answer);
        // Fresh spies per case, so counts from earlier passes never mix in.
        QSignalSpy fellBack(service.get(), &AudioService::fellBack);
        QSignalSpy owners(service.get(), &AudioService::alarmOwnerChanged);
        service->play(AudioChannel::alarm, c.sound, QStringLiteral("alert-1"));
        QPointer<FakeSoundPlayer> file = factory->last();
        // Right after play() the sound is still taken as good, since the player has not looked at
        // the file yet.
        EXPECT_FALSE(service->lastWarning().has_value()) << "the file is looked at later";
        EXPECT_FALSE(service->isPlayingFallback(AudioChannel::alarm));
        EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));

        // The player's verdict and the service's reaction both arrive queued; only now does the
        // fallback happen.
        deliverQueued();
        EXPECT_EQ(service->lastWarning(), c.warning);
        EXPECT_EQ(fellBack.count(), 1);
        EXPECT_TRUE(service->isPlayingFallback(AudioChannel::alarm));
        EXPECT_TRUE(file.isNull()) << "the file's player is released";
        EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
        // One change, the owner set at play(); the swap from file to tone neither clears nor sets
        // it again.
        EXPECT_EQ(owners.count(), 1) << "the owner stays through the change";
        // The sound was set not to loop, and the tone then asks for two repeats, which is three
        // plays.
        EXPECT_EQ(factory->last()->numberOfLoops(), 2) << "the tone sounds three times";
        EXPECT_TRUE(factory->last()->isPlaying());
        // Stopped so the next case begins on a silent channel.
        service->stop(AudioChannel::alarm);
    }
    // The fallback tone reaches the factory as in-memory data with a wav type hint, of a size the
    // test pins exactly.
    EXPECT_EQ(factory->lastDataSize, 141164);
    EXPECT_EQ(factory->lastTypeHint, QStringLiteral("wav"));

    // Stopped before the player found out: nothing follows.
    FakeSoundPlayerFactory::Answer unreadable;
    unreadable.fileFault = SoundFileFault::unreadable;
    factory->answerFile(song, unreadable);
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-2"));
    // The number of players made before the stop; a fallback after it would add one.
    const std::size_t made = factory->players.size();
    // Counts only warning changes after the stop; the play itself is not in it.
    QSignalSpy warnings(service.get(), &AudioService::lastWarningChanged);
    service->stop(AudioChannel::alarm);
    deliverQueued();
    EXPECT_EQ(factory->players.size(), made);
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_FALSE(service->alarmOwner().has_value());
}

TEST_F(AudioServiceTest, FadeStartsSilentAndALaterFailureFallsBackAtFullVolume) {
    // A fade of ten seconds: the player is made silent and told to rise to the sound's volume, 80
    // becoming 0.8.
    service->play(AudioChannel::alarm, ownFile(/*loop=*/true, /*volume=*/80), QStringLiteral("alert-1"), 10.0);
    FakeSoundPlayer* player = factory->last();
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
    EXPECT_FLOAT_EQ(player->fadeTarget(), 0.8f);
    EXPECT_DOUBLE_EQ(player->fadeSeconds(), 10.0);

    QSignalSpy ownerSpy(service.get(), &AudioService::alarmOwnerChanged);
    // false marks a failure, which the service turns into a playback-error fallback.
    player->endPlaying(false);
    deliverQueued();
    EXPECT_EQ(service->lastWarning(),
              QStringLiteral("Audiodatei fehlerhaft (Wiedergabefehler) – Standardalarm wird verwendet."));
    ASSERT_TRUE(service->isPlayingFallback(AudioChannel::alarm));
    FakeSoundPlayer* tone = factory->last();
    ASSERT_NE(tone, player);
    // The tone sounds at the sound's own volume at once; the fade is not carried over.
    EXPECT_FLOAT_EQ(tone->volume(), 0.8f);
    EXPECT_DOUBLE_EQ(tone->fadeSeconds(), 0.0);
    EXPECT_EQ(tone->numberOfLoops(), -1) << "keeps the sound's loop setting";
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
    // The owner stays across the swap, so no change signal at all.
    EXPECT_EQ(ownerSpy.count(), 0) << "the owner never changed";

    // A decoding error with and without a description.
    service->play(AudioChannel::preview, ownFile(), QStringLiteral("p"));
    // An empty description is replaced by a generic decoding-error word in the warning.
    factory->last()->failDecoding(QString());
    deliverQueued();
    EXPECT_EQ(service->lastWarning(),
              QStringLiteral("Audiodatei fehlerhaft (Decodierfehler) – Standardalarm wird verwendet."));
    service->play(AudioChannel::preview, ownFile(), QStringLiteral("p"));
    factory->last()->failDecoding(QStringLiteral("Bitstrom gestört"));
    deliverQueued();
    EXPECT_EQ(service->lastWarning(),
              QStringLiteral("Audiodatei fehlerhaft (Bitstrom gestört) – Standardalarm wird verwendet."));
    service->play(AudioChannel::preview, ownFile(), QStringLiteral("p"));
    // The description's own closing full stop is dropped inside the brackets, so the warning ends
    // with one stop.
    factory->last()->failDecoding(QStringLiteral("Die Audiodaten sind beschädigt."));
    deliverQueued();
    EXPECT_EQ(service->lastWarning(),
              QStringLiteral("Audiodatei fehlerhaft (Die Audiodaten sind beschädigt) – Standardalarm wird verwendet."));
}

TEST_F(AudioServiceTest, AFailingToneFallsSilentInsteadOfRestartingItself) {
    service->play(AudioChannel::alarm, builtIn(/*loop=*/false), QStringLiteral("alert-1"));
    FakeSoundPlayer* tone = factory->last();
    // A non-looping built-in tone is asked for two repeats, as for the fallback above.
    EXPECT_EQ(tone->numberOfLoops(), 2);
    const size_t made = factory->players.size();

    tone->failDecoding(QStringLiteral("kaputt"));
    deliverQueued();
    // No new player: a failing tone is not replaced by another tone.
    EXPECT_EQ(factory->players.size(), made);
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->currentPlayer(AudioChannel::alarm), nullptr);
    // No warning either; the channel just falls silent.
    EXPECT_FALSE(service->lastWarning().has_value());

    // Same when the tone is itself the fallback of a broken file.
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-2"));
    // The file fails, the tone takes over, then the tone itself fails and the owner is cleared.
    factory->last()->endPlaying(false);
    deliverQueued();
    ASSERT_TRUE(service->isPlayingFallback(AudioChannel::alarm));
    factory->last()->endPlaying(false);
    deliverQueued();
    EXPECT_FALSE(service->alarmOwner().has_value());
}

TEST_F(AudioServiceTest, NoPlayerOrARefusalLeavesTheChannelSilentWithAReason) {
    // Setting an error makes the fake refuse to make a tone player at all.
    factory->tone.error = QStringLiteral("kein Speicher");
    service->play(AudioChannel::alarm, builtIn(true), QStringLiteral("alert-1"));
    EXPECT_EQ(service->lastWarning(), kNoOutput);
    EXPECT_FALSE(service->alarmOwner().has_value());

    // A failing file whose fallback can't be made either: why the file was
    // dropped stays in front.
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-1"));
    factory->last()->endPlaying(false);
    deliverQueued();
    // The reason the file was dropped comes first, then the sentence saying the tone cannot sound
    // either.
    EXPECT_EQ(service->lastWarning(), QStringLiteral("Audiodatei fehlerhaft (Wiedergabefehler) – Standardalarm wird "
                                                     "verwendet. Auch der Standardalarm kann nicht abgespielt werden: "
                                                     "Audioausgabe nicht möglich."));
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->currentPlayer(AudioChannel::alarm), nullptr);

    // An own file the output turns down gives way to the tone, tried once;
    // when that is turned down too, the channel falls silent.
    factory->tone.error.clear();
    // The output refuses the file at once, inside play().
    factory->answerFile(song, FakeSoundPlayerFactory::Answer::refused());
    QSignalSpy ownerSpy(service.get(), &AudioService::alarmOwnerChanged);
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-1"));
    EXPECT_EQ(service->lastWarning(), QStringLiteral("Ton kann nicht abgespielt werden (Audioausgabe nicht möglich) – "
                                                     "Standardalarm wird verwendet."));
    EXPECT_TRUE(service->isPlayingFallback(AudioChannel::alarm));
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
    // The owner is set once for the file and kept by the tone that replaces it.
    EXPECT_EQ(ownerSpy.count(), 1);  // the tone keeps the owner
    service->stop(AudioChannel::alarm);
    // Now the tone is refused as well, while the file still is.
    factory->tone.acceptsPlay = false;
    ownerSpy.clear();
    const std::size_t players = factory->players.size();
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("alert-1"));
    EXPECT_EQ(service->lastWarning(), kNoOutput);
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->currentPlayer(AudioChannel::alarm), nullptr);
    // The owner is set for the attempt and cleared when both refusals are in: two changes.
    EXPECT_EQ(ownerSpy.count(), 2);  // set for the attempt, cleared on refusal
    // Two players made, one for the file and one for the tone; the tone is not retried.
    EXPECT_EQ(factory->players.size(), players + 2) << "the file, then the tone once";
}

// Whatever made the chosen sound unusable is still said when the built-in
// tone cannot sound either, ahead of the missing output.
TEST_F(AudioServiceTest, TheReasonForTheFallbackStaysWhenTheToneCannotSoundEither) {
    // Starts with a space so it can be appended straight after a warning's full stop.
    const QString alsoNoTone =
        QStringLiteral(" Auch der Standardalarm kann nicht abgespielt werden: Audioausgabe nicht möglich.");
    SoundSettings missingSystem;
    missingSystem.source = SoundSource::system;
    missingSystem.systemSoundName = QStringLiteral("Keinklang-xyz.aiff");
    const struct {
        const char* what;
        SoundSettings sound;
        FakeSoundPlayerFactory::Answer file;
        FakeSoundPlayerFactory::Answer tone;
        QString warning;
    } cases[] = {
        {"unreadable file, no tone player", ownFile(),
         FakeSoundPlayerFactory::Answer::givesNothing(SoundFileFault::unreadable, QStringLiteral("Ungültige Daten")),
         FakeSoundPlayerFactory::Answer::unmade(QStringLiteral("kein Speicher")),
         QStringLiteral("Audiodatei konnte nicht gelesen werden (Ungültige Daten) – Standardalarm wird verwendet.") +
             alsoNoTone},
        {"empty file, tone refused", ownFile(),
         FakeSoundPlayerFactory::Answer::givesNothing(SoundFileFault::unreadable, QStringLiteral("Die Datei enthält keine Audiodaten.")),
         FakeSoundPlayerFactory::Answer::refused(),
         QStringLiteral("Audiodatei konnte nicht gelesen werden (Die Datei enthält keine Audiodaten) – "
                        "Standardalarm wird verwendet.") +
             alsoNoTone},
        {"missing system sound, tone refused", missingSystem, {}, FakeSoundPlayerFactory::Answer::refused(),
         QStringLiteral("Systemklang nicht vorhanden – der integrierte Standardalarm wird verwendet.") + alsoNoTone},
        {"the tone itself refused", builtIn(false), {}, FakeSoundPlayerFactory::Answer::refused(), kNoOutput},
        {"the own file refused, and the tone", ownFile(), FakeSoundPlayerFactory::Answer::refused(), FakeSoundPlayerFactory::Answer::refused(), kNoOutput},
        // The output may turn a start down only after play() returned.
        {"missing system sound, tone refused later", missingSystem, {}, FakeSoundPlayerFactory::Answer::refusedLater(),
         QStringLiteral("Systemklang nicht vorhanden – der integrierte Standardalarm wird verwendet.") + alsoNoTone},
        {"the own file refused later, and the tone", ownFile(), FakeSoundPlayerFactory::Answer::refusedLater(), FakeSoundPlayerFactory::Answer::refused(),
         kNoOutput},
        {"the own file refused later, and the tone later", ownFile(), FakeSoundPlayerFactory::Answer::refusedLater(), FakeSoundPlayerFactory::Answer::refusedLater(),
         kNoOutput},
    };
    // The preview channel is used here, so each row ends with its owner cleared and its player
    // gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        factory->answerFile(song, c.file);
        factory->tone = c.tone;
        // The same owner every pass; the checks below only require that it is cleared at the end.
        service->play(AudioChannel::preview, c.sound, QStringLiteral("alarm-0"));
        deliverQueued();
        deliverQueued();  // a tone that is turned down later, after the file
        EXPECT_EQ(service->lastWarning(), c.warning);
        EXPECT_FALSE(service->previewOwner().has_value());
        EXPECT_EQ(service->currentPlayer(AudioChannel::preview), nullptr);
    }
}

TEST_F(AudioServiceTest, WarningsAndOwnersNotifyOnlyOnRealChanges) {
    // Counts changes of the warning, not calls that set it.
    QSignalSpy warningSpy(service.get(), &AudioService::lastWarningChanged);
    SoundSettings noFile = ownFile();
    noFile.customFilePath.reset();
    service->play(AudioChannel::alarm, noFile, QStringLiteral("a"));
    // The same warning a second time sends no signal; only the first play changed it.
    service->play(AudioChannel::alarm, noFile, QStringLiteral("a"));
    EXPECT_EQ(warningSpy.count(), 1);
    EXPECT_TRUE(service->isPlayingFallback(AudioChannel::alarm));

    // The own file starts cleanly, which removes the warning and sends the second signal.
    service->play(AudioChannel::alarm, ownFile(), QStringLiteral("a"));
    EXPECT_FALSE(service->lastWarning().has_value()) << "a clean start clears the warning";
    EXPECT_EQ(warningSpy.count(), 2);

    QSignalSpy previewSpy(service.get(), &AudioService::previewOwnerChanged);
    service->setOwner(AudioChannel::preview, QStringLiteral("countdown-1"));
    // Setting the same owner again sends nothing.
    service->setOwner(AudioChannel::preview, QStringLiteral("countdown-1"));
    EXPECT_EQ(previewSpy.count(), 1);
    EXPECT_TRUE(service->isOwner(AudioChannel::preview, QStringLiteral("countdown-1")));
    EXPECT_FALSE(service->isOwner(AudioChannel::preview, QStringLiteral("countdown-0")));
    // Owners are per channel: the preview's owner is not the alarm's.
    EXPECT_FALSE(service->isOwner(AudioChannel::alarm, QStringLiteral("countdown-1")));
    service->stop(AudioChannel::preview);  // no player: clears the owner all the same
    service->stop(AudioChannel::preview);
    // Two signals: set, then cleared by the first stop; the second stop finds nothing to clear.
    EXPECT_EQ(previewSpy.count(), 2);
}

TEST_F(AudioServiceTest, StoppedPlayerIsCutOffBeforeItStops) {
    service->play(AudioChannel::alarm, ownFile(false), QStringLiteral("a"));
    QPointer<FakeSoundPlayer> player = factory->last();
    // The normal end is queued but not yet delivered when the stop comes.
    player->endPlaying(true);  // already on its way
    service->stop(AudioChannel::alarm);
    // The stop releases the player right away, before its queued end is delivered.
    EXPECT_TRUE(player.isNull());
    service->play(AudioChannel::alarm, ownFile(false), QStringLiteral("b"));
    deliverQueued();
    // The stale end of the stopped player must not clear the owner of the next sound.
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("b"));
}

TEST_F(AudioServiceTest, VolumeIsWholePercentClampedAndSilenceComesFromTheOutput) {
    // Volume 250 is clamped to 1.0, and -5 below to 0.0.
    service->play(AudioChannel::alarm, ownFile(true, 250), QStringLiteral("a"));
    EXPECT_FLOAT_EQ(factory->last()->volume(), 1.0f);
    service->play(AudioChannel::alarm, ownFile(true, -5), QStringLiteral("a"));
    EXPECT_FLOAT_EQ(factory->last()->volume(), 0.0f);
    // A fade time that isn't a number starts at the full volume.
    service->play(AudioChannel::alarm, ownFile(true, 50), QStringLiteral("a"), std::nan(""));
    EXPECT_FLOAT_EQ(factory->last()->volume(), 0.5f);

    EXPECT_FALSE(service->isOutputSilent());
    // The output being muted is what makes the service silent; the player's volume plays no part.
    output.silent = true;
    EXPECT_TRUE(service->isOutputSilent());
    // Without an output status the service never reports silence.
    AudioService noServer(std::make_unique<FakeSoundPlayerFactory>(), nullptr);
    EXPECT_FALSE(noServer.isOutputSilent());
}

// --- the real player and decoder, under an output the test pulls from ------

namespace {

// Resident memory in kB: the second field of statm counts resident pages, multiplied by the page
// size in kB; for example 5000 pages of 4 kB give 20000. Gives 0 when the file cannot be read or
// has fewer fields.
long residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

#if defined(__has_feature)
// Clang reports its address sanitizer through __has_feature; GCC defines __SANITIZE_ADDRESS__,
// checked where this is used.
#define CORVANE_CLANG_ASAN __has_feature(address_sanitizer)
#else
#define CORVANE_CLANG_ASAN 0
#endif

// Frames per second of the fake output, one channel; a minute is 480000 frames.
constexpr int kRate = 8000;
constexpr qint64 kMinute = 60 * kRate;

// A level that names the minute it is heard in: 1000 in the first, 2000 in
// the second, and so on.
int16_t minuteLevel(int64_t frame, int) { return int16_t((frame / kMinute + 1) * 1000); }

class StreamingAudioTest : public ::testing::Test {
protected:
    // The hub is shared with every output the factory makes, so the test can pull from whichever
    // one is playing.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The format must be set before the service makes a player; resetting it stands for no
        // output device.
        hub->format = AudioStream::Format{kRate, 1};
        // No output status is given, so only the player and the fake output say whether a sound
        // can start.
        service = std::make_unique<AudioService>(
            std::make_unique<StreamingSoundPlayerFactory>(FakeSoundOutput::maker(hub)), nullptr);
    }
    SoundSettings file(const QString& path, bool loop) const {
        SoundSettings s;
        s.source = SoundSource::customFile;
        s.customFilePath = path;
        s.loop = loop;
        // Full volume, so pulled samples equal the file's own levels once any fade is over.
        s.volume = 100;
        return s;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeSoundOutput::Hub> hub = std::make_shared<FakeSoundOutput::Hub>();
    std::unique_ptr<AudioService> service;
};

}  // namespace

TEST_F(StreamingAudioTest, AHalfHourFileStartsAtOnceLoopsWithoutAGapFadesAndStops) {
    const QString path = dir.filePath(QStringLiteral("halbe-stunde.wav"));
    test::SoundRecipe recipe;
    recipe.seconds = 30 * 60;
    recipe.sample = minuteLevel;
    ASSERT_TRUE(test::writeSound(path, recipe));
    // Frames in one pass of the file: 30 × 480000 = 14400000.
    const qint64 play = 30 * kMinute;

    service->play(AudioChannel::alarm, file(path, /*loop=*/true), QStringLiteral("alert-1"), /*fadeSeconds=*/2.0);
    EXPECT_FALSE(service->lastWarning().has_value()) << service->lastWarning()->toStdString();
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
    ASSERT_TRUE(hub->playing);
    SoundFeed* feed = hub->playing->feed();
    // Nothing was decoded ahead beyond the buffer of some seconds.
    EXPECT_LE(feed->bufferedFrames(), feed->capacityFrames());
    EXPECT_LE(feed->capacityFrames(), 10 * kRate);

    // The fade rises linearly over two seconds to the full level.
    const std::vector<qint16> start = hub->playing->pull(2 * kRate);
    ASSERT_EQ(start.size(), size_t(2 * kRate));
    // Linear rise over 16000 frames: frame i is expected at 1000 × (i + 1) / 16000, so 0.0625 at
    // frame 0, 500 at frame 7999 and 1000 at frame 15999, within one step of rounding.
    for (const qint64 i : {qint64(0), qint64(kRate / 2 - 1), qint64(kRate - 1), qint64(2 * kRate - 1)})
        EXPECT_NEAR(start[size_t(i)], 1000.0 * double(i + 1) / (2 * kRate), 1.0) << i;

    // Through the whole half hour and into the next play: every minute
    // arrives in its place and the second play follows without a gap.
    const long before = residentKb();
    long growth = 0;
    // Pulling resumes right after the two seconds of fade, so chunks straddle minute boundaries.
    qint64 at = 2 * kRate;
    qint64 wrong = 0;
    // Runs one minute past the end of the first pass, to cross into the loop.
    while (at < play + kMinute) {
        const std::vector<qint16> chunk = hub->playing->pull(kMinute);
        ASSERT_EQ(chunk.size(), size_t(kMinute)) << "stalled at frame " << at;
        for (size_t i = 0; i < chunk.size(); ++i)
            if (chunk[i] != minuteLevel((at + qint64(i)) % play, 0)) ++wrong;
        at += kMinute;
        // Only the peak growth over the whole run is kept.
        growth = std::max(growth, residentKb() - before);
    }
    EXPECT_EQ(wrong, 0);
#if !defined(__SANITIZE_ADDRESS__) && !CORVANE_CLANG_ASAN
    // The sanitizer holds freed memory back on purpose; only a plain build
    // shows what the program keeps.
    EXPECT_LT(growth, 16 * 1024) << "kB grown while playing";
#endif
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));

    service->stop(AudioChannel::alarm);
    // Stopping removes the playing output from the hub at once.
    EXPECT_FALSE(hub->playing);
    EXPECT_FALSE(service->alarmOwner().has_value());
    deliverQueued();
    EXPECT_FALSE(service->lastWarning().has_value());
}

TEST_F(StreamingAudioTest, AFileCutOffAfterItsFirstMinutePlaysItThenTheTone) {
    struct Case {
        const char* name;
        test::SoundRecipe recipe;
        // Frames allowed either side of one minute: none for PCM, up to a second for MP3.
        qint64 tolerance;  // frames; a lossy codec ends on a frame boundary
    };
    const Case cases[] = {
        {"kurz.wav", {"wav", AV_CODEC_ID_PCM_S16LE, kRate, 1, 120, 0, minuteLevel}, 0},
        {"kurz.mp3", {"mp3", AV_CODEC_ID_MP3, kRate, 1, 120, 32000, minuteLevel}, kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // Skips the rest when this build has no encoder for the format.
        if (!test::writeSound(path, c.recipe)) GTEST_SKIP() << "no encoder for " << c.name;
        {
            // The second minute goes: everything after the first minute's
            // bytes (the header stays, as a cut download keeps it).
            QFile f(path);
            const qint64 size = f.size();
            // PCM takes two bytes per mono frame, so a minute is 960000 bytes; for the two-minute
            // MP3 half the file approximates a minute, which the tolerance allows for.
            const qint64 perMinute = c.recipe.codec == AV_CODEC_ID_PCM_S16LE ? kMinute * 2 : size / 2;
            ASSERT_TRUE(f.resize(size - perMinute));
        }
        service->play(AudioChannel::alarm, file(path, /*loop=*/true), QStringLiteral("alert-1"));
        ASSERT_FALSE(service->lastWarning().has_value()) << service->lastWarning()->toStdString();
        ASSERT_TRUE(hub->playing);
        QPointer<FakeSoundOutput> first = hub->playing;
        // Asks for three minutes; only about the one minute left in the file comes out of this
        // player.
        const std::vector<qint16> heard = first->pull(3 * kMinute);
        EXPECT_NEAR(double(heard.size()), double(kMinute), double(c.tolerance) + 0.5);
        EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
        // One pass for the player's report of the cut, one for the service's switch to the tone.
        deliverQueued();
        deliverQueued();

        // A file that ends early is reported as incomplete, not as unreadable.
        EXPECT_EQ(service->lastWarning(), QStringLiteral("Audiodatei fehlerhaft (Die Datei ist unvollständig) – "
                                                         "Standardalarm wird verwendet."));
        EXPECT_TRUE(service->isPlayingFallback(AudioChannel::alarm));
        EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
        ASSERT_TRUE(hub->playing);
        // The tone plays through a new output, not the one that played the file.
        EXPECT_NE(hub->playing, first);
        // The tone sounds through the same kind of player, at full volume.
        const std::vector<qint16> tone = hub->playing->pull(kRate / 4);
        ASSERT_EQ(tone.size(), size_t(kRate / 4));
        // A peak above 15000 shows the tone is not faded or quieted.
        EXPECT_GT(*std::max_element(tone.begin(), tone.end()), 15000);
        service->stop(AudioChannel::alarm);
    }
}

// The player looks at the file on its own thread; what it finds gives the
// very words the sound editor shows under the sound.
TEST_F(StreamingAudioTest, AFileItsPlayerCannotUseGivesTheWarningTheEditorShows) {
    const QString pipe = dir.filePath(QStringLiteral("rohr.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socket = dir.filePath(QStringLiteral("s.mp3"));
    ASSERT_TRUE(corvane::test::makeOddity(corvane::test::Oddity::socket, socket, dir.path()));
    const QString dangling = dir.filePath(QStringLiteral("weg.mp3"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gibt-es-nicht.mp3")), dangling));
    const QString noise = dir.filePath(QStringLiteral("rauschen.mp3"));
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of a fixed pattern: a regular file the path checks accept but no decoder can
        // read.
        for (int i = 0; i < 4096; ++i) f.putChar(char((i * 7919 + 13) % 251));
    }
    std::vector<SoundSettings> sounds;
    // The custom paths: missing, in a missing folder, a folder, a pipe, a socket, a device and a
    // dangling link.
    for (const QString& path : {dir.filePath(QStringLiteral("gone.mp3")), dir.filePath(QStringLiteral("weg/x.mp3")),
                                dir.path(), pipe, socket, QStringLiteral("/dev/zero"), dangling})
        sounds.push_back(file(path, true));
    // The system names: unknown, empty, dot, dot-dot and one reaching upward.
    for (const char* name : {"Keinklang-xyz.aiff", "", ".", "..", "../x.aiff"}) {
        SoundSettings s;
        s.source = SoundSource::system;
        s.systemSoundName = QString::fromLatin1(name);
        sounds.push_back(s);
    }
    for (const SoundSettings& s : sounds) {
        SCOPED_TRACE((s.systemSoundName + QLatin1Char('|') + s.customFilePath.value_or(QString())).toStdString());
        const std::optional<QString> editorSays = AudioService::fallbackWarning(s);
        ASSERT_TRUE(editorSays.has_value());
        service->play(AudioChannel::alarm, s, QStringLiteral("alert-1"));
        // The real player checks on its own thread, so the test waits up to five seconds for the
        // fallback.
        ASSERT_TRUE(test::waitUntil([&] { return service->isPlayingFallback(AudioChannel::alarm); }, 5000));
        EXPECT_EQ(service->lastWarning(), editorSays);
        // An empty text is never a choice warning.
        EXPECT_FALSE(AudioService::isChoiceWarning(QString()));
        // Every warning in this loop is about the user's choice, which isChoiceWarning must
        // recognise.
        EXPECT_TRUE(AudioService::isChoiceWarning(*service->lastWarning()));
        EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
        service->stop(AudioChannel::alarm);
    }

    // One that is there but no sound: said as what it is, not as the choice.
    service->play(AudioChannel::alarm, file(noise, true), QStringLiteral("alert-1"));
    ASSERT_TRUE(test::waitUntil([&] { return service->isPlayingFallback(AudioChannel::alarm); }, 5000));
    // The noise file passes every path check, so the editor has nothing to say before playing.
    EXPECT_EQ(AudioService::fallbackWarning(file(noise, true)), std::nullopt);
    EXPECT_EQ(service->lastWarning(), QStringLiteral("Audiodatei konnte nicht gelesen werden (Unbekanntes oder "
                                                     "beschädigtes Audioformat) – Standardalarm wird verwendet."));
    // A file that is there but cannot be decoded is not a choice warning.
    EXPECT_FALSE(AudioService::isChoiceWarning(*service->lastWarning()));
}

// The output opens in the background and may turn a start down after play()
// returned: the sound ends as refused, not as a broken file, and no tone
// takes over on an output that just said no.
TEST_F(StreamingAudioTest, AStartTurnedDownLaterIsARefusalWithItsReason) {
    const QString busy = QStringLiteral("das Ausgabegerät ist belegt oder lässt sich nicht öffnen");
    // The fake output accepts the start and then refuses it with this reason after play() has
    // returned.
    hub->lateRefusal = busy;
    SoundSettings tone;
    tone.source = SoundSource::builtIn;
    service->play(AudioChannel::alarm, tone, QStringLiteral("alert-1"));
    // The owner holds until the refusal is delivered.
    EXPECT_EQ(service->alarmOwner(), QStringLiteral("alert-1"));
    deliverQueued();
    EXPECT_EQ(service->playFailure(AudioChannel::alarm), busy);
    // The warning is the no-output text with the output's reason and a closing full stop appended.
    EXPECT_EQ(service->lastWarning(), QStringLiteral("Audioausgabe nicht möglich: ") + busy + u'.');
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->currentPlayer(AudioChannel::alarm), nullptr);
    // Only one start reached the output: no tone was tried on an output that had just refused.
    EXPECT_EQ(hub->started, 1);

    // Stopped before the verdict came: nothing is reported for it.
    service->play(AudioChannel::alarm, tone, QStringLiteral("alert-2"));
    // Stopped before the queued refusal arrives.
    service->stop(AudioChannel::alarm);
    QSignalSpy warnings(service.get(), &AudioService::lastWarningChanged);
    deliverQueued();
    EXPECT_EQ(warnings.count(), 0);
    // A refusal for a stopped sound leaves no failure on the channel.
    EXPECT_FALSE(service->playFailure(AudioChannel::alarm).has_value());
}

TEST_F(StreamingAudioTest, NoOutputDeviceIsARefusalWithItsReason) {
    // No format stands for no output device, so the start fails inside play() itself.
    hub->format.reset();
    SoundSettings tone;
    tone.source = SoundSource::builtIn;
    service->play(AudioChannel::alarm, tone, QStringLiteral("alert-1"));
    EXPECT_EQ(service->lastWarning(), kNoOutput);
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->currentPlayer(AudioChannel::alarm), nullptr);
}

// What the alert shows when nothing sounds: the sound server's view of the
// output first, since that is what the user can mend; then what the player
// met; a bare "not possible" only when neither knows more.
TEST_F(AudioServiceTest, ASoundThatCannotStartSaysWhy) {
    const QString busy = QStringLiteral("das Ausgabegerät ist belegt oder lässt sich nicht öffnen");
    const struct {
        const char* what;
        OutputState absent;
        bool playerAccepts;
        QString playerReason;
        std::optional<QString> failure;
        // A late case accepts play() and refuses afterwards, as the settings in the loop arrange.
        bool late = false;  // refused after play() returned
    } cases[] = {
        {"no server", OutputState::noServer, false, busy, QStringLiteral("kein Soundserver erreichbar")},
        {"no device", OutputState::noDevice, false, QString(), QStringLiteral("kein Ausgabegerät vorhanden")},
        {"device busy", OutputState::audible, false, busy, busy},
        {"no reason known", OutputState::audible, false, QString(), QStringLiteral("Audioausgabe nicht möglich")},
        {"device busy, found a moment later", OutputState::audible, false, busy, busy, true},
        {"no server, found a moment later", OutputState::noServer, false, busy,
         QStringLiteral("kein Soundserver erreichbar"), true},
        {"it sounds", OutputState::audible, true, QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        output.absent = c.absent;
        // A late refusal needs the start accepted first, so acceptsPlay is forced on for it.
        factory->tone.acceptsPlay = c.playerAccepts || c.late;
        factory->tone.refusesLater = c.late;
        // The reason the player would give; the server's view overrides it whenever the output
        // state is not audible.
        factory->refusal = c.playerReason;
        std::optional<QString> failureWhenCleared;
        // Records the failure at the moment the owner changes, to prove the reason is set before
        // the owner is cleared.
        const QMetaObject::Connection watching = QObject::connect(
            service.get(), &AudioService::alarmOwnerChanged,
            [&] { failureWhenCleared = service->playFailure(AudioChannel::alarm); });
        service->play(AudioChannel::alarm, builtIn(true), QStringLiteral("alert-1"));
        deliverQueued();
        // Disconnected each pass so later cases cannot write into this pass's variable.
        QObject::disconnect(watching);
        EXPECT_EQ(service->playFailure(AudioChannel::alarm), c.failure);
        EXPECT_EQ(service->alarmOwner().has_value(), c.playerAccepts);
        if (!c.playerAccepts) {
            EXPECT_EQ(failureWhenCleared, c.failure) << "known before the owner is cleared";
        }
        // The other channel keeps its own answer.
        EXPECT_FALSE(service->playFailure(AudioChannel::preview).has_value());
    }

    // The output goes while the built-in tone rings: the channel falls
    // silent and says why; a sound that merely played out says nothing.
    output.absent = OutputState::noDevice;
    // A failing end while the device is gone is taken as the output going away.
    factory->last()->endPlaying(false);
    deliverQueued();
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_EQ(service->playFailure(AudioChannel::alarm), QStringLiteral("kein Ausgabegerät vorhanden"));
    output.absent = OutputState::audible;
    service->play(AudioChannel::alarm, builtIn(false), QStringLiteral("alert-2"));
    // A normal end clears the owner and leaves no failure.
    factory->last()->endPlaying(true);
    deliverQueued();
    EXPECT_FALSE(service->alarmOwner().has_value());
    EXPECT_FALSE(service->playFailure(AudioChannel::alarm).has_value());
}

// The real player and decoder against a sound server nobody runs.
TEST(AudioServiceOutput, WithoutAServerTheRealPlayerSaysSo) {
    // A server address with nothing answering behind it.
    corvane::test::PulseServer nobody;
    PulseAudio pulse(nobody.address());
    // Waits until the connection has failed, so the service sees no server from its first play.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return pulse.outputState() == OutputState::noServer; }));
    // Each player gets its own output on the same connection, which is declared first and so
    // outlives the service.
    AudioService service(std::make_unique<StreamingSoundPlayerFactory>(
                             [&pulse] { return std::make_unique<PulseSoundOutput>(pulse); }),
                         &pulse);
    SoundSettings tone;
    tone.source = SoundSource::builtIn;
    service.play(AudioChannel::alarm, tone, QStringLiteral("alert-1"));
    EXPECT_FALSE(service.alarmOwner().has_value());
    EXPECT_EQ(service.playFailure(AudioChannel::alarm), QStringLiteral("kein Soundserver erreichbar"));
    EXPECT_EQ(service.lastWarning(), QStringLiteral("Audioausgabe nicht möglich: kein Soundserver erreichbar."));
    // With no server the service reports the output as silent, unlike the case of no output status
    // at all.
    EXPECT_TRUE(service.isOutputSilent());
}
