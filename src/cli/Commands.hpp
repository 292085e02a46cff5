// The qrex commands. Each takes the words after its name and returns the
// exit status; usage errors are thrown as TUsageError. Each also has a
// check that parses its words as the command does before it touches
// anything (files, the terminal, the environment) and throws the same
// usage errors, without running anything.
#pragma once

#include "cli/CliCommon.hpp"
#include "tasks/AssetInputs.hpp"
#include "tasks/Extras.hpp"

#include <string>
#include <vector>

namespace vx {

struct TCommand {
    const char* Name;
    const char* Synopsis;   // the arguments after the command's name
    const char* Summary;    // one line for `qrex --help`
    const char* Details;    // the rest of `qrex CMD --help`
    int (*Run)(const std::vector<std::string>& words);
    void (*Check)(const std::vector<std::string>& words);
};

const std::vector<TCommand>& AllCommands();

// The options that add and sync share, and what they make of them.
extern const std::vector<TOptionSpec> TreeOptions;
TInputRules InputRulesOf(const TArgs& args, const std::string& archivePath);
TAddFilesOptions AddOptionsOf(const TArgs& args);

int RunCreate(const std::vector<std::string>& words);
void CheckCreate(const std::vector<std::string>& words);
int RunList(const std::vector<std::string>& words);
void CheckList(const std::vector<std::string>& words);
int RunInfo(const std::vector<std::string>& words);
void CheckInfo(const std::vector<std::string>& words);
int RunVerify(const std::vector<std::string>& words);
void CheckVerify(const std::vector<std::string>& words);
int RunAdd(const std::vector<std::string>& words);
void CheckAdd(const std::vector<std::string>& words);
int RunSync(const std::vector<std::string>& words);
void CheckSync(const std::vector<std::string>& words);
int RunExtract(const std::vector<std::string>& words);
void CheckExtract(const std::vector<std::string>& words);
int RunCat(const std::vector<std::string>& words);
void CheckCat(const std::vector<std::string>& words);
int RunRemove(const std::vector<std::string>& words);
void CheckRemove(const std::vector<std::string>& words);
int RunRename(const std::vector<std::string>& words);
void CheckRename(const std::vector<std::string>& words);
int RunSwap(const std::vector<std::string>& words);
void CheckSwap(const std::vector<std::string>& words);
int RunSort(const std::vector<std::string>& words);
void CheckSort(const std::vector<std::string>& words);
int RunAddImage(const std::vector<std::string>& words);
void CheckAddImage(const std::vector<std::string>& words);
int RunAddFont(const std::vector<std::string>& words);
void CheckAddFont(const std::vector<std::string>& words);
int RunPreview(const std::vector<std::string>& words);
void CheckPreview(const std::vector<std::string>& words);
int RunAtlas(const std::vector<std::string>& words);
void CheckAtlas(const std::vector<std::string>& words);

}  // namespace vx
