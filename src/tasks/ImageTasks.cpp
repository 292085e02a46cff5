/*
 * Proposes texture sizes for a source image, checks the add-image options against it, tiles the
 * image into texture pages for a preview or an archive record, and writes a record's pages out as
 * a PNG file. TextureWaste scores one texture size and BestTextureSize searches power-of-two sizes
 * by that score; GuessSizes feeds it a pattern guessed from the image. Each path that tiles runs
 * CheckImageOptions first: BuildPreviewTextures and AddBitmapRecord call it, and AddImageRecord
 * only loads the file and hands the bitmap to AddBitmapRecord. ExtractImageRecordAsPng passes
 * COLOR_A8R8G8B8 records to ExtractImageRecordTo and converts the other formats itself.
 */
#include "tasks/ImageTasks.hpp"

#include "imaging/VornexaPNG.hpp"
#include "io/FolderFiles.hpp"

#include "tasks/Extras.hpp"
#include "imaging/ImageFx.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaConv.hpp"
#include "imaging/VornexaDef.hpp"
#include "io/AsciiFold.hpp"
#include "io/PathName.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vx {

const char* const OptionsIncorrectText = "One or more options are specified incorrectly.\r\nPlease verify and try again.";
const char* const NotPowerOfTwoText =
    "You texture size is not power of 2, which may cause some weird effects or\r\nprevent your program from "
    "running.\r\nThis is *not* advisable. Are your sure want to do this?";
const char* const ImageWriteFailedText = "Failed writing to Qrex archive.";
const char* const InvalidFormatText = "The image has invalid graphics format.";
const char* const SaveImageFailedText = "Failed to save the image.";
const char* const ExtractImageFailedText = "Failed to extract the o,age. If the image is password-protected,\r\n"
                                           "make sure to set the required password in Security Settings.";

// Returns the textures needed to hold patternCount patterns and the texture pixels left unused.
// Example: pattern 32x32 and texture 64x64 hold 4 per texture, so 10 patterns need 3 textures,
// with waste 3*4096 - 10*1024 = 2048.
TTextureWaste TextureWaste(TPoint2 patternSize, TPoint2 textureSize, std::int32_t patternCount) {
    TTextureWaste result;
    // A pattern side below 1 gives 0 textures and 0 waste.
    if (patternSize.X < 1 || patternSize.Y < 1) return result;
    // The 64-bit product keeps large counts from overflowing, and a texture smaller than the
    // pattern holds 0, which gives 0 textures.
    const std::int64_t perTexture = std::int64_t{textureSize.X / patternSize.X} * (textureSize.Y / patternSize.Y);
    result.Textures = perTexture > 0 ? static_cast<std::int32_t>((patternCount + perTexture - 1) / perTexture) : 0;
    result.Waste = std::int64_t{result.Textures} * textureSize.X * textureSize.Y -
                   std::int64_t{patternCount} * patternSize.X * patternSize.Y;
    return result;
}

// Prefers the fewest textures, then the least waste, then the squarest size. Example: 10 patterns
// of 32x32 fit in one 128x128 or one 256x64 texture with the same 6144 pixels of waste. 128x128
// wins on its skew of 0.
TPoint2 BestTextureSize(TPoint2 patternSize, std::int32_t patternCount) {
    // An exact power of two is kept as it is, and any other side is rounded up.
    const auto up = [](std::int32_t v) { return IsPowerOfTwo(v) ? v : NextPowerOfTwo(v); };
    const std::int32_t pw = up(patternSize.X), ph = up(patternSize.Y);
    // A pattern too large for MaxTextureSize gets its own rounded size, and no search is made.
    if (pw > MaxTextureSize.X || ph > MaxTextureSize.Y) return {pw, ph};
    TPoint2 best = MaxTextureSize;
    TTextureWaste bestWaste = TextureWaste(patternSize, best, patternCount);
    std::int32_t bestSkew = 0;
    // Tries each power of two from the largest side down to the rounded pattern side, halving each
    // time, in both directions.
    for (std::int32_t h = MaxTextureSize.Y; h >= ph; h /= 2) {
        for (std::int32_t w = MaxTextureSize.X; w >= pw; w /= 2) {
            const TTextureWaste waste = TextureWaste(patternSize, {w, h}, patternCount);
            const std::int32_t skew = std::abs(w - h);
            if (waste.Textures < bestWaste.Textures ||
                (waste.Textures == bestWaste.Textures &&
                 (waste.Waste < bestWaste.Waste || (waste.Waste == bestWaste.Waste && skew < bestSkew)))) {
                best = {w, h};
                bestWaste = waste;
                bestSkew = skew;
            }
        }
    }
    return best;
}

