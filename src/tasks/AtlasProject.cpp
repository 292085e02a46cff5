/*
 * Turns an atlas project into its "name = value" text and back, and saves or loads that text as a
 * file. AtlasProjectText writes the marker line first, then every input, the settings in a fixed
 * order, and only the outputs that are set; StoredPath writes paths inside the project's folder
 * relative to it. ParseAtlasProject passes each meaningful line to a TProjectReader that fills a
 * scratch project, and LoadedPath resolves relative paths against the folder. The caller's project
 * is replaced only after the whole text and CheckAtlasSettings pass.
 */
#include "tasks/AtlasProject.hpp"

#include "io/FileSet.hpp"
#include "tasks/Extras.hpp"

#include <filesystem>
#include <set>

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr const char* ProjectMark = "atlasjoin";
constexpr const char* ProjectVersion = "1";
constexpr const char* NotProjectText = "This is not an AtlasJoin project.";

// Strips spaces and tabs at both ends; text that is all blanks gives an empty string, e.g. "  a
// b\t" gives "a b".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// An empty path stays empty, so unset outputs remain unset. If the folder cannot be made absolute,
// the path is written as given.
std::string StoredPath(const std::string& path, const fs::path& folder) {
    if (path.empty()) return path;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    const fs::path base = fs::absolute(folder, ec).lexically_normal();
    if (ec) return path;
    const fs::path relative = absolute.lexically_relative(base);
    // A path outside the folder is written absolute with forward slashes. With folder "/p",
    // "/p/img/a.png" is stored as "img/a.png", but "/q/a.png" would start with ".." and is stored
    // as "/q/a.png".
    if (relative.empty() || *relative.begin() == "..") return absolute.generic_string();
    return relative.generic_string();
}

std::string LoadedPath(const std::string& value, const std::string& folder) {
    // Leading slashes beyond the first name the same root here, but lexically_normal
    // keeps "//" as a root of its own, which would not read back as it was written.
    std::size_t slashes = 0;
    while (slashes < value.size() && value[slashes] == '/') ++slashes;
    // Several leading slashes collapse to one: "///a/b" counts 3 slashes and keeps "/a/b".
    const fs::path p(slashes > 1 ? value.substr(slashes - 1) : value);
    // A relative value is joined to the project's folder; with no folder it stays relative as
    // written.
    std::string path = (p.is_absolute() || folder.empty() ? p : fs::path(folder) / p).lexically_normal().string();
    // "dir/" and "dir" are one folder; keep one spelling so that a saved project reads back the same.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// Takes one line at a time into the project it was given. The first call must carry the marker
// line, which the caller guarantees. "input" may repeat up to MaxProjectInputs times, and every
// other name may appear once.
class TProjectReader {
public:
    TProjectReader(const std::string& folder, TAtlasProject& project) : FFolder(folder), P(project) {}

    // One "name = value" line; an error text without the line number.
    std::string Take(const std::string& name, const std::string& value) {
        // The marker's value must equal ProjectVersion exactly; any other value is refused.
        if (!FMarked) {
            if (value != ProjectVersion) return "this project needs a newer AtlasJoin";
            FMarked = true;
            return {};
        }
        if (name == "input") {
            if (P.Inputs.size() >= MaxProjectInputs) return "more than " + std::to_string(MaxProjectInputs) + " inputs";
            if (value.empty()) return "an input needs a path";
            P.Inputs.push_back(LoadedPath(value, FFolder));
            return {};
        }
        // FSeen is filled before the name is recognised, so any repeated name, known or not, is
        // refused here.
        if (!FSeen.insert(name).second) return name + " is given twice";
        TAtlasSettings& s = P.Settings;
        if (name == "max") return Number(value, s.MaxSize);
        if (name == "padding") return Number(value, s.Padding);
        if (name == "extrude") return Number(value, s.Extrude);
        if (name == "pot") return Flag(value, s.PowerOfTwo);
        if (name == "square") return Flag(value, s.Square);
        if (name == "trim") return Flag(value, s.Trim);
        if (name == "rotate") return Flag(value, s.Rotate);
        if (name == "heuristic")
            return PackHeuristicFromName(value, s.Heuristic) ? std::string() : "unknown heuristic " + value;
        if (name == "png") return Path(value, P.OutputPng);
        if (name == "json") return Path(value, P.OutputJson);
        if (name == "archive") return Path(value, P.ArchivePath);
        if (name == "name") {
            P.ArchiveName = value;
            return {};
        }
        return "unknown setting " + name;
    }

    bool Marked() const { return FMarked; }

private:
    // Takes at most six digits and no sign, so negatives are refused and stoi cannot overflow (at
    // most 999999). Limits on the values are left to CheckAtlasSettings.
    static std::string Number(const std::string& value, std::int32_t& out) {
        if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos)
            return "'" + value + "' is not a number";
        out = std::stoi(value);
        return {};
    }

    // Only the exact lowercase words are taken; "Yes" is refused.
    static std::string Flag(const std::string& value, bool& out) {
        if (value == "yes" || value == "true") out = true;
        else if (value == "no" || value == "false") out = false;
        else return "'" + value + "' is neither yes nor no";
        return {};
    }

    // An empty value clears the output, which matches AtlasProjectText leaving empty outputs out.
    std::string Path(const std::string& value, std::string& out) const {
        out = value.empty() ? std::string() : LoadedPath(value, FFolder);
        return {};
    }

    std::string FFolder;
    TAtlasProject& P;
    bool FMarked = false;
    std::set<std::string> FSeen;
};

} // namespace

