// Finding pattern N in a bitmap of equal patterns, clipping it against a
// destination and blending it there, with an opacity or a vertical tint.
// Tint colours are in colour-value order (0xAABBGGRR) with their alpha.
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <cstdint>

namespace vx {

TRect2 PatternRect(const TBitmapEx& bitmap, TPoint2 patternSize, std::int32_t index);
bool ClipPatternRect(std::int32_t& x, std::int32_t& y, TRect2& srcRect, TPoint2 destSize);
void BlendRect(TBitmapEx& dest, const TBitmapEx& source, TPoint2 destPoint, const TRect2& srcRect, std::int32_t opacity);
void BlendRectGradient(TBitmapEx& dest, const TBitmapEx& source, TPoint2 destPoint, const TRect2& srcRect,
                       std::uint32_t topColor, std::uint32_t bottomColor);
void DrawPatternAlpha(TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t x, std::int32_t y,
                      std::int32_t index, std::int32_t opacity);
void DrawPattern(TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t x, std::int32_t y,
                 std::int32_t index);
void DrawPatternGradient(TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t x, std::int32_t y,
                         std::int32_t index, std::uint32_t topColor, std::uint32_t bottomColor);

}  // namespace vx
