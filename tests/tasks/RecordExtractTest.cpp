#include "tasks/RecordExtract.hpp"
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "support/FontPayload.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vx;

namespace {

class RecordExtractTest : public ::testing::Test {
protected:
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
        Archive.SetKey("swordfish", 9);
        ASSERT_TRUE(Archive.WriteRecord("secret.txt", "secret", 6, rtFile));
        Archive.SetKey("marlin", 6);
    }
    std::string Out() const { return Dir / "out/"; }

    TempDir Dir;
    TQrex Archive;
};

} // namespace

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
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"a.qrex", "hero.png", "out"}));
}

TEST_F(RecordExtractTest, AnUnreadableRecordLeavesAnEarlierFileAlone) {
    WriteText(Dir / "out/secret.txt", "extracted before");
    EXPECT_EQ(ExtractRecord(Archive, "secret.txt", Out()).Outcome, TExtractOutcome::Unreadable);
    EXPECT_EQ(ReadBytes(Dir / "out/secret.txt"), Bytes("extracted before"));
    Archive.SetKey("swordfish", 9);
    EXPECT_EQ(ExtractRecord(Archive, "secret.txt", Out()).Outcome, TExtractOutcome::Written);
    EXPECT_EQ(ReadBytes(Dir / "out/secret.txt"), Bytes("secret"));
}

TEST_F(RecordExtractTest, OutputThatCannotBeMadeFails) {
    const TExtractResult result = ExtractRecord(Archive, "plain.txt", Dir / "missing/");
    EXPECT_EQ(result.Outcome, TExtractOutcome::Failed);
    EXPECT_EQ(result.Error, "Failed to open file plain.txt for writing.");
    TBlock image;
    ASSERT_TRUE(Archive.ReadRecord("hero.image", image));
    EXPECT_EQ(ExtractRecordData(Dir / "missing/", "hero.image", rtImage, &image).Error, SaveImageFailedText);
}
