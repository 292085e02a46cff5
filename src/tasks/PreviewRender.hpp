// What the preview windows show, drawn into 32-bit bitmaps with the imaging
// code: a texture page over a checkerboard with an optional pattern grid,
// and the nine-line sample of a bitmap font. The windows only copy the
// finished bitmap to the screen.
#pragma once

#include "imaging/BitmapFonts.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstdint>
#include <string>

namespace vx {

// The pixels of pages that no bitmap holds whole: a record decoded as a
// view draws it. A view asks for its rows from the top down, each once.
class TPageRowSource {
public:
    virtual ~TPageRowSource() = default;
    virtual std::int32_t PageCount() const = 0;
    // Blends rows [from, from + canvas height) of the slice of page `page`,
    // columns [0, canvas width), over the canvas by their alpha, as
    // DrawPattern blends a slice of a bitmap of pages; rows past the slice
    // leave the canvas as it is. False when the rows cannot be had.
    virtual bool BlendRows(TBitmapEx& canvas, std::int32_t page, std::int32_t from) = 0;
};

// Pages of stacked textures: a page is sliceHeight rows of `pages` shown
// on a canvas of pageSize. The record preview slices by the rows that
// hold whole cells, so every page is one texture even when the texture
// height is not a multiple of the cell height.
struct TPageView {
    const TBitmapEx* Pages = nullptr;
    TPageRowSource* Rows = nullptr; // instead of Pages: slices decoded as they are drawn
    TPoint2 PageSize;          // the texture size
    std::int32_t SliceHeight = 0;
    TPoint2 CellSize;          // the grid
    std::int32_t PageCount() const;
};

// The pages of a texture set as ReadTextureSet delivers them: one page per
// texture, holding the rows of its whole cells.
TPageView TexturePages(const TBitmapEx& pages, TPoint2 textureSize, TPoint2 cellSize);

// "Texture 1 of 3."
std::string PageLabel(std::int32_t page, std::int32_t count);
// Fills `view` (of viewSize) as the preview windows show page `page`.
// False when the page's rows cannot be had (a damaged record).
bool RenderTexturePage(TBitmapEx& view, TPoint2 viewSize, const TPageView& pages, std::int32_t page, bool grid);
// Rows [top, top + band height) of that view, drawn into `band` (of the
// view's width); only what those rows show is drawn, so a view of a huge
// page costs what the view holds.
bool RenderTexturePageBand(TBitmapEx& band, TPoint2 viewSize, std::int32_t top, const TPageView& pages,
                           std::int32_t page, bool grid);

// Saves that view as a PNG file, drawn and written band by band: a view
// of a page at full size needs no bitmap of the view's size. Views past
// the bitmap cap are allowed up to the page and its frame. The file is
// put in place whole or not at all: a failure leaves what was there.
bool ViewSizeAllowed(TPoint2 viewSize, const TPageView& pages);
bool SaveTexturePageView(const std::string& path, TPoint2 viewSize, const TPageView& pages, std::int32_t page,
                         bool grid);

// Capitals, small letters and digits: SampleText(2) is ABab01.
std::string SampleText(std::int32_t n);
// The longest sample that fits the width, chosen as the font view does.
std::string FontSampleFor(const TBitmapFont& font, std::int32_t width);
void RenderFontSample(TBitmapEx& view, TPoint2 viewSize, const TBitmapFont& font);

}  // namespace vx
