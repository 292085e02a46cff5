#include "io/AsciiFold.hpp"
#include "io/DateTime.hpp"
#include "io/ParallelFor.hpp"
#include "io/PathName.hpp"
#include "io/SecureWipe.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace vx;

TEST(PathName, PartsOfAPath) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
        const char* png;
    } cases[] = {
        {"/a/b/hero.bmp", "/a/b/", "hero.bmp", ".bmp", "/a/b/hero.png"},
        {"hero", "", "hero", "", "hero.png"},
        {"/a.b/hero", "/a.b/", "hero", "", "/a.b/hero.png"},
        {"dir/", "dir/", "", "", "dir/.png"},
        {".hidden", "", ".hidden", ".hidden", ".png"},
        // '\' is part of a file name here, not a folder step.
        {"x/a.b\\c", "x/", "a.b\\c", ".b\\c", "x/a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(BareFileName(c.path), c.name);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
        EXPECT_EQ(WithExtension(c.path, ".png"), c.png);
    }
}

TEST(AsciiFold, OnlyAToZFold) {
    EXPECT_EQ(AsciiLower("Hero.PNG @[`{"), "hero.png @[`{");
    EXPECT_EQ(AsciiLower("\xC0\xE0"), "\xC0\xE0"); // À and à in Latin-1 stay apart
}

TEST(SecureWipe, ZeroesAndEmpties) {
    std::string secret = "swordfish";
    const char* memory = secret.data();
    SecureWipe(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(std::string(memory, 9), std::string(9, '\0'));
}

TEST(ParallelFor, EveryItemOnceOnEveryThreadCount) {
    for (const unsigned threads : {1u, 3u, 64u}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> seen(100);
        ParallelFor(seen.size(), threads, [&](std::size_t i) { return ++seen[i] > 0; });
        for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
    }
    int calls = 0;
    ParallelFor(0, 4, [&](std::size_t) { return ++calls > 0; });
    EXPECT_EQ(calls, 0);
}

TEST(ParallelFor, FalseStopsHandingOutAndEachThreadKeepsItsState) {
    std::atomic<int> calls{0};
    ParallelFor(1000, 1, [&](std::size_t i) {
        ++calls;
        return i < 9;
    });
    EXPECT_EQ(calls.load(), 10);

    struct TCounter {
        int Items = 0;
    };
    std::atomic<int> total{0};
    ParallelFor<TCounter>(50, 4, [&](TCounter& local, std::size_t) {
        ++local.Items;
        ++total;
        return local.Items > 0;
    });
    EXPECT_EQ(total.load(), 50);
}

// The formatter keeps the zone's offset per local hour: across a change of
// offset either way (the hour that does not exist and the hour that comes
// twice) it must say what asking the zone for every date says.
TEST(DateTime, FormatterKeepsTheZonesOffsetOnlyWhereItHolds) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "NZST-12NZDT,M9.5.0,M4.1.0/3", "UTC0", "<+0545>-5:45"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        TIsoDateFormatter format;
        // Every 7 minutes through days around the changes of 2026 (29 March
        // and 25 October in Europe, 5 April and 27 September in New Zealand).
        for (const double day : {46109.0, 46117.0, 46290.0, 46320.0}) {
            for (int minute = 0; minute < 3 * 24 * 60; minute += 7) {
                const double value = day + minute / 1440.0;
                ASSERT_EQ(format(value), DateTimeIsoWithOffset(value)) << minute;
            }
        }
    }
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
