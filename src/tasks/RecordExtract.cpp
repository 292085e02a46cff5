#include "tasks/RecordExtract.hpp"

#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "io/FolderFiles.hpp"

namespace vx {

TExtractResult ExtractRecordData(const std::string& folder, const std::string& key, std::uint32_t type,
                                 const TBlock* data, const TExtractOptions& options) {
    if (type != rtFile && type != rtImage) return {TExtractOutcome::Skipped, {}, {}};
    const bool image = type == rtImage;
    std::string path;
    // A key that would lead out of the folder fails as a file that cannot be created.
    if (!RecordOutputPath(folder, key, path))
        return {TExtractOutcome::Refused, OpenForWritingText(image ? ImageOutputPath(key) : key), {}};
    if (!data) return {TExtractOutcome::Unreadable, image ? ExtractImageFailedText : ExtractFileFailedText, {}};
    // Every step below the folder is opened without following links (the
    // folders a key names are made as needed), and the file is written under
    // a temp name and renamed into place: a link planted in the folder is
    // replaced, never written through, and a failed write leaves an earlier
    // file whole.
    if (image) {
        const std::string relative = ImageOutputPath(key);
        std::string error = options.AnyImageFormat ? ExtractImageRecordAsPng(*data, folder, relative)
                                                   : ExtractImageRecordTo(*data, folder, relative);
        if (!error.empty()) return {TExtractOutcome::Failed, std::move(error), {}};
        return {TExtractOutcome::Written, {}, ImageOutputPath(path)};
    }
    std::string why;
    if (!WriteFileBelow(folder, key, data->Data.get(), data->Size, why))
        return {TExtractOutcome::Failed, OpenForWritingText(key), {}};
    return {TExtractOutcome::Written, {}, std::move(path)};
}

TExtractResult ExtractRecord(TQrex& archive, const std::string& key, const std::string& folder) {
    const int index = archive.FindRecord(key);
    const std::uint32_t type = index >= 0 ? archive.RecordType(index) : std::uint32_t{rtNone};
    if (type != rtFile && type != rtImage) return {TExtractOutcome::Skipped, {}, {}};
    TBlock data;
    const bool read = archive.ReadRecord(key, data);
    return ExtractRecordData(folder, key, type, read ? &data : nullptr);
}

}  // namespace vx
