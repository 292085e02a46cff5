// Extracting one record into a folder, for the main window and the
// command-line tool alike: a file record as its bytes, an image record
// (COLOR_A8R8G8B8) as a PNG file of its texture pages. The record is read
// before anything is written, so a record that cannot be read (damaged, a
// wrong password) leaves the folder as it was.
#pragma once

#include "archive/VornexaDb.hpp"

#include <cstdint>
#include <string>

namespace vx {

enum class TExtractOutcome : std::uint8_t {
    Written,
    Skipped,     // neither a file nor an image record: nothing to write
    Refused,     // the key would lead out of the folder
    Unreadable,  // the record could not be read back
    Failed,      // the output could not be made or written
};

struct TExtractResult {
    TExtractOutcome Outcome = TExtractOutcome::Written;
    std::string Error; // the window's message; empty for Written and Skipped
    std::string Path;  // the file written (an image's PNG name), for Written
};

// What the command-line tool does beyond the window.
struct TExtractOptions {
    bool AnyImageFormat = false;  // every image as PNG, the packed pixel formats converted
};

// Writes the record `key` of type `type` into `folder` (which ends in the
// path separator or is empty); `data` is its bytes as read, or null when
// the record could not be read.
TExtractResult ExtractRecordData(const std::string& folder, const std::string& key, std::uint32_t type,
                                 const TBlock* data, const TExtractOptions& options = {});
// Reads the record first.
TExtractResult ExtractRecord(TQrex& archive, const std::string& key, const std::string& folder);

}  // namespace vx
