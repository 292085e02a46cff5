/*
 * Parses every command's words into options and positionals, prints messages at a verbosity level
 * held in one file-wide variable, and turns archive, record and parse failures into usage errors
 * or plain texts. Constructing a TArgs sets that level from -q or -v as a side effect, so Say,
 * Detail and Quiet follow the last command line parsed. Password handling reads the secret from a
 * file, the terminal or the environment, turns it into a key and wipes the text copies. The
 * archive helpers name or open an archive and date its records from SOURCE_DATE_EPOCH, and
 * TProgressLine redraws one throttled status line on standard error.
 */
#include "cli/CliCommon.hpp"

#include "imaging/VornexaConv.hpp"
#include "coding/VornexaBase64.hpp"
#include "io/DateTime.hpp"
#include "tasks/Extras.hpp"
#include "io/SecureWipe.hpp"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace vx {

// Only --password-file takes a value among these; LoadPassword reads all three.
const std::vector<TOptionSpec> PasswordOptions = {
    {"password-file", 0, true}, {"ask-password", 0, false}, {"base64", 0, false}};

// The TArgs constructor appends these to each command's own specs, so -q and -v are accepted
// everywhere.
const std::vector<TOptionSpec> CommonOptions = {{"quiet", 'q', false}, {"verbose", 'v', false}};

namespace {

// -1, 0 or 1; written only through SetVerbosity, which each TArgs construction calls, and read by
// Say, Detail and Quiet.
int GVerbosity = 0;

// Lists every spec as --name and, where it has a short form, -c, strips any =value from the word,
// and adds the nearest known spelling when NearestWord finds one close enough.
std::string UnknownOption(const std::string& word, const std::vector<TOptionSpec>& specs) {
    std::vector<std::string> known;
    for (const auto& s : specs) {
        known.push_back("--" + s.Name);
        if (s.Short) known.push_back(std::string("-") + s.Short);
    }
    const std::string name = word.substr(0, word.find('='));
    const std::string nearest = NearestWord(name, known);
    return "unknown option " + name + (nearest.empty() ? std::string() : "; did you mean " + nearest + "?");
}

} // namespace

TArgs::TArgs(const std::vector<std::string>& words, const std::vector<TOptionSpec>& commandSpecs) {
    // A copy, so the common options can be appended; the lookup lambdas return pointers into this
    // local vector, which stay valid for the whole constructor.
    std::vector<TOptionSpec> specs = commandSpecs;
    specs.insert(specs.end(), CommonOptions.begin(), CommonOptions.end());
    const auto findLong = [&](const std::string& name) -> const TOptionSpec* {
        for (const auto& s : specs)
            if (s.Name == name) return &s;
        return nullptr;
    };
    const auto findShort = [&](char c) -> const TOptionSpec* {
        for (const auto& s : specs)
            if (s.Short == c) return &s;
        return nullptr;
    };
    // Consumes the following word as the value and advances i past it, so the main loop does not
    // see it again; a value-taking option as the last word is a usage error.
    const auto needValue = [&](std::size_t& i, const TOptionSpec& spec) -> std::string {
        if (i + 1 >= words.size()) throw TUsageError("option --" + spec.Name + " needs a value");
        return words[++i];
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is standard input, a positional like any other.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            FPositional.push_back(word);
            continue;
        }
        // After "--" every later word is positional, even one that starts with a dash, such as a
        // file named -q.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word.starts_with("--")) {
            const auto eq = word.find('=');
            // The name is the text between "--" and any "=": for "--jobs=4" eq is 6 and the name
            // is "jobs".
            const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            // Checked before the spec lookup, so --password is refused with advice although no
            // spec of that name exists.
            if (name == "password")
                throw TUsageError("passwords are not taken on the command line, where other users can read "
                                  "them; use --password-file FILE, QREX_PASSWORD or --ask-password");
            const TOptionSpec* spec = findLong(name);
            if (!spec) throw TUsageError(UnknownOption(word, specs));
            // An attached value is refused for a flag, while a missing value for a value-taking
            // option is taken from the next word.
            if (eq != std::string::npos && !spec->TakesValue)
                throw TUsageError("option --" + spec->Name + " takes no value");
            // Options are kept in the order given, duplicates included, so Value can pick the last
            // and Values return all.
            FOptions.emplace_back(spec->Name, eq != std::string::npos ? word.substr(eq + 1)
                                              : spec->TakesValue  ? needValue(i, *spec)
                                                                  : std::string());
            continue;
        }
        // Short options: bundled flags, the last of which may take a value
        // that is the rest of the word or the next word.
        for (std::size_t k = 1; k < word.size(); ++k) {
            const TOptionSpec* spec = findShort(word[k]);
            // For the first letter the whole word is reported (an unknown "-xq" as "-xq"); for a
            // later letter only that letter, as "-x".
            if (!spec) throw TUsageError(UnknownOption(k == 1 ? word : std::string("-") + word[k], specs));
            if (!spec->TakesValue) {
                FOptions.emplace_back(spec->Name, std::string());
                continue;
            }
            // The first value-taking letter ends the bundle: "-j4" gives the value "4" from the
            // rest of the word, a bare "-j" takes the next word, and any letters after it are part
            // of the value rather than further flags.
            FOptions.emplace_back(spec->Name, k + 1 < word.size() ? word.substr(k + 1) : needValue(i, *spec));
            break;
        }
    }
    // Checked after the whole line is read, so the order of -q and -v does not matter; the global
    // verbosity is then set as a side effect of parsing.
    if (Has("quiet") && Has("verbose")) throw TUsageError("-q and -v do not go together");
    SetVerbosity(Has("quiet") ? -1 : Has("verbose") ? 1 : 0);
}

