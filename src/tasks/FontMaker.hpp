// Font records made from the system's fonts: FreeType renders every code of
// a byte range, each glyph lands in a cell of one common size (baseline on
// one row, horizontal bearing kept) as white with its coverage as alpha,
// and the cells are stored as a texture set after the glyph table. GlyphKit
// and `qrex add-font` both make their records here, so the same options
// give the same bytes. Tasks that can fail return an error text, empty on
// success; nothing is written to an archive on error.
#pragma once

#include "archive/VornexaDb.hpp"
#include "imaging/BitmapFonts.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

constexpr std::int32_t MinFontSize = 4, MaxFontSize = 512;
constexpr std::int32_t MaxOutline = 64, MaxShadowOffset = 64;
constexpr std::int32_t MaxFontPad = 256;
// The largest texture side a font may ask for (the add-image dialog's limit).
constexpr std::int32_t MaxFontTextureSide = 16384;

struct TFontOptions {
    std::string FontFile;            // a font file FreeType opens (.ttf, .otf, .pfb, ...)
    std::int32_t FaceIndex = 0;      // the face within a collection
    std::int32_t Size = 32;          // pixels per em
    std::int32_t FirstChar = 32;     // codes are bytes, read as ISO 8859-1
    std::int32_t Count = 95;
    bool Antialias = true;
    std::int32_t Outline = 0;        // pixels of black drawn around every glyph
    bool Shadow = false;
    TPoint2 ShadowOffset{2, 2};      // pixels right and down
    std::uint32_t ShadowColor = 0xFF000000u; // colour-value order (red in the low byte)
    std::uint8_t Format = COLOR_A8R8G8B8;
    TPoint2 TextureSize{0, 0};       // 0 x 0: the proposal of BestTextureSize
    std::int32_t Pad = 0;            // empty pixels right of and below every cell
};

// A font made from the options: the Font record's bytes and what the
// windows show about it.
struct TMadeFont {
    std::vector<std::uint8_t> Payload;
    TTextureSetHeader Header;         // of the glyph textures
    std::string Family, Style;        // as the font names itself
    std::int32_t MissingGlyphs = 0;   // codes the font has no glyph for (empty cells)
};

// Makes the Font record payload; the error text names what is wrong.
std::string MakeFontRecord(const TFontOptions& options, TMadeFont& font);
// Writes a made font under `key` as a Font record (type 3), replacing a
// record of that key.
std::string WriteFontRecord(TQrex& archive, const std::string& key, const TMadeFont& font);
// Makes the record and writes it. On any error the archive is not
// touched, except that a failed write leaves it as WriteRecord does.
std::string AddFontRecord(TQrex& archive, const std::string& key, const TFontOptions& options,
                          TMadeFont* made = nullptr);

// The family and style names a font file gives itself; an error text when
// FreeType cannot open it.
std::string FontNames(const std::string& file, std::int32_t faceIndex, std::string& family, std::string& style);
// "<family>-<style>-<size>.font" in lower case: dejavu sans-bold-32.font.
std::string FontKeyFor(const std::string& family, const std::string& style, std::int32_t size);

extern const char* const FontWriteFailedText;

}  // namespace vx
