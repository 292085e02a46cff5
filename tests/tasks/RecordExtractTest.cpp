/*
 * Tests ExtractRecord and ExtractRecordData on an archive that the fixture fills before each test
 * with a plain file, a key that climbs out with ../, a font, an image record and a record written
 * under a different key. The tests check the outcome and message for each record type. They check
 * that an unreadable record leaves an existing file alone and that links planted in the target are
 * replaced, not followed. They also check that keys with folders are made inside the target.
 * Replacement happens by rename, so hard-linked names and a write failing through SetDiskGate both
 * leave the earlier bytes.
 */
#include "tasks/RecordExtract.hpp"
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "support/FontPayload.hpp"
#include "support/TempDir.hpp"
#include "io/DiskSteps.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace vx;

namespace {

class RecordExtractTest : public ::testing::Test {
protected:
    // This makes out/ inside the temporary folder before the archive is filled. The image record
    // is built from hero.png, written next to the archive.
    void SetUp() override {
        ::mkdir((Dir / "out").c_str(), 0755);
        Archive.SetFileName(Dir / "a.qrex");
        ASSERT_TRUE(Archive.Open());
        ASSERT_TRUE(Archive.WriteRecord("plain.txt", "plain", 5, rtFile));
        ASSERT_TRUE(Archive.WriteRecord("../escape.txt", "x", 1, rtFile));
        const auto font = FontPayload(32, 4, 6);
        ASSERT_TRUE(Archive.WriteRecord("small.font", font.data(), static_cast<std::int32_t>(font.size()), rtFont));
        TBitmapEx picture(32, 16);
        picture.Fill(0xFF336699);
        ASSERT_TRUE(SaveImageFile(Dir / "hero.png", picture));
        TImageOptions image;
        image.SourcePath = Dir / "hero.png";
        image.Key = "hero.image";
        image.PatternSize = {16, 16};
        image.TextureSize = {32, 32};
        ASSERT_EQ(AddImageRecord(Archive, image), "");
        // secret.txt is written under one key and the key is then switched, so with the archive's
        // current key that record cannot be read.
        Archive.SetKey("swordfish", 9);
        ASSERT_TRUE(Archive.WriteRecord("secret.txt", "secret", 6, rtFile));
        Archive.SetKey("marlin", 6);
    }
    // This is the target folder with a trailing slash, in the form ExtractRecord takes it here.
    std::string Out() const { return Dir / "out/"; }

    TempDir Dir;
    TQrex Archive;
};

} // namespace

// The plain file and the image are written, and the font is skipped without an error. The ../ key
// is refused with only its last name in the message, and secret.txt is unreadable under the
// current key.
TEST_F(RecordExtractTest, OutcomesAndMessages) {
    const struct {
        const char* key;
        TExtractOutcome outcome;
        const char* error;
    } cases[] = {
        {"plain.txt", TExtractOutcome::Written, ""},
        {"hero.image", TExtractOutcome::Written, ""},
        {"small.font", TExtractOutcome::Skipped, ""},
        {"../escape.txt", TExtractOutcome::Refused, "Failed to open file escape.txt for writing."},
        {"secret.txt", TExtractOutcome::Unreadable, ExtractFileFailedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const TExtractResult result = ExtractRecord(Archive, c.key, Out());
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_EQ(result.Error, c.error);
    }
    EXPECT_EQ(ReadBytes(Dir / "out/plain.txt"), Bytes("plain"));
    TBitmapEx pages;
    ASSERT_TRUE(LoadImageFile(Dir / "out/hero.png", pages));
    EXPECT_EQ(pages.Width(), 32);
    // out/ sits inside Dir, so a followed ../escape.txt would have landed here. The listing shows
    // nothing besides the archive, the source image and out.
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"a.qrex", "hero.png", "out"}));
}

TEST_F(RecordExtractTest, AnUnreadableRecordLeavesAnEarlierFileAlone) {
    // A file from an earlier extraction sits in the way; the failed decode must not touch it, and
    // with the right key it is replaced.
    WriteText(Dir / "out/secret.txt", "extracted before");
    EXPECT_EQ(ExtractRecord(Archive, "secret.txt", Out()).Outcome, TExtractOutcome::Unreadable);
    EXPECT_EQ(ReadBytes(Dir / "out/secret.txt"), Bytes("extracted before"));
    Archive.SetKey("swordfish", 9);
    EXPECT_EQ(ExtractRecord(Archive, "secret.txt", Out()).Outcome, TExtractOutcome::Written);
    EXPECT_EQ(ReadBytes(Dir / "out/secret.txt"), Bytes("secret"));
}

