#include "tasks/FontMaker.hpp"

#include "io/AsciiFold.hpp"
#include "imaging/ImageFx.hpp"
#include "io/AsciiFold.hpp"
#include "io/StreamEx.hpp"
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vx {

const char* const FontWriteFailedText = "Failed writing to Qrex archive.";

namespace {

// 8-bit coverage of one rendered shape, placed relative to the pen: Left
// pixels right of it and Top rows above the baseline, as FreeType places
// bitmaps.
struct TCoverage {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::uint8_t> Alpha;
    bool Empty() const { return Width == 0 || Height == 0; }
};

// What one code of the range becomes before it is laid into its cell.
struct TRenderedGlyph {
    std::int32_t Advance = 0;
    TCoverage Body;    // the glyph itself, drawn white
    TCoverage Border;  // the glyph grown by the outline width, drawn black under the body
};

// A pixel box relative to the pen, y growing downwards; empty when Right <= Left.
struct TBox {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TBox BoxOf(const TCoverage& c, TPoint2 offset) {
    if (c.Empty()) return {};
    return {c.Left + offset.X, -c.Top + offset.Y, c.Left + offset.X + c.Width, -c.Top + offset.Y + c.Height};
}

// The FreeType objects of one making, released on every path.
class TFreeType {
public:
    TFreeType() = default;
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;
    ~TFreeType() {
        if (Stroker) FT_Stroker_Done(Stroker);
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    FT_Stroker Stroker = nullptr;
};

std::string OpenError(FT_Error error, const TFontOptions& o) {
    if (error == FT_Err_Cannot_Open_Resource) return "Cannot open the font file " + o.FontFile + ".";
    if (error == FT_Err_Invalid_Argument) return o.FontFile + " has no font number " + std::to_string(o.FaceIndex) + ".";
    return o.FontFile + " is not a font file that can be read.";
}

// Copies a rendered FreeType bitmap as 8-bit coverage; false for pixel
// modes that carry no coverage.
bool CoverageFrom(const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top, TCoverage& out) {
    out.Left = left;
    out.Top = top;
    out.Width = static_cast<std::int32_t>(bitmap.width);
    out.Height = static_cast<std::int32_t>(bitmap.rows);
    out.Alpha.assign(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height), 0);
    for (std::int32_t y = 0; y < out.Height; ++y) {
        // A negative pitch stores the rows from the bottom up.
        const std::ptrdiff_t pitch = bitmap.pitch;
        const unsigned char* row =
            bitmap.buffer + (pitch >= 0 ? y * pitch : static_cast<std::ptrdiff_t>(out.Height - 1 - y) * -pitch);
        std::uint8_t* to = out.Alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.Width);
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            for (std::int32_t x = 0; x < out.Width; ++x) to[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            break;
        case FT_PIXEL_MODE_GRAY:
            if (bitmap.num_grays == 256) {
                std::memcpy(to, row, static_cast<std::size_t>(out.Width));
            } else {
                const int levels = std::max(bitmap.num_grays - 1, 1);
                for (std::int32_t x = 0; x < out.Width; ++x)
                    to[x] = static_cast<std::uint8_t>(std::min(255, row[x] * 255 / levels));
            }
            break;
        case FT_PIXEL_MODE_BGRA:
            for (std::int32_t x = 0; x < out.Width; ++x) to[x] = row[4 * x + 3];
            break;
        default:
            return false;
        }
    }
    return true;
}

std::string CheckOptions(const TFontOptions& o) {
    if (o.Size < MinFontSize || o.Size > MaxFontSize)
        return "The font size must be " + std::to_string(MinFontSize) + " to " + std::to_string(MaxFontSize) + " pixels.";
    if (o.FirstChar < 0 || o.FirstChar > 255 || o.Count < 1 || o.Count > 256 - o.FirstChar)
        return "The character range must lie within the codes 0 to 255 and hold at least one code.";
    if (o.Outline < 0 || o.Outline > MaxOutline)
        return "The outline must be 0 to " + std::to_string(MaxOutline) + " pixels.";
    if (o.Shadow && (std::abs(o.ShadowOffset.X) > MaxShadowOffset || std::abs(o.ShadowOffset.Y) > MaxShadowOffset))
        return "The shadow offset must lie within " + std::to_string(MaxShadowOffset) + " pixels.";
    if (o.Pad < 0 || o.Pad > MaxFontPad) return "The padding must be 0 to " + std::to_string(MaxFontPad) + " pixels.";
    if (!IsValidFormat(o.Format)) return "The pixel format is not one that textures are stored in.";
    const bool proposed = o.TextureSize.X == 0 && o.TextureSize.Y == 0;
    if (!proposed && (o.TextureSize.X < 1 || o.TextureSize.Y < 1 || o.TextureSize.X > MaxFontTextureSide ||
                      o.TextureSize.Y > MaxFontTextureSide))
        return "The texture size must be 1 to " + std::to_string(MaxFontTextureSide) + " pixels on each side.";
    return {};
}

std::string NameOrDefault(const char* name, const char* fallback) { return name && *name ? name : fallback; }

std::string Pair(std::int32_t a, std::int32_t b) { return std::to_string(a) + "x" + std::to_string(b); }

// Lays one layer of colour `color` (pixel order, no alpha) with coverage c
// over the straight-alpha pixels of the cell: the usual "over" operator.
void DrawLayer(TBitmapEx& dest, TPoint2 origin, const TCoverage& c, TPoint2 offset, std::uint32_t color) {
    for (std::int32_t y = 0; y < c.Height; ++y) {
        std::uint32_t* row = dest.Scanline(origin.Y - c.Top + offset.Y + y) + (origin.X + c.Left + offset.X);
        const std::uint8_t* alpha = c.Alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.Width);
        for (std::int32_t x = 0; x < c.Width; ++x) {
            const std::uint32_t a = alpha[x];
            if (a == 0) continue;
            const std::uint32_t d = row[x], da = d >> 24;
            if (a == 255 || da == 0) {
                row[x] = (a << 24) | color;
                continue;
            }
            const std::uint32_t under = da * (255 - a);          // the part of dest that shows through, x255
            const std::uint32_t total = a * 255 + under;          // the new alpha, x255
            std::uint32_t out = ((total + 127) / 255) << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t top = (color >> shift) & 0xFF, below = (d >> shift) & 0xFF;
                out |= ((top * a * 255 + below * under + total / 2) / total) << shift;
            }
            row[x] = out;
        }
    }
}

