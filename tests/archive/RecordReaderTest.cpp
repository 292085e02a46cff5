// Records read a piece at a time: the same bytes as ReadRecord, the same
// checks when read to the end, and damage reported where it is read.
#include "ArchiveFixture.hpp"

#include "archive/RecordReader.hpp"

#include <random>

using namespace vx;

namespace {

// Text that deflate shrinks, with enough noise that its stream spans
// several stored pieces.
std::string Data(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i % 3 == 0 ? static_cast<char>(random()) : static_cast<char>('a' + (i / 7) % 26);
    return bytes;
}

std::string ReadInPieces(TRecordReader& reader, std::int64_t piece) {
    std::string out;
    std::vector<char> buffer(static_cast<std::size_t>(piece));
    for (;;) {
        const std::int64_t n = reader.Read(buffer.data(), piece);
        if (n <= 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out;
}

class RecordReaderTest : public ArchiveTest {
protected:
    // Changes the byte `at` of a record's stored data (negative: from its end).
    void Damage(const std::string& key, std::int64_t at) {
        const TRecordInfo info = *Archive.RecordInfo(Archive.FindRecord(key));
        const std::int64_t where = info.Offset + RecordHeaderSize + (at < 0 ? info.PhysSize + at : at);
        FlipByte(where);
    }
    void FlipByte(std::int64_t where) {
        auto file = TFileStream::Open(Path, TFileAccess::ReadWrite, TFileShare::Exclusive);
        ASSERT_TRUE(file);
        std::uint8_t byte = 0;
        ASSERT_EQ(file->ReadAt(where, &byte, 1), 1);
        byte ^= 0x5A;
        ASSERT_EQ(file->WriteAt(where, &byte, 1), 1);
    }
};

} // namespace

TEST_F(RecordReaderTest, PiecesReadBackTheRecord) {
    const struct {
        const char* name;
        std::size_t size;
        bool key;
    } cases[] = {{"empty", 0, false},         {"one byte", 1, false},        {"a block less one", 7, true},
                 {"small", 1000, false},      {"several pieces", 900000, false}, {"several pieces, encrypted", 900000, true},
                 {"odd length, encrypted", 333333, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key) {
            Archive.SetKey("secret", 6);
        } else {
            Archive.ResetKey();
        }
        const std::string data = Data(c.size, static_cast<unsigned>(c.size));
        ASSERT_TRUE(Put(c.name, data));
        for (const std::int64_t piece : {std::int64_t{1} << 20, std::int64_t{4093}}) {
            TRecordReader reader;
            ASSERT_TRUE(Archive.OpenRecord(c.name, reader)) << Archive.ErrorText();
            EXPECT_EQ(reader.Size(), static_cast<std::int64_t>(c.size));
            EXPECT_EQ(reader.Info().Key, c.name);
            EXPECT_TRUE(ReadInPieces(reader, piece) == data);
            EXPECT_EQ(reader.ErrorText(), "");
            EXPECT_TRUE(reader.Finish());
        }
    }
}

TEST_F(RecordReaderTest, SeeksGoForwardOnly) {
    const std::string data = Data(300000, 7);
    ASSERT_TRUE(Put("r", data));
    TRecordReader reader;
    ASSERT_TRUE(Archive.OpenRecord("r", reader));
    EXPECT_EQ(reader.Seek(200000, TSeekOrigin::Beginning), 200000);
    EXPECT_EQ(reader.Position(), 200000);
    EXPECT_EQ(reader.Seek(-1, TSeekOrigin::Current), -1);
    EXPECT_EQ(reader.Seek(1, TSeekOrigin::End), -1);
    char byte = 0;
    ASSERT_EQ(reader.Read(&byte, 1), 1);
    EXPECT_EQ(byte, data[200000]);
    EXPECT_EQ(reader.Write(&byte, 1), 0);
    EXPECT_TRUE(reader.Finish()); // the skipped bytes count towards the digest
}

// Damage is found where the reader meets it: a broken stream header at
// the first read, a broken zlib checksum or digest only by the read that
// reaches the end. Nothing is handed out past a failure.
TEST_F(RecordReaderTest, DamageIsReportedWhereItIsRead) {
    const std::string data = Data(900000, 3);
    ASSERT_TRUE(Put("head", data));
    ASSERT_TRUE(Put("tail", data));
    ASSERT_TRUE(Put("digest", data));
    Damage("head", 0);
    Damage("tail", -1);
    // The record header's digest, right after its type, sizes and date.
    FlipByte(Archive.RecordInfo(Archive.FindRecord("digest"))->Offset + 2 + 4 + 4 + 8);

    std::vector<char> buffer(1000);
    TRecordReader head;
    ASSERT_TRUE(Archive.OpenRecord("head", head));
    EXPECT_EQ(head.Read(buffer.data(), 1000), 0);
    EXPECT_EQ(head.ErrorCode(), TQrexError::Damaged);
    EXPECT_EQ(head.ErrorText(), "record head: its data does not decompress to its size");
    EXPECT_EQ(head.Read(buffer.data(), 1000), 0); // and stays failed
    EXPECT_FALSE(head.Finish());

    for (const bool skipDigest : {false, true}) {
        SCOPED_TRACE(skipDigest ? "without the digest" : "with the digest");
        TRecordReader tail, digest;
        ASSERT_TRUE(Archive.OpenRecord("tail", tail));
        ASSERT_TRUE(Archive.OpenRecord("digest", digest));
        if (skipDigest) {
            tail.SkipDigest();
            digest.SkipDigest();
        }
        // All but the last byte read as stored.
        EXPECT_EQ(tail.Seek(899999, TSeekOrigin::Beginning), 899999);
        EXPECT_EQ(tail.Read(buffer.data(), 1), 0);
        EXPECT_EQ(tail.ErrorCode(), TQrexError::Damaged);
        EXPECT_EQ(digest.Seek(899999, TSeekOrigin::Beginning), 899999);
        // Without the digest only the stream itself is checked.
        EXPECT_EQ(digest.Read(buffer.data(), 1), skipDigest ? 1 : 0);
        EXPECT_EQ(digest.ErrorText(), skipDigest ? "" : "record digest: its data does not match its checksum");
    }
}

TEST_F(RecordReaderTest, EncryptedRecordsNeedTheirKey) {
    Archive.SetKey("right", 5);
    ASSERT_TRUE(Put("locked", Data(50000, 9)));
    for (const bool wrongKey : {false, true}) {
        if (wrongKey) {
            Archive.SetKey("wrong", 5);
        } else {
            Archive.ResetKey();
        }
        TRecordReader reader;
        ASSERT_TRUE(Archive.OpenRecord("locked", reader));
        EXPECT_FALSE(reader.Finish());
        EXPECT_EQ(reader.ErrorCode(), TQrexError::WrongPassword);
        EXPECT_EQ(reader.ErrorText(), wrongKey ? "record locked: wrong password or damaged record"
                                               : "record locked: it is encrypted and no password is set");
    }
}

TEST_F(RecordReaderTest, RecordsTheFileCannotHoldAreRefusedAtOpening) {
    ASSERT_TRUE(Put("gone", Data(1000, 1)));
    ASSERT_TRUE(Put("kept", "small"));
    TRecordReader reader;
    EXPECT_FALSE(Archive.OpenRecord("missing", reader));
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::NoRecord);
    // The first record's size now reaches past the end of the file.
    const TRecordInfo info = *Archive.RecordInfo(Archive.FindRecord("gone"));
    auto file = TFileStream::Open(Path, TFileAccess::ReadWrite, TFileShare::Exclusive);
    ASSERT_TRUE(file);
    const std::int32_t huge = 0x7FFFFF00;
    ASSERT_EQ(file->WriteAt(info.Offset + 2 + 4, &huge, 4), 4);
    file.reset();
    EXPECT_FALSE(Archive.OpenRecord("gone", reader));
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::Damaged);
    EXPECT_EQ(Archive.ErrorText(), "record gone: its data lies past the end of the file");
}

// The reader keeps writers out while it lives, as ReadRecord does while it reads.
TEST_F(RecordReaderTest, WritersWaitForTheReader) {
    ASSERT_TRUE(Put("r", "some data"));
    {
        TRecordReader reader;
        ASSERT_TRUE(Archive.OpenRecord("r", reader));
        EXPECT_FALSE(Put("other", "more"));
    }
    EXPECT_TRUE(Put("other", "more"));
}
