#include "gui/ShellRegister.hpp"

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

void RunQuietly(const std::vector<std::string>& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

} // namespace

std::string DefaultDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string RegisterQrexExtension(const std::string& programPath, const std::string& dataHome) {
    const auto entries = QrexShellEntries(programPath);
    const std::string mimeFolder = dataHome + "/mime/packages";
    const std::string appFolder = dataHome + "/applications";

    // .qrex and Qrex: the MIME type, with the type's comment.
    if (!MakeFolders(mimeFolder)) return "Failed to create key " + entries[0].Key;
    const std::string mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-qrex\">\n"
                             "    <comment>" + entries[1].Value + "</comment>\n"
                             "    <glob pattern=\"*.qrex\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n";
    if (!WriteWhole(mimeFolder + "/vornexa-qrex.xml", mime)) return "Failed to set data for ''";

    // DefaultIcon, Shell, Default_Action and its command: the desktop entry.
    if (!MakeFolders(appFolder)) return "Failed to create key " + entries[2].Key;
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Vornexa Manager\n"
                                "Comment=" + entries[4].Value + "\n"
                                "Exec=" + DesktopQuoted(programPath) + " %f\n"
                                "Icon=" + programPath + "\n"
                                "MimeType=application/x-qrex;\n"
                                "Terminal=false\n"
                                "Categories=Development;\n";
    if (!WriteWhole(appFolder + "/vornexa-manager.desktop", desktop)) return "Failed to set data for ''";

    // The default application for the type.
    const std::string listPath = appFolder + "/mimeapps.list";
    std::ifstream in(listPath);
    std::string text, line, section;
    bool placed = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            if (section == "[Default Applications]" && !placed) {
                text += "application/x-qrex=vornexa-manager.desktop\n";
                placed = true;
            }
            section = line;
        } else if (section == "[Default Applications]" && line.rfind("application/x-qrex=", 0) == 0) {
            continue; // replaced below
        }
        text += line + "\n";
    }
    if (section == "[Default Applications]" && !placed) {
        text += "application/x-qrex=vornexa-manager.desktop\n";
        placed = true;
    }
    if (!placed) text += "[Default Applications]\napplication/x-qrex=vornexa-manager.desktop\n";
    if (!WriteWhole(listPath, text)) return "Failed to set data for ''";

    // Refresh the desktop's caches when their tools are installed.
    RunQuietly({"update-mime-database", dataHome + "/mime"});
    RunQuietly({"update-desktop-database", appFolder});
    return {};
}

}  // namespace vx