std::vector<std::string> TArgs::Values(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : FOptions)
        if (n == name) values.push_back(v);
    return values;
}

bool TArgs::Has(const std::string& name) const {
    for (const auto& [n, v] : FOptions)
        if (n == name) return true;
    return false;
}

// An option never given and one given with an empty value both yield the empty string; Has tells
// them apart.
std::string TArgs::Value(const std::string& name) const {
    std::string value;
    for (const auto& [n, v] : FOptions)
        if (n == name) value = v; // the last one given wins
    return value;
}

void TArgs::ExpectPositional(std::size_t min, std::size_t max) const {
    if (FPositional.size() < min) throw TUsageError("missing arguments");
    if (FPositional.size() > max) throw TUsageError("too many arguments");
}

TArgs TArgs::Expecting(const std::vector<std::string>& words, const std::vector<TOptionSpec>& specs, std::size_t min,
                       std::size_t max) {
    TArgs args(words, specs);
    args.ExpectPositional(min, max);
    return args;
}

void Fail(const std::string& text) { std::cerr << "qrex: " << text << '\n'; }

// The archive's own reason is appended in parentheses only when it has one.
void Fail(const std::string& text, const TQrex& archive) {
    Fail(archive.ErrorText().empty() ? text : text + " (" + archive.ErrorText() + ")");
}

void SetVerbosity(int level) { GVerbosity = level; }
bool Quiet() { return GVerbosity < 0; }

void Say(const std::string& text) {
    if (GVerbosity >= 0) std::printf("%s\n", text.c_str());
}

void Detail(const std::string& text) {
    if (GVerbosity > 0) std::printf("%s\n", text.c_str());
}

