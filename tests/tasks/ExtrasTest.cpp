#include "tasks/Extras.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

TEST(Extras, RecordTypeText) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "[none]"}, {1, "Image"}, {2, "File"}, {3, "Font"}, {4, "[0004h]"}, {16, "[0010h]"}, {255, "[00FFh]"}, {0x12345, "[12345h]"}};
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RecordTypeText(code), text);
    }
}

TEST(Extras, SizeText) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {-3, "-3 bytes"}, {1023, "1023 bytes"}, {1024, "1 Kb"}, {1536, "1.5 Kb"}, {1075, "1 Kb"},
        {8388607, "8,192 Kb"}, {8388608, "8 Mb"}, {1073741824, "1,024 Mb"}};
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SizeText(count), text);
    }
}

TEST(Extras, AddFileRecordStoresTheBareNameAndReplaces) {
    TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteText(dir / "sub/Data.bin", "first");
    TQrex archive;
    archive.SetFileName(dir / "a.qrex");
    ASSERT_TRUE(archive.Open());
    EXPECT_EQ(AddFileRecord(archive, dir / "sub/Data.bin"), "");
    WriteText(dir / "sub/Data.bin", "second");
    EXPECT_EQ(AddFileRecord(archive, dir / "sub/Data.bin"), "");
    ASSERT_EQ(archive.RecordCount(), 1);
    EXPECT_EQ(archive.RecordKey(0), "Data.bin");
    EXPECT_EQ(archive.RecordType(0), 2u);
    TBlock block;
    ASSERT_TRUE(archive.ReadRecord("data.bin", block));
    EXPECT_EQ(std::string(block.begin(), block.end()), "second");

    EXPECT_EQ(FileSizeOf(dir / "missing"), 0);
    EXPECT_EQ(AddFileRecord(archive, dir / "sub/missing.txt"), "Error opening missing.txt!");
    TQrex readOnly;
    readOnly.SetFileName(dir / "a.qrex");
    readOnly.SetOpenMode(opReadOnly);
    EXPECT_EQ(AddFileRecord(readOnly, dir / "sub/Data.bin"), "Failed writing to Qrex: Data.bin!");
}

TEST(Extras, OutputPathsStayInTheFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"a.txt", true}, {"dir/a.txt", true}, {"..a", true}, {"/etc/passwd", false}, {"\\x", false},
        {"C:evil", false}, {"../up", false}, {"a/../../up", false}, {"a\\..\\up", false}, {"..", false}, {"", false}};
    for (const auto& [key, allowed] : cases) {
        SCOPED_TRACE(std::string("key '") + key + "'");
        std::string path;
        EXPECT_EQ(RecordOutputPath("/base/", key, path), allowed);
        if (allowed) {
            EXPECT_EQ(path, std::string("/base/") + key);
        }
    }
}

TEST(Extras, BatchAddStopsAtTheFirstFailure) {
    TempDir dir;
    WriteText(dir / "one", "1");
    WriteText(dir / "empty", "");
    WriteText(dir / "three", "3");
    TQrex archive;
    archive.SetFileName(dir / "a.qrex");
    ASSERT_TRUE(archive.Open());
    auto result = AddFileRecords(archive, {dir / "one", dir / "empty", dir / "three"});
    EXPECT_EQ(result.Error, "");
    EXPECT_EQ(result.Added, 2u);
    EXPECT_EQ(result.Skipped, 1u);

    // A file that vanishes between sizing and reading stops the batch there;
    // the files before it are stored.
    TAddFilesOptions options;
    options.Threads = 1;
    options.Progress = [&](std::size_t done, std::size_t, const std::string&) {
        if (done == 1) ::unlink((dir / "three").c_str());
    };
    WriteText(dir / "four", "4");
    result = AddFileRecords(archive, {dir / "four", dir / "three", dir / "one"}, options);
    EXPECT_EQ(result.Error, "Error opening three!");
    EXPECT_EQ(result.Added, 1u);
    EXPECT_EQ(archive.RecordKey(archive.RecordCount() - 1), "four");
}

TEST(Extras, KeyTexts) {
    const std::pair<int, const char*> lengths[] = {
        {0, "The content will be unprotected."}, {15, "Key Length: 120 bits (weak)"}, {16, "Key Length: 128 bits"},
        {56, "Key Length: 448 bits"}, {57, "The key exceeds maximum size by 8 bits"},
        {76, "The key exceeds maximum size by 160 bits"}};
    for (const auto& [n, text] : lengths) EXPECT_EQ(KeyLengthText(n), text);

    const struct {
        std::string text;
        bool base64;
        int count;
    } keys[] = {{"abc", false, 3}, {std::string(60, 'x'), false, 60}, {"YWJ", true, 0}, {"YWJj", true, 3},
                {std::string(76, 'A'), true, 57}, {std::string(75, 'A') + "=", true, 56}, {std::string(75, 'A'), true, 54},
                {"caf\xC3\xA9", false, 4}}; // é is one byte, as in a single-byte code page
    for (const auto& k : keys) {
        TKeyBuffer key;
        KeyFromText(k.text, k.base64, key);
        EXPECT_EQ(key.Count, k.count) << k.text;
    }
    TQrex archive;
    TKeyBuffer tooLong;
    KeyFromText(std::string(57, 'x'), false, tooLong);
    EXPECT_FALSE(ApplyKey(archive, tooLong));
}
