/*
 * Tests the archive helpers: record type and size texts, adding files as records one at a time or
 * in batches, output paths for extracted records, UTF-8 display of keys and encryption key texts.
 * Archive tests open a TQrex file in a TempDir, add files written there and read the records or
 * the raw bytes back. Batch tests cover skipping empty files, stopping at the first failure,
 * refusing files of 2 GiB or more and making streamed and whole reads give the same archive bytes.
 */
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
    // Adding the same file name again replaces the record instead of adding a second one.
    ASSERT_EQ(archive.RecordCount(), 1);
    EXPECT_EQ(archive.RecordKey(0), "Data.bin");
    // Type 2 is the File type named by RecordTypeText.
    EXPECT_EQ(archive.RecordType(0), 2u);
    TBlock block;
    // The lookup uses a lower-case spelling of the stored key "Data.bin" and still finds the
    // record.
    ASSERT_TRUE(archive.ReadRecord("data.bin", block));
    EXPECT_EQ(std::string(block.begin(), block.end()), "second");

    EXPECT_EQ(FileSizeOf(dir / "missing"), 0);
    // The message names only the file's bare name, not its folder.
    EXPECT_EQ(AddFileRecord(archive, dir / "sub/missing.txt"), "Error opening missing.txt!");
    TQrex readOnly;
    readOnly.SetFileName(dir / "a.qrex");
    readOnly.SetOpenMode(opReadOnly);
    EXPECT_EQ(AddFileRecord(readOnly, dir / "sub/Data.bin"),
              "Failed writing to Qrex: Data.bin! (the archive is open for reading only)");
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
            // An allowed key is appended to the base exactly as given.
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
    // The empty file is skipped, not stored and not counted as an error.
    EXPECT_EQ(result.Skipped, 1u);

    // A file that vanishes between sizing and reading stops the batch there;
    // the files before it are stored.
    TAddFilesOptions options;
    // A single thread makes progress calls follow the file order, so the file is removed after the
    // first is done and before "three" is read.
    options.Threads = 1;
    options.Progress = [&](std::size_t done, std::size_t, const std::string&) {
        if (done == 1) ::unlink((dir / "three").c_str());
    };
    WriteText(dir / "four", "4");
    result = AddFileRecords(archive, {dir / "four", dir / "three", dir / "one"}, options);
    EXPECT_EQ(result.Error, "Error opening three!");
    EXPECT_EQ(result.Added, 1u);
    // "four" is the last record, so "one" after the failure was never reached.
    EXPECT_EQ(archive.RecordKey(archive.RecordCount() - 1), "four");
}

// Files of 2 GiB or more are errors in the window's add and in batches,
// never skipped as empty nor cut to 32 bits (sparse files: no disk used).
TEST(Extras, FilesOf2GiBOrMoreAreRefusedNotSkipped) {
    TempDir dir;
    WriteText(dir / "small", "s");
    TQrex archive;
    archive.SetFileName(dir / "a.qrex");
    ASSERT_TRUE(archive.Open());
    const struct {
        const char* Name;
        std::int64_t Size;
    } cases[] = {{"2 GiB", std::int64_t{1} << 31}, {"3 GiB", std::int64_t{3} << 30},
                 {"4 GiB and a byte", (std::int64_t{4} << 30) + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string big = dir / "big.bin";
        WriteText(big, "");
        // truncate makes a sparse file of the wanted size without writing its bytes.
        ASSERT_EQ(::truncate(big.c_str(), c.Size), 0);
        EXPECT_EQ(FileSizeOf(big), c.Size);
        EXPECT_NE(AddFileRecord(archive, big).find("is too big; a record holds less than 2 GiB"), std::string::npos);
        const auto result = AddFileRecords(archive, {dir / "small", big, dir / "small"});
        EXPECT_NE(result.Error.find("is too big"), std::string::npos) << result.Error;
        // The small file after the big one is never reached; each round's "small" replaces the
        // last, which keeps the record count at one.
        EXPECT_EQ(result.Added, 1u); // the file before it is stored
        EXPECT_EQ(result.Skipped, 0u);
    }
    EXPECT_EQ(archive.RecordCount(), 1);
}

// A batch whose files are streamed one by one leaves the bytes of one whose
// files are read whole: the streamed records fall in their turn between the
// batches of the others, replacements included.
TEST(Extras, StreamedFilesLeaveTheBytesOfWholeOnes) {
    TempDir dir;
    WriteText(dir / "a.txt", std::string(5000, 'a'));
    WriteText(dir / "b.bin", std::string(70000, 'b') + "end");
    WriteText(dir / "c.txt", "c");
    std::vector<std::uint8_t> bytes[2];
    for (const int streamed : {0, 1}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        const std::string path = dir / (streamed ? "s.qrex" : "w.qrex");
        TQrex archive;
        archive.SetFileName(path);
        // A fixed record date keeps the time out of the stored bytes, so the two archives can be
        // compared.
        archive.SetFixedRecordDate(45000.0);
        ASSERT_TRUE(archive.Open());
        TAddFilesOptions options;
        // At 4000 bytes a.txt and b.bin are streamed and c.txt is read whole; 2^40 bytes means
        // nothing is streamed.
        options.StreamFromBytes = streamed ? 4000 : std::int64_t{1} << 40;
        // The second batch replaces c.txt and a.txt, so replacement of streamed records is covered
        // as well.
        for (const auto& names : {std::vector<std::string>{"a.txt", "b.bin", "c.txt"}, {"c.txt", "a.txt"}}) {
            std::vector<std::string> paths;
            for (const auto& name : names) paths.push_back(dir / name);
            const auto result = AddFileRecords(archive, paths, options);
            ASSERT_EQ(result.Error, "");
            EXPECT_EQ(result.Added, names.size());
        }
        bytes[streamed] = ReadBytes(path);
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

// Keys are shown and written out (JSON, the windows) as UTF-8: a key that is
// not well-formed UTF-8 is read as ISO 8859-1, so the result always is.
TEST(Extras, KeysShownAsUtf8) {
    const struct {
        const char* name;
        std::string key, shown;
    } cases[] = {
        {"ascii", "a.txt", "a.txt"},
        {"utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"latin1", "caf\xE9", "caf\xC3\xA9"},
        {"cut short", "\xC3", "\xC3\x83"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys that are well-formed UTF-8 pass unchanged; every other case is widened byte by
        // byte.
        EXPECT_EQ(KeyToUtf8(c.key), c.shown);
    }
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
                {"caf\xC3\xA9", false, 4}, // é is one byte, as in a single-byte code page
                {"\xC1\x81", false, 2}}; // an overlong 'A' is not text: taken byte for byte
    for (const auto& k : keys) {
        TKeyBuffer key;
        KeyFromText(k.text, k.base64, key);
        // Plain text beyond 56 bytes keeps its full count, which lets the excess be reported.
        EXPECT_EQ(key.Count, k.count) << k.text;
    }
    TQrex archive;
    TKeyBuffer tooLong;
    KeyFromText(std::string(57, 'x'), false, tooLong);
    // A key over the 56-byte maximum is not applied.
    EXPECT_FALSE(ApplyKey(archive, tooLong));
}
