// The image tasks of the manager: proposing sizes for a source image,
// checking the add-image options, building preview textures, adding an
// image as a texture-set record and extracting one as a PNG file. Tasks
// that can fail return an error text, empty on success.
#pragma once

#include "archive/VornexaDb.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstdint>
#include <string>

namespace vx {

constexpr TPoint2 MaxTextureSize = {256, 256};

struct TTextureWaste {
    std::int32_t Textures = 0;
    std::int64_t Waste = 0;
};
TTextureWaste TextureWaste(TPoint2 patternSize, TPoint2 textureSize, std::int32_t patternCount);
TPoint2 BestTextureSize(TPoint2 patternSize, std::int32_t patternCount);

// The add-image dialog's proposal for an image of the given size: square
// frames of a horizontal strip, else the whole image; false when a side
// of the pattern would be 0.
bool GuessSizes(std::int32_t width, std::int32_t height, TPoint2& patternSize, TPoint2& textureSize);
// Hero.PNG gives hero.image.
std::string ImageKeyForFile(const std::string& path);

// Everything an image becomes a record with.
struct TImageOptions {
    std::string SourcePath;
    std::string Key;
    std::uint8_t Format = 5;          // COLOR_A8R8G8B8
    TPoint2 TextureSize{256, 256};
    TPoint2 PatternSize{0, 0};
    std::int32_t Tolerance = 0;       // 0 to 100
    std::uint32_t KeyColor = 0xFF000000u; // colour-value order
    bool Masked = false;
    bool PaddingOn = false;
    std::int32_t Pad = 0;
    TPoint2 CellSize() const { return {PatternSize.X + EffectivePad(), PatternSize.Y + EffectivePad()}; }
    std::int32_t EffectivePad() const { return PaddingOn ? Pad : 0; }
};

extern const char* const OptionsIncorrectText;
extern const char* const NotPowerOfTwoText;
// The dialog's checks against an image of the given size; the options
// message when one fails. A negative pad fails them too.
std::string CheckImageOptions(const TImageOptions& options, std::int32_t imageWidth, std::int32_t imageHeight);
bool TextureSizeIsPowerOfTwo(TPoint2 textureSize);

std::string BuildPreviewTextures(TBitmapEx& target, const TImageOptions& options);
std::string AddImageRecord(TQrex& archive, const TImageOptions& options);
// The same for an image already in memory (the options' source path is not read).
std::string AddBitmapRecord(TQrex& archive, const TBitmapEx& source, const TImageOptions& options);

// An image record's texture pages as stored (format 5 only), one below
// the other, as a PNG file. Writes the texture pages as a PNG file at `relative` below `folder`, never
// through a link (see WriteFileBelow).
std::string ExtractImageRecordTo(const TBlock& record, const std::string& folder, const std::string& relative);
std::string ImageOutputPath(const std::string& recordPath);
// Any stored pixel format: the pages as ReadTextureSet converts them to 32
// bits; format 5 gives the same file as ExtractImageRecordTo.
std::string ExtractImageRecordAsPng(const TBlock& record, const std::string& folder, const std::string& relative);
extern const char* const ExtractImageFailedText;
extern const char* const ImageWriteFailedText;
extern const char* const InvalidFormatText;
extern const char* const SaveImageFailedText;

}  // namespace vx
