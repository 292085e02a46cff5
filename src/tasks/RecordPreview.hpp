// A record as the record preview shows it: the Info texts, and the texture
// pages of an image or the font of a font record.
#pragma once

#include "tasks/PreviewRender.hpp"
#include "archive/VornexaDb.hpp"
#include "imaging/BitmapFonts.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace vx {

struct TRecordPreview {
    // Key, Type, Original size, Physical size, Date, Checksum, then the six
    // texture-set lines (Internal format to Visible size).
    std::array<std::string, 12> InfoLines;
    std::uint32_t RecordType = 0;
    TBitmapEx Pages;
    TPoint2 TextureSize, PatternSize;
    TBitmapFont Font;

    TRecordPreview();
    // False when the key is missing or the record, its texture set or its
    // font cannot be read; the upper Info lines keep the last record read.
    bool Load(TQrex& archive, const std::string& key);
    TPageView PageView() const;
    void ClearImageInfo();
};

extern const char* const PreviewFailedText;

// Why a payload stored under `type` could not be shown as such: an image
// that is no texture set, a font that is no bitmap font. Empty for those
// that read back, and for every other type.
std::string PayloadError(std::uint32_t type, const std::uint8_t* data, std::int32_t size);

}  // namespace vx
