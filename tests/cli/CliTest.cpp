/*
 * Runs the qrex command-line tool in scratch folders and checks its exit status, its output text
 * and the files it leaves behind. Each test passes a folder and an argument string to Qrex and
 * reads Status and Out from the RunResult. Status 0 means success, 1 means a failed operation and
 * 2 means a usage mistake. Fixtures build their archive through the tool itself in SetUp, and the
 * editing tests reopen it read-only with TQrex to read the keys in order. Refusal tests compare
 * archive bytes or folder listings before and after, so a failing command must leave every file as
 * it was.
 */
#include "archive/VornexaDb.hpp"
#include "tasks/FontMaker.hpp"
#include "imaging/VornexaPNG.hpp"
#include "cli/QrexRunner.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

using namespace vx;


// Help for the tool or for a subcommand exits 0. An empty command, an unknown one, missing
// arguments or an index that is not a number exit 2. A well-formed command whose archive does not
// exist exits 1.
TEST(Cli, ExitStatusesAndUsage) {
    TempDir dir;
    EXPECT_EQ(Qrex(dir, "--help").Status, 0);
    EXPECT_EQ(Qrex(dir, "add --help").Status, 0);
    EXPECT_EQ(Qrex(dir, "").Status, 2);
    EXPECT_EQ(Qrex(dir, "frobnicate").Status, 2);
    EXPECT_EQ(Qrex(dir, "list").Status, 2);
    EXPECT_EQ(Qrex(dir, "swap a.qrex 1 x").Status, 2);
    // A password given as an argument is refused as a usage error, and the message says the
    // command line does not take it; the CliPasswords tests show the ways that are accepted.
    const RunResult password = Qrex(dir, "add a.qrex f --password hunter2");
    EXPECT_EQ(password.Status, 2);
    EXPECT_NE(password.Out.find("not taken on the command line"), std::string::npos);
    EXPECT_EQ(Qrex(dir, "list missing.qrex").Status, 1);
}

TEST(Cli, CreateNeverReplacesSilently) {
    TempDir dir;
    // A second create on an existing name fails with 1 instead of truncating the archive; only
    // --force lets it replace the file.
    ASSERT_EQ(Qrex(dir, "create A.qrex").Status, 0);
    EXPECT_EQ(Qrex(dir, "create A.qrex").Status, 1);
    EXPECT_EQ(Qrex(dir, "create A.qrex --force").Status, 0);
}

namespace {
// An archive A.qrex holding a.txt ("hello\n"), in a scratch folder.
class CliArchive : public ::testing::Test {
protected:
    // a.txt holds six bytes, which the list test later reads back as orig_size 6. add skips the
    // empty file, so the archive holds exactly one record.
    void SetUp() override {
        WriteText(Dir / "a.txt", "hello\n");
        WriteText(Dir / "empty", "");
        ASSERT_EQ(Qrex(Dir, "create A.qrex").Status, 0);
        const RunResult add = Qrex(Dir, "add A.qrex a.txt empty", false);
        ASSERT_EQ(add.Status, 0);
        // Out is compared whole, so the exact wording of the summary and its trailing newline are
        // part of what is checked.
        ASSERT_EQ(add.Out, "1 files added. 1 empty skipped.\n");
    }
    TempDir Dir;
};
} // namespace

// The key is stored as a.txt but asked for as A.TXT. cat prints the record's bytes unchanged,
// trailing newline included.
TEST_F(CliArchive, CatFindsTheKeyInAnyLetterCase) { EXPECT_EQ(Qrex(Dir, "cat A.qrex A.TXT", false).Out, "hello\n"); }

TEST_F(CliArchive, ListAsATableAndAsJson) {
    // The table row is matched as plain text, so this depends on the key column being padded with
    // spaces before the type name.
    EXPECT_NE(Qrex(Dir, "list A.qrex").Out.find("a.txt           File"), std::string::npos);
    const RunResult json = Qrex(Dir, "list A.qrex --json", false);
    // Each field is searched for on its own, so the order of fields in the JSON is not checked.
    // The date only has to start with 20, which keeps the test from fixing a day.
    for (const char* field : {"\"key\": \"a.txt\"", "\"type\": 2", "\"type_text\": \"File\"", "\"orig_size\": 6",
                              "\"secure\": false", "\"md5\": \"b1946ac92492d2347c6235b4d2611184\"", "\"date\": \"20"}) {
        SCOPED_TRACE(field);
        EXPECT_NE(json.Out.find(field), std::string::npos);
    }
}