// Keeps the first candidate with the smallest restricted edit distance, so on a tie the earlier
// entry of known wins.
std::string NearestWord(const std::string& word, const std::vector<std::string>& known) {
    // Edit distance, with a swap of two neighbours counting as one edit.
    const auto distance = [](const std::string& a, const std::string& b) {
        // d[i][j] is the cost of turning the first i characters of a into the first j of b; the
        // first row and column are pure insertions or deletions.
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // A swap of neighbours: "vebrose" to "verbose" costs 1 here instead of 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    std::string best;
    std::size_t bestDistance = 0;
    for (const auto& candidate : known) {
        // Lengths three apart are three edits at least, too far to suggest;
        // skipping them keeps a long mistyped word from costing its square.
        const std::size_t apart = word.size() > candidate.size() ? word.size() - candidate.size() : candidate.size() - word.size();
        if (apart > 2) continue;
        const std::size_t dist = distance(word, candidate);
        // best.empty() marks that no candidate has been taken yet, since bestDistance starts at
        // zero.
        if (best.empty() || dist < bestDistance) {
            best = candidate;
            bestDistance = dist;
        }
    }
    // Close means at most two edits, and fewer than half of the word.
    if (best.empty() || bestDistance > 2 || bestDistance * 2 >= std::max(word.size(), best.size())) return {};
    return best;
}

std::string ArchiveErrorText(const TQrex& archive, const std::string& path) {
    // Damaged, Locked and Missing get their own wording; every other code falls back to the
    // archive's text, or to a generic line when that text is empty.
    switch (archive.ErrorCode()) {
    case TQrexError::Damaged: return path + " is damaged: " + archive.ErrorText();
    case TQrexError::Locked: return path + " is locked: another program is using it; try again when it has finished";
    case TQrexError::Missing: return path + ": no such archive";
    default: break; // the core's words name the rest, "not an archive" among them
    }
    return path + ": " + (archive.ErrorText().empty() ? std::string("cannot read the archive") : archive.ErrorText());
}

std::string RecordErrorText(const TQrex& archive, const std::string& key, bool secure) {
    // The words of the container's own record failures, with what to do.
    const std::string shown = "record " + KeyToUtf8(key) + ": ";
    // An unencrypted record can only have failed from damage, so no password is mentioned.
    if (!secure) return shown + "damaged record";
    // With no key set, the password cannot be wrong, only absent.
    if (!archive.HasKey()) return shown + "it is encrypted and no password is set (give the password)";
    return shown + "wrong password or damaged record";
}

// Positional keys come first, in their order, then each --key-base64 value in the order given.
std::vector<std::string> KeysOf(const TArgs& args, std::size_t firstPositional) {
    std::vector<std::string> keys;
    for (std::size_t i = firstPositional; i < args.Positional().size(); ++i) keys.push_back(args.Positional()[i]);
    for (const auto& text : args.Values("key-base64")) {
        // Only non-empty text made of whole four-character groups from the Base64 alphabet gets
        // through; anything else is a usage error quoting the text.
        if (text.empty() || text.size() % 4 != 0 ||
            text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
                std::string::npos)
            throw TUsageError("--key-base64 takes Base64 text, not '" + text + "'");
        // Four Base64 characters decode to at most three bytes, so text.size() / 4 * 3 is enough:
        // 9 bytes for a 12-character text.
        std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
        const int count = Base64Decode(text.data(), bytes.data(), static_cast<int>(text.size()));
        // Only the count the decoder reports is kept, a negative one as zero, so padding and the
        // buffer's unused tail stay out of the key.
        keys.emplace_back(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(std::max(count, 0)));
    }
    return keys;
}

namespace {

// Reads one line from the terminal with echo off.
bool AskPassword(std::string& text) {
    // Opens the controlling terminal directly, so the prompt and answer bypass redirected standard
    // input and output; false when there is no terminal.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return false;
    std::fputs("Password: ", tty);
    std::fflush(tty);
    termios saved{};
    const int fd = fileno(tty);
    // When the terminal settings cannot be read, the line is still read, but with echo left on.
    const bool haveTerm = tcgetattr(fd, &saved) == 0;
    if (haveTerm) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH discards input typed before the prompt, so it cannot become part of the
        // password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    char buffer[512];
    const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    // The saved settings are restored first, whether or not fgets read a line.
    if (haveTerm) tcsetattr(fd, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so a newline is written to keep later output off the prompt
    // line.
    std::fputs("\n", tty);
    std::fclose(tty);
    if (got) text = buffer;
    // The stack buffer is wiped whether or not a line was read; text holds its own copy.
    SecureWipe(buffer, sizeof buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return got;
}

} // namespace

// Sources are tried in a fixed order: --password-file, then --ask-password, then QREX_PASSWORD;
// the first present one is used even if a later one is also given.
bool LoadPassword(const TArgs& args, TQrex& archive) {
    std::string text;
    bool given = false;
    if (args.Has("password-file")) {
        const std::string path = args.Value("password-file");
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Fail("cannot read the password file " + path);
            return false;
        }
        std::getline(in, text); // the first line; its line break is not part of the password
        // Strips a trailing carriage return, so a file with CRLF line ends gives the same
        // password.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        given = true;
    } else if (args.Has("ask-password")) {
        if (!AskPassword(text)) {
            Fail("cannot ask for a password: no terminal");
            return false;
        }
        given = true;
    } else if (const char* env = std::getenv("QREX_PASSWORD")) {
        text = env;
        given = true;
    }
    // An empty password would silently write records unencrypted.
    if (given && text.empty())
        throw TUsageError("the password is empty; give a password, or none at all for records without encryption");
    // With no password at all the archive's key is reset, so records are handled without
    // encryption; --base64 alone has nothing to decode and is refused.
    if (!given) {
        if (args.Has("base64")) {
            Fail("--base64 needs a password from --password-file, QREX_PASSWORD or --ask-password");
            return false;
        }
        archive.ResetKey();
        return true;
    }
    // The length limit applies only to Base64 text and is checked before conversion; the text is
    // wiped before the early return.
    if (args.Has("base64") && text.size() > static_cast<std::size_t>(MaxKeyTextLength)) {
        SecureWipe(text);
        Fail("a Base64 password has at most " + std::to_string(MaxKeyTextLength) + " characters");
        return false;
    }
    TKeyBuffer key;
    // Decodes the text as Base64 only when --base64 is given; the text copy is wiped at once, and
    // a refusal by ApplyKey is reported from the key's byte count.
    KeyFromText(text, args.Has("base64"), key);
    SecureWipe(text);
    if (!ApplyKey(archive, key)) {
        Fail(KeyLengthText(key.Count));
        return false;
    }
    return true;
}

bool PrepareWriter(const TArgs& args, TQrex& archive, const std::string& path) {
    if (!LoadPassword(args, archive)) return false;
    // May throw TUsageError for a bad SOURCE_DATE_EPOCH after the key is already set.
    FixRecordDate(archive);
    archive.SetFileName(path);
    archive.SetOpenMode(opUpdate);
    return true;
}

// Only checks that the file exists; nothing is read, so a damaged archive is not noticed here.
bool NameArchive(TQrex& archive, const std::string& path, TOpenModes mode) {
    if (!FileExists(path)) {
        Fail(path + ": no such archive");
        return false;
    }
    archive.SetFileName(path);
    archive.SetOpenMode(mode);
    return true;
}

bool OpenArchive(TQrex& archive, const std::string& path, TOpenModes mode) {
    if (!NameArchive(archive, path, mode)) return false;
    if (!archive.Open()) {
        Fail(ArchiveErrorText(archive, path));
        return false;
    }
    // A read-only open writes no records, so SOURCE_DATE_EPOCH is read and checked only for the
    // other modes.
    if (mode != opReadOnly) FixRecordDate(archive);
    return true;
}

// Stops at the first missing key, so at most one failure is reported; an empty key list gives
// true.
bool RecordsExist(const TQrex& archive, const std::vector<std::string>& keys, const std::string& consequence) {
    for (const auto& key : keys) {
        if (archive.FindRecord(key) < 0) {
            Fail("no record with the key " + KeyToUtf8(key) + consequence);
            return false;
        }
    }
    return true;
}

void FixRecordDate(TQrex& archive) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    // Unset or empty leaves the archive's own record date in place.
    if (!epoch || !*epoch) return;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // The value must be digits up to the terminator, non-negative, within the bound and without
    // overflow; errno is cleared first so a stale value is not taken for overflow.
    if (*end != '\0' || errno != 0 || seconds < 0 || seconds > 253402300799LL)
        throw TUsageError("SOURCE_DATE_EPOCH takes whole seconds since 1970, not '" + std::string(epoch) + "'");
    archive.SetFixedRecordDate(DateTimeFromUnixUtc(seconds));
}

// Accepts only when std::stoll consumed every character and the value lies in [min, max]: "12abc"
// consumes 2 of 5 characters and is refused, and a parse that throws is refused because used is
// reset to 0.
std::int32_t ParseNumber(const std::string& text, const char* what, std::int32_t min, std::int32_t max) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size() || value < min || value > max)
        throw TUsageError(std::string(what) + " takes a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", not '" + text + "'");
    return static_cast<std::int32_t>(value);
}

