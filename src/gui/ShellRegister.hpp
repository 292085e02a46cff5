// Registering the .qrex extension with the desktop: on Linux the
// freedesktop files under $XDG_DATA_HOME (a shared-mime-info package, a
// .desktop entry and the default-application entry). Error texts as the
// registry of the original platform reports them.
#pragma once

#include <string>
#include <vector>

namespace vx {

struct TShellEntry {
    std::string Key;   // the registry key the entry stands for
    std::string Value;
};

// The six values of the registration, for a program at `programPath`.
std::vector<TShellEntry> QrexShellEntries(const std::string& programPath);
// Writes the association for the program; empty on success, else
// "Failed to create key %s" or "Failed to set data for '%s'".
std::string RegisterQrexExtension(const std::string& programPath, const std::string& dataHome);
// $XDG_DATA_HOME, or ~/.local/share.
std::string DefaultDataHome();

}  // namespace vx
