// What qrex makes of its words before anything runs: the action, the
// command, --lock-wait taken out, and each command's check.
#include "cli/CommandLine.hpp"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// One row of the parse table: the words given to ParseCommandLine and what it must give back.
// LockWait is -1 where no --lock-wait is taken, and CommandWords is what is left for the command
// once its name and every --lock-wait are taken out.
struct TLineCase {
    const char* Name;
    std::vector<std::string> Words;
    TCommandAction Action;
    const char* Command; // "" for none
    std::vector<std::string> CommandWords;
    std::int32_t LockWait;
};

// Lets gtest name a failing row by its Name instead of dumping its bytes.
void PrintTo(const TLineCase& c, std::ostream* out) { *out << c.Name; }

class CommandLine : public ::testing::TestWithParam<TLineCase> {};

TEST_P(CommandLine, ActionCommandAndWords) {
    const TLineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.Words);
    EXPECT_EQ(line.Action, c.Action);
    // A null Command compares as the empty string, so rows with "" expect that no command was
    // found at all.
    EXPECT_EQ(line.Command ? std::string(line.Command->Name) : std::string(), c.Command);
    EXPECT_EQ(line.Words, c.CommandWords);
    EXPECT_EQ(line.LockWaitSeconds, c.LockWait);
}

using A = TCommandAction;
// Cases of note. "-h" among the words asks for the command's help, but not after "--". Of two
// --lock-wait options the last one wins, giving 7 and not 5, and both are taken out of the words.
// 86401 is out of range, and a --lock-wait with no value after it is also a usage error. In both
// usage errors Command is still set to sort, while Words stays empty.
INSTANTIATE_TEST_SUITE_P(
    Qrex, CommandLine,
    ::testing::Values(
        TLineCase{"NoWords", {}, A::Help, "", {}, -1},
        TLineCase{"HelpWord", {"help"}, A::Help, "", {}, -1},
        TLineCase{"Version", {"-V"}, A::Version, "", {}, -1},
        TLineCase{"HelpOnCommand", {"help", "add"}, A::CommandHelp, "add", {}, -1},
        TLineCase{"HelpOnUnknown", {"help", "-x"}, A::UnknownCommand, "", {}, -1},
        TLineCase{"HelpOptionInWords", {"list", "a.qrex", "-h"}, A::CommandHelp, "list", {}, -1},
        TLineCase{"HelpAfterEndOfOptions", {"cat", "a.qrex", "--", "-h"}, A::Run, "cat", {"a.qrex", "--", "-h"}, -1},
        TLineCase{"OptionFirst", {"-q", "list"}, A::OptionFirst, "", {}, -1},
        TLineCase{"Unknown", {"lsit", "a.qrex"}, A::UnknownCommand, "", {}, -1},
        TLineCase{"LockWaitTakenOut", {"sort", "--lock-wait", "5", "a.qrex", "--lock-wait=7"}, A::Run, "sort", {"a.qrex"}, 7},
        TLineCase{"LockWaitAfterEndOfOptions", {"cat", "a.qrex", "--", "--lock-wait=1"}, A::Run, "cat", {"a.qrex", "--", "--lock-wait=1"}, -1},
        TLineCase{"LockWaitOutOfRange", {"sort", "--lock-wait=86401", "a.qrex"}, A::UsageError, "sort", {}, -1},
        TLineCase{"LockWaitWithoutValue", {"sort", "a.qrex", "--lock-wait"}, A::UsageError, "sort", {}, -1}),
    [](const ::testing::TestParamInfo<TLineCase>& row) { return std::string(row.param.Name); });

// Each command's check throws the usage errors its run throws, before
// anything is touched: none of these files exist.
TEST(CommandChecks, UsageErrorsWithoutTouchingAnything) {
    // Error holds the what() text of the TUsageError that Check throws, word for word.
    const struct {
        const char* Name;
        std::vector<std::string> Words;
        const char* Error; // "" when the words fit
    } cases[] = {
        {"add fits", {"add", "/nonexistent/a.qrex", "x", "-r", "-j4"}, ""},
        {"add stdin needs a key", {"add", "a.qrex", "-"}, "- (standard input) needs --key KEY"},
        {"add jobs", {"add", "a.qrex", "x", "--jobs=0"}, "--jobs must be 1 or more"},
        {"add type", {"add", "a.qrex", "x", "--type", "picture"}, "--type takes file, image, font or a number 0 to 65535, not 'picture'"},
        {"remove needs keys", {"remove", "a.qrex"}, "missing arguments"},
        {"remove base64", {"remove", "a.qrex", "--key-base64", "a!=="}, "--key-base64 takes Base64 text, not 'a!=='"},
        {"swap index", {"swap", "a.qrex", "0", "1st"}, "J takes a whole number from 0 to 2147483647, not '1st'"},
        {"cat one key", {"cat", "a.qrex", "k", "--key-base64", "YQ=="}, "cat takes one key"},
        {"extract mkdir", {"extract", "a.qrex", "--mkdir"}, "--mkdir makes the folder of -C DIR"},
        {"add-image tolerance", {"add-image", "a.qrex", "i.png", "--tolerance", "5"}, "--tolerance goes with --mask"},
        {"add-font size", {"add-font", "a.qrex", "Sans"}, "--size is needed: the font's size in pixels"},
        {"add-font shadow", {"add-font", "a.qrex", "Sans", "--size", "12", "--shadow", "1,2,red"}, "--shadow takes a colour as RRGGBB, not 'red'"},
        {"atlas key", {"atlas", "o.png", "in", "--key", "k"}, "--key goes with --into"},
        {"unknown option", {"list", "a.qrex", "--jsno"}, "unknown option --jsno; did you mean --json?"},
        {"password refused", {"verify", "a.qrex", "--password=x"}, "passwords are not taken on the command line, where other users can read them; use --password-file FILE, QREX_PASSWORD or --ask-password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCommandLine line = ParseCommandLine(c.Words);
        // Every row must parse to Run, so each error below comes from Check and not from
        // ParseCommandLine.
        ASSERT_EQ(line.Action, TCommandAction::Run);
        std::string error;
        try {
            // Check gets only the command's own words, with the command name already taken out. An
            // exception other than TUsageError is not caught here and fails the test.
            line.Command->Check(line.Words);
        } catch (const TUsageError& e) {
            error = e.what();
        }
        // error stays empty when Check returns normally, which matches the rows whose Error is "".
        EXPECT_EQ(error, c.Error);
    }
}

} // namespace
