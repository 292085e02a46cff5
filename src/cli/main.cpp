// qrex: the archive manager's command-line tool, for scripts and build
// pipelines. Exit status 0 on success, 1 on a failure, 2 on a usage error.
#include "cli/CommandLine.hpp"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vx {

namespace {

// Printed in the general help, and in a command's help only when TakesPassword matches that
// command.
const char* const PasswordHelp =
    "Passwords (for encrypted records):\n"
    "  --password-file FILE  the first line of FILE\n"
    "  --ask-password        ask on the terminal, without echo\n"
    "  QREX_PASSWORD         the environment variable, when neither option is given\n"
    "  --base64              the password text is Base64 (at most 56 key bytes)\n";

// Recognises a command by comparing its Run function pointer with the runners listed here. A
// command that reads a password but is missing from this list gets no password section in its
// help.
bool TakesPassword(const TCommand& c) {
    return c.Run == RunAdd || c.Run == RunSync || c.Run == RunExtract || c.Run == RunCat || c.Run == RunVerify ||
           c.Run == RunAddImage || c.Run == RunAddFont || c.Run == RunPreview || c.Run == RunInfo || c.Run == RunAtlas;
}

const char* const CommonHelp =
    "Every command:\n"
    "  -q, --quiet     print nothing but errors\n"
    "  -v, --verbose   name every record as it is done\n"
    "  --lock-wait SECONDS   wait this long for another program's change of the\n"
    "                        archive to end (default 2), then fail\n"
    "  Values follow an option as the next word, attached (-j4) or after = (--jobs=4).\n";

void PrintHelp() {
    std::printf("Usage: qrex COMMAND ARGS...\n\nManages .qrex resource archives.\n\nCommands:\n");
    // %-10s pads each name to ten columns so the summaries line up, and AllCommands sets their
    // order.
    for (const auto& c : AllCommands()) std::printf("  %-10s %s\n", c.Name, c.Summary);
    std::printf("\n%s\n%s\n'qrex help COMMAND' or 'qrex COMMAND --help' describes one command;\n"
                "'qrex --version' prints the version.\n",
                CommonHelp, PasswordHelp);
}

void PrintCommandHelp(const TCommand& c) {
    std::printf("Usage: qrex %s %s\n\n%s.\n", c.Name, c.Synopsis, c.Summary);
    // An empty Details string skips the section; Details must not be null, since its first
    // character is read.
    if (*c.Details) std::printf("\n%s", c.Details);
    if (TakesPassword(c)) std::printf("\n%s", PasswordHelp);
    std::printf("\n%s", CommonHelp);
}

int UnknownCommand(const std::string& name) {
    std::vector<std::string> names;
    for (const auto& c : AllCommands()) names.emplace_back(c.Name);
    // An empty result from NearestWord drops the "did you mean" part.
    const std::string nearest = NearestWord(name, names);
    std::fprintf(stderr, "qrex: unknown command '%s'%s (see qrex --help)\n", name.c_str(),
                 nearest.empty() ? "" : ("; did you mean '" + nearest + "'?").c_str());
    return ExitUsage;
}

} // namespace

}  // namespace vx

using namespace vx;

int main(int argc, char** argv) {
    // Takes the locale from the environment instead of the default C locale.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    // argv[0], the program's own name, is left out, so the parser sees only the words after it.
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    const TCommand* c = line.Command;
    switch (line.Action) {
    case TCommandAction::Help:
        PrintHelp();
        // Help reached with no arguments at all (argc is 1) exits with the usage status, while
        // help that was asked for exits with success.
        return argc > 1 ? ExitOk : ExitUsage;
    case TCommandAction::Version:
        std::printf("qrex %s\n", VX_VERSION);
        return ExitOk;
    case TCommandAction::CommandHelp:
        // CommandHelp and UsageError both dereference line.Command, so the parser must set it for
        // these actions.
        PrintCommandHelp(*c);
        return ExitOk;
    case TCommandAction::UnknownCommand: return UnknownCommand(line.Word);
    case TCommandAction::OptionFirst:
        std::fprintf(stderr, "qrex: options follow the command: qrex COMMAND %s ... (see qrex --help)\n",
                     line.Word.c_str());
        return ExitUsage;
    case TCommandAction::UsageError:
        std::fprintf(stderr, "qrex %s: %s\nUsage: qrex %s %s\n", c->Name, line.Error.c_str(), c->Name, c->Synopsis);
        return ExitUsage;
    case TCommandAction::Run: break;
    }
    // A negative value leaves the file streams' lock wait unchanged; seconds become milliseconds,
    // so 3 gives 3000.
    if (line.LockWaitSeconds >= 0) TFileStream::SetLockWait(line.LockWaitSeconds * 1000);
    try {
        // The command's own return value becomes the exit status.
        return c->Run(line.Words);
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "qrex %s: %s\nUsage: qrex %s %s\n", c->Name, e.what(), c->Name, c->Synopsis);
        return ExitUsage;
    } catch (const std::exception& e) {
        // Any other standard exception prints only its message and exits with the failure status,
        // without the synopsis.
        std::fprintf(stderr, "qrex: %s\n", e.what());
        return ExitFailure;
    }
}
