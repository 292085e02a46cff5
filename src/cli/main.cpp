// qrex: the archive manager's command-line tool, for scripts and build
// pipelines. Exit status 0 on success, 1 on a failure, 2 on a usage error.
#include "cli/Commands.hpp"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

const char* const PasswordHelp =
    "Passwords (for encrypted records):\n"
    "  --password-file FILE  the first line of FILE\n"
    "  --ask-password        ask on the terminal, without echo\n"
    "  QREX_PASSWORD         the environment variable, when neither option is given\n"
    "  --base64              the password text is Base64 (at most 56 key bytes)\n";

} // namespace

const std::vector<TCommand>& AllCommands() {
    static const std::vector<TCommand> commands = {
        {"create", "ARCHIVE [--force]", "make a new, empty archive",
         "  --force, -f   replace an existing file\n", RunCreate},
        {"list", "ARCHIVE [--json]", "list the records",
         "  --json        one object per record: key, type, type_text, date, orig_size,\n"
         "                phys_size, secure, md5\n",
         RunList},
        {"add", "ARCHIVE FILE... [--jobs N]", "add files as file records (key: the bare file name)",
         "Records of the same key are replaced; empty files are skipped. The archive is\n"
         "created when missing.\n  --jobs N, -j N   compress on N threads (default: one per processor)\n",
         RunAdd},
        {"extract", "ARCHIVE [KEY...] [-C DIR]", "write file records to disk",
         "All records when no key is given, into the archive's folder unless -C DIR.\n", RunExtract},
        {"cat", "ARCHIVE KEY", "write a record's bytes to standard output", "", RunCat},
        {"remove", "ARCHIVE KEY...", "remove records", "", RunRemove},
        {"rename", "ARCHIVE OLD NEW", "change a record's key", "", RunRename},
        {"swap", "ARCHIVE I J", "exchange the places of records I and J (numbered from 0)", "", RunSwap},
        {"sort", "ARCHIVE", "order the records by type (images, files, fonts)", "", RunSort},
        {"verify", "ARCHIVE", "read every record back and check it", "", RunVerify},
        {"info", "ARCHIVE [KEY]", "describe the archive or one record", "", RunInfo},
    };
    return commands;
}

namespace {

bool TakesPassword(const TCommand& c) {
    return c.Run == RunAdd || c.Run == RunExtract || c.Run == RunCat || c.Run == RunVerify;
}

void PrintHelp() {
    std::printf("Usage: qrex COMMAND ARGS...\n\nManages .qrex resource archives.\n\nCommands:\n");
    for (const auto& c : AllCommands()) std::printf("  %-9s %s\n", c.Name, c.Summary);
    std::printf("\n%s\n'qrex COMMAND --help' describes one command.\n", PasswordHelp);
}

void PrintCommandHelp(const TCommand& c) {
    std::printf("Usage: qrex %s %s\n\n%s.\n", c.Name, c.Synopsis, c.Summary);
    if (*c.Details) std::printf("\n%s", c.Details);
    if (TakesPassword(c)) std::printf("\n%s", PasswordHelp);
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        PrintHelp();
        return ExitUsage;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintHelp();
        return ExitOk;
    }
    for (const auto& c : AllCommands()) {
        if (words[0] != c.Name) continue;
        const std::vector<std::string> rest(words.begin() + 1, words.end());
        for (const auto& w : rest) {
            if (w == "--") break;
            if (w == "--help" || w == "-h") {
                PrintCommandHelp(c);
                return ExitOk;
            }
        }
        try {
            return c.Run(rest);
        } catch (const TUsageError& e) {
            std::fprintf(stderr, "qrex %s: %s\nUsage: qrex %s %s\n", c.Name, e.what(), c.Name, c.Synopsis);
            return ExitUsage;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qrex: %s\n", e.what());
            return ExitFailure;
        }
    }
    std::fprintf(stderr, "qrex: unknown command '%s' (see qrex --help)\n", words[0].c_str());
    return ExitUsage;
}