TEST_F(CliArchive, ExtractWritesIntoTheGivenFolderAndRefusesUnknownKeys) {
    ::mkdir((Dir / "out").c_str(), 0755);
    // out is made beforehand so that -C names an existing folder, and the file lands at out/a.txt.
    EXPECT_EQ(Qrex(Dir, "extract A.qrex -C out").Status, 0);
    EXPECT_EQ(ReadBytes(Dir / "out/a.txt"), Bytes("hello\n"));
    // A key that is not in the archive exits 1 with the same no-record wording TQrex reports,
    // prefixed by qrex:.
    const RunResult unknown = Qrex(Dir, "extract A.qrex nothing");
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_EQ(unknown.Out, "qrex: no record with the key nothing\n");
}

namespace {
// An archive A.qrex holding p, q and r, in that order.
class CliEditing : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"p", "q", "r"}) WriteText(Dir / name, name);
        // No create runs first, so add must make A.qrex when it is missing. The file names become
        // the keys, in the order given.
        ASSERT_EQ(Qrex(Dir, "add A.qrex p q r").Status, 0);
    }
    // A separate read-only TQrex reads the keys, so each check sees what the tool wrote to disk,
    // in index order. If Open fails, the list comes back empty and the comparison fails.
    std::vector<std::string> Keys() const {
        TQrex archive;
        archive.SetFileName(Dir / "A.qrex");
        archive.SetOpenMode(opReadOnly);
        EXPECT_TRUE(archive.Open());
        std::vector<std::string> keys;
        for (int i = 0; i < archive.RecordCount(); ++i) keys.push_back(archive.RecordKey(i));
        return keys;
    }
    TempDir Dir;
};
} // namespace

TEST_F(CliEditing, RenameRefusesAKeyInUse) {
    // Q clashes with q because keys match in any letter case, so the rename is refused with 1.
    // Renaming to a free key keeps the record at index 0.
    const RunResult inUse = Qrex(Dir, "rename A.qrex p Q");
    EXPECT_EQ(inUse.Status, 1);
    EXPECT_EQ(inUse.Out, "qrex: This record key is already in use.\n");
    EXPECT_EQ(Qrex(Dir, "rename A.qrex p s").Status, 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"s", "q", "r"}));
}

TEST_F(CliEditing, SwapTakesPlacesWithinTheArchive) {
    // Indices are zero-based: with three records 2 is the last valid one, so 3 fails with 1 and
    // the earlier swap of p and r stays in place.
    EXPECT_EQ(Qrex(Dir, "swap A.qrex 0 2").Status, 0);
    EXPECT_EQ(Qrex(Dir, "swap A.qrex 0 3").Status, 1);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"r", "q", "p"}));
}

TEST_F(CliEditing, RemoveTakesAllKeysOrNone) {
    // One missing key fails the whole removal, so q is still there afterwards.
    EXPECT_EQ(Qrex(Dir, "remove A.qrex q nothing").Status, 1);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"p", "q", "r"}));
    EXPECT_EQ(Qrex(Dir, "remove A.qrex q").Status, 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"p", "r"}));
}

TEST_F(CliEditing, SortOrdersByTypeAndKeepsTheOrderWithinOne) {
    WriteText(Dir / "n", "none");
    // p, q and r were added with the default type 2, and n is added last with type 0. Sorting
    // moves n to the front while p, q and r keep their relative order, so the sort is stable
    // within a type.
    ASSERT_EQ(Qrex(Dir, "add A.qrex n --type 0").Status, 0);
    EXPECT_EQ(Qrex(Dir, "sort A.qrex").Status, 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"n", "p", "q", "r"}));
}