TEST_F(RecordExtractTest, OutputThatCannotBeMadeFails) {
    // The missing/ folder does not exist, so opening the output file fails.
    const TExtractResult result = ExtractRecord(Archive, "plain.txt", Dir / "missing/");
    EXPECT_EQ(result.Outcome, TExtractOutcome::Failed);
    EXPECT_EQ(result.Error, "Failed to open file plain.txt for writing.");
    TBlock image;
    ASSERT_TRUE(Archive.ReadRecord("hero.image", image));
    // The image path reports its own save failure text instead of the file-open message.
    EXPECT_EQ(ExtractRecordData(Dir / "missing/", "hero.image", rtImage, &image).Error, SaveImageFailedText);
}

// Links planted in the target folder are never written through: the file
// outside keeps its bytes, and the link is replaced by the extracted file.
TEST_F(RecordExtractTest, PlantedLinksAreNeverFollowed) {
    ::mkdir((Dir / "outside").c_str(), 0755);
    // out/plain.txt is made a link to a file outside, and out/sub a link to the outside folder.
    WriteText(Dir / "outside/plain.txt", "victim");
    WriteText(Dir / "outside/nested.txt", "victim too");
    ASSERT_EQ(::symlink("../outside/plain.txt", (Dir / "out/plain.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", (Dir / "out/sub").c_str()), 0);
    ASSERT_TRUE(Archive.WriteRecord("sub/nested.txt", "nested", 6, rtFile));

    EXPECT_EQ(ExtractRecord(Archive, "plain.txt", Out()).Outcome, TExtractOutcome::Written);
    EXPECT_EQ(ReadBytes(Dir / "outside/plain.txt"), Bytes("victim"));
    struct stat info {};
    // lstat inspects the link itself. After extraction, out/plain.txt is a regular file holding
    // the record, while the file it pointed to keeps its own bytes.
    ASSERT_EQ(::lstat((Dir / "out/plain.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadBytes(Dir / "out/plain.txt"), Bytes("plain"));

    // A symlinked subfolder is refused, not entered.
    const TExtractResult intoLink = ExtractRecord(Archive, "sub/nested.txt", Out());
    EXPECT_EQ(intoLink.Outcome, TExtractOutcome::Failed);
    EXPECT_EQ(ReadBytes(Dir / "outside/nested.txt"), Bytes("victim too"));
    // Listing outside shows that nothing was created there through the link.
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::directory_iterator(Dir / "outside"))
        outside.push_back(entry.path().filename());
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(outside, (std::vector<std::string>{"nested.txt", "plain.txt"})); // nothing new out there
}

TEST_F(RecordExtractTest, KeysWithFoldersAreMadeInsideTheTarget) {
    // Both sub and sub/deep are made under out/ for this key.
    ASSERT_TRUE(Archive.WriteRecord("sub/deep/nested.txt", "nested", 6, rtFile));
    EXPECT_EQ(ExtractRecord(Archive, "sub/deep/nested.txt", Out()).Outcome, TExtractOutcome::Written);
    EXPECT_EQ(ReadBytes(Dir / "out/sub/deep/nested.txt"), Bytes("nested"));
}

// The file is replaced by a rename: the other names of a hard-linked file
// keep the old bytes, and a write that fails leaves the earlier file whole.
TEST_F(RecordExtractTest, ReplacingKeepsHardLinksAndEarlierFilesWhole) {
    // other-name.txt becomes a second name for the same file. Replacing by rename gives
    // out/plain.txt a new file, so the other name still holds the earlier bytes.
    WriteText(Dir / "out/plain.txt", "earlier bytes");
    ASSERT_EQ(::link((Dir / "out/plain.txt").c_str(), (Dir / "other-name.txt").c_str()), 0);
    EXPECT_EQ(ExtractRecord(Archive, "plain.txt", Out()).Outcome, TExtractOutcome::Written);
    EXPECT_EQ(ReadBytes(Dir / "out/plain.txt"), Bytes("plain"));
    EXPECT_EQ(ReadBytes(Dir / "other-name.txt"), Bytes("earlier bytes"));

    WriteText(Dir / "out/plain.txt", "earlier bytes");
    // Every disk step except Write is allowed.
    SetDiskGate([](TDiskStep step) { return step != TDiskStep::Write; }); // the disk is full
    const TExtractResult full = ExtractRecord(Archive, "plain.txt", Out());
    // The gate is cleared right after the call so it does not stay set for the rest of the run.
    SetDiskGate({});
    EXPECT_EQ(full.Outcome, TExtractOutcome::Failed);
    EXPECT_EQ(ReadBytes(Dir / "out/plain.txt"), Bytes("earlier bytes"));
    std::vector<std::string> left;
    // The order of directory_iterator is unspecified, but with a single entry the comparison
    // holds.
    for (const auto& entry : std::filesystem::directory_iterator(Out())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"plain.txt"}); // no temp file left behind
}
