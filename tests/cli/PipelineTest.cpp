// qrex as build pipelines use it: conventions, asset trees, sync,
// reproducible archives, extraction and the errors scripts tell apart.
#include "archive/VornexaDb.hpp"
#include "cli/QrexRunner.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

// A row for one qrex run: its argument text as the shell gets it, the exit status expected, and a
// piece that the output must contain somewhere, since it is checked with Contains and not for
// equality.
struct TCase {
    const char* Name;
    const char* Args;
    int Status;
    const char* Expected; // a part of the output
};

// Lets gtest show a failing row by its Name.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

// A tree with two files of one name in different folders, and one to leave out.
void MakeTree(const TempDir& dir) {
    // The mkdir results are not checked. assets comes first so that its subfolders can be made. ui
    // and menu each get a button.png with different bytes, so keying by file name makes the two
    // clash. tmp/scratch.bak is the file the tests leave out.
    for (const char* folder : {"assets", "assets/ui", "assets/menu", "assets/tmp"}) ::mkdir((dir / folder).c_str(), 0755);
    WriteText(dir / "assets/ui/button.png", "ui");
    WriteText(dir / "assets/menu/button.png", "menu");
    WriteText(dir / "assets/readme.txt", "read me");
    WriteText(dir / "assets/tmp/scratch.bak", "junk");
}

// Opens the archive read only and lists its keys in record order. An archive that fails to open
// gives an empty list, so a missing archive and an empty one look the same here.
std::vector<std::string> Keys(const std::string& path) {
    TQrex archive;
    archive.SetFileName(path);
    archive.SetOpenMode(opReadOnly);
    std::vector<std::string> keys;
    if (!archive.Open()) return keys;
    for (int i = 0; i < archive.RecordCount(); ++i) keys.push_back(archive.RecordKey(i));
    return keys;
}

} // namespace

class CliConventions : public testing::TestWithParam<TCase> {};

TEST_P(CliConventions, StatusAndMessage) {
    TempDir dir;
    WriteText(dir / "a.txt", "a");
    // Every row runs against an archive that already holds a.txt, so the list and help rows have
    // something to act on.
    ASSERT_EQ(Qrex(dir, "add A.qrex a.txt").Status, 0);
    const RunResult run = Qrex(dir, GetParam().Args);
    // Printing run.Out on failure shows the whole output of the run.
    EXPECT_EQ(run.Status, GetParam().Status) << run.Out;
    EXPECT_TRUE(Contains(run.Out, GetParam().Expected)) << run.Out;
}

// Status 2 is for usage errors (a mistyped verb or option, a bad value, options that clash), and 0
// is for success. A short option takes its value attached, as in -j4, and a long one after '=', as
// in --jobs=2.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliConventions,
    testing::Values(TCase{"Version", "--version", 0, "qrex 2."},
                    TCase{"MistypedVerb", "extarct A.qrex", 2, "did you mean 'extract'?"},
                    TCase{"MistypedOption", "list A.qrex --jsn", 2, "did you mean --json?"},
                    TCase{"HelpVerb", "help sync", 0, "Usage: qrex sync ARCHIVE DIR"},
                    TCase{"HelpUnknownVerb", "help lsit", 2, "did you mean 'list'?"},
                    TCase{"AttachedShortValue", "add A.qrex a.txt -j4", 0, "1 files added."},
                    TCase{"LongOptionWithEquals", "add A.qrex a.txt --jobs=2", 0, "1 files added."},
                    TCase{"BadJobs", "add A.qrex a.txt -jx", 2, "--jobs takes a whole number"},
                    TCase{"QuietAndVerbose", "list A.qrex -q -v", 2, "-q and -v do not go together"},
                    TCase{"VerboseNamesRecords", "add A.qrex a.txt -v", 0, "added: a.txt"},
                    TCase{"StdinNeedsKey", "add A.qrex -", 2, "needs --key"},
                    TCase{"KeyNamesOneInput", "add A.qrex a.txt a.txt --key k", 2, "--key names the key of one input"}),
    [](const testing::TestParamInfo<TCase>& row) { return std::string(row.param.Name); });

