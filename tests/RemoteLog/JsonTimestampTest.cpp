/*
 * Checks that formatTimestamp writes UTC with three truncated decimals, whatever the process's
 * time zone. Fixed examples cover zone, truncation and times before the epoch. A last test then
 * compares a large set of edge and random times with log4cplus's own formatting under several
 * zones. The TimeZone guard changes TZ for the whole process, so these tests must not share it
 * with threads that read the time zone.
 */
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/helpers/timehelper.h>

#include "RemoteLog/JsonEvent.h"

namespace {

using log4cplus::helpers::Duration;
using log4cplus::helpers::Time;

// Duration counts in microseconds, and negative counts lie before 1970.
Time microseconds(long long count) {
    return Time(Duration(count));
}

// Runs a test under another time zone and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The value is copied because setenv may invalidate the pointer getenv returned. An unset
        // TZ leaves saved empty, which the destructor tells apart from a TZ set to an empty text.
        if (const char* old = std::getenv("TZ")) {
            saved = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; setenv alone need not affect its conversions.
        tzset();
    }
    ~TimeZone() {
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the old zone a second time, possibly over a newer one.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> saved;
};

TEST(JsonTimestamp, IsUtcUnderAnotherTimeZone) {
    const TimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(log4cplus::formatTimestamp(log4cplus::helpers::time_from_parts(1700000000, 123456)),
              "2023-11-14T22:13:20.123Z");
    // Guards nest: this one saves "Asia/Tokyo" and is destroyed first, then the outer one restores
    // the original. Local time here would still show June 30.
    const TimeZone newfoundland("America/St_Johns");
    EXPECT_EQ(log4cplus::formatTimestamp(log4cplus::helpers::time_from_parts(1719792000, 0)),
              "2024-07-01T00:00:00.000Z");
}

TEST(JsonTimestamp, MillisecondsAreTruncated) {
    const TimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(log4cplus::formatTimestamp(log4cplus::helpers::time_from_parts(1700000000, 999999)),
              "2023-11-14T22:13:20.999Z");
    // Rounding .9995 up would carry through second, minute, hour and day into March 1.
    EXPECT_EQ(log4cplus::formatTimestamp(log4cplus::helpers::time_from_parts(1709251199, 999500)),
              "2024-02-29T23:59:59.999Z");
    EXPECT_EQ(log4cplus::formatTimestamp(log4cplus::helpers::time_from_parts(1700000000, 999)),
              "2023-11-14T22:13:20.000Z");
}

TEST(JsonTimestamp, AroundTheEpoch) {
    EXPECT_EQ(log4cplus::formatTimestamp(microseconds(0)), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(log4cplus::formatTimestamp(microseconds(-1)), "1969-12-31T23:59:59.999Z");
    // Splits into second -2 and 998999 microseconds, hence :58.998. Rounding toward zero would
    // miss this.
    EXPECT_EQ(log4cplus::formatTimestamp(microseconds(-1001001)), "1969-12-31T23:59:58.998Z");
}

// The common range is formatted without strftime; it must give the very
// bytes of log4cplus's own formatting, in every time zone.
std::vector<Time> sampleTimes() {
    std::vector<Time> times;
    constexpr long long day = 86'400'000'000;
    const long long edges[] = {
        0,
        -day,
        951'782'400'000'000,     // 2000-02-29
        4'107'456'000'000'000,   // 2100-02-28
        -2'203'891'200'000'000,  // 1900-02-28
        253'402'300'799'999'999, // 9999-12-31T23:59:59.999999
        -62'135'596'800'000'000, // 0001-01-01
        9'000'000'000'000'000,   // where the direct formatting ends
        -9'000'000'000'000'000,
        9'223'372'036'854'775, // where log4cplus's conversions overflow
        -9'223'372'036'854'775,
        std::numeric_limits<long long>::max(),
        std::numeric_limits<long long>::min(),
    };
    for (const long long edge : edges) {
        for (long long delta = -2; delta <= 2; ++delta) {
            // Skips sums past the ends of long long, whose overflow is undefined. For those two
            // edges only steps inward remain, so the larger step of nearly a second fits too.
            if ((delta > 0 && edge > std::numeric_limits<long long>::max() - delta) ||
                (delta < 0 && edge < std::numeric_limits<long long>::min() - delta)) {
                continue;
            }
            times.push_back(microseconds(edge + delta));
            times.push_back(microseconds(edge + delta * 999'999));
        }
    }
    std::mt19937_64 random(1700000000);
    // Reaches beyond both the end of the direct formatting and the overflow point, on either side
    // of the epoch; the second range, 1970 to 2100, fills the common case.
    std::uniform_int_distribution<long long> anyTime(-9'300'000'000'000'000, 9'300'000'000'000'000);
    std::uniform_int_distribution<long long> recentTime(0, 4'102'444'800'000'000);
    for (int i = 0; i < 20000; ++i) {
        times.push_back(microseconds(anyTime(random)));
        times.push_back(microseconds(recentTime(random)));
    }
    return times;
}

TEST(JsonTimestamp, SameAsGetFormattedTime) {
    const std::vector<Time> times = sampleTimes();
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/St_Johns", "right/Europe/Berlin"}) {
        // Not every system installs all of these zones, least of all the "right/" ones, which
        // count leap seconds.
        if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone)) {
            continue;
        }
        const TimeZone timeZone(zone);
        for (const Time& time : times) {
            // The reference gets true for UTC, and %q gives its milliseconds.
            ASSERT_EQ(log4cplus::formatTimestamp(time),
                      log4cplus::helpers::getFormattedTime("%Y-%m-%dT%H:%M:%S.%q", time, true) +
                          "Z")
                << zone << ", " << time.time_since_epoch().count() << " microseconds";
        }
    }
}

} // namespace