// The marker must come before everything else because the parser treats anything before it as a
// foreign file. The reader takes settings in any order.
std::string AtlasProjectText(const TAtlasProject& project, const std::string& folder) {
    const TAtlasSettings& s = project.Settings;
    std::string text = "# AtlasJoin project: paths are relative to this file's folder\n";
    text += std::string(ProjectMark) + " = " + ProjectVersion + "\n";
    for (const std::string& input : project.Inputs) text += "input = " + StoredPath(input, folder) + "\n";
    text += "max = " + std::to_string(s.MaxSize) + "\n";
    text += std::string("pot = ") + YesNo(s.PowerOfTwo) + "\n";
    text += std::string("square = ") + YesNo(s.Square) + "\n";
    text += "padding = " + std::to_string(s.Padding) + "\n";
    text += "extrude = " + std::to_string(s.Extrude) + "\n";
    text += std::string("trim = ") + YesNo(s.Trim) + "\n";
    text += std::string("rotate = ") + YesNo(s.Rotate) + "\n";
    text += std::string("heuristic = ") + PackHeuristicName(s.Heuristic) + "\n";
    if (!project.OutputPng.empty()) text += "png = " + StoredPath(project.OutputPng, folder) + "\n";
    if (!project.OutputJson.empty()) text += "json = " + StoredPath(project.OutputJson, folder) + "\n";
    if (!project.ArchivePath.empty()) text += "archive = " + StoredPath(project.ArchivePath, folder) + "\n";
    if (!project.ArchiveName.empty()) text += "name = " + project.ArchiveName + "\n";
    return text;
}

// Until the marker is read, every problem gives NotProjectText rather than a line error, so an
// unrelated file is not reported line by line.
std::string ParseAtlasProject(const std::string& text, const std::string& folder, TAtlasProject& project) {
    if (text.size() > MaxProjectBytes) return "The project file is too large.";
    TAtlasProject parsed;
    TProjectReader reader(folder, parsed);
    std::size_t lineNumber = 0;
    // Editors may start a UTF-8 file with a byte order mark.
    const std::size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (std::size_t start = bom; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A last line with no newline is still read; then start passes the end of the text and the
        // loop stops.
        start = end + 1;
        ++lineNumber;
        const auto where = [&] { return "Line " + std::to_string(lineNumber) + " of the project: "; };
        // Until the first setting says what the file is, anything else means
        // it is some other file.
        const auto notProject = [] { return std::string(NotProjectText); };
        // The length is checked before the carriage return is removed.
        if (line.size() > MaxProjectLine) return reader.Marked() ? where() + "the line is too long." : notProject();
        // Removing one trailing carriage return lets files with CRLF line ends read.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A tab is allowed because Trimmed strips it; a carriage return inside a line is refused.
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return reader.Marked() ? where() + "control characters are not allowed." : notProject();
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) return reader.Marked() ? where() + "expected name = value." : notProject();
        const std::string name = Trimmed(line.substr(0, equals));
        if (!reader.Marked() && name != ProjectMark) return notProject();
        if (std::string error = reader.Take(name, Trimmed(line.substr(equals + 1))); !error.empty())
            return where() + error + ".";
    }
    // An empty file, or one with only comments and blank lines, is not a project.
    if (!reader.Marked()) return NotProjectText;
    if (std::string error = CheckAtlasSettings(parsed.Settings); !error.empty()) return error;
    // On any earlier error `project` stays as it was.
    project = std::move(parsed);
    return {};
}

std::string SaveAtlasProject(const std::string& path, const TAtlasProject& project) {
    // Uses the file's own folder, the same folder LoadAtlasProject resolves against, so relative
    // paths read back to the same files.
    const std::string text = AtlasProjectText(project, fs::path(path).parent_path().string());
    // Written beside the old project and renamed over it: a full disk
    // leaves the earlier project whole.
    TFileSet file;
    if (!file.Add(path, text.data(), text.size()).empty() || !file.Commit().empty())
        return "Cannot write the project " + path + ".";
    return {};
}

std::string LoadAtlasProject(const std::string& path, TAtlasProject& project) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return "Cannot read the project " + path + ".";
    // The size is checked before reading, so a huge file is never loaded into memory.
    if (size > MaxProjectBytes) return "The project file is too large.";
    TBlock data;
    if (!ReadFileData(path, data).empty()) return "Cannot read the project " + path + ".";
    const std::string text(data.begin(), data.end());
    return ParseAtlasProject(text, fs::path(path).parent_path().string(), project);
}

} // namespace vx
