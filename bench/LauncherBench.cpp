// The launcher's own cost. Each iteration opens a fresh game bundle with the
// real bin/launcher and takes the wall time of the whole run less the five
// seconds that it sleeps:
// - with a collector that answers at once: start-up, the start of Tollwick
//   and the final post at exit (and the peak resident memory);
// - with a silent collector: essentially the time from the end of the sleep
//   to the end of the process, which the connect's limit bounds;
// - with hostile files and a collector that answers at once: an Info.plist
//   nested 200,000 (XML) or 100,000 (binary) levels deep, and sparse 1 GiB
//   installid.dat, hwid.dat and game.json, which must cost no more than a
//   plain run.

#include "Collector.h"
#include "E2eFiles.h"
#include "E2eGame.h"
#include "PlistFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

using namespace palvorin::e2e;

constexpr double sleepSeconds = 5.0;

// Runs one launcher per iteration, on a game that `prepare` may change, and
// reports the time beyond the sleep.
template <typename Service>
void runLauncher(
    benchmark::State& state, const std::function<void(const Game&)>& prepare = [](const Game&) {}) {
    ScratchFolder scratch;
    installTollwick(tollwickStandIn());
    Service service;
    long peakKiB = 0;
    double worst = 0;
    int failures = 0;
    int index = 0;
    for (auto _ : state) {
        const Game game(scratch.path() / ("game" + std::to_string(index++)));
        prepare(game);
        const RunResult result = game.run();
        const double beyondSleep = result.wall.count() - sleepSeconds;
        state.SetIterationTime(std::max(beyondSleep, 0.0));
        worst = std::max(worst, beyondSleep);
        peakKiB = std::max(peakKiB, result.peakResidentKiB);
        failures += result.exited && result.exitCode == 0 ? 0 : 1;
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024;
    state.counters["failed_runs"] = failures;
}

// A collector that answers every request at once.
struct AnsweringService {
    palvorin::test::Collector collector;
};
// A host whose connects never complete.
struct SilentService {
    palvorin::test::SilentHost host;
};

void BM_LauncherRunAnsweringService(benchmark::State& state) {
    runLauncher<AnsweringService>(state);
}
void BM_LauncherRunSilentService(benchmark::State& state) {
    runLauncher<SilentService>(state);
}

void writeSparse(const fs::path& path, std::uintmax_t size) {
    writeFile(path, "{}");
    fs::resize_file(path, size);
}

// state.range(0): 0 for an XML Info.plist, 1 for a binary one.
void BM_LauncherRunHostileFiles(benchmark::State& state) {
    const std::string info = state.range(0) == 0
                                 ? palvorin::test::nestedXmlInfoPlist("Deep", 200000)
                                 : palvorin::test::nestedBinaryInfoPlist("Deep", 100000);
    runLauncher<AnsweringService>(state, [&info](const Game& game) {
        writeFile(game.bundle().infoPlist(), info);
        for (const char* identity : {"installid.dat", "hwid.dat"})
            writeSparse(game.supportFolder() / identity, std::uintmax_t{1} << 30);
        writeSparse(game.bundle().descriptor(), std::uintmax_t{1} << 30);
    });
}

BENCHMARK(BM_LauncherRunAnsweringService)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherRunSilentService)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherRunHostileFiles)
    ->ArgName("binary")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!palvorin::test::inSandbox()) {
        std::vector<char*> args{const_cast<char*>(SANDBOX_PATH)};
        const std::string self = fs::canonical("/proc/self/exe").string();
        args.push_back(const_cast<char*>(self.c_str()));
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(SANDBOX_PATH, args.data());
        std::perror("bench_launcher: cannot enter the sandbox");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
