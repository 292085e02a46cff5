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
    for (TStream* stream : {static_cast<TStream*>(file.get()), static_cast<TStream*>(&memory)}) {
        char buffer[8];
        EXPECT_EQ(stream->Read(buffer, 8), 4);
        EXPECT_EQ(stream->ErrorText(), "the stream ends at byte 4");
        try {
            stream->ReadBuffer(buffer, 1);
            ADD_FAILURE() << "no EStreamError";
        } catch (const EStreamError& e) {
            EXPECT_STREQ(e.what(), "Stream read error: the stream ends at byte 4");
        }
        stream->SetPosition(0);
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
    EXPECT_FALSE(TFileStream::Open(dir / "held", TFileAccess::Read, TFileShare::DenyWrite, &error));
    EXPECT_EQ(error.Fault, TFileFault::Locked);

    EXPECT_FALSE(TFileStream::Open(dir.Path(), TFileAccess::Read, TFileShare::DenyNone, &error));
    EXPECT_EQ(error.Fault, TFileFault::Other);
    EXPECT_EQ(error.Text, "not a regular file");
}