// With -q normal output disappears, but the error still shows, because Qrex joins standard error
// to the output by default.
TEST(CliPipeline, QuietPrintsOnlyErrors) {
    TempDir dir;
    WriteText(dir / "a.txt", "a");
    EXPECT_EQ(Qrex(dir, "add A.qrex a.txt -q").Out, "");
    EXPECT_EQ(Qrex(dir, "extract -q A.qrex -C . nothing").Out, "qrex: no record with the key nothing\n");
}

class CliAddRefuses : public testing::TestWithParam<TCase> {};

// Each bad call names its input, exits 1 and leaves the archive as it was.
TEST_P(CliAddRefuses, NamesTheInputAndAddsNothing) {
    TempDir dir;
    MakeTree(dir);
    WriteText(dir / "first.txt", "first");
    ::mkdir((dir / "other").c_str(), 0755);
    WriteText(dir / "other/FIRST.TXT", "shouting");
    // 0x80000000 bytes is exactly 2 GiB, a size add refuses. ftruncate makes the file without
    // writing its bytes.
    const int big = ::open((dir / "big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(big, 0);
    ASSERT_EQ(::ftruncate(big, 0x80000000LL), 0); // sparse: exactly 2 GiB
    ::close(big);
    // The archive gets one record first, and every row must leave its bytes unchanged. Even rows
    // where first.txt is a good input add nothing, so add checks every input before it writes any.
    ASSERT_EQ(Qrex(dir, "add A.qrex assets/readme.txt").Status, 0);
    const auto before = ReadBytes(dir / "A.qrex");
    const RunResult run = Qrex(dir, GetParam().Args);
    EXPECT_EQ(run.Status, GetParam().Status) << run.Out;
    EXPECT_TRUE(Contains(run.Out, GetParam().Expected)) << run.Out;
    EXPECT_EQ(ReadBytes(dir / "A.qrex"), before);
}

// Key clashes are found before writing. With --keys name both button.png files map to button.png.
// first.txt and other/FIRST.TXT clash under FIRST.TXT, so keys are compared regardless of case. An
// unknown --keys value is a usage error with status 2, while the other refusals exit with 1.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliAddRefuses,
    testing::Values(TCase{"MissingInput", "add A.qrex first.txt no-such.txt", 1, "no-such.txt: no such file or folder"},
                    TCase{"FolderWithoutR", "add A.qrex first.txt assets", 1, "assets is a folder (add -r"},
                    TCase{"TwoGiB", "add A.qrex first.txt big.bin", 1, "big.bin: 2.0 GiB is too big"},
                    TCase{"SameKeyByName", "add A.qrex -r assets --keys name", 1,
                          "assets/menu/button.png and assets/ui/button.png would both be stored under the key "
                          "button.png"},
                    TCase{"SameKeyFoldsCase", "add A.qrex first.txt other/FIRST.TXT", 1,
                          "first.txt and other/FIRST.TXT would both be stored under the key FIRST.TXT"},
                    TCase{"SameFileTwice", "add A.qrex first.txt first.txt", 1, "would both be stored under the key first.txt"},
                    TCase{"KeysUnknown", "add A.qrex -r assets --keys path", 2, "--keys takes name or relative"}),
    [](const testing::TestParamInfo<TCase>& row) { return std::string(row.param.Name); });

TEST(CliPipeline, AssetTreesGetTheirKeys) {
    TempDir dir;
    MakeTree(dir);
    // With -r the keys are relative to the folder given, so they have no assets/ prefix. --exclude
    // drops the tmp folder and every *.bak file. The expected lists are in sorted key order.
    const RunResult tree = Qrex(dir, "add A.qrex -r assets --exclude tmp --exclude '*.bak'");
    ASSERT_EQ(tree.Status, 0) << tree.Out;
    EXPECT_EQ(Keys(dir / "A.qrex"), (std::vector<std::string>{"menu/button.png", "readme.txt", "ui/button.png"}));
    // A file is let in when either --include pattern matches its path relative to the folder.
    ASSERT_EQ(Qrex(dir, "add B.qrex -r assets --include 'ui/*' --include '*.txt'").Status, 0);
    EXPECT_EQ(Keys(dir / "B.qrex"), (std::vector<std::string>{"readme.txt", "ui/button.png"}));
    // --keys relative keeps the path exactly as it was given on the command line. --key names the
    // single input's key, and '-' reads standard input under the key that follows --key=.
    ASSERT_EQ(Qrex(dir, "add C.qrex assets/ui/button.png --keys relative").Status, 0);
    ASSERT_EQ(Qrex(dir, "add C.qrex assets/readme.txt --key docs/README").Status, 0);
    const RunResult stdinAdd = Qrex(dir, "add C.qrex - --key=from/stdin < assets/menu/button.png");
    ASSERT_EQ(stdinAdd.Status, 0) << stdinAdd.Out;
    EXPECT_EQ(Keys(dir / "C.qrex"), (std::vector<std::string>{"assets/ui/button.png", "docs/README", "from/stdin"}));
    // Passing false sends standard error to /dev/null, so Out holds only the record's bytes.
    EXPECT_EQ(Qrex(dir, "cat C.qrex from/stdin", false).Out, "menu");
    // The archive being written is never packed into itself.
    ASSERT_EQ(Qrex(dir, "add assets/self.qrex -r assets --include '*.qrex' --include readme.txt").Status, 0);
    // Only readme.txt is stored, even though '*.qrex' would match self.qrex.
    EXPECT_EQ(Keys(dir / "assets/self.qrex"), (std::vector<std::string>{"readme.txt"}));
}

TEST(CliPipeline, SyncMirrorsAFolderAndSettles) {
    TempDir dir;
    MakeTree(dir);
    // The tree holds four files, so the first sync adds all four.
    EXPECT_TRUE(Contains(Qrex(dir, "sync A.qrex assets").Out, "4 added, 0 replaced, 0 removed, 0 unchanged."));
    // The second sync has nothing to change: it must count all four as unchanged and leave the
    // file the same byte for byte.
    const auto settled = ReadBytes(dir / "A.qrex");
    EXPECT_TRUE(Contains(Qrex(dir, "sync A.qrex assets").Out, "0 added, 0 replaced, 0 removed, 4 unchanged."));
    EXPECT_EQ(ReadBytes(dir / "A.qrex"), settled);

    WriteText(dir / "assets/readme.txt", "read me!"); // a new size
    WriteText(dir / "assets/ui/button.png", "UI");    // the same size, new bytes
    WriteText(dir / "assets/new.txt", "new");
    ::unlink((dir / "assets/tmp/scratch.bak").c_str());
    // readme.txt and ui/button.png both count as replaced. ui/button.png kept its size, so
    // contents are compared and not just sizes. new.txt is added and menu/button.png is unchanged.
    // Without --delete the record for the deleted scratch.bak stays.
    const RunResult kept = Qrex(dir, "sync A.qrex assets");
    EXPECT_TRUE(Contains(kept.Out, "1 added, 2 replaced, 0 removed, 1 unchanged.")) << kept.Out;
    EXPECT_TRUE(Contains(kept.Out, "1 records without a file kept"));
    // --delete removes each record whose file is gone.
    const RunResult removed = Qrex(dir, "sync A.qrex assets --delete");
    EXPECT_TRUE(Contains(removed.Out, "removed   tmp/scratch.bak")) << removed.Out;
    EXPECT_EQ(Keys(dir / "A.qrex"), (std::vector<std::string>{"menu/button.png", "new.txt", "readme.txt", "ui/button.png"}));
    EXPECT_EQ(Qrex(dir, "cat A.qrex ui/button.png", false).Out, "UI");
    // Syncing a folder that does not exist exits with 1.
    EXPECT_EQ(Qrex(dir, "sync A.qrex missing").Status, 1);
}

TEST(CliPipeline, SourceDateEpochMakesTheSameBytes) {
    TempDir dir;
    MakeTree(dir);
    const std::string epoch = "SOURCE_DATE_EPOCH=1700000000";
    ASSERT_EQ(Qrex(dir, "add A.qrex -r assets", true, epoch).Status, 0);
    // Changing TZ must not change a single byte. With SOURCE_DATE_EPOCH set, the local zone does
    // not reach the stored data.
    ASSERT_EQ(Qrex(dir, "add B.qrex -r assets", true, epoch + " TZ=CET-1").Status, 0);
    EXPECT_EQ(ReadBytes(dir / "A.qrex"), ReadBytes(dir / "B.qrex"));
    EXPECT_TRUE(Contains(Qrex(dir, "list A.qrex --json").Out, "\"date\": \"2023-11-14T22:13:20+00:00\""));
    // A SOURCE_DATE_EPOCH that is not a number is a usage error, with status 2.
    EXPECT_EQ(Qrex(dir, "add C.qrex -r assets", true, "SOURCE_DATE_EPOCH=soon").Status, 2);
}

TEST(CliPipeline, ExtractionWritesSubfoldersImagesAndTrueCounts) {
    TempDir dir;
    MakeTree(dir);
    ASSERT_EQ(Qrex(dir, "add A.qrex -r assets").Status, 0);
    // VX_TEST_DATA is joined by string-literal concatenation into the single-quoted shell word.
    ASSERT_EQ(Qrex(dir, "add-image A.qrex '" VX_TEST_DATA "/pal8.bmp' --key art/pal.image --format COLOR_R5G6B5").Status, 0);
    // Without --mkdir, a -C folder that does not exist fails the whole run, and nothing is
    // extracted.
    const RunResult missing = Qrex(dir, "extract A.qrex -C out");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "qrex: out: no such folder (--mkdir makes it)\n");
    // --mkdir makes both out and out/deeper. The five records are the four tree files plus the
    // image.
    const RunResult run = Qrex(dir, "extract A.qrex -C out/deeper --mkdir");
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Extracted 5 of 5 records.")) << run.Out;
    EXPECT_EQ(ReadBytes(dir / "out/deeper/ui/button.png"), Bytes("ui"));
    EXPECT_EQ(ReadBytes(dir / "out/deeper/menu/button.png"), Bytes("menu"));
    // The image record art/pal.image is written as art/pal.png. Bytes 1 to 3 of a PNG file spell
    // PNG.
    const auto png = ReadBytes(dir / "out/deeper/art/pal.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

    // One record that cannot be written: counted as failed, the rest still written.
    ::mkdir((dir / "again").c_str(), 0755);
    // A file named ui stands where the ui folder must go, so ui/button.png cannot be written.
    WriteText(dir / "again/ui", "a file where a folder is needed");
    const RunResult partial = Qrex(dir, "extract A.qrex -C again");
    EXPECT_EQ(partial.Status, 1);
    // A partial extraction still exits with 1, and it reports the real counts.
    EXPECT_TRUE(Contains(partial.Out, "Extracted 4 of 5 records; 1 failed.")) << partial.Out;
    EXPECT_EQ(ReadBytes(dir / "again/readme.txt"), Bytes("read me"));
}

TEST(CliPipeline, ErrorsScriptsCanTellApart) {
    TempDir dir;
    WriteText(dir / "secret.txt", "classified");
    WriteText(dir / "notes.txt", "just text, no archive");
    // The env text comes before the program on the shell line, so QREX_PASSWORD is set for that
    // one run and secret.txt is stored encrypted.
    ASSERT_EQ(Qrex(dir, "add A.qrex secret.txt", true, "QREX_PASSWORD=swordfish").Status, 0);
    auto damaged = ReadBytes(dir / "A.qrex");
    damaged[8] = 0x7F; // the key table past the end
    WriteBytes(dir / "D.qrex", damaged);
    struct TErrorCase {
        const char* Args;
        const char* Env;
        const char* Message;
    };
    // Every case must exit with 1. Only the messages tell apart a file that is not an archive, a
    // damaged archive, a missing password and a wrong one, and this holds for both cat and
    // extract.
    const TErrorCase cases[] = {
        {"list notes.txt", "", "qrex: notes.txt: not an archive"},
        {"list D.qrex", "", "qrex: D.qrex is damaged: key table lies past the end of the file\n"},
        {"cat A.qrex secret.txt", "", "qrex: record secret.txt: it is encrypted and no password is set"},
        {"extract A.qrex -C .", "", "qrex: record secret.txt: it is encrypted and no password is set"},
        {"cat A.qrex secret.txt", "QREX_PASSWORD=wrong", "qrex: record secret.txt: wrong password"},
        {"extract A.qrex -C .", "QREX_PASSWORD=wrong", "qrex: record secret.txt: wrong password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Args) + " " + c.Env);
        const RunResult run = Qrex(dir, c.Args, true, c.Env);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(Contains(run.Out, c.Message)) << run.Out;
    }
    // The exclusive flock is held on a separate descriptor for the whole run. Qrex returns only
    // when qrex exits, so qrex has to give up on the lock and not wait for it.
    const int held = ::open((dir / "A.qrex").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const RunResult locked = Qrex(dir, "list A.qrex");
    ::close(held);
    EXPECT_EQ(locked.Status, 1);
    EXPECT_TRUE(Contains(locked.Out, "qrex: A.qrex is locked: another program is using it")) << locked.Out;
}

TEST(CliPipeline, ListingsEscapeAndPadKeysAsShown) {
    TempDir dir;
    {
        // The records are written straight through TQrex. The braces end archive before qrex is
        // run on the file.
        TQrex archive;
        archive.SetFileName(dir / "A.qrex");
        ASSERT_TRUE(archive.Open());
        // \xE9 is a lone Latin-1 byte, which is not valid UTF-8.
        ASSERT_TRUE(archive.WriteRecord("caf\xE9.txt", "latin", 5, 2));
        ASSERT_TRUE(archive.WriteRecord("q\"b\\c\x01.txt", "escaped", 7, 2));
    }
    const std::string json = Qrex(dir, "list A.qrex --json", false).Out;
    EXPECT_TRUE(Contains(json, "\"key\": \"q\\\"b\\\\c\\u0001.txt\", \"type\"")) << json;
    // The table pads each key, as shown in UTF-8, to the widest.
    const std::string table = Qrex(dir, "list A.qrex", false).Out;
    // In the table the Latin-1 byte is shown as its two-byte UTF-8 form, and the padding after
    // each key is counted on that shown form.
    EXPECT_TRUE(Contains(table, "\ncaf\xC3\xA9.txt       File  ")) << table;
    EXPECT_TRUE(Contains(table, "\nq\"b\\c\x01.txt      File  ")) << table;
}

TEST(CliPipeline, JsonDatesAndKeysThatAreNotUtf8) {
    TempDir dir;
    {
        TQrex archive;
        archive.SetFileName(dir / "A.qrex");
        ASSERT_TRUE(archive.Open());
        ASSERT_TRUE(archive.WriteRecord("caf\xE9.txt", "latin", 5, 2)); // Latin-1, not UTF-8
        ASSERT_TRUE(archive.WriteRecord("plain.txt", "utf", 3, 2));
    }
    const std::string json = Qrex(dir, "list A.qrex --json", false, "TZ=CET-1").Out;
    // A key that is not UTF-8 is shown under "key" as Latin-1 turned into UTF-8, and "key_base64"
    // is added next to it. The same Base64 text, given to --key-base64, reaches the record below.
    // A UTF-8 key has no key_base64, because "type" follows it directly.
    EXPECT_TRUE(Contains(json, "\"key\": \"caf\xC3\xA9.txt\", \"key_base64\": \"Y2Fm6S50eHQ=\"")) << json;
    EXPECT_TRUE(Contains(json, "\"key\": \"plain.txt\", \"type\"")) << json;
    // With TZ=CET-1 the JSON dates carry the +01:00 offset of that zone.
    EXPECT_TRUE(Contains(json, "+01:00\"")) << json;
    EXPECT_EQ(Qrex(dir, "cat A.qrex --key-base64 Y2Fm6S50eHQ=", false).Out, "latin");
    ::mkdir((dir / "out").c_str(), 0755);
    EXPECT_EQ(Qrex(dir, "extract A.qrex -C out --key-base64 Y2Fm6S50eHQ=").Status, 0);
    EXPECT_EQ(ReadBytes(dir / "out/caf\xE9.txt"), Bytes("latin"));
    // Text that is not Base64 is a usage error, with status 2.
    EXPECT_EQ(Qrex(dir, "cat A.qrex --key-base64 'not base64!'").Status, 2);
    EXPECT_EQ(Qrex(dir, "remove A.qrex --key-base64 Y2Fm6S50eHQ=").Status, 0);
    // Removing by --key-base64 leaves only plain.txt.
    EXPECT_EQ(Keys(dir / "A.qrex"), (std::vector<std::string>{"plain.txt"}));
}
