/*
 * Measures the cost of turning a logging event into JSON, as a whole and for two parts of such
 * work, the timestamp and the string escaping. log4cplus's own time formatter and a plain memcpy
 * serve as yardsticks. Inputs are built before each timed loop, so their cost is not counted, and
 * DoNotOptimize keeps the compiler from discarding the results. The escape and copy runs use the
 * same sizes and report throughput in input bytes, so their figures can be compared.
 */
#include <cstring>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/initializer.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/mdc.h>
#include <log4cplus/spi/loggingevent.h>
#include <log4cplus/thread/threads.h>

#include "RemoteLog/JsonEscape.h"
#include "RemoteLog/JsonEvent.h"

namespace {

// Lives at namespace scope so that log4cplus stays initialized while the benchmarks use its MDC
// and clock.
const log4cplus::Initializer initializer;

void BM_FormatJsonEvent(benchmark::State& state) {
    // The MDC belongs to the thread, so these values last until the clear() after the loop, which
    // keeps them out of later benchmarks.
    auto& mdc = log4cplus::getMDC();
    mdc.put("emulatorId", "5F0C27A4B1D94C0E8E0D3A1B2C3D4E5F");
    mdc.put("installationId", "0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    mdc.put("process", "Mahjong Quest");
    mdc.put("version", "2.4.1.0");
    const std::string message(100, 'm');
    const log4cplus::spi::InternalLoggingEvent event(
        "brinwell", log4cplus::INFO_LOG_LEVEL, "", {}, message,
        log4cplus::thread::getCurrentThreadName(), log4cplus::thread::getCurrentThreadName2(),
        log4cplus::helpers::now(), "Source.cpp", 12, "function");
    for (auto _ : state) {
        benchmark::DoNotOptimize(log4cplus::formatJsonEvent(event));
    }
    mdc.clear();
}
BENCHMARK(BM_FormatJsonEvent);

void BM_FormatTimestamp(benchmark::State& state) {
    const auto time = log4cplus::helpers::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(log4cplus::formatTimestamp(time));
    }
}
BENCHMARK(BM_FormatTimestamp);

void BM_GetFormattedTime(benchmark::State& state) {
    const auto time = log4cplus::helpers::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            log4cplus::helpers::getFormattedTime("%Y-%m-%dT%H:%M:%S.%q", time, true));
    }
}
BENCHMARK(BM_GetFormattedTime);

enum class Text { Ascii, AsciiWithEscapes, Cyrillic, Cjk };

// size bytes of the given kind of text; multi-byte characters are never cut.
std::string makeText(Text kind, std::size_t size) {
    std::string_view piece;
    switch (kind) {
    case Text::Ascii:
    case Text::AsciiWithEscapes:
        piece = "Task running with arguments: /Games/Mahjong Quest.app/Contents/Resources "
                "game.json; ";
        break;
    case Text::Cyrillic:
        piece = "Съешь же ещё этих мягких французских булок, да выпей чаю. ";
        break;
    case Text::Cjk:
        piece = "敏捷的棕色狐狸跳过了懒狗。日本語のテキストも少し。";
        break;
    }
    std::string text;
    // Adds whole pieces only, and spaces fill the rest to exactly size bytes: for 4096 bytes of
    // Ascii, 48 copies of the 84-byte piece take 4032 and 64 spaces follow.
    while (text.size() + piece.size() <= size) {
        text.append(piece);
    }
    text.append(size - text.size(), ' ');
    if (kind == Text::AsciiWithEscapes) {
        constexpr char escaped[] = {'"', '\\', '\n', '\t', '\x01'};
        // Overwrites one byte in 50, cycling through the five characters: offset 17 gets the
        // quote, 67 the backslash, 117 the newline, 167 the tab, 217 the control byte and 267 the
        // quote again. Replacing single bytes is possible because this text is pure ASCII.
        for (std::size_t i = 17, n = 0; i < text.size(); i += 50, ++n) {
            text[i] = escaped[n % sizeof escaped];
        }
    }
    return text;
}

void BM_Escape(benchmark::State& state, Text kind) {
    const std::string text = makeText(kind, static_cast<std::size_t>(state.range(0)));
    std::string out;
    // clear() keeps this capacity, so the timed loop allocates nothing for out while the escaped
    // text fits in twice the input's size.
    out.reserve(text.size() * 2);
    for (auto _ : state) {
        out.clear();
        log4cplus::appendJsonEscaped(out, text);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_Memcpy(benchmark::State& state) {
    const std::string text = makeText(Text::Ascii, static_cast<std::size_t>(state.range(0)));
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written bytes as observed, so the copy cannot be dropped as
        // a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

constexpr int64_t sizes[] = {64, 4 << 10, 900 << 10};

void withSizes(benchmark::internal::Benchmark* bench) {
    for (const int64_t size : sizes) {
        // Each Arg adds a separate run, whose size the benchmark reads as state.range(0).
        bench->Arg(size);
    }
}

BENCHMARK_CAPTURE(BM_Escape, Ascii, Text::Ascii)->Apply(withSizes);
BENCHMARK_CAPTURE(BM_Escape, AsciiWithEscapes, Text::AsciiWithEscapes)->Apply(withSizes);
BENCHMARK_CAPTURE(BM_Escape, Cyrillic, Text::Cyrillic)->Apply(withSizes);
BENCHMARK_CAPTURE(BM_Escape, Cjk, Text::Cjk)->Apply(withSizes);
BENCHMARK(BM_Memcpy)->Apply(withSizes);

} // namespace
