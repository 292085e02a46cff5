// Choosing a loader by file name, loading any supported image into a
// 32-bit bitmap, and saving a bitmap as PNG.
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <cstdint>
#include <string>

namespace vx {

enum TImageFileKind : std::uint8_t { ifBitmap = 0, ifTarga = 1, ifJpeg = 2, ifPng = 3, ifAuto = 4 };

TImageFileKind ImageKindOfFile(const std::string& path);
// A failed load leaves the bitmap as it was.
bool LoadImageFile(const std::string& path, TBitmapEx& bitmap, int kind = ifAuto);
bool LoadBmp(const std::string& path, TBitmapEx& bitmap);
// PNG at zlib level 9.
bool SaveImageFile(const std::string& path, const TBitmapEx& bitmap);

}  // namespace vx
