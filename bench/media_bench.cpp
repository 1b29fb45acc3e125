// What the clock's thread pays for files on a slow disk, and what decoded
// pictures it keeps:
// - BM_WidgetWriteOnSlowDisk: the time the model's thread spends on one
//   refresh of the widget's file when every fsync takes 500 ms (a network
//   home); the write itself goes on meanwhile on the write queue.
// - BM_TenClockPhotos: the decoded images the model holds after a clock was
//   given ten photos in turn, on a 3840 × 2160 screen (each picture decoded
//   at 2160 × 2160 takes 18.7 MB), and how far the process grew.
// - BM_DropCopyOnSlowDisk: the model's thread on the report of a save that
//   dropped a copy, when every look at a file takes 500 ms.
// - BM_QuitOnHungDisk: the quit when the disk does not answer at all.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "BenchStubs.h"
#include "platform/AtomicFile.h"

using namespace corvane;

namespace {

// The resident size of this process in kB.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct QuietModel {
    QTemporaryDir dir;
    FakeClock clock{1'781'000'000'000, 1000.0};
    FixedTimeZoneProvider zones{"Europe/Berlin"};
    FakeTimerFactory* timers = nullptr;
    std::unique_ptr<AppModel> model;

    // `prepare` changes the stored settings before the model starts; it is
    // given the data folder.
    explicit QuietModel(const std::function<void(AppSettings&, const QString&)>& prepare = {}) {
        AppSettings settings = AppSettings::defaults();
        settings.displayMode = ClockDisplayMode::digital;
        if (prepare) prepare(settings, AppPaths::under(dir.path()).dataFolder);
        bench::writeSettings(dir.path(), settings);
        AppModelDeps deps = bench::quietDeps(dir.path(), clock, zones);
        timers = static_cast<FakeTimerFactory*>(deps.timers.get());
        model = std::make_unique<AppModel>(std::move(deps));
        model->start();
    }
    // Lets every write queued so far end and report back.
    void finishWrites() {
        model->settingsService().waitUntilIdle();
        QCoreApplication::sendPostedEvents(&model->settingsService(), QEvent::MetaCall);
    }
};

void BM_WidgetWriteOnSlowDisk(benchmark::State& state) {
    QuietModel q;
    AppModel& m = *q.model;
    m.writeWidgetSnapshot();
    q.finishWrites();
    testing::ScopedWriteGate slowDisk(WriteStage::sync, std::chrono::milliseconds(500));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another font each time: an unchanged snapshot is not written.
        m.editSettings([&n](AppSettings& s) { s.fontFamily = QStringLiteral("Schrift %1").arg(++n); });
        state.ResumeTiming();
        m.writeWidgetSnapshot();
        state.PauseTiming();
        q.finishWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WidgetWriteOnSlowDisk)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TenClockPhotos(benchmark::State& state) {
    for (auto _ : state) {
        QuietModel q;
        AppModel& m = *q.model;
        settle();
        const long before = residentKilobytes();
        for (int i = 0; i < 10; ++i) {
            QImage photo(2160, 2160, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(i * 36, 200, 200));
            const QString path = q.dir.filePath(QStringLiteral("foto%1.png").arg(i));
            photo.save(path, "PNG", 0);
            m.editSettings([&](AppSettings& s) { s.clocks[0].dialImagePath = path; });
            settle();
        }
        qint64 held = 0;
        for (const auto& [path, image] : m.clockImages()) held += image.sizeInBytes();
        state.counters["images"] = double(m.clockImages().size());
        state.counters["held_MB"] = double(held) / 1e6;
        state.counters["rss_growth_MB"] = double(residentKilobytes() - before) / 1e3;
    }
}
BENCHMARK(BM_TenClockPhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

// The time the model's thread spends on the report of a save that dropped
// a copy, when every look at a file takes 500 ms (the removal reads the
// backups and lists "Medien"); the removal goes on meanwhile on the write
// queue.
void BM_DropCopyOnSlowDisk(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto q = std::make_unique<QuietModel>([](AppSettings& settings, const QString& dataFolder) {
            const QString copy = dataFolder + QStringLiteral("/Medien/ton-Gong-ABC123.wav");
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile(copy).open(QIODevice::WriteOnly);
            settings.alarms[0].sound.source = SoundSource::customFile;
            settings.alarms[0].sound.customFilePath = copy;
        });
        AppModel& m = *q->model;
        m.settingsService().waitUntilIdle();
        m.editSettings([](AppSettings& s) { s.alarms[0].sound.customFilePath.reset(); });
        q->timers->advance(1.0);  // the debounced save
        m.settingsService().waitUntilIdle();
        testing::ScopedLookGate slowDisk(std::chrono::milliseconds(500));
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents(&m.settingsService(), QEvent::MetaCall);
        state.PauseTiming();
        slowDisk.open();
        q.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropCopyOnSlowDisk)->Unit(benchmark::kMillisecond)->Iterations(3);

// How long the quit takes when the disk does not answer at all: it leaves
// after its bound of 5 s.
void BM_QuitOnHungDisk(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QuietModel q;
        q.finishWrites();
        q.model->editSettings([](AppSettings& s) { s.userName = QStringLiteral("Neu"); });
        testing::ScopedWriteGate hung(WriteStage::sync, std::chrono::seconds(20));
        state.ResumeTiming();
        q.model->shutdown();
        state.PauseTiming();
        q.model.reset();
        hung.open();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuitOnHungDisk)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // One 3840 × 2160 screen: the dial images are decoded at 2160 pixels.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"uhd","x":0,"y":0,"width":3840,"height":2160,)"
                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
