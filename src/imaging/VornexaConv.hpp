// Stored pixel formats of texture sets and the conversions between them
// and 32-bit pixels (0xAARRGGBB), plus the colour routines the imaging
// code shares and the colour-key alpha mask.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vx {

enum TColorFormatId : std::uint8_t {
    COLOR_R3G3B2 = 0,
    COLOR_R5G6B5 = 1,
    COLOR_X8R8G8B8 = 2,
    COLOR_X1R5G5B5 = 3,
    COLOR_X4R4G4B4 = 4,
    COLOR_A8R8G8B8 = 5,
    COLOR_A1R5G5B5 = 6,
    COLOR_A4R4G4B4 = 7,
    COLOR_A8R3G3B2 = 8,
    COLOR_A2R2G2B2 = 9,
    COLOR_A8 = 10,
};
constexpr int ColorFormatCount = 11;

extern const std::array<std::int32_t, ColorFormatCount> FormatBytes;
extern const std::array<std::array<std::uint8_t, 4>, ColorFormatCount> FormatChannelBits; // blue, green, red, alpha
extern const std::array<std::uint32_t, 9> ChannelMask;
extern const std::array<std::array<std::uint8_t, 256>, 9> ChannelExpand;

bool IsValidFormat(int format);
// The display name; "COLOR_UNKNOWN" outside 0 to 10.
std::string FormatName(int format);
// The seven formats the add-image dialog offers, in list order.
extern const std::array<TColorFormatId, 7> FormatListCodes;

using TLineConverter = void (*)(const std::uint32_t* source, std::uint8_t* dest, std::int32_t count);
TLineConverter LineConverterFor(int format);
void ConvertLineTo32(const std::uint8_t* source, std::uint32_t* dest, std::int32_t count, TColorFormatId format);
std::uint32_t DecodePixel(const std::uint8_t* source, TColorFormatId format);

struct TRealColor {
    double Channels[4];
};

std::uint32_t SwapRedBlue(std::uint32_t color);
TRealColor UnpackColor(std::uint32_t color);
std::uint32_t PackColor(const TRealColor& color);
double CosineRamp(double x);

// Alpha from a transparent colour (keyColor in pixel order): the key gets 0,
// colours within the tolerance fade in along a cosine ramp, all others 255.
void MaskLineByKey(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count, std::int32_t tolerance,
                   std::uint32_t keyColor);

}  // namespace vx
