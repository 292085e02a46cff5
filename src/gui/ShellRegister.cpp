#include "gui/ShellRegister.hpp"

#include "gui/MimePackage.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vx {

std::vector<TShellEntry> QrexShellEntries(const std::string& programPath) {
    return {
        {".qrex", "Qrex"},
        {"Qrex", "Vornexa Secure Database file"},
        {"Qrex\\DefaultIcon", programPath + ",0"},
        {"Qrex\\Shell", "Default Qrex action"},
        {"Qrex\\Shell\\Default_Action", "Open archive in VornexaManager"},
        {"Qrex\\Shell\\Default_Action\\command", "\"" + programPath + "\" \"%1\""},
    };
}

namespace {

bool MakeFolders(const std::string& path) {
    std::string partial;
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        partial += part + "/";
        if (part.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Written whole or not at all: a half-written desktop entry is worse than none.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Desktop Entry quoting of a program path: blanks and quotes stay inside one argument.
std::string DesktopQuoted(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Runs a desktop tool with some variables of the environment set; its exit
// status, or -1 when it could not run. The environment is made before the
// fork: the child only execs.
int RunQuietly(const std::vector<std::string>& command, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool overridden = false;
        for (const auto& v : environment) overridden = overridden || v.starts_with(name);
        if (!overridden) variables.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr const char* DefaultEntry = "application/x-qrex=vornexa-manager.desktop";

// What xdg-mime default writes, for a desktop without xdg-utils: the entry
// in the [Default Applications] section, replacing an older one.
bool WriteDefaultApplication(const std::string& listPath) {
    std::ifstream in(listPath);
    std::string text, line, section;
    bool placed = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            if (section == "[Default Applications]" && !placed) {
                text += std::string(DefaultEntry) + "\n";
                placed = true;
            }
            section = line;
        } else if (section == "[Default Applications]" && line.rfind("application/x-qrex=", 0) == 0) {
            continue; // replaced below
        }
        text += line + "\n";
    }
    if (section == "[Default Applications]" && !placed) {
        text += std::string(DefaultEntry) + "\n";
        placed = true;
    }
    if (!placed) text += "[Default Applications]\n" + std::string(DefaultEntry) + "\n";
    return WriteWhole(listPath, text);
}

} // namespace

std::string DefaultDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string DefaultConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

std::string RegisterQrexExtension(const std::string& programPath, const std::string& dataHome,
                                  const std::string& configHome) {
    const auto entries = QrexShellEntries(programPath);
    const std::string mimeFolder = dataHome + "/mime/packages";
    const std::string appFolder = dataHome + "/applications";

    // .qrex and Qrex: the MIME type, with the type's comment.
    if (!MakeFolders(mimeFolder)) return "Failed to create key " + entries[0].Key;
    if (!WriteWhole(mimeFolder + "/vornexa-qrex.xml", QrexMimePackage)) return "Failed to set data for ''";

    // DefaultIcon, Shell, Default_Action and its command: the desktop entry,
    // with the icon that the package installs under its name.
    if (!MakeFolders(appFolder)) return "Failed to create key " + entries[2].Key;
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Vornexa Manager\n"
                                "Comment=" + entries[4].Value + "\n"
                                "Exec=" + DesktopQuoted(programPath) + " %f\n"
                                "Icon=vornexa-manager\n"
                                "MimeType=application/x-qrex;\n"
                                "Terminal=false\n"
                                "Categories=Development;\n";
    if (!WriteWhole(appFolder + "/vornexa-manager.desktop", desktop)) return "Failed to set data for ''";
    RunQuietly({"update-mime-database", dataHome + "/mime"});
    RunQuietly({"update-desktop-database", appFolder});

    // The default application: through xdg-mime, which knows the desktop in
    // use; written by hand where xdg-utils is missing or wrote elsewhere.
    if (!MakeFolders(configHome)) return "Failed to create key " + entries[5].Key;
    const std::string listPath = configHome + "/mimeapps.list";
    RunQuietly({"xdg-mime", "default", "vornexa-manager.desktop", "application/x-qrex"},
               {"XDG_CONFIG_HOME=" + configHome, "XDG_DATA_HOME=" + dataHome});
    if (ReadWhole(listPath).find(std::string(DefaultEntry) + "\n") == std::string::npos &&
        !WriteDefaultApplication(listPath))
        return "Failed to set data for ''";
    return {};
}

}  // namespace vx