std::string MakeFont(const TFontOptions& o, TMadeFont& made) {
    if (std::string error = CheckOptions(o); !error.empty()) return error;

    TFreeType ft;
    if (FT_Init_FreeType(&ft.Library) != 0) return "The font renderer cannot start.";
    if (const FT_Error error = FT_New_Face(ft.Library, o.FontFile.c_str(), o.FaceIndex, &ft.Face); error != 0)
        return OpenError(error, o);
    FT_Face face = ft.Face;
    // Codes are ISO 8859-1, whose characters are the first 256 of Unicode;
    // a font without a Unicode map (a symbol font) is read by its own codes.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.Size)) != 0)
        return "The font has no glyphs of " + std::to_string(o.Size) + " pixels.";
    if (o.Outline > 0) {
        if (!FT_IS_SCALABLE(face)) return "The font has no outlines to draw an outline around.";
        if (FT_Stroker_New(ft.Library, &ft.Stroker) != 0) return "The font renderer cannot start.";
        FT_Stroker_Set(ft.Stroker, static_cast<FT_Fixed>(o.Outline) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    const FT_Int32 loadFlags = (o.Antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO) |
                               (o.Outline > 0 ? FT_LOAD_NO_BITMAP : 0);
    const FT_Render_Mode renderMode = o.Antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;

    // Codes without a glyph advance as far as a space.
    std::int32_t spaceAdvance = (o.Size + 2) / 4;
    if (const FT_UInt space = FT_Get_Char_Index(face, ' '); space != 0 && FT_Load_Glyph(face, space, loadFlags) == 0)
        spaceAdvance = static_cast<std::int32_t>((face->glyph->advance.x + 32) >> 6);

    // Render the whole range first: the common cell is known only after the last glyph.
    std::vector<TRenderedGlyph> glyphs(static_cast<std::size_t>(o.Count));
    std::int64_t coveragePixels = 0;
    made.MissingGlyphs = 0;
    for (std::int32_t i = 0; i < o.Count; ++i) {
        TRenderedGlyph& g = glyphs[static_cast<std::size_t>(i)];
        const std::int32_t code = o.FirstChar + i;
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0) {
            g.Advance = spaceAdvance;
            ++made.MissingGlyphs;
            continue;
        }
        const std::string failed = "The font's glyph for the code " + std::to_string(code) + " cannot be drawn.";
        if (FT_Load_Glyph(face, index, loadFlags) != 0) return failed;
        FT_GlyphSlot slot = face->glyph;
        if (slot->advance.x < -std::int64_t{MaxFontTextureSide} * 64 || slot->advance.x > std::int64_t{MaxFontTextureSide} * 64)
            return "The font's glyph for the code " + std::to_string(code) + " is larger than any texture.";
        g.Advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
        // The font file decides how large a glyph is; one that could never
        // fit a texture is refused before FreeType renders it.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            const std::int64_t w = ((std::int64_t{box.xMax} - box.xMin) >> 6) + 2 + 2 * o.Outline;
            const std::int64_t h = ((std::int64_t{box.yMax} - box.yMin) >> 6) + 2 + 2 * o.Outline;
            if (w > MaxFontTextureSide || h > MaxFontTextureSide || w * h > MaxBitmapPixels)
                return "The font's glyph for the code " + std::to_string(code) + " is larger than any texture.";
        }
        if (o.Outline > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Glyph border = nullptr;
            if (FT_Get_Glyph(slot, &border) != 0) return failed;
            // Stroking the outer border and filling it gives the glyph grown by the outline width.
            const bool ok = FT_Glyph_StrokeBorder(&border, ft.Stroker, false, true) == 0 &&
                            FT_Glyph_To_Bitmap(&border, renderMode, nullptr, true) == 0;
            if (ok) {
                const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(border);
                if (!CoverageFrom(bitmap->bitmap, bitmap->left, bitmap->top, g.Border)) {
                    FT_Done_Glyph(border);
                    return failed;
                }
            }
            FT_Done_Glyph(border);
            if (!ok) return failed;
        }
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, renderMode) != 0) return failed;
        if (!CoverageFrom(slot->bitmap, slot->bitmap_left, slot->bitmap_top, g.Body)) return failed;
        // Every shape lies inside its cell, so shapes beyond what a texture
        // set may hold can only end in the size error below: stop early.
        coveragePixels += std::int64_t{g.Body.Width} * g.Body.Height + std::int64_t{g.Border.Width} * g.Border.Height;
        if (coveragePixels > 2 * MaxBitmapPixels)
            return "The glyphs of " + std::to_string(o.Size) + " pixels are more than one font record can hold.";
    }

    // The common cell: wide enough for every advance and every inked pixel,
    // from the font's ascender to its descender (or further where a glyph
    // reaches beyond them); every glyph moves right by the same margin
    // when one reaches left of its pen, so their places relative to each
    // other stay FreeType's.
    const TPoint2 shadow = o.Shadow ? o.ShadowOffset : TPoint2{0, 0};
    std::int32_t left = 0, right = 1;
    std::int32_t above = static_cast<std::int32_t>((face->size->metrics.ascender + 63) >> 6);
    std::int32_t below = static_cast<std::int32_t>((-face->size->metrics.descender + 63) >> 6);
    for (const TRenderedGlyph& g : glyphs) {
        right = std::max(right, g.Advance);
        const TCoverage& shape = g.Border.Empty() ? g.Body : g.Border;
        for (const TBox box : {BoxOf(g.Body, {0, 0}), BoxOf(g.Border, {0, 0}),
                               o.Shadow ? BoxOf(shape, shadow) : TBox{}}) {
            if (box.Right <= box.Left) continue;
            left = std::min(left, box.Left);
            right = std::max(right, box.Right);
            above = std::max(above, -box.Top);
            below = std::max(below, box.Bottom);
        }
    }
    const std::int32_t margin = -left;
    const TPoint2 cell{std::max(1, right + margin), std::max(1, above + below)};
    const TPoint2 slot{cell.X + o.Pad, cell.Y + o.Pad};
    const TPoint2 texture = o.TextureSize.X == 0 && o.TextureSize.Y == 0 ? BestTextureSize(slot, o.Count) : o.TextureSize;
    if (slot.X > texture.X || slot.Y > texture.Y)
        return "The glyph cells (" + Pair(slot.X, slot.Y) + " with the padding) do not fit in textures of " +
               Pair(texture.X, texture.Y) + ".";
    const TTileGeometry tiles = TileGeometry(o.Count * cell.X, cell.Y, texture, cell, slot);
    const std::int64_t height = std::int64_t{texture.Y} * tiles.Textures;
    if (!TBitmapEx::SizeAllowed(texture.X, height))
        return "The font needs " + std::to_string(tiles.Textures) + " textures of " + Pair(texture.X, texture.Y) +
               ", more than one font record can hold; choose larger textures or a smaller size.";

    // Each glyph in its cell: cells fill each texture row by row, as the
    // tiling of images does, so glyph i is pattern i of the texture set.
    TBitmapEx textures(texture.X, static_cast<std::int32_t>(height));
    const std::uint32_t shadowColor = SwapRedBlue(o.ShadowColor) & 0xFFFFFFu;
    for (std::int32_t i = 0; i < o.Count; ++i) {
        const TRenderedGlyph& g = glyphs[static_cast<std::size_t>(i)];
        const std::int32_t k = i % tiles.CellsPerTexture;
        const TPoint2 pen{(k % tiles.CellColumns) * slot.X + margin,
                          i / tiles.CellsPerTexture * texture.Y + k / tiles.CellColumns * slot.Y + above};
        const TCoverage& shape = g.Border.Empty() ? g.Body : g.Border;
        if (o.Shadow) DrawLayer(textures, pen, shape, shadow, shadowColor);
        DrawLayer(textures, pen, g.Border, {0, 0}, 0x000000u);
        DrawLayer(textures, pen, g.Body, {0, 0}, 0xFFFFFFu);
    }

    TTextureSetHeader& header = made.Header;
    header = {};
    header.Format = o.Format;
    header.PatternWidth = slot.X;
    header.PatternHeight = slot.Y;
    header.VisibleWidth = cell.X;
    header.VisibleHeight = cell.Y;
    header.PatternCount = o.Count;
    header.TextureWidth = texture.X;
    header.TextureHeight = texture.Y;
    header.TextureCount = tiles.Textures;

    // The payload is sized once: growing it row by row would copy it over and over.
    const std::int64_t total = 16 + std::int64_t{8} * o.Count + TextureSetHeaderSize +
                               std::int64_t{texture.X} * height * FormatBytes[o.Format];
    if (total > 0x7FFFFFFF) return "The font is larger than one record can hold.";
    TMemoryStream stream(std::vector<std::uint8_t>(static_cast<std::size_t>(total)));
    try {
        StreamWriteInt(stream, o.FirstChar);
        StreamWriteInt(stream, 0); // eight bytes that readers skip
        StreamWriteInt(stream, 0);
        StreamWriteInt(stream, o.Count);
        for (const TRenderedGlyph& g : glyphs) {
            StreamWriteInt(stream, g.Advance);
            StreamWriteInt(stream, cell.Y);
        }
    } catch (const EStreamError&) {
        return "Not enough memory for the font.";
    }
    if (!WriteTextureSet(stream, textures, header) || stream.Position() != total) return "Not enough memory for the font.";
    made.Payload = stream.TakeBytes();
    made.Family = NameOrDefault(face->family_name, "font");
    made.Style = NameOrDefault(face->style_name, "regular");
    return {};
}

} // namespace