namespace {
// An archive holding secret.txt, encrypted with "swordfish".
class CliPasswords : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(Dir / "secret.txt", "classified");
        // The password file ends in a newline that must not become part of the key, since the same
        // text given without a newline through QREX_PASSWORD opens the record.
        WriteText(Dir / "pw", "swordfish\n");
        ASSERT_EQ(Qrex(Dir, "add A.qrex secret.txt --password-file pw").Status, 0);
    }
    TempDir Dir;
};
} // namespace

TEST_F(CliPasswords, EveryPasswordSourceOpensTheRecord) {
    WriteText(Dir / "pw64", "c3dvcmRmaXNo\n"); // "swordfish"
    EXPECT_EQ(Qrex(Dir, "cat A.qrex secret.txt --password-file pw", false).Out, "classified");
    EXPECT_EQ(Qrex(Dir, "cat A.qrex secret.txt --password-file pw64 --base64", false).Out, "classified");
    EXPECT_EQ(Qrex(Dir, "cat A.qrex secret.txt", false, "QREX_PASSWORD=swordfish").Out, "classified");
    // With no password source at all, cat fails with 1 instead of printing the stored bytes.
    EXPECT_EQ(Qrex(Dir, "cat A.qrex secret.txt").Status, 1);
}

TEST_F(CliPasswords, VerifyNamesRecordsTheKeyDoesNotOpen) {
    EXPECT_EQ(Qrex(Dir, "verify A.qrex --password-file pw").Status, 0);
    // With a key that does not open the record, verify exits 1 and names the record along with the
    // reason.
    const RunResult bad = Qrex(Dir, "verify A.qrex", true, "QREX_PASSWORD=wrong");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Out.find("record secret.txt: wrong password"), std::string::npos);
}

TEST_F(CliPasswords, AKeyTooLongIsRefused) {
    // There are 57 bytes and the message reports the excess as 8 bits, so the largest key accepted
    // is 56 bytes (448 bits).
    WriteText(Dir / "long", std::string(57, 'x'));
    EXPECT_NE(Qrex(Dir, "verify A.qrex --password-file long").Out.find("exceeds maximum size by 8 bits"), std::string::npos);
}

TEST(Cli, ExtractionNeverLeavesTheFolder) {
    TempDir dir;
    ::mkdir((dir / "inner").c_str(), 0755);
    TQrex archive;
    // The archive is written with TQrex directly so that a record can carry a key starting with
    // ../.
    archive.SetFileName(dir / "inner/A.qrex");
    ASSERT_TRUE(archive.Open());
    ASSERT_TRUE(archive.WriteRecord("../escaped.txt", "x", 1, 2));
    ASSERT_TRUE(archive.WriteRecord("fine.txt", "y", 1, 2));
    // Without -C, extraction writes beside the archive, into inner. The ../ key would land in dir,
    // so it is refused. The other record is still extracted, and the status is 1.
    const RunResult run = Qrex(dir, "extract inner/A.qrex");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("Failed to open file escaped.txt for writing."), std::string::npos);
    // dir holds only inner afterwards: nothing reached the folder one level up.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(ReadBytes(dir / "inner/fine.txt"), Bytes("y"));
}

TEST(Cli, DamagedArchivesGiveClearErrorsAndStayUnchanged) {
    TempDir dir;
    WriteText(dir / "a.txt", "text");
    ASSERT_EQ(Qrex(dir, "add A.qrex a.txt").Status, 0);
    auto bytes = ReadBytes(dir / "A.qrex");
    // Overwriting this one header byte damages the archive. Every command, whether it reads or
    // edits, must fail with 1 and leave the bytes exactly as damaged.
    bytes[4] = 0x7F; // count
    WriteBytes(dir / "A.qrex", bytes);
    for (const char* command : {"list A.qrex", "add A.qrex a.txt", "remove A.qrex a.txt", "sort A.qrex", "verify A.qrex"}) {
        SCOPED_TRACE(command);
        const RunResult run = Qrex(dir, command);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(ReadBytes(dir / "A.qrex"), bytes);
    }
}

