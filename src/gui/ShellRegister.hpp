// Registering the .qrex extension with the desktop: on Linux the
// freedesktop files under $XDG_DATA_HOME (a shared-mime-info package that
// knows archives by their magic and their extension, a .desktop entry that
// names the installed icon) and the default application, set through
// xdg-mime in $XDG_CONFIG_HOME/mimeapps.list. Error texts as the registry
// of the original platform reports them.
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
std::string RegisterQrexExtension(const std::string& programPath, const std::string& dataHome,
                                  const std::string& configHome);
// $XDG_DATA_HOME, or ~/.local/share.
std::string DefaultDataHome();
// $XDG_CONFIG_HOME, or ~/.config.
std::string DefaultConfigHome();

}  // namespace vx
