// A texture set from outside, read whole and read a few rows at a time:
// never a crash, and where the whole read succeeds, the rows read one
// texture after another give exactly its pixels.
#include "imaging/TextureStream.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vx;

namespace {

void ReadRowByRow(const std::vector<std::uint8_t>& bytes, bool wholeRead, const TBitmapEx& whole) {
    TMemoryStream stream(bytes);
    TTextureSetReader reader;
    TTextureSetHeader header;
    if (!reader.Start(stream, header)) {
        if (wholeRead) __builtin_trap();
        return;
    }
    const std::int32_t used = reader.UsedRows();
    if (!wholeRead) {
        // Nothing to compare with: a few rows of the first texture, at a
        // width that any header allows, for the reader's own checks.
        TBitmapEx rows(std::min(header.TextureWidth, 64), 4);
        reader.ReadRows(0, 0, std::min(used, 4), rows, 0, rows.Width());
        return;
    }
    if (whole.Height() != header.TextureCount * used || whole.Width() != header.TextureWidth) __builtin_trap();
    if (whole.Width() == 0 || whole.Height() == 0) return;
    // A few rows at a time, in uneven runs, as a view asks for them.
    TBitmapEx rows(header.TextureWidth, 5);
    for (std::int32_t texture = 0; texture < header.TextureCount; ++texture)
        for (std::int32_t row = 0, run = 1; row < used; row += run, run = run % 5 + 1) {
            const std::int32_t count = std::min(run, used - row);
            if (!reader.ReadRows(texture, row, count, rows, 0, rows.Width())) __builtin_trap();
            for (std::int32_t j = 0; j < count; ++j)
                if (std::memcmp(rows.Scanline(j), whole.Scanline(texture * used + row + j),
                                static_cast<std::size_t>(rows.Width()) * 4) != 0)
                    __builtin_trap();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    TMemoryStream stream(bytes);
    TBitmapEx bitmap;
    TTextureSetHeader header;
    const bool wholeRead = ReadTextureSet(stream, bitmap, header);
    ReadRowByRow(bytes, wholeRead, bitmap);
    return 0;
}
