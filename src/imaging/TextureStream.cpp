/*
 * Writes and reads texture sets: a 33-byte header, then the rows of every texture converted to a
 * stored pixel format. WriteTextureSet writes the header and the rows of a finished bitmap.
 * TTextureSetSource offers the same bytes as a read-only stream that makes each row only when it
 * is read. TTextureSetReader reads forward only: Start must come first, and then ReadRows and
 * SkipToEnd. ReadTextureSet drives that reader to fill a bitmap.
 */
#include "imaging/TextureStream.hpp"

#include "io/StreamEx.hpp"
#include "imaging/VornexaConv.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vx {

// Byte 0 is the format and bytes 1 to 32 are the eight fields in the order listed, 4 bytes each (1
// + 8 * 4 = 33).
void EncodeTextureSetHeader(const TTextureSetHeader& h, std::uint8_t out[TextureSetHeaderSize]) {
    out[0] = h.Format;
    const std::int32_t fields[8] = {h.PatternWidth, h.PatternHeight, h.VisibleWidth, h.VisibleHeight,
                                    h.PatternCount, h.TextureWidth,  h.TextureHeight, h.TextureCount};
    for (int i = 0; i < 8; ++i) PutInt(out + 1 + 4 * i, fields[i]);
}

TTextureSetHeader DecodeTextureSetHeader(const std::uint8_t in[TextureSetHeaderSize]) {
    TTextureSetHeader h;
    h.Format = in[0];
    std::int32_t* fields[8] = {&h.PatternWidth, &h.PatternHeight, &h.VisibleWidth, &h.VisibleHeight,
                               &h.PatternCount, &h.TextureWidth,  &h.TextureHeight, &h.TextureCount};
    for (int i = 0; i < 8; ++i) *fields[i] = GetInt(in + 1 + 4 * i);
    return h;
}

bool WriteTextureSet(TStream& stream, const TBitmapEx& bitmap, const TTextureSetHeader& header) {
    std::uint8_t bytes[TextureSetHeaderSize];
    EncodeTextureSetHeader(header, bytes);
    // The header goes out before the format and width are checked, so a false return from the
    // check below comes after the header's 33 bytes are in the stream.
    if (stream.Write(bytes, TextureSetHeaderSize) != TextureSetHeaderSize) return false;
    const TLineConverter convert = LineConverterFor(header.Format);
    // convert reads TextureWidth pixels from each scanline, so a width past the bitmap's is
    // refused, unless the bitmap has no rows to read.
    if (!convert || header.TextureWidth < 0 || (bitmap.Height() > 0 && header.TextureWidth > bitmap.Width())) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(FormatBytes[header.Format]) *
                                  static_cast<std::size_t>(header.TextureWidth));
    // WriteBuffer reports a short write by throwing EStreamError, which is turned into false here.
    try {
        for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
            convert(bitmap.Scanline(y), row.data(), header.TextureWidth);
            stream.WriteBuffer(row.data(), static_cast<std::int64_t>(row.size()));
        }
    } catch (const EStreamError&) {
        return false;
    }
    return true;
}

TTextureSetSource::TTextureSetSource(const TTextureSetHeader& header, std::int64_t rows, TRowMaker make)
    : FFields(header), FMake(std::move(make)) {
    EncodeTextureSetHeader(header, FHeader);
    // When a value is refused, FRows and FRowBytes stay 0, so Size() covers the header alone.
    if (!IsValidFormat(header.Format) || header.TextureWidth < 0 || header.TextureWidth > MaxBitmapSide || rows < 0)
        return;
    FRows = rows;
    FRowBytes = std::int64_t{header.TextureWidth} * FormatBytes[header.Format];
}

std::int64_t TTextureSetSource::Read(void* buffer, std::int64_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    const TLineConverter convert = IsValidFormat(FFields.Format) ? LineConverterFor(FFields.Format) : nullptr;
    while (done < count && FPosition < Size()) {
        std::int64_t take = 0;
        // Positions inside the header are served from the encoded bytes.
        if (FPosition < TextureSetHeaderSize) {
            take = std::min(count - done, TextureSetHeaderSize - FPosition);
            std::copy_n(FHeader + FPosition, take, out + done);
        } else {
            // For example, with a width of 64 in a 4-byte format, FRowBytes is 256, and position
            // 33 + 600 gives row 2, offset 88.
            const std::int64_t y = (FPosition - TextureSetHeaderSize) / FRowBytes;
            const std::int64_t at = (FPosition - TextureSetHeaderSize) % FRowBytes;
            // The last made row is kept, so reads that stay inside one row do not make it again.
            if (y != FMadeRow) {
                if (!convert) return ShortTransfer(done, "the texture set has no such pixel format");
                FPixels.resize(static_cast<std::size_t>(FFields.TextureWidth));
                FStored.resize(static_cast<std::size_t>(FRowBytes));
                FMake(y, FPixels.data());
                convert(FPixels.data(), FStored.data(), FFields.TextureWidth);
                FMadeRow = y;
            }
            take = std::min(count - done, FRowBytes - at);
            std::copy_n(FStored.data() + at, take, out + done);
        }
        FPosition += take;
        done += take;
    }
    // A request that runs past Size() returns the bytes it did get and records where the set ends.
    if (done < count) return ShortTransfer(done, "the texture set ends at byte " + std::to_string(FPosition));
    ClearError();
    return done;
}

