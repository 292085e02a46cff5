// qrex's own command line: whatever words it is given, the parser answers
// with what to do or a usage error that says why; never a crash, never an
// error of another kind, and nothing is run.
#include "cli/CommandLine.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

using namespace vx;

namespace {

// A usage error must say what is wrong; any other exception escapes and
// fails the run.
template <typename Parse> void ExpectUsageErrorOnly(Parse parse) {
    try {
        parse();
    } catch (const TUsageError& e) {
        if (!*e.what()) __builtin_trap();
    }
}

bool HasLockWait(const std::vector<std::string>& words) {
    for (const auto& w : words) {
        if (w == "--") return false;
        if (w == "--lock-wait" || w.starts_with("--lock-wait=")) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Words are separated by NUL bytes, as the program is handed them.
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    if (size == 0) words.clear();

    const TCommandLine line = ParseCommandLine(words);
    switch (line.Action) {
    case TCommandAction::Run:
        if (!line.Command || HasLockWait(line.Words) || line.LockWaitSeconds < -1 || line.LockWaitSeconds > 86400)
            __builtin_trap();
        ExpectUsageErrorOnly([&] { line.Command->Check(line.Words); });
        break;
    case TCommandAction::UsageError:
        if (!line.Command || line.Error.empty()) __builtin_trap();
        break;
    case TCommandAction::CommandHelp:
        if (!line.Command) __builtin_trap();
        break;
    case TCommandAction::UnknownCommand:
        if (FindCommand(line.Word)) __builtin_trap();
        break;
    case TCommandAction::OptionFirst:
        if (!line.Word.starts_with("-")) __builtin_trap();
        break;
    case TCommandAction::Help:
    case TCommandAction::Version: break;
    }

    // The first words as the value of the options that take sizes, colours,
    // formats and numbers, which some commands read only later. Mutations
    // bring every kind of word to the front; trying all of them would only
    // spend the run on throwing.
    const std::size_t valueWords = std::min<std::size_t>(words.size(), 4);
    for (const auto& w : std::span(words).first(valueWords)) {
        ExpectUsageErrorOnly([&] {
            const TPoint2 s = ParseSize(w, "--size");
            if (s.X < 0 || s.Y < 0) __builtin_trap();
        });
        ExpectUsageErrorOnly([&] { ParseColor(w, "--mask"); });
        ExpectUsageErrorOnly([&] { ParseFormat(w); });
        ExpectUsageErrorOnly([&] {
            const std::int32_t n = ParseNumber(w, "--pad", -16384, 16384);
            if (n < -16384 || n > 16384) __builtin_trap();
        });
    }
    return 0;
}