bool GuessSizes(std::int32_t width, std::int32_t height, TPoint2& patternSize, TPoint2& textureSize) {
    TPoint2 pattern{width, height};
    // A strip whose width is an exact multiple of its height is read as square frames: 256x64
    // gives 64x64 patterns and a count of 4. Any other image is one pattern.
    if (height < width && height > 0 && width % height == 0) pattern = {height, height};
    if (pattern.X <= 0 || pattern.Y <= 0) return false;
    const std::int32_t count = (width / pattern.X) * (height / pattern.Y);
    patternSize = pattern;
    textureSize = BestTextureSize(pattern, count);
    return true;
}

std::string ImageKeyForFile(const std::string& path) {
    return AsciiLower(WithExtension(BareFileName(path), ".image"));
}

bool TextureSizeIsPowerOfTwo(TPoint2 textureSize) { return IsPowerOfTwo(textureSize.X) && IsPowerOfTwo(textureSize.Y); }

std::string CheckImageOptions(const TImageOptions& o, std::int32_t imageWidth, std::int32_t imageHeight) {
    // The cell is the pattern plus the pad, and the pad counts only when PaddingOn is set.
    // Example: pattern 32x32 with pad 2 gives a 34x34 cell, so each texture side must be at least
    // 34, while the pattern must divide the image exactly.
    const TPoint2 cell = o.CellSize();
    const bool ok = o.EffectivePad() >= 0 && o.PatternSize.X >= 1 && o.PatternSize.Y >= 1 && o.TextureSize.X >= 1 &&
                    o.TextureSize.Y >= 1 && cell.X <= o.TextureSize.X && cell.Y <= o.TextureSize.Y &&
                    o.PatternSize.X <= imageWidth && o.PatternSize.Y <= imageHeight &&
                    imageWidth % o.PatternSize.X == 0 && imageHeight % o.PatternSize.Y == 0 &&
                    IsValidFormat(o.Format);
    return ok ? std::string() : OptionsIncorrectText;
}

namespace {

bool Tile(TBitmapEx& target, const TBitmapEx& source, const TImageOptions& o) {
    return TileImage(target, source, o.TextureSize, o.PatternSize, o.CellSize(), o.Masked, o.KeyColor, o.Tolerance);
}

} // namespace

std::string BuildPreviewTextures(TBitmapEx& target, const TImageOptions& options) {
    TBitmapEx source;
    if (!LoadImageFile(options.SourcePath, source, ifAuto)) return "Failed loading source image.";
    // CheckImageOptions returns only this same text on failure.
    if (!CheckImageOptions(options, source.Width(), source.Height()).empty()) return OptionsIncorrectText;
    TBitmapEx tiled;
    if (!Tile(tiled, source, options)) return OptionsIncorrectText;
    // A round trip through the stored format shows what the format keeps.
    const TLineConverter convert = LineConverterFor(options.Format);
    // One row of the stored format, sized by the format's bytes per pixel and reused for every
    // row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(tiled.Width()) * static_cast<std::size_t>(FormatBytes[options.Format]));
    for (std::int32_t y = 0; y < tiled.Height(); ++y) {
        convert(tiled.Scanline(y), row.data(), tiled.Width());
        // Each row is converted in place and back, so the preview shows what the chosen format
        // loses.
        ConvertLineTo32(row.data(), tiled.Scanline(y), tiled.Width(), static_cast<TColorFormatId>(options.Format));
    }
    // `target` changes only on success; every failure above leaves it untouched.
    target = std::move(tiled);
    return {};
}

std::string AddImageRecord(TQrex& archive, const TImageOptions& options) {
    TBitmapEx source;
    if (!LoadImageFile(options.SourcePath, source, ifAuto)) return "Failed reading source image.";
    return AddBitmapRecord(archive, source, options);
}

std::string AddBitmapRecord(TQrex& archive, const TBitmapEx& source, const TImageOptions& options) {
    // The tiling is never run on sizes that would break it (a negative pad among them).
    if (!CheckImageOptions(options, source.Width(), source.Height()).empty()) return OptionsIncorrectText;
    TTiling tiling;
    // No set larger than a bitmap may hold is stored: every stored set can be previewed.
    if (!tiling.Setup(source, options.TextureSize, options.PatternSize, options.CellSize(), options.Masked,
                      options.KeyColor, options.Tolerance) ||
        !TBitmapEx::SizeAllowed(tiling.Width(), tiling.Height()))
        return ImageWriteFailedText;
    TTextureSetHeader header;
    header.Format = options.Format;
    // The pattern fields hold the padded cell, and the visible fields hold the pattern without its
    // pad.
    header.PatternWidth = options.CellSize().X;
    header.PatternHeight = options.CellSize().Y;
    header.VisibleWidth = options.PatternSize.X;
    header.VisibleHeight = options.PatternSize.Y;
    // The count follows from the source size, which CheckImageOptions has shown to be an exact
    // multiple of the pattern.
    header.PatternCount = (source.Width() / options.PatternSize.X) * (source.Height() / options.PatternSize.Y);
    header.TextureWidth = options.TextureSize.X;
    header.TextureHeight = options.TextureSize.Y;
    header.TextureCount = tiling.Geometry().Textures;
    // Tiled, converted, compressed and written a row at a time: besides the
    // source, the set costs a few megabytes however large it is. A set that
    // cannot be written whole is not stored.
    TTextureSetSource set(header, tiling.Height(), [&](std::int64_t y, std::uint32_t* row) { tiling.Row(y, row); });
    // The largest 32-bit signed value caps the size of a record.
    if (set.Size() > 0x7FFFFFFF) return ImageWriteFailedText;
    if (!archive.WriteRecordFrom(options.Key, set, set.Size(), rtImage, archive.NewRecordDate()))
        return ImageWriteFailedText;
    return {};
}

