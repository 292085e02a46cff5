// What every qrex command shares: argument parsing, messages, exit codes,
// passwords and the progress line.
#pragma once

#include "archive/VornexaDb.hpp"
#include "imaging/VornexaDef.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx {

enum TExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// A command line that does not fit the command's usage.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptionSpec {
    std::string Name;   // long name without dashes
    char Short = 0;     // one-letter form, 0 for none
    bool TakesValue = false;
};

// The one parser of every command's words. Besides the command's own
// options it takes the common ones (-q, -v) everywhere; values may follow
// as the next word, attached (-j4, -Cout) or after "=" (--jobs=4); flags
// may be bundled (-rq); "--" ends the options. An unknown option is a
// usage error that names the nearest known one.
class TArgs {
public:
    TArgs(const std::vector<std::string>& words, const std::vector<TOptionSpec>& specs);
    bool Has(const std::string& name) const;
    std::string Value(const std::string& name) const;  // the last one given
    std::vector<std::string> Values(const std::string& name) const; // all, in order
    const std::vector<std::string>& Positional() const { return FPositional; }
    // Throws TUsageError unless there are between min and max positionals.
    void ExpectPositional(std::size_t min, std::size_t max) const;
    // The words parsed and their positionals counted, in one step.
    static TArgs Expecting(const std::vector<std::string>& words, const std::vector<TOptionSpec>& specs,
                           std::size_t min, std::size_t max);

private:
    std::vector<std::pair<std::string, std::string>> FOptions;
    std::vector<std::string> FPositional;
};

// The options of every command that reads or writes records.
extern const std::vector<TOptionSpec> PasswordOptions;

// The options every command takes.
extern const std::vector<TOptionSpec> CommonOptions;

// "qrex: text" on standard error.
void Fail(const std::string& text);
// "qrex: text (why)", with the archive's reason for its last failure.
void Fail(const std::string& text, const TQrex& archive);
// A result line on standard output; -q silences it.
void Say(const std::string& text);
// One line per item done, on standard output; only with -v.
void Detail(const std::string& text);
void SetVerbosity(int level);  // -1 quiet, 0 normal, 1 verbose
bool Quiet();

// The nearest of `known` to a mistyped word, or empty when none is close.
std::string NearestWord(const std::string& word, const std::vector<std::string>& known);

// Why the archive at `path` could not be opened or read, from the kind of
// failure the container reports.
std::string ArchiveErrorText(const TQrex& archive, const std::string& path);
// Why one record that could not be read back failed: no password given, a
// wrong one, or damage (a record that is not encrypted).
std::string RecordErrorText(const TQrex& archive, const std::string& key, bool secure);
// Keys named with --key-base64 (decoded) after the positional ones.
std::vector<std::string> KeysOf(const TArgs& args, std::size_t firstPositional);
// Sets the archive's key from --password-file, QREX_PASSWORD or
// --ask-password; false (after saying why) when the password cannot be had.
bool LoadPassword(const TArgs& args, TQrex& archive);

// Readies `archive` to write at `path` without opening it yet: the password
// first (a refused one must not leave a new archive behind), the record
// date, the update mode. False after saying why.
bool PrepareWriter(const TArgs& args, TQrex& archive, const std::string& path);
// Points `archive` at an archive that must exist, without reading its
// index (for commands that read only what they need); says why it cannot.
bool NameArchive(TQrex& archive, const std::string& path, TOpenModes mode);
// Opens an archive that must exist; says why it cannot.
bool OpenArchive(TQrex& archive, const std::string& path, TOpenModes mode = opUpdate);
// True when the archive has a record for every key; otherwise names the
// first missing one ("no record with the key K" and the consequence).
bool RecordsExist(const TQrex& archive, const std::vector<std::string>& keys, const std::string& consequence = "");
// Dates the records written from now on by SOURCE_DATE_EPOCH when it is set
// (TUsageError for a value that is not whole seconds).
void FixRecordDate(TQrex& archive);

// A whole number within [min, max]; TUsageError naming `what` otherwise.
std::int32_t ParseNumber(const std::string& text, const char* what, std::int32_t min, std::int32_t max);
std::int32_t ParseIndex(const std::string& text, const char* what);
// WIDTHxHEIGHT; a colour RRGGBB (opaque, in colour-value order); a stored
// pixel format by the name the add-image dialog lists. TUsageError naming
// `what` otherwise.
TPoint2 ParseSize(const std::string& text, const char* what);
std::uint32_t ParseColor(const std::string& text, const char* what);
std::uint8_t ParseFormat(const std::string& name);

// Message texts carry \r\n line breaks; on a terminal a plain one reads better.
std::string PlainLines(const std::string& text);

// A one-line progress display on a terminal; silent when standard error is
// not one.
class TProgressLine {
public:
    TProgressLine();
    ~TProgressLine();
    void Show(std::size_t done, std::size_t total, const std::string& name);
    void Done();

private:
    bool FActive;
    bool FShown = false;
    long long FLastMs = 0;
};

}  // namespace vx
