/*
 * Checks the TStream error reporting, how TFileStream::Open sorts out its failures, and CopyFrom.
 * Short reads record a reason in ErrorText, ReadBuffer throws EStreamError carrying that text, and
 * a complete read clears it. Open fills a TFileError with a TFileFault kind. CopyFrom moves a
 * range of bytes between files and reports a short copy the same way.
 */
#include "io/DiskSteps.hpp"
#include "io/Streams.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

TEST(Streams, AShortTransferSaysWhyAndAFullOneClearsIt) {
    TempDir dir;
    WriteText(dir / "four", "abcd");
    auto file = TFileStream::Open(dir / "four", TFileAccess::Read, TFileShare::DenyWrite);
    ASSERT_TRUE(file);
    TMemoryStream memory(Bytes("abcd"));
    // The same checks run on a file and on a memory stream, which must behave alike.
    for (TStream* stream : {static_cast<TStream*>(file.get()), static_cast<TStream*>(&memory)}) {
        char buffer[8];
        // Asking for 8 of 4 bytes returns 4 and records where the stream ends.
        EXPECT_EQ(stream->Read(buffer, 8), 4);
        EXPECT_EQ(stream->ErrorText(), "the stream ends at byte 4");
        try {
            stream->ReadBuffer(buffer, 1);
            ADD_FAILURE() << "no EStreamError";
        } catch (const EStreamError& e) {
            EXPECT_STREQ(e.what(), "Stream read error: the stream ends at byte 4");
        }
        stream->SetPosition(0);
        // A read that gets every byte it asked for clears the earlier error text.
        EXPECT_EQ(stream->Read(buffer, 4), 4);
        EXPECT_EQ(stream->ErrorText(), "");
    }
}

TEST(Streams, OpenTellsAMissingFileAndALockApart) {
    TempDir dir;
    TFileStream::SetLockWait(0);
    TFileError error;
    EXPECT_FALSE(TFileStream::Open(dir / "none", TFileAccess::Read, TFileShare::DenyWrite, &error));
    EXPECT_EQ(error.Fault, TFileFault::Missing);
    EXPECT_EQ(error.Text, "No such file or directory");

    WriteText(dir / "held", "x");
    auto holder = TFileStream::Open(dir / "held", TFileAccess::ReadWrite, TFileShare::Exclusive);
    ASSERT_TRUE(holder);
    // The exclusive open held by holder makes this one fail as Locked, which is told apart from
    // Missing.
    EXPECT_FALSE(TFileStream::Open(dir / "held", TFileAccess::Read, TFileShare::DenyWrite, &error));
    EXPECT_EQ(error.Fault, TFileFault::Locked);

    // A directory is refused as Other, with its own message.
    EXPECT_FALSE(TFileStream::Open(dir.Path(), TFileAccess::Read, TFileShare::DenyNone, &error));
    EXPECT_EQ(error.Fault, TFileFault::Other);
    EXPECT_EQ(error.Text, "not a regular file");
}

// A range of one file copied to another's position, the position moving on:
// several megabytes from the middle, then what the source lacks, then with
// the disk gate closed, when only part arrives and the copy says so.
TEST(Streams, CopyFromMovesARangeToThePosition) {
    TempDir dir;
    std::vector<std::uint8_t> bytes(9 << 20);
    // Each byte mixes i * 7 with i / 4099, so a range copied from a wrong offset would differ.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    WriteBytes(dir / "from", bytes);
    auto from = TFileStream::Open(dir / "from", TFileAccess::Read, TFileShare::DenyWrite);
    auto to = TFileStream::Open(dir / "to", TFileAccess::Create, TFileShare::Exclusive);
    ASSERT_TRUE(from && to);
    to->WriteBuffer("head", 4);
    const std::int64_t start = 12345, count = (5 << 20) + 3;
    // CopyFrom returns the number of bytes moved and leaves the position just past them, at 4 +
    // count.
    EXPECT_EQ(to->CopyFrom(*from, start, count), count);
    EXPECT_EQ(to->Position(), 4 + count);
    to->WriteBuffer("tail", 4);
    std::vector<std::uint8_t> expected = Bytes("head");
    expected.insert(expected.end(), bytes.begin() + start, bytes.begin() + start + count);
    const auto tail = Bytes("tail");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadBytes(dir / "to"), expected);

    // 10 bytes before the source's end, a request for 20 copies 10 and sets ErrorText.
    EXPECT_EQ(to->CopyFrom(*from, static_cast<std::int64_t>(bytes.size()) - 10, 20), 10);
    EXPECT_NE(to->ErrorText(), "");

    // A gate refusing every disk step makes the copy stop short; the gate is cleared at once
    // afterwards.
    SetDiskGate([](TDiskStep) { return false; });
    const std::int64_t moved = to->CopyFrom(*from, 0, 1000);
    SetDiskGate({});
    EXPECT_LT(moved, 1000);
    EXPECT_NE(to->ErrorText(), "");
}
