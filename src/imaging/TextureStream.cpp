#include "imaging/TextureStream.hpp"

#include "io/StreamEx.hpp"
#include "imaging/VornexaConv.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vx {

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
    if (stream.Write(bytes, TextureSetHeaderSize) != TextureSetHeaderSize) return false;
    const TLineConverter convert = LineConverterFor(header.Format);
    if (!convert || header.TextureWidth < 0 || (bitmap.Height() > 0 && header.TextureWidth > bitmap.Width())) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(FormatBytes[header.Format]) *
                                  static_cast<std::size_t>(header.TextureWidth));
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
        if (FPosition < TextureSetHeaderSize) {
            take = std::min(count - done, TextureSetHeaderSize - FPosition);
            std::copy_n(FHeader + FPosition, take, out + done);
        } else {
            const std::int64_t y = (FPosition - TextureSetHeaderSize) / FRowBytes;
            const std::int64_t at = (FPosition - TextureSetHeaderSize) % FRowBytes;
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
    if (done < count) return ShortTransfer(done, "the texture set ends at byte " + std::to_string(FPosition));
    ClearError();
    return done;
}

std::int64_t TTextureSetSource::Write(const void*, std::int64_t) {
    return ShortTransfer(0, "a texture set read out cannot be written to");
}

std::int64_t TTextureSetSource::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? FPosition : Size();
    return base + offset == FPosition ? FPosition : -1;
}

std::int64_t TTextureSetSource::Size() { return TextureSetHeaderSize + FRows * FRowBytes; }

bool TTextureSetSource::SetSize(std::int64_t) { return false; }

bool ReadTextureSet(TStream& stream, TBitmapEx& bitmap, TTextureSetHeader& header) {
    std::uint8_t bytes[TextureSetHeaderSize];
    if (stream.Read(bytes, TextureSetHeaderSize) != TextureSetHeaderSize) return false;
    header = DecodeTextureSetHeader(bytes);
    const TTextureSetHeader& h = header;
    if (!IsValidFormat(h.Format) || h.PatternHeight < 1 || h.TextureWidth < 0 || h.TextureHeight < 0 ||
        h.TextureCount < 0 || h.TextureWidth > MaxBitmapSide || h.TextureHeight > MaxBitmapSide ||
        h.TextureCount > MaxBitmapSide)
        return false;
    const auto format = static_cast<TColorFormatId>(h.Format);
    const std::int64_t used = std::int64_t{h.TextureHeight} / h.PatternHeight * h.PatternHeight;
    const std::int64_t height = used * h.TextureCount;
    const std::int64_t rowBytes = std::int64_t{h.TextureWidth} * FormatBytes[format];
    const std::int64_t stored = rowBytes * h.TextureHeight * h.TextureCount;
    // A set may be cut short (its last rows then stay blank), but the
    // bitmap is never sized from a header the stream could not nearly back.
    const std::int64_t left = stream.Size() - stream.Position();
    if (stored > 2 * left + 65536 || !TBitmapEx::SizeAllowed(h.TextureWidth, height)) return false;
    if (!bitmap.SetSize(h.TextureWidth, static_cast<std::int32_t>(height))) return false;

    if (rowBytes == 0) return true;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    std::int32_t out = 0;
    for (std::int32_t t = 0; t < h.TextureCount; ++t) {
        for (std::int32_t j = 0; j < h.TextureHeight; ++j) {
            if (stream.Read(row.data(), rowBytes) != rowBytes) return false;
            if (j < used) ConvertLineTo32(row.data(), bitmap.Scanline(out++), h.TextureWidth, format);
        }
    }
    return true;
}

}  // namespace vx
