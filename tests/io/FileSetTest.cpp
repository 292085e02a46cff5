/*
 * Checks TFileSet, which takes files with Add and puts them all in place on Commit. SetDiskGate
 * from DiskSteps decides whether each disk step may run, so a failure can be forced at any step.
 * WritePair adds the page and then the map and returns the first error, or an empty string on
 * success. TFailFrom installs such a gate for its lifetime and counts the steps it lets through.
 */
#include "io/DiskSteps.hpp"
#include "io/FileSet.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::string WritePair(const TempDir& dir) {
    TFileSet files;
    if (std::string error = files.Add(dir / "page.png", "new page", 8); !error.empty()) return error;
    if (std::string error = files.Add(dir / "map.json", "new map", 7); !error.empty()) return error;
    return files.Commit();
}

// Fails the write, sync or rename number `failAt` (counting from 1) and
// every one after it; removals (the clean-up) still go ahead.
struct TFailFrom {
    explicit TFailFrom(int failAt) {
        // The gate returns true to let a step run; removals always pass, and other steps pass
        // while the count, raised first, stays below failAt, so failAt 3 lets steps 1 and 2
        // through and refuses the third.
        SetDiskGate([this, failAt](TDiskStep step) { return step == TDiskStep::Remove || ++Steps < failAt; });
    }
    // Clearing the gate restores normal disk access for later tests.
    ~TFailFrom() { SetDiskGate({}); }
    int Steps = 0;
};

} // namespace

TEST(FileSet, AFailureAtAnyStepLeavesTheEarlierFilesAndNoTemps) {
    // failAt rises until a run gets through every step; the run that succeeds ends the loop.
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE("failing disk step " + std::to_string(failAt));
        TempDir dir;
        WriteText(dir / "page.png", "old page");
        WriteText(dir / "map.json", "old map");
        std::string error;
        int steps = 0;
        {
            TFailFrom gate(failAt);
            error = WritePair(dir);
            // The count is read inside the block, before the gate's destructor resets the disk
            // gate.
            steps = gate.Steps;
        }
        // Only the two targets remain in the folder, so no staged temp survives any failure.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"map.json", "page.png"}));
        if (error.empty()) {
            EXPECT_EQ(ReadText(dir / "page.png"), "new page");
            EXPECT_EQ(ReadText(dir / "map.json"), "new map");
            // A successful run never reached its failing step.
            EXPECT_LT(steps, failAt);
            break;
        }
        // Each file is old or new, never half written; the page goes into
        // place first, so a new map never sits beside an old page.
        const std::string page = ReadText(dir / "page.png");
        const std::string map = ReadText(dir / "map.json");
        EXPECT_TRUE(page == "old page" || page == "new page") << page;
        EXPECT_TRUE(map == "old map" || map == "new map") << map;
        EXPECT_FALSE(map == "new map" && page == "old page");
        EXPECT_NE(error.find("Cannot write "), std::string::npos) << error;
        // Stops the loop at 50 steps if no run ever succeeds.
        ASSERT_LT(failAt, 50) << "the set never completes";
    }
}

TEST(FileSet, ALinkedTargetStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    WriteText(dir / "real.json", "old");
    ASSERT_EQ(::symlink("real.json", (dir / "link.json").c_str()), 0);
    TFileSet files;
    ASSERT_EQ(files.Add(dir / "link.json", "new", 3), "");
    ASSERT_EQ(files.Commit(), "");
    char target[64] = {};
    // readlink adds no terminating zero; the zeroed buffer and the size - 1 limit keep one.
    ASSERT_GT(::readlink((dir / "link.json").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.json");
    EXPECT_EQ(ReadText(dir / "real.json"), "new");
    // The new content is written through the link: link.json stays a link to real.json, and no
    // third name appears.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.json", "real.json"}));
}

TEST(FileSet, ASetDroppedBeforeCommitChangesNothing) {
    TempDir dir;
    WriteText(dir / "page.png", "old page");
    {
        TFileSet files;
        ASSERT_EQ(files.Add(dir / "page.png", "new page", 8), "");
    }
    EXPECT_EQ(ReadText(dir / "page.png"), "old page");
    // Nothing reaches the disk before Commit, and dropping the set leaves no temp behind.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"page.png"}));
}

// Only files are replaced: a pipe, named directly or through a link, is
// refused and stays a pipe, and no temp is left beside it.
TEST(FileSet, ATargetThatIsNoFileIsRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir / "pipe").c_str(), (dir / "link").c_str()), 0);
    for (const char* name : {"pipe", "link"}) {
        SCOPED_TRACE(name);
        TFileSet files;
        // Add refuses with the Cannot write message, so the following Commit has nothing to do and
        // returns an empty string.
        EXPECT_EQ(files.Add(dir / name, "view", 4), "Cannot write " + (dir / name) + ".");
        EXPECT_EQ(files.Commit(), "");
    }
    struct stat info {};
    // lstat does not follow links, so each check sees the entry itself.
    ASSERT_EQ(::lstat((dir / "pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(::lstat((dir / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link", "pipe"}));
}