std::int32_t ParseIndex(const std::string& text, const char* what) {
    // 0x7FFFFFFF is the largest std::int32_t, so every non-negative int32 is a valid index.
    return ParseNumber(text, what, 0, 0x7FFFFFFF);
}

TPoint2 ParseSize(const std::string& text, const char* what) {
    // At most seven digits per side keep std::stoi within int range; "640x480" and "640X480" both
    // match, but spaces and signs do not.
    static const std::regex form(R"((\d{1,7})[xX](\d{1,7}))");
    std::smatch m;
    if (!std::regex_match(text, m, form)) throw TUsageError(std::string(what) + " takes WIDTHxHEIGHT, not '" + text + "'");
    return {std::stoi(m[1]), std::stoi(m[2])};
}

std::uint32_t ParseColor(const std::string& text, const char* what) {
    // An optional leading "#", then exactly six hex digits.
    static const std::regex form(R"(#?([0-9a-fA-F]{6}))");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        throw TUsageError(std::string(what) + " takes a colour as RRGGBB, not '" + text + "'");
    const auto rgb = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
    // Swaps red and blue and sets alpha to FF: "FF8000" becomes 0xFF0080FF.
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The name must match a listed format's name exactly; on no match the error lists every name in
// list order.
std::uint8_t ParseFormat(const std::string& name) {
    for (const TColorFormatId code : FormatListCodes)
        if (FormatName(code) == name) return code;
    std::string names;
    for (const TColorFormatId code : FormatListCodes) {
        if (!names.empty()) names.append(", ");
        names.append(FormatName(code));
    }
    throw TUsageError("--format takes one of " + names + ", not '" + name + "'");
}

// Drops every carriage return, so \r\n becomes \n and a lone \r disappears.
std::string PlainLines(const std::string& text) {
    std::string plain;
    for (const char c : text)
        if (c != '\r') plain += c;
    return plain;
}

// Decided once at construction: when standard error is not a terminal, Show and Done write
// nothing.
TProgressLine::TProgressLine() : FActive(isatty(STDERR_FILENO) == 1) {}
// Clears a line still shown, so an early return does not leave a stale progress line behind.
TProgressLine::~TProgressLine() { Done(); }

void TProgressLine::Show(std::size_t done, std::size_t total, const std::string& name) {
    if (!FActive) return;
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // Redraws at most every 100 ms, but the final step (done == total) always draws, so the last
    // count is seen.
    if (done != total && now - FLastMs < 100) return; // ten redraws a second are plenty
    FLastMs = now;
    // Names longer than 48 characters keep their last 45 behind "...", 48 in all, so the end of a
    // path stays visible.
    std::string shown = name.size() > 48 ? "..." + name.substr(name.size() - 45) : name;
    // \r returns to the line start and ESC [K clears to its end, so a shorter line leaves no
    // leftovers.
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, shown.c_str());
    std::fflush(stderr);
    FShown = true;
}

// Clears only when something was drawn; FShown is reset, so a later call such as the destructor's
// writes nothing.
void TProgressLine::Done() {
    if (FActive && FShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    FShown = false;
}

}  // namespace vx