TEST(Cli, FailuresNameTheirReason) {
    TempDir dir;
    WriteText(dir / "a.txt", "text");
    WriteText(dir / "pw", "swordfish\n");
    // The file holds only four bytes, too few to be an archive, and the error message reports that
    // length.
    WriteText(dir / "short.qrex", "Qrex");
    ASSERT_EQ(Qrex(dir, "add A.qrex a.txt --password-file pw").Status, 0);
    const struct {
        const char* command;
        const char* out;
    } cases[] = {
        {"list short.qrex", "qrex: short.qrex: file is too short to be an archive (4 bytes)\n"},
        {"list none.qrex", "qrex: none.qrex: no such archive\n"},
        {"cat A.qrex a.txt", "qrex: record a.txt: it is encrypted and no password is set (give the password)\n"},
        {"cat A.qrex a.txt --password-file a.txt", "qrex: record a.txt: wrong password or damaged record\n"},
    };
    // Using a.txt as the password file supplies a key that does not fit, and the message names
    // both possible causes. Every case exits 1 and is matched against the whole output line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const RunResult run = Qrex(dir, c.command);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, c.out);
    }
}

// add-font stores exactly what the font maker makes from the same options
// (the GlyphKit window makes its records there too).
TEST(Cli, AddFontMakesTheSameBytesAsTheFontMaker) {
    TempDir dir;
    // The font is read from this fixed system path, so the test needs it installed there.
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    TFontOptions o;
    o.FontFile = dejavu;
    o.Size = 20;
    TMadeFont plain, styled;
    // An empty string from MakeFontRecord is the success case here.
    ASSERT_EQ(MakeFontRecord(o, plain), "");
    // Here the font is named by family rather than by path. The key is built from the family,
    // style and size in lower case, with .font added.
    const RunResult byName = Qrex(dir, "add-font A.qrex 'DejaVu Sans' --size 20", false);
    EXPECT_EQ(byName.Status, 0);
    EXPECT_EQ(byName.Out, "DejaVu Sans Book 20 px added as dejavu sans-book-20.font: 95 glyphs in cells of 22x24, "
                          "1 texture of 256x256, COLOR_A8R8G8B8.\n");
    // cat must return exactly the payload the maker built from the same options, so the tool adds
    // no bytes of its own.
    EXPECT_EQ(Qrex(dir, "cat A.qrex 'dejavu sans-book-20.font'", false).Out,
              std::string(plain.Payload.begin(), plain.Payload.end()));

    // Each field set below has a matching flag in the next add-font command, and the byte-for-byte
    // comparison checks that the flags reach these fields.
    o.FirstChar = 48;
    o.Count = 10;
    o.Format = COLOR_A8;
    o.TextureSize = {64, 128};
    o.Pad = 1;
    o.Outline = 1;
    o.Shadow = true;
    o.ShadowOffset = {1, -2};
    o.ShadowColor = 0xFF0000FFu;
    o.Antialias = false;
    ASSERT_EQ(MakeFontRecord(o, styled), "");
    EXPECT_EQ(Qrex(dir, "add-font A.qrex " + dejavu + " --size 20 --first 48 --count 10 --format COLOR_A8 "
                        "--texture 64x128 --pad 1 --outline 1 --shadow 1,-2,FF0000 --no-antialias --key digits.font").Status,
              0);
    EXPECT_EQ(Qrex(dir, "cat A.qrex digits.font", false).Out, std::string(styled.Payload.begin(), styled.Payload.end()));
    // Records that add-font stores are listed with the type text Font.
    EXPECT_NE(Qrex(dir, "list A.qrex --json", false).Out.find("\"type_text\": \"Font\""), std::string::npos);
    EXPECT_EQ(Qrex(dir, "preview A.qrex digits.font digits.png").Status, 0);
    EXPECT_GT(ReadBytes(dir / "digits.png").size(), 100u);

    // Wrong fonts and options change nothing.
    const auto before = ReadBytes(dir / "A.qrex");
    // Each refusal checks the status, a message fragment and unchanged archive bytes. Missing or
    // out-of-range options exit 2; fonts that cannot be found or laid out exit 1.
    const struct {
        const char* args;
        int status;
        const char* message;
    } failures[] = {
        {"add-font A.qrex 'No Such Family 7' --size 20", 1, "No installed font is called 'No Such Family 7'."},
        {"add-font A.qrex missing.ttf --size 20", 1, "No installed font is called 'missing.ttf'."},
        {"add-font A.qrex 'DejaVu Sans'", 2, "--size is needed"},
        {"add-font A.qrex 'DejaVu Sans' --size 3", 2, "--size takes a whole number from 4 to 512"},
        {"add-font A.qrex 'DejaVu Sans' --size 20 --first 200 --count 57", 2, "reach past the code 255"},
        {"add-font A.qrex 'DejaVu Sans' --size 20 --shadow 2", 2, "--shadow takes DX,DY or DX,DY,RRGGBB"},
        {"add-font A.qrex 'DejaVu Sans' --size 20 --texture 16x16", 1, "do not fit in textures of 16x16."},
    };
    // For example, --first 200 with --count 57 covers codes 200 to 256, one past 255, so it is
    // refused. --size 3 lies below the range of 4 to 512.
    for (const auto& f : failures) {
        const RunResult run = Qrex(dir, f.args);
        EXPECT_EQ(run.Status, f.status) << f.args;
        EXPECT_NE(run.Out.find(f.message), std::string::npos) << f.args << ": " << run.Out;
        EXPECT_EQ(ReadBytes(dir / "A.qrex"), before) << f.args;
    }
}

