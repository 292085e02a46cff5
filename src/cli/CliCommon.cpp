#include "cli/CliCommon.hpp"

#include "imaging/VornexaConv.hpp"
#include "tasks/Extras.hpp"
#include "io/SecureWipe.hpp"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace vx {

const std::vector<TOptionSpec> PasswordOptions = {
    {"password-file", 0, true}, {"ask-password", 0, false}, {"base64", 0, false}};

TArgs::TArgs(const std::vector<std::string>& words, const std::vector<TOptionSpec>& specs) {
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
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            FPositional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const TOptionSpec* spec = nullptr;
        std::string value;
        bool inlineValue = false;
        if (word.starts_with("--")) {
            const auto eq = word.find('=');
            const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (name == "password")
                throw TUsageError("passwords are not taken on the command line, where other users can read "
                                  "them; use --password-file FILE, QREX_PASSWORD or --ask-password");
            spec = findLong(name);
            if (eq != std::string::npos) {
                value = word.substr(eq + 1);
                inlineValue = true;
            }
        } else if (word.size() == 2) {
            spec = findShort(word[1]);
        }
        if (!spec) throw TUsageError("unknown option " + word);
        if (spec->TakesValue && !inlineValue) {
            if (i + 1 >= words.size()) throw TUsageError("option --" + spec->Name + " needs a value");
            value = words[++i];
        } else if (!spec->TakesValue && inlineValue) {
            throw TUsageError("option --" + spec->Name + " takes no value");
        }
        FOptions.emplace_back(spec->Name, value);
    }
}

bool TArgs::Has(const std::string& name) const {
    for (const auto& [n, v] : FOptions)
        if (n == name) return true;
    return false;
}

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

void Fail(const std::string& text) { std::cerr << "qrex: " << text << '\n'; }

void Fail(const std::string& text, const TQrex& archive) {
    Fail(archive.ErrorText().empty() ? text : text + " (" + archive.ErrorText() + ")");
}

namespace {

// Reads one line from the terminal with echo off.
bool AskPassword(std::string& text) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return false;
    std::fputs("Password: ", tty);
    std::fflush(tty);
    termios saved{};
    const int fd = fileno(tty);
    const bool haveTerm = tcgetattr(fd, &saved) == 0;
    if (haveTerm) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    char buffer[512];
    const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (haveTerm) tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (got) text = buffer;
    SecureWipe(buffer, sizeof buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return got;
}

} // namespace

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
    if (!given) {
        if (args.Has("base64")) {
            Fail("--base64 needs a password from --password-file, QREX_PASSWORD or --ask-password");
            return false;
        }
        archive.ResetKey();
        return true;
    }
    if (args.Has("base64") && text.size() > static_cast<std::size_t>(MaxKeyTextLength)) {
        SecureWipe(text);
        Fail("a Base64 password has at most " + std::to_string(MaxKeyTextLength) + " characters");
        return false;
    }
    TKeyBuffer key;
    KeyFromText(text, args.Has("base64"), key);
    SecureWipe(text);
    if (!ApplyKey(archive, key)) {
        Fail(KeyLengthText(key.Count));
        return false;
    }
    return true;
}

bool OpenArchive(TQrex& archive, const std::string& path, TOpenModes mode) {
    if (!FileExists(path)) {
        Fail(path + ": no such archive");
        return false;
    }
    archive.SetFileName(path);
    archive.SetOpenMode(mode);
    if (!archive.Open()) {
        Fail(path + ": " + archive.ErrorText());
        return false;
    }
    return true;
}

bool RecordsExist(const TQrex& archive, const std::vector<std::string>& keys, const std::string& consequence) {
    for (const auto& key : keys) {
        if (archive.FindRecord(key) < 0) {
            Fail("no record with the key " + key + consequence);
            return false;
        }
    }
    return true;
}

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
    return ParseNumber(text, what, 0, 0x7FFFFFFF);
}

TPoint2 ParseSize(const std::string& text, const char* what) {
    static const std::regex form(R"((\d{1,7})[xX](\d{1,7}))");
    std::smatch m;
    if (!std::regex_match(text, m, form)) throw TUsageError(std::string(what) + " takes WIDTHxHEIGHT, not '" + text + "'");
    return {std::stoi(m[1]), std::stoi(m[2])};
}

std::uint32_t ParseColor(const std::string& text, const char* what) {
    static const std::regex form(R"(#?([0-9a-fA-F]{6}))");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        throw TUsageError(std::string(what) + " takes a colour as RRGGBB, not '" + text + "'");
    const auto rgb = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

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

std::string PlainLines(const std::string& text) {
    std::string plain;
    for (const char c : text)
        if (c != '\r') plain += c;
    return plain;
}

TProgressLine::TProgressLine() : FActive(isatty(STDERR_FILENO) == 1) {}
TProgressLine::~TProgressLine() { Done(); }

void TProgressLine::Show(std::size_t done, std::size_t total, const std::string& name) {
    if (!FActive) return;
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (done != total && now - FLastMs < 100) return; // ten redraws a second are plenty
    FLastMs = now;
    std::string shown = name.size() > 48 ? "..." + name.substr(name.size() - 45) : name;
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, shown.c_str());
    std::fflush(stderr);
    FShown = true;
}

void TProgressLine::Done() {
    if (FActive && FShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    FShown = false;
}

}  // namespace vx