std::string MakeFontRecord(const TFontOptions& options, TMadeFont& font) {
    try {
        return MakeFont(options, font);
    } catch (const std::bad_alloc&) {
        return "Not enough memory for the font.";
    }
}

std::string WriteFontRecord(TQrex& archive, const std::string& key, const TMadeFont& font) {
    if (key.empty()) return "The record key is empty.";
    if (font.Payload.empty() ||
        !archive.WriteRecord(key, font.Payload.data(), static_cast<std::int32_t>(font.Payload.size()), rtFont))
        return FontWriteFailedText;
    return {};
}

std::string AddFontRecord(TQrex& archive, const std::string& key, const TFontOptions& options, TMadeFont* made) {
    if (key.empty()) return "The record key is empty.";
    TMadeFont font;
    if (std::string error = MakeFontRecord(options, font); !error.empty()) return error;
    if (std::string error = WriteFontRecord(archive, key, font); !error.empty()) return error;
    if (made) *made = std::move(font);
    return {};
}

std::string FontNames(const std::string& file, std::int32_t faceIndex, std::string& family, std::string& style) {
    TFontOptions o;
    o.FontFile = file;
    o.FaceIndex = faceIndex;
    TFreeType ft;
    if (FT_Init_FreeType(&ft.Library) != 0) return "The font renderer cannot start.";
    if (const FT_Error error = FT_New_Face(ft.Library, file.c_str(), faceIndex, &ft.Face); error != 0)
        return OpenError(error, o);
    family = NameOrDefault(ft.Face->family_name, "font");
    style = NameOrDefault(ft.Face->style_name, "regular");
    return {};
}

std::string FontKeyFor(const std::string& family, const std::string& style, std::int32_t size) {
    return AsciiLower(family + "-" + style + "-" + std::to_string(size) + ".font");
}

}  // namespace vx
