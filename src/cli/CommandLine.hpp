// What a qrex command line asks for, worked out from its words alone:
// nothing is read, written or run here. main() acts on the answer; the
// fuzzers call it, and each command's Check, in-process.
#pragma once

#include "cli/Commands.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum class TCommandAction : std::uint8_t {
    Help,           // the overview; with no words at all it is a usage error
    Version,
    CommandHelp,    // Command's own help
    UnknownCommand, // Word is what was given
    OptionFirst,    // Word is an option given before any command
    UsageError,     // Command's words do not fit: Error says why
    Run,            // Command with Words
};

struct TCommandLine {
    TCommandAction Action = TCommandAction::Help;
    const TCommand* Command = nullptr;
    std::string Word;
    std::string Error;
    std::vector<std::string> Words;  // the command's own, without --lock-wait
    std::int32_t LockWaitSeconds = -1; // -1 when not given
};

const TCommand* FindCommand(const std::string& name);
TCommandLine ParseCommandLine(const std::vector<std::string>& words);

}  // namespace vx