TEST(Cli, AddStoresUnderAChosenType) {
    TempDir dir;
    TFontOptions o;
    o.FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    o.Size = 12;
    TMadeFont made;
    ASSERT_EQ(MakeFontRecord(o, made), "");
    WriteBytes(dir / "small.font", made.Payload);
    WriteText(dir / "notes.txt", "not a font");
    // --type takes either a name or a number: font is stored as type 3, and 77 is stored as given.
    EXPECT_EQ(Qrex(dir, "add A.qrex small.font --type font").Status, 0);
    EXPECT_EQ(Qrex(dir, "add A.qrex notes.txt --type 77").Status, 0);
    const std::string list = Qrex(dir, "list A.qrex --json", false).Out;
    EXPECT_NE(list.find("\"key\": \"small.font\", \"type\": 3"), std::string::npos) << list;
    EXPECT_NE(list.find("\"key\": \"notes.txt\", \"type\": 77"), std::string::npos) << list;
    EXPECT_EQ(Qrex(dir, "preview A.qrex small.font small.png").Status, 0);

    // A payload that would not read back as its type is refused.
    const auto before = ReadBytes(dir / "A.qrex");
    // Asked for as font, image or 3, the plain text is refused with 1 because it would not read
    // back as that type, while 77 above took the same text.
    for (const char* type : {"font", "image", "3"}) {
        const RunResult run = Qrex(dir, std::string("add A.qrex notes.txt --type ") + type);
        EXPECT_EQ(run.Status, 1) << type;
        EXPECT_NE(run.Out.find("notes.txt: not a"), std::string::npos) << run.Out;
    }
    // An unknown type name and 65536, one past the largest 16-bit value, are usage errors and exit
    // 2. The archive bytes stay as they were through all five refusals.
    EXPECT_EQ(Qrex(dir, "add A.qrex notes.txt --type bitmap").Status, 2);
    EXPECT_EQ(Qrex(dir, "add A.qrex notes.txt --type 65536").Status, 2);
    EXPECT_EQ(ReadBytes(dir / "A.qrex"), before);
}

namespace {

// Sprites of the given sizes as PNG files, each a different colour.
void WriteSprites(const TempDir& dir, const std::vector<std::pair<std::string, TPoint2>>& sprites) {
    // The colour steps by 0x00131111 per sprite, and each pixel adds x + y. For example, the
    // second sprite starts at 0xFF233141.
    std::uint32_t colour = 0xFF102030u;
    for (const auto& [name, size] : sprites) {
        // Parent folders are created so that names such as sprites/ui/ok.png can nest.
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        TBitmapEx b(size.X, size.Y);
        for (std::int32_t y = 0; y < size.Y; ++y)
            for (std::int32_t x = 0; x < size.X; ++x) b.Scanline(y)[x] = colour + static_cast<std::uint32_t>(x + y);
        colour += 0x00131111u;
        ASSERT_TRUE(SavePng(dir / name, b, 1));
    }
}

} // namespace

