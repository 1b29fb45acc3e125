// The fast tick (25 per second) when nothing visible changed: its cost and
// how many heap allocations it makes (the aim is none).

#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include "CountingAllocator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "appmodel/AppModel.h"
#include "appmodel/FakeTimers.h"
#include "platform/Appearance.h"
#include "platform/SleepInhibitor.h"
#include "platform/TimeZoneWatcher.h"
#include "platform/UserName.h"
#include "platform/WidgetReload.h"
#include "../tests/FakeSoundPlayer.h"

#include "BenchStubs.h"

using namespace corvane;

namespace {


// Builds an AppModel from default settings written into a temporary directory, with a fake clock
// and a fixed time zone, then times repeated tick calls and reports heap allocations per tick from
// the counting allocator. Both benchmarks share runTicks: one ticks an idle model, the other first
// starts a countdown and starts then pauses a stopwatch. The benchmark reports an error unless the
// model is at the fast rate.
struct Setup {
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0), Qt::UTC).toMSecsSinceEpoch(), 1000.0};
    FixedTimeZoneProvider zones{"Europe/Berlin"};
    std::unique_ptr<AppModel> model;

    explicit Setup(bool timersRun) {
        {
            AppSettings s = AppSettings::defaults();  // analog with a smooth second hand: the fast rate
            bench::writeSettings(dir.path(), s);
        }
        AppModelDeps deps = bench::quietDeps(dir.path(), clock, zones);
        model = std::make_unique<AppModel>(std::move(deps));
        model->start();
        if (timersRun) {
            model->countdownServices()[0].start(3600);
            model->stopwatchServices()[1].start();
            model->stopwatchServices()[1].pause();
        }
    }
};

void runTicks(benchmark::State& state, bool timersRun) {
    Setup setup(timersRun);
    if (setup.model->rate() != AppModel::TickRate::fast) state.SkipWithError("not at the fast rate");
    // Stay inside one wall second: only the every-tick part runs.
    const qint64 base = setup.clock.wallMSecs() + 100;
    setup.clock.setWall(base);
    // Ticking once at base before reading the counter keeps the work of entering this second out
    // of the measured allocations.
    setup.model->tick();
    long long ticks = 0;
    const long long before = corvane::bench::allocationCount();
    for (auto _ : state) {
        // Offsets cycle 0, 40, …, 760 ms, so from 09:00:00.100 the wall clock only reaches
        // 09:00:00.860 and never crosses a second.
        setup.clock.setWall(base + (ticks % 20) * 40);
        setup.model->tick();
        ++ticks;
    }
    const long long allocations = corvane::bench::allocationCount() - before;
    // Guards against zero iterations so the ratio never divides by zero.
    state.counters["allocs_per_tick"] = ticks ? double(allocations) / double(ticks) : 0.0;
}

void BM_FastTickIdle(benchmark::State& state) {
    runTicks(state, false);
}
void BM_FastTickCountdownRunningStopwatchPaused(benchmark::State& state) {
    runTicks(state, true);
}

}  // namespace

BENCHMARK(BM_FastTickIdle);
BENCHMARK(BM_FastTickCountdownRunningStopwatchPaused);

int main(int argc, char** argv) { return corvane::bench::runWithQt<QCoreApplication>(argc, argv); }