std::string ImageOutputPath(const std::string& recordPath) { return WithExtension(recordPath, ".png"); }

std::string ExtractImageRecordTo(const TBlock& record, const std::string& folder, const std::string& relative) {
    // A record too short for its header cannot be decoded.
    if (record.Size < TextureSetHeaderSize) return InvalidFormatText;
    const TTextureSetHeader h = DecodeTextureSetHeader(record.Data.get());
    if (h.Format != COLOR_A8R8G8B8) return InvalidFormatText;
    // The pages as stored; a record shorter than its header promises is
    // refused rather than filled with invented rows.
    const std::int64_t height = std::int64_t{h.TextureHeight} * h.TextureCount;
    // Four bytes per pixel, computed in 64 bits, so that a header with large sides cannot overflow
    // the comparison with the record's size. Bytes past the pages are ignored.
    const std::int64_t bytes = std::int64_t{h.TextureWidth} * height * 4;
    if (h.TextureWidth < 1 || h.TextureHeight < 1 || h.TextureCount < 1 ||
        !TBitmapEx::SizeAllowed(h.TextureWidth, height) || bytes > record.Size - TextureSetHeaderSize)
        return InvalidFormatText;
    TBitmapEx bitmap(h.TextureWidth, static_cast<std::int32_t>(height));
    std::memcpy(bitmap.Pixels(), record.Data.get() + TextureSetHeaderSize, static_cast<std::size_t>(bytes));
    // Made in memory, then written below the folder as every extracted file is.
    TMemoryStream png;
    // Level 9 is the strongest zlib compression.
    if (!WritePng(png, bitmap, 9)) return SaveImageFailedText;
    std::string why;
    // The reason in `why` is dropped; the caller gets only SaveImageFailedText.
    if (!WriteFileBelow(folder, relative, png.Memory(), png.Size(), why)) return SaveImageFailedText;
    return {};
}

std::string ExtractImageRecordAsPng(const TBlock& record, const std::string& folder, const std::string& relative) {
    if (record.Size < TextureSetHeaderSize) return "The image has invalid graphics format.";
    const TTextureSetHeader h = DecodeTextureSetHeader(record.Data.get());
    if (h.Format == COLOR_A8R8G8B8) return ExtractImageRecordTo(record, folder, relative);
    // The format is validated before it indexes FormatBytes below.
    if (!IsValidFormat(h.Format)) return "The image has invalid graphics format.";
    // Every stored row of every page, converted to 32 bits: the same
    // picture that a page stored as COLOR_A8R8G8B8 gives.
    const auto format = static_cast<TColorFormatId>(h.Format);
    const std::int64_t height = std::int64_t{h.TextureHeight} * h.TextureCount;
    // Rows are stored back to back, so page after page reads as one tall image of width times the
    // format's bytes per row.
    const std::int64_t rowBytes = std::int64_t{h.TextureWidth} * FormatBytes[format];
    if (h.TextureWidth < 1 || h.TextureHeight < 1 || h.TextureCount < 1 ||
        !TBitmapEx::SizeAllowed(h.TextureWidth, height) || rowBytes * height > record.Size - TextureSetHeaderSize)
        return "The image has invalid graphics format.";
    TBitmapEx bitmap(h.TextureWidth, static_cast<std::int32_t>(height));
    const std::uint8_t* row = record.Data.get() + TextureSetHeaderSize;
    // Each stored row is widened to 32 bits directly into its row of the bitmap.
    for (std::int32_t y = 0; y < height; ++y, row += rowBytes) ConvertLineTo32(row, bitmap.Scanline(y), h.TextureWidth, format);
    TMemoryStream png;
    std::string why;
    if (!WritePng(png, bitmap, 9) || !WriteFileBelow(folder, relative, png.Memory(), png.Size(), why))
        return "Failed to save the image.";
    return {};
}

}  // namespace vx
