#pragma once

// Timing of records that leave the log service queue below its limits.
//
// Every MAX_BATCH_MESSAGES-th record makes the appender post its queue, and
// that post's network time lands on the record that triggered it. So the
// benchmarks time batches of 19 records and run whatever comes between
// batches (the record that posts, or the queue's emptying) untimed.

#include <chrono>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "LoopbackResponder.h"
#include "RemoteLog/LogServiceLimits.h"

namespace palvorin::bench {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t kTimedRecords = log4cplus::MAX_BATCH_MESSAGES - 1;

inline void reportPerRecord(benchmark::State& state, Clock::duration timed, std::size_t records) {
    state.counters["ns_per_record"] =
        std::chrono::duration<double, std::nano>(timed).count() / static_cast<double>(records);
}

// Times batches of kTimedRecords records, each followed by afterBatch.
template <typename Record, typename AfterBatch>
void timeBatches(benchmark::State& state, Record record, AfterBatch afterBatch) {
    Clock::duration timed{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < kTimedRecords; ++i)
            record();
        const auto end = Clock::now();
        timed += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        afterBatch();
    }
    reportPerRecord(state, timed, state.iterations() * kTimedRecords);
}

// Records until the appender has posted. Counting to 20 is not enough: the
// flusher's post empties the queue at its own time.
template <typename Record>
void recordUntilPosted(Record record, const LoopbackResponder& responder) {
    const auto answered = responder.answered();
    do
        record();
    while (responder.answered() == answered);
}

} // namespace palvorin::bench
