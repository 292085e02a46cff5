// AtlasJoin projects: the inputs, settings and outputs of an atlas in a
// small text file, one "name = value" a line, so that an atlas can be made
// again after its sprites changed. A project file is outside input: its
// size, lines, values and counts are bounded and checked when read.
#pragma once

#include "tasks/Atlas.hpp"

#include <string>
#include <vector>

namespace vx {

constexpr std::size_t MaxProjectBytes = 1 << 20;
constexpr std::size_t MaxProjectLine = 4096;
constexpr std::size_t MaxProjectInputs = 4096;

struct TAtlasProject {
    std::vector<std::string> Inputs;  // image files and folders
    TAtlasSettings Settings;
    std::string OutputPng;            // empty: not chosen yet
    std::string OutputJson;           // empty: beside the PNG
    std::string ArchivePath;          // empty: no archive
    std::string ArchiveName;          // record name in the archive
    friend bool operator==(const TAtlasProject&, const TAtlasProject&) = default;
};

// The text of a project saved in `folder`: paths inside that folder are
// written relative to it.
std::string AtlasProjectText(const TAtlasProject& project, const std::string& folder);
// Reads a project's text; relative paths are taken from `folder`. An error
// names the line.
std::string ParseAtlasProject(const std::string& text, const std::string& folder, TAtlasProject& project);

std::string SaveAtlasProject(const std::string& path, const TAtlasProject& project);
std::string LoadAtlasProject(const std::string& path, TAtlasProject& project);

} // namespace vx
