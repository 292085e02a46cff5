#include "archive/VornexaDb.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

using namespace vx;

namespace {

struct RunResult {
    int Status;
    std::string Out;
};

// Runs qrex through the shell in `dir`; standard error joins standard output when asked.
RunResult Qrex(const TempDir& dir, const std::string& args, bool withErrors = true, const std::string& env = "") {
    const std::string command = "cd '" + dir.Path() + "' && " + env + " '" QREX_PATH "' " + args +
                                (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

} // namespace

TEST(Cli, ExitStatusesAndUsage) {
    TempDir dir;
    EXPECT_EQ(Qrex(dir, "--help").Status, 0);
    EXPECT_EQ(Qrex(dir, "add --help").Status, 0);
    EXPECT_EQ(Qrex(dir, "").Status, 2);
    EXPECT_EQ(Qrex(dir, "frobnicate").Status, 2);
    EXPECT_EQ(Qrex(dir, "list").Status, 2);
    EXPECT_EQ(Qrex(dir, "swap a.qrex 1 x").Status, 2);
    const RunResult password = Qrex(dir, "add a.qrex f --password hunter2");
    EXPECT_EQ(password.Status, 2);
    EXPECT_NE(password.Out.find("not taken on the command line"), std::string::npos);
    EXPECT_EQ(Qrex(dir, "list missing.qrex").Status, 1);
}

TEST(Cli, AddListCatExtract) {
    TempDir dir;
    WriteText(dir / "a.txt", "hello\n");
    WriteText(dir / "empty", "");
    ASSERT_EQ(Qrex(dir, "create A.qrex").Status, 0);
    EXPECT_EQ(Qrex(dir, "create A.qrex").Status, 1); // no silent replacement
    const RunResult add = Qrex(dir, "add A.qrex a.txt empty", false);
    EXPECT_EQ(add.Status, 0);
    EXPECT_EQ(add.Out, "1 files added.\n");
    EXPECT_EQ(Qrex(dir, "cat A.qrex A.TXT", false).Out, "hello\n");
    const RunResult json = Qrex(dir, "list A.qrex --json", false);
    for (const char* field : {"\"key\": \"a.txt\"", "\"type\": 2", "\"type_text\": \"File\"", "\"orig_size\": 6",
                              "\"secure\": false", "\"md5\": \"b1946ac92492d2347c6235b4d2611184\"", "\"date\": \"20"})
        EXPECT_NE(json.Out.find(field), std::string::npos) << field;
    EXPECT_NE(Qrex(dir, "list A.qrex").Out.find("a.txt           File"), std::string::npos);

    ::mkdir((dir / "out").c_str(), 0755);
    EXPECT_EQ(Qrex(dir, "extract A.qrex -C out").Status, 0);
    EXPECT_EQ(ReadBytes(dir / "out/a.txt"), Bytes("hello\n"));
    EXPECT_EQ(Qrex(dir, "extract A.qrex nothing").Status, 1);
}

TEST(Cli, EditingCommands) {
    TempDir dir;
    for (const char* name : {"p", "q", "r"}) WriteText(dir / name, name);
    ASSERT_EQ(Qrex(dir, "add A.qrex p q r").Status, 0);
    const RunResult inUse = Qrex(dir, "rename A.qrex p Q");
    EXPECT_EQ(inUse.Status, 1);
    EXPECT_EQ(inUse.Out, "qrex: This record key is already in use.\n");
    EXPECT_EQ(Qrex(dir, "rename A.qrex p s").Status, 0);
    EXPECT_EQ(Qrex(dir, "swap A.qrex 0 2").Status, 0);
    EXPECT_EQ(Qrex(dir, "swap A.qrex 0 3").Status, 1);
    EXPECT_EQ(Qrex(dir, "remove A.qrex q nothing").Status, 1); // nothing removed
    EXPECT_EQ(Qrex(dir, "remove A.qrex q").Status, 0);
    EXPECT_EQ(Qrex(dir, "sort A.qrex").Status, 0);
    TQrex archive;
    archive.SetFileName(dir / "A.qrex");
    ASSERT_TRUE(archive.Open());
    ASSERT_EQ(archive.RecordCount(), 2);
    EXPECT_EQ(archive.RecordKey(0), "r");
    EXPECT_EQ(archive.RecordKey(1), "s");
}

TEST(Cli, PasswordsAndVerify) {
    TempDir dir;
    WriteText(dir / "secret.txt", "classified");
    WriteText(dir / "pw", "swordfish\n");
    WriteText(dir / "pw64", "c3dvcmRmaXNo\n"); // "swordfish"
    ASSERT_EQ(Qrex(dir, "add A.qrex secret.txt --password-file pw").Status, 0);
    EXPECT_EQ(Qrex(dir, "cat A.qrex secret.txt --password-file pw", false).Out, "classified");
    EXPECT_EQ(Qrex(dir, "cat A.qrex secret.txt --password-file pw64 --base64", false).Out, "classified");
    EXPECT_EQ(Qrex(dir, "cat A.qrex secret.txt", false, "QREX_PASSWORD=swordfish").Out, "classified");
    EXPECT_EQ(Qrex(dir, "cat A.qrex secret.txt").Status, 1);
    EXPECT_EQ(Qrex(dir, "verify A.qrex --password-file pw").Status, 0);
    const RunResult bad = Qrex(dir, "verify A.qrex", true, "QREX_PASSWORD=wrong");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Out.find("secret.txt: bad record"), std::string::npos);
    WriteText(dir / "long", std::string(57, 'x'));
    EXPECT_NE(Qrex(dir, "verify A.qrex --password-file long").Out.find("exceeds maximum size by 8 bits"), std::string::npos);
}

TEST(Cli, ExtractionNeverLeavesTheFolder) {
    TempDir dir;
    ::mkdir((dir / "inner").c_str(), 0755);
    TQrex archive;
    archive.SetFileName(dir / "inner/A.qrex");
    ASSERT_TRUE(archive.Open());
    ASSERT_TRUE(archive.WriteRecord("../escaped.txt", "x", 1, 2));
    ASSERT_TRUE(archive.WriteRecord("fine.txt", "y", 1, 2));
    const RunResult run = Qrex(dir, "extract inner/A.qrex");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("Failed to open file escaped.txt for writing."), std::string::npos);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(ReadBytes(dir / "inner/fine.txt"), Bytes("y"));
}

TEST(Cli, DamagedArchivesGiveClearErrorsAndStayUnchanged) {
    TempDir dir;
    WriteText(dir / "a.txt", "text");
    ASSERT_EQ(Qrex(dir, "add A.qrex a.txt").Status, 0);
    auto bytes = ReadBytes(dir / "A.qrex");
    bytes[4] = 0x7F; // count
    WriteBytes(dir / "A.qrex", bytes);
    for (const char* command : {"list A.qrex", "add A.qrex a.txt", "remove A.qrex a.txt", "sort A.qrex", "verify A.qrex"}) {
        const RunResult run = Qrex(dir, command);
        EXPECT_EQ(run.Status, 1) << command;
        EXPECT_EQ(ReadBytes(dir / "A.qrex"), bytes) << command;
    }
}
