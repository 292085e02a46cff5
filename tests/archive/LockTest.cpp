/*
 * Checks how the archive behaves when another handle holds its file. While an exclusive holder
 * lives, writes, removals and reads fail and the file is left unchanged. Readers opened with
 * DenyWrite share the file with each other but keep writers out. A lock wait lets a writer retry
 * until the holder lets go.
 */
#include "ArchiveFixture.hpp"

#include <chrono>
#include <thread>

using namespace vx;

TEST_F(ArchiveTest, AWriterIsRefusedWhileAnotherHoldsTheFile) {
    ASSERT_TRUE(Put("a", "old"));
    const auto before = File();
    {
        auto holder = TFileStream::Open(Path, TFileAccess::ReadWrite, TFileShare::Exclusive);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(Put("b", "new"));
        EXPECT_FALSE(Put("a", "replacement")); // the old record survives a refused write
        EXPECT_FALSE(Archive.RemoveRecord("a"));
        // A reader asking only to deny writes is refused as well while the exclusive holder lives.
        auto reader = TFileStream::Open(Path, TFileAccess::Read, TFileShare::DenyWrite);
        EXPECT_FALSE(reader);
    }
    // The holder is gone here, and the refused replacement left the file byte for byte as before.
    EXPECT_EQ(File(), before);
    EXPECT_EQ(Get("a"), "old");
}

TEST_F(ArchiveTest, ReadersShareButKeepWritersOut) {
    auto first = TFileStream::Open(Path, TFileAccess::Read, TFileShare::DenyWrite);
    auto second = TFileStream::Open(Path, TFileAccess::Read, TFileShare::DenyWrite);
    // Two DenyWrite readers coexist, and together they still make Put fail.
    EXPECT_TRUE(first && second);
    EXPECT_FALSE(Put("a", "x"));
}

TEST_F(ArchiveTest, AWriterWaitsForTheLockWithinTheLockWait) {
    // The holder is released after 200 ms, well within the 5000 ms wait, so this Put succeeds.
    TFileStream::SetLockWait(5000);
    auto holder = TFileStream::Open(Path, TFileAccess::ReadWrite, TFileShare::Exclusive);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.reset();
    });
    EXPECT_TRUE(Put("a", "x"));
    release.join();
    // Restored to 0 so that later tests fail at once instead of waiting.
    TFileStream::SetLockWait(0);
    EXPECT_EQ(Get("a"), "x");
}

TEST_F(ArchiveTest, ALockedArchiveIsReportedAsLocked) {
    ASSERT_TRUE(Put("a", "x"));
    auto holder = TFileStream::Open(Path, TFileAccess::ReadWrite, TFileShare::Exclusive);
    ASSERT_TRUE(holder);
    TBlock block;
    EXPECT_FALSE(Archive.ReadRecord("a", block));
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::Locked);
    EXPECT_EQ(Archive.ErrorText(), "archive is locked by another program");
    EXPECT_FALSE(Put("b", "y"));
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::Locked);
}
