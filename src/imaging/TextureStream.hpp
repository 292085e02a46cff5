// The texture set: a 33-byte header and the rows of every texture in a
// stored pixel format. The payload of Image records, and the tail of Font
// records.
#pragma once

#include "io/Streams.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace vx {

struct TTextureSetHeader {
    std::uint8_t Format = 0;
    std::int32_t PatternWidth = 0, PatternHeight = 0;
    std::int32_t VisibleWidth = 0, VisibleHeight = 0;
    std::int32_t PatternCount = 0;
    std::int32_t TextureWidth = 0, TextureHeight = 0, TextureCount = 0;
};
constexpr std::int32_t TextureSetHeaderSize = 33;

void EncodeTextureSetHeader(const TTextureSetHeader& header, std::uint8_t out[TextureSetHeaderSize]);
TTextureSetHeader DecodeTextureSetHeader(const std::uint8_t in[TextureSetHeaderSize]);

// Writes the header and every row of the bitmap (TextureWidth pixels each).
bool WriteTextureSet(TStream& stream, const TBitmapEx& bitmap, const TTextureSetHeader& header);
// A texture set read out as the bytes WriteTextureSet writes, each row
// made and converted only when it is read: a set of any size streams into
// a record through a buffer of one row. `make` fills row y (0 to rows - 1)
// of the stacked textures with the header's TextureWidth pixels.
class TTextureSetSource final : public TStream {
public:
    using TRowMaker = std::function<void(std::int64_t y, std::uint32_t* row)>;
    // The header's format must be a stored format (0 to 10) and its width
    // at most MaxBitmapSide; otherwise the stream holds the header alone
    // and reading past it fails.
    TTextureSetSource(const TTextureSetHeader& header, std::int64_t rows, TRowMaker make);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Reports the position; a read-out stream never moves back.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    bool SetSize(std::int64_t size) override;

private:
    std::uint8_t FHeader[TextureSetHeaderSize];
    TTextureSetHeader FFields;
    std::int64_t FRows = 0, FRowBytes = 0, FPosition = 0;
    std::int64_t FMadeRow = -1; // the row now in FStored
    TRowMaker FMake;
    std::vector<std::uint32_t> FPixels;
    std::vector<std::uint8_t> FStored;
};

// A texture set read a row at a time, for views that need a few of its
// rows: the header is read and checked as ReadTextureSet checks it, then
// rows are converted only where asked, in stored order; the rows between
// are read and dropped.
class TTextureSetReader {
public:
    // Reads and checks the header (returned whenever its 33 bytes were
    // read); false for a header that ReadTextureSet refuses. The stream
    // must outlive the reader.
    bool Start(TStream& stream, TTextureSetHeader& header);
    // Rows of whole cell rows in each texture: what ReadTextureSet keeps.
    std::int32_t UsedRows() const { return FUsed; }
    // Bytes of the stored rows of all textures.
    std::int64_t StoredBytes() const;
    // Converts the first `width` pixels (at most the texture width) of
    // rows [row, row + count) of texture `texture` into rows destRow on of
    // dest. False on a short stream, and for rows before the next unread
    // one: a reader never goes back.
    bool ReadRows(std::int32_t texture, std::int32_t row, std::int32_t count, TBitmapEx& dest, std::int32_t destRow,
                  std::int32_t width);
    // Reads and drops every row left; false on a short stream.
    bool SkipToEnd();

private:
    // Reads and drops stored rows until `row` (counted across textures) is next.
    bool SkipTo(std::int64_t row);
    TStream* FStream = nullptr;
    TTextureSetHeader FHeader;
    std::int32_t FUsed = 0;
    std::int64_t FRowBytes = 0, FNextRow = 0;
    std::vector<std::uint8_t> FRow;
};

// Reads a set into a bitmap of TextureWidth x (TextureCount x U) pixels,
// U being the rows of whole cell rows per texture. The header comes back
// whenever its 33 bytes were read. A header this system cannot have
// written (format above 10, pattern height below 1, negative sizes) or one
// whose pixels the rest of the stream cannot back is refused before
// anything is allocated, the bitmap untouched.
bool ReadTextureSet(TStream& stream, TBitmapEx& bitmap, TTextureSetHeader& header);

}  // namespace vx
