// Commands that read records out: extract, cat.
#include "app/Extras.hpp"
#include "app/FileWriterQueue.hpp"
#include "app/ImageTasks.hpp"
#include "cli/Commands.hpp"

#include <unistd.h>

#include <cstdio>

int RunExtract(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    specs.push_back({"directory", 'C', true});
    const TArgs args(words, specs);
    args.ExpectPositional(1, SIZE_MAX);
    const std::string& path = args.Positional()[0];
    TQrex archive;
    if (!OpenArchive(archive, path, opReadOnly) || !LoadPassword(args, archive)) return ExitFailure;
    std::string folder = FolderOf(path);
    if (args.Has("directory")) {
        folder = args.Value("directory");
        if (!folder.empty() && folder.back() != '/') folder += '/';
    }
    const std::vector<std::string> keys(args.Positional().begin() + 1, args.Positional().end());
    for (const auto& key : keys) {
        if (archive.FindRecord(key) < 0) {
            Fail("no record with the key " + key);
            return ExitFailure;
        }
    }

    int count = 0, failures = 0;
    const std::size_t total = keys.empty() ? static_cast<std::size_t>(archive.RecordCount()) : keys.size();
    TProgressLine progress;
    TFileWriterQueue writer;
    const auto report = [&](const std::string& error) {
        progress.Done();
        Fail(error);
        ++failures;
    };
    const bool read = archive.ReadRecords(keys, [&](const TRecordInfo& info, const TBlock* data) {
        ++count;
        progress.Show(static_cast<std::size_t>(count), total, info.Key);
        if (info.DataType != rtFile && info.DataType != rtImage) {
            progress.Done();
            std::fprintf(stderr, "Skipping %s...\n", KeyToUtf8(info.Key).c_str());
            return true;
        }
        std::string out;
        if (!RecordOutputPath(folder, info.Key, out)) {
            report("Failed to open file " + BareFileName(info.Key) + " for writing.");
        } else if (info.DataType == rtImage) {
            if (!data)
                report(KeyToUtf8(info.Key) + ": Failed to extract the image. If the image is password-protected, make "
                                             "sure to give the password.");
            else if (std::string error = ExtractImageRecordTo(*data, ImageOutputPath(out)); !error.empty())
                report(KeyToUtf8(info.Key) + ": " + error);
        } else if (!data) {
            report(KeyToUtf8(info.Key) +
                   ": Failed to extract the file. If the file is password-protected, make sure to set the "
                   "required password in Security Settings.");
        } else {
            writer.Submit(out, *data);
        }
        return true;
    });
    for (const auto& error : writer.Finish()) report(error);
    progress.Done();
    if (!read) {
        Fail(path + ": cannot read the archive");
        return ExitFailure;
    }
    std::printf("Extracted %d item(s).\n", count);
    return failures ? ExitFailure : ExitOk;
}

int RunCat(const std::vector<std::string>& words) {
    const TArgs args(words, PasswordOptions);
    args.ExpectPositional(2, 2);
    const std::string& key = args.Positional()[1];
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0], opReadOnly) || !LoadPassword(args, archive)) return ExitFailure;
    if (archive.FindRecord(key) < 0) {
        Fail("no record with the key " + key);
        return ExitFailure;
    }
    TBlock data;
    if (!archive.ReadRecord(key, data)) {
        Fail(key + ": cannot read the record (damaged, or password-protected: give the password)");
        return ExitFailure;
    }
    for (std::int64_t done = 0; done < data.Size;) {
        const ssize_t n = ::write(STDOUT_FILENO, data.Data.get() + done, static_cast<std::size_t>(data.Size - done));
        if (n <= 0) {
            Fail("cannot write to standard output");
            return ExitFailure;
        }
        done += n;
    }
    return ExitOk;
}
