#include "tasks/RecordPages.hpp"

#include "tasks/Extras.hpp"
#include "imaging/ImageDrawing.hpp"

#include <algorithm>

namespace vx {

bool TRecordPages::Open(TQrex& archive, const std::string& key) {
    FError.clear();
    if (!archive.OpenRecord(key, FReader)) {
        FError = archive.ErrorText();
        return false;
    }
    // A view reads the record only as far as its last row: the digest of
    // the whole could never be checked, and hashing the part is wasted.
    FReader.SkipDigest();
    if (FReader.Info().DataType != rtImage) {
        FError = "record " + FReader.Info().Key + " is not an image";
        return false;
    }
    // A set cut short would fail the whole read at its last row: it is
    // refused here, before any row is drawn, as that read refuses it.
    if (!FSet.Start(FReader, FHeader) || FSet.StoredBytes() > FReader.Size() - TextureSetHeaderSize) {
        FError = !FReader.ErrorText().empty() ? FReader.ErrorText() : "not an image payload (a texture set).";
        return false;
    }
    return true;
}

TPageView TRecordPages::View() {
    TPageView view;
    view.Rows = this;
    view.PageSize = {FHeader.TextureWidth, FHeader.TextureHeight};
    view.CellSize = {FHeader.PatternWidth, FHeader.PatternHeight};
    view.SliceHeight = FSet.UsedRows(); // the rows of whole cells, as TexturePages slices
    return view;
}

std::int32_t TRecordPages::PageCount() const { return FSet.UsedRows() > 0 ? FHeader.TextureCount : 0; }

bool TRecordPages::BlendRows(TBitmapEx& canvas, std::int32_t page, std::int32_t from) {
    const std::int32_t rows = std::min(from + canvas.Height(), FSet.UsedRows()) - from;
    const std::int32_t width = std::min(canvas.Width(), FHeader.TextureWidth);
    if (rows <= 0 || width <= 0) return true;
    if (!FRows.Allocate(width, rows) || !FSet.ReadRows(page, from, rows, FRows, 0, width)) {
        FError = !FReader.ErrorText().empty() ? FReader.ErrorText() : "the texture set cannot be read";
        return false;
    }
    BlendRect(canvas, FRows, {0, 0}, {0, 0, width, rows}, 255);
    return true;
}

}  // namespace vx
