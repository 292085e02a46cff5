/*
 * Turns the words after the program name into a TCommandLine and never runs the command. The
 * overview help and version flags are settled on the first word. An optional leading "help"
 * selects a command's help. Command names are looked up with FindCommand in the AllCommands table.
 * A --help or -h before "--" among the command's words gives CommandHelp. Otherwise TakeLockWait
 * removes --lock-wait, and its usage errors are caught and returned as UsageError.
 */
#include "cli/CommandLine.hpp"

namespace vx {

namespace {

// Takes --lock-wait out of the words, wherever it stands before "--"; the
// last one given counts.
std::vector<std::string> TakeLockWait(std::vector<std::string> words, std::int32_t& seconds) {
    // Each occurrence overwrites seconds, so the last one wins. For {"-x", "--lock-wait", "5",
    // "a"} the result is seconds 5 and words {"-x", "a"}.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--") break;
        std::string value;
        std::size_t used = 0;
        if (words[i] == "--lock-wait") {
            if (i + 1 >= words.size()) throw TUsageError("option --lock-wait needs a value");
            value = words[i + 1];
            used = 2;
        } else if (words[i].starts_with("--lock-wait=")) {
            // 12 is the length of "--lock-wait=".
            value = words[i].substr(12);
            used = 1;
        } else {
            continue;
        }
        seconds = ParseNumber(value, "--lock-wait", 0, 86400);
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i + used));
        // The index steps back so the word moved into place i is examined next. At i == 0 it wraps
        // and the ++i brings it back to 0, which is defined for unsigned types.
        --i;
    }
    return words;
}

} // namespace

// The search is a linear, exact, case-sensitive match that returns the first entry with that name.
// The pointer stays valid because the table is a static object.
const TCommand* FindCommand(const std::string& name) {
    for (const auto& c : AllCommands())
        if (name == c.Name) return &c;
    return nullptr;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& words) {
    TCommandLine line;
    // The default Action of TCommandLine is Help, so these cases return the line untouched.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || (words[0] == "help" && words.size() == 1))
        return line;
    if (words[0] == "--version" || words[0] == "-V") {
        line.Action = TCommandAction::Version;
        return line;
    }
    const bool help = words[0] == "help";
    // words[1] exists here because a lone "help" already returned above.
    const std::string& name = help ? words[1] : words[0];
    // An option before any command gives OptionFirst. After "help", the same word is instead
    // looked up as a command name.
    if (!help && name.starts_with("-")) {
        line.Action = TCommandAction::OptionFirst;
        line.Word = name;
        return line;
    }
    line.Command = FindCommand(name);
    if (!line.Command) {
        line.Action = TCommandAction::UnknownCommand;
        line.Word = name;
        return line;
    }
    line.Action = TCommandAction::CommandHelp;
    // "help NAME" stops here with CommandHelp and the command set.
    if (help) return line;
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    for (const auto& w : rest) {
        // The scan stops at "--", so a literal --help after it reaches the command.
        if (w == "--") break;
        if (w == "--help" || w == "-h") return line;
    }
    try {
        line.Words = TakeLockWait(rest, line.LockWaitSeconds);
        line.Action = TCommandAction::Run;
    } catch (const TUsageError& e) {
        line.Action = TCommandAction::UsageError;
        line.Error = e.what();
    }
    return line;
}

}  // namespace vx