TEST(Cli, AtlasFilesAndArchive) {
    TempDir dir;
    WriteSprites(dir, {{"sprites/hero.png", {20, 30}}, {"sprites/ui/ok.png", {30, 10}}, {"coin.png", {8, 8}}});
    // Sprites found under a folder are named by their path inside it, such as ui/ok.png, while a
    // file given directly keeps its own name. With --into and --key, the page is stored under hud
    // and its map under hud.atlas.json.
    const RunResult run = Qrex(dir, "atlas out.png sprites coin.png --pad 1 --trim --into game.qrex --key hud", false);
    ASSERT_EQ(run.Status, 0) << run.Out;
    EXPECT_NE(run.Out.find("3 sprites on 1 page"), std::string::npos) << run.Out;
    const std::vector<std::uint8_t> map = ReadBytes(dir / "out.json");
    const std::string text(map.begin(), map.end());
    for (const char* part : {"\"hero.png\":", "\"ui/ok.png\":", "\"coin.png\":", "\"image\": \"out.png\""})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    const RunResult list = Qrex(dir, "list game.qrex", false);
    EXPECT_NE(list.Out.find("hud "), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("hud.atlas.json"), std::string::npos) << list.Out;
    // Inside the archive, the map's image field names the record hud instead of out.png.
    EXPECT_NE(Qrex(dir, "cat game.qrex hud.atlas.json", false).Out.find("\"image\": \"hud\""), std::string::npos);

    // Several pages when one does not hold them all; the map goes where it is told.
    ASSERT_EQ(Qrex(dir, "atlas small.png sprites coin.png --max 32 --json maps/small.json", false).Status, 1)
        << "the map's folder does not exist";
    // The failed run writes no small-0.png, so a page is never left without its map.
    EXPECT_FALSE(std::filesystem::exists(dir / "small-0.png")) << "no page without its map";
    std::filesystem::create_directories(dir / "maps");
    // --max 32 spreads the three sprites over two pages, small-0 and small-1. The map in maps
    // refers to them relative to its own folder, hence ../small-1.png.
    ASSERT_EQ(Qrex(dir, "atlas small.png sprites coin.png --max 32 --heuristic skyline --json maps/small.json").Status, 0);
    for (const char* name : {"small-0.png", "small-1.png", "maps/small.json"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    const std::vector<std::uint8_t> small = ReadBytes(dir / "maps/small.json");
    EXPECT_NE(std::string(small.begin(), small.end()).find("{\"image\": \"../small-1.png\""), std::string::npos);
}

TEST(Cli, AtlasRefusalsWriteNothing) {
    TempDir dir;
    // a/hero.png and b/HERO.png have names that differ only in letter case, and that counts as the
    // same name.
    WriteSprites(dir, {{"a/hero.png", {10, 10}}, {"b/HERO.png", {12, 12}}, {"big.png", {90, 10}}});
    WriteText(dir / "broken.png", "not a picture");
    const struct {
        const char* Args;
        int Status;
        const char* Message;
    } cases[] = {
        {"atlas x.png", 2, "missing arguments"},
        {"atlas x.png a --heuristic best", 2, "--heuristic takes one of best-short-side, best-area, bottom-left, skyline"},
        {"atlas x.png a --max 8", 2, "--max"},
        {"atlas x.png a --key k", 2, "--key goes with --into"},
        {"atlas x.png a b", 1, "a/hero.png and b/HERO.png have the same name HERO.png"},
        {"atlas x.png a broken.png", 1, "Cannot read the image broken.png"},
        {"atlas x.png a big.png --max 64", 1, "big.png (90x10) is larger than the maximum atlas size 64x64"},
        {"atlas x.png a --into missing/x.qrex", 1, "missing/x.qrex: "},
    };
    // Every refusal must leave the folder with only its four starting entries, so no page, map or
    // archive may appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const RunResult r = Qrex(dir, c.Args);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_NE(r.Out.find(c.Message), std::string::npos) << r.Out;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a", "b", "big.png", "broken.png"}));
    }
}
