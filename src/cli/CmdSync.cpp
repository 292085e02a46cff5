// sync: an archive that mirrors a folder.
#include "cli/Commands.hpp"

#include <cstdio>

namespace vx {

namespace {

// Exactly two positionals are taken, the archive and the folder. The options are the password and
// tree options shared with add, plus --delete.
TArgs SyncArgs(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    specs.insert(specs.end(), TreeOptions.begin(), TreeOptions.end());
    specs.push_back({"delete", 0, false});
    return TArgs::Expecting(words, specs, 2, 2);
}

} // namespace

void CheckSync(const std::vector<std::string>& words) { SyncArgs(words); }

int RunSync(const std::vector<std::string>& words) {
    const TArgs args = SyncArgs(words);
    const std::string& path = args.Positional()[0];
    const std::string& folder = args.Positional()[1];
    // The folder is checked before the archive is touched.
    if (!FolderExists(folder)) {
        Fail(folder + ": no such folder");
        return ExitFailure;
    }
    TInputRules rules = InputRulesOf(args, path);
    // The walk is always recursive, whether or not -r was given.
    rules.Recursive = true;
    TAddFilesOptions options = AddOptionsOf(args);
    std::vector<TFileInput> inputs;
    // Inputs are collected before the archive is opened, so a bad input leaves the archive
    // untouched.
    if (std::string error = CollectInputs({folder}, rules, inputs); !error.empty()) {
        Fail(error + "; nothing changed");
        return ExitFailure;
    }

    TQrex archive;
    if (!PrepareWriter(args, archive, path)) return ExitFailure;
    if (!archive.Open()) {
        Fail(ArchiveErrorText(archive, path));
        return ExitFailure;
    }
    TSyncPlan plan;
    // PlanSync sorts the inputs against the archive into Added, Replaced, Gone and a count of
    // Unchanged records.
    if (std::string error = PlanSync(archive, inputs, plan); !error.empty()) {
        Fail(error + "; nothing changed");
        return ExitFailure;
    }

    // Removal happens only with --delete, and before any file is written. A later write error
    // therefore leaves the removals in place.
    const bool removing = args.Has("delete") && !plan.Gone.empty();
    if (removing) {
        if (!archive.RemoveRecords(plan.Gone)) {
            Fail(ArchiveErrorText(archive, path) + "; nothing changed");
            return ExitFailure;
        }
        for (const auto& key : plan.Gone) Say("removed   " + KeyToUtf8(key));
    }
    // The added inputs come first and the replaced ones follow. Only this order lets the index
    // tell them apart below.
    std::vector<TFileInput> writes = plan.Added;
    writes.insert(writes.end(), plan.Replaced.begin(), plan.Replaced.end());
    TProgressLine progress;
    options.Progress = [&](std::size_t done, std::size_t total, const std::string& name) {
        progress.Show(done, total, name);
    };
    const TAddFilesResult result = AddFileRecords(archive, writes, options);
    progress.Done();
    // Only the first result.Added entries of writes are reported. With 2 added, 3 replaced and
    // result.Added equal to 4, this prints added, added, replaced, replaced.
    for (std::size_t i = 0; i < result.Added && i < writes.size(); ++i)
        Say((i < plan.Added.size() ? "added     " : "replaced  ") + KeyToUtf8(writes[i].Key));
    if (!result.Error.empty()) {
        Fail(result.Error);
        return ExitFailure;
    }
    // snprintf truncates to the 160-byte buffer if the text would be longer.
    char summary[160];
    std::snprintf(summary, sizeof summary, "%zu added, %zu replaced, %zu removed, %zu unchanged.", plan.Added.size(),
                  plan.Replaced.size(), removing ? plan.Gone.size() : std::size_t{0}, plan.Unchanged);
    Say(summary);
    // Without --delete, records that have no file stay in the archive, and only their number is
    // reported.
    if (!args.Has("delete") && !plan.Gone.empty()) {
        std::snprintf(summary, sizeof summary, "%zu records without a file kept (--delete removes them).",
                      plan.Gone.size());
        Say(summary);
    }
    return ExitOk;
}

}  // namespace vx