std::int64_t TTextureSetSource::Write(const void*, std::int64_t) {
    return ShortTransfer(0, "a texture set read out cannot be written to");
}

std::int64_t TTextureSetSource::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? FPosition : Size();
    // Only a seek that lands on the current position succeeds, so Seek(0, Current) reports the
    // position and any other seek returns -1.
    return base + offset == FPosition ? FPosition : -1;
}

std::int64_t TTextureSetSource::Size() { return TextureSetHeaderSize + FRows * FRowBytes; }

bool TTextureSetSource::SetSize(std::int64_t) { return false; }

bool TTextureSetReader::Start(TStream& stream, TTextureSetHeader& header) {
    FStream = &stream;
    FNextRow = 0;
    std::uint8_t bytes[TextureSetHeaderSize];
    if (stream.Read(bytes, TextureSetHeaderSize) != TextureSetHeaderSize) return false;
    header = DecodeTextureSetHeader(bytes);
    FHeader = header;
    const TTextureSetHeader& h = header;
    // Every size is checked before anything is sized from it, and PatternHeight >= 1 keeps the
    // division below defined.
    if (!IsValidFormat(h.Format) || h.PatternHeight < 1 || h.TextureWidth < 0 || h.TextureHeight < 0 ||
        h.TextureCount < 0 || h.TextureWidth > MaxBitmapSide || h.TextureHeight > MaxBitmapSide ||
        h.TextureCount > MaxBitmapSide)
        return false;
    // Rounds the texture height down to whole pattern rows: a height of 100 with patterns 32 high
    // keeps 96 rows.
    FUsed = h.TextureHeight / h.PatternHeight * h.PatternHeight;
    FRowBytes = std::int64_t{h.TextureWidth} * FormatBytes[h.Format];
    // A set may be cut short (its last rows then stay blank), but no
    // bitmap is ever sized from a header the stream could not nearly back,
    // and no set is read whose kept rows a bitmap could not hold.
    const std::int64_t left = stream.Size() - stream.Position();
    // Allows a set cut short by up to about half, plus 64 KiB of slack, while still refusing
    // headers that claim far more bytes than the stream holds.
    return StoredBytes() <= 2 * left + 65536 && TBitmapEx::SizeAllowed(h.TextureWidth, std::int64_t{FUsed} * h.TextureCount);
}

std::int64_t TTextureSetReader::StoredBytes() const {
    // The product is taken in 64 bits because FRowBytes is 64-bit.
    return FRowBytes * FHeader.TextureHeight * FHeader.TextureCount;
}

bool TTextureSetReader::SkipTo(std::int64_t row) {
    if (row < FNextRow) return false;
    // The row buffer is sized only when there is something to skip.
    if (row > FNextRow) FRow.resize(static_cast<std::size_t>(FRowBytes));
    for (; FNextRow < row; ++FNextRow)
        if (FStream->Read(FRow.data(), FRowBytes) != FRowBytes) return false;
    return true;
}

bool TTextureSetReader::ReadRows(std::int32_t texture, std::int32_t row, std::int32_t count, TBitmapEx& dest,
                                 std::int32_t destRow, std::int32_t width) {
    if (count <= 0) return true;
    // row + count and destRow + count are summed in 64 bits so that large counts cannot wrap past
    // the checks.
    if (!FStream || width < 0 || width > FHeader.TextureWidth || row < 0 || row + std::int64_t{count} > FHeader.TextureHeight ||
        texture < 0 || texture >= FHeader.TextureCount || destRow < 0 || destRow + std::int64_t{count} > dest.Height() ||
        width > dest.Width())
        return false;
    // Stored rows are counted across textures: row r of texture t is row t * TextureHeight + r.
    if (!SkipTo(std::int64_t{texture} * FHeader.TextureHeight + row)) return false;
    FRow.resize(static_cast<std::size_t>(FRowBytes));
    const auto format = static_cast<TColorFormatId>(FHeader.Format);
    // FNextRow moves with every row read, so the next call knows where the stream stands.
    for (std::int32_t j = 0; j < count; ++j, ++FNextRow) {
        if (FStream->Read(FRow.data(), FRowBytes) != FRowBytes) return false;
        ConvertLineTo32(FRow.data(), dest.Scanline(destRow + j), width, format);
    }
    return true;
}

bool TTextureSetReader::SkipToEnd() {
    return FStream && SkipTo(std::int64_t{FHeader.TextureHeight} * FHeader.TextureCount);
}

bool ReadTextureSet(TStream& stream, TBitmapEx& bitmap, TTextureSetHeader& header) {
    TTextureSetReader reader;
    if (!reader.Start(stream, header)) return false;
    const std::int32_t used = reader.UsedRows();
    if (!bitmap.SetSize(header.TextureWidth, used * header.TextureCount)) return false;
    // With a width of 0, the rows hold no bytes, so nothing follows the header.
    if (header.TextureWidth == 0) return true;
    // The kept rows of every texture; the rest are read and dropped.
    for (std::int32_t t = 0; t < header.TextureCount; ++t)
        if (!reader.ReadRows(t, 0, used, bitmap, t * used, header.TextureWidth)) return false;
    // Reads past the pad rows of the last texture so that the stream ends up just after the set.
    return reader.SkipToEnd();
}

}  // namespace vx
