#include "tasks/PreviewRender.hpp"

#include "imaging/ImageDrawing.hpp"
#include "imaging/VornexaPNG.hpp"
#include "io/FileSet.hpp"

#include <algorithm>

namespace vx {

namespace {

constexpr std::uint32_t SquareDark = 0xFF404040u, SquareLight = 0xFF505050u, Background = 0xFF303030u;
constexpr std::uint32_t GridColor = 0xE0E0E0u, White = 0xFFFFFFu, Black = 0x000000u;
// A view is a picture to look at, not to keep: on the repeats of a
// checkerboard zlib's lighter levels are many times faster (level 4 five
// times level 6, level 9 thirty times) for files a few per cent larger.
constexpr int ViewPngLevel = 4;

void Checkerboard(TBitmapEx& bitmap, std::int32_t square) {
    for (std::int32_t r = 0; r <= bitmap.Height() / square; ++r)
        for (std::int32_t c = 0; c <= bitmap.Width() / square; ++c)
            bitmap.GradientRect({c * square, r * square, c * square + square, r * square + square},
                                Color4((r + c) % 2 == 0 ? SquareDark : SquareLight));
}

// The squares of a checkerboard whose row `top` is the bitmap's first row.
void CheckerboardFrom(TBitmapEx& bitmap, std::int32_t top, std::int32_t square) {
    const std::int32_t first = top / square, last = (top + bitmap.Height() - 1) / square;
    for (std::int32_t r = first; r <= last; ++r) {
        const std::int32_t y = r * square - top;
        for (std::int32_t c = 0; c <= (bitmap.Width() - 1) / square; ++c) {
            const std::uint32_t color = (r + c) % 2 == 0 ? SquareDark : SquareLight;
            const std::int32_t x = c * square;
            bitmap.GradientRect({x, y, x + square, y + square}, Color4(color));
        }
    }
}

// Copies all of `source` into `dest` at (x, y), unblended, cut at dest's edges.
void CopyInto(TBitmapEx& dest, const TBitmapEx& source, std::int32_t x, std::int32_t y) {
    const std::int32_t w = std::min(source.Width(), dest.Width() - x);
    for (std::int32_t j = std::max(0, -y); j < source.Height() && y + j < dest.Height(); ++j)
        std::copy_n(source.Scanline(j), std::max(w, 0), dest.Scanline(y + j) + x);
}

} // namespace

std::int32_t TPageView::PageCount() const {
    if (SliceHeight <= 0) return 0;
    if (Rows) return Rows->PageCount();
    return Pages ? Pages->Height() / SliceHeight : 0;
}

TPageView TexturePages(const TBitmapEx& pages, TPoint2 textureSize, TPoint2 cellSize) {
    TPageView view;
    view.Pages = &pages;
    view.PageSize = textureSize;
    view.CellSize = cellSize;
    // A header with a texture or cell height of 0 has no pages.
    view.SliceHeight = cellSize.Y > 0 ? textureSize.Y / cellSize.Y * cellSize.Y : 0;
    return view;
}

std::string PageLabel(std::int32_t page, std::int32_t count) {
    return "Texture " + std::to_string(page + 1) + " of " + std::to_string(count) + ".";
}

bool RenderTexturePage(TBitmapEx& view, TPoint2 viewSize, const TPageView& pages, std::int32_t page, bool grid) {
    if (!view.SetSize(std::max(viewSize.X, 0), std::max(viewSize.Y, 0))) {
        view.SetSize(0, 0);
        return false;
    }
    return RenderTexturePageBand(view, viewSize, 0, pages, page, grid);
}

bool RenderTexturePageBand(TBitmapEx& band, TPoint2 viewSize, std::int32_t top, const TPageView& pages,
                           std::int32_t page, bool grid) {
    band.Fill(Background);
    const TPoint2 size = pages.PageSize;
    // The page sits at (1, 1) of the view, cut at the view's edges; only the
    // part of it in this band is drawn, into a canvas of that part alone,
    // whose first row is page row `from`.
    const std::int32_t visibleWidth = std::min(size.X, viewSize.X - 1);
    const std::int32_t from = std::max(top - 1, 0);
    const std::int32_t to = std::min({size.Y, viewSize.Y - 1, top + band.Height() - 1});
    if (size.X > 0 && size.Y > 0 && visibleWidth > 0 && to > from) {
        TBitmapEx canvas;
        if (!canvas.SetSize(visibleWidth, to - from)) return false;
        CheckerboardFrom(canvas, from, 32);
        if (const std::int32_t count = pages.PageCount(); count > 0) {
            // The page's slice, blended over the squares by its alpha.
            const std::int32_t shown = std::clamp(page, 0, count - 1);
            if (pages.Rows) {
                if (!pages.Rows->BlendRows(canvas, shown, from)) return false;
            } else {
                DrawPattern(canvas, *pages.Pages, {size.X, pages.SliceHeight}, 0, -from, shown);
            }
        }
        const TPoint2 cell = pages.CellSize;
        if (grid && cell.X > 0 && cell.Y > 0) {
            // Only the cells that reach into the canvas.
            const std::int32_t firstRow = std::max(from - 1, 0) / cell.Y, lastRow = std::min(size.Y / cell.Y, to / cell.Y);
            const std::int32_t lastColumn = std::min(size.X / cell.X, visibleWidth / cell.X);
            for (std::int32_t r = firstRow; r <= lastRow; ++r)
                for (std::int32_t c = 0; c <= lastColumn; ++c)
                    canvas.DrawFrame({c * cell.X, r * cell.Y - from, c * cell.X + cell.X + 1, r * cell.Y + cell.Y + 1 - from},
                                     GridColor);
        }
        canvas.DrawFrame({0, -from, size.X, size.Y - from}, White);
        CopyInto(band, canvas, 1, 1 + from - top);
    }
    band.DrawFrame({0, -top, viewSize.X, viewSize.Y - top}, Black);
    ForceOpaque(band); // the screen shows colours only; frames and fills leave no alpha of meaning
    return true;
}

bool ViewSizeAllowed(TPoint2 viewSize, const TPageView& pages) {
    if (viewSize.X <= 0 || viewSize.Y <= 0) return false;
    if (TBitmapEx::SizeAllowed(viewSize.X, viewSize.Y)) return true;
    return viewSize.X <= std::int64_t{pages.PageSize.X} + 2 && viewSize.Y <= std::int64_t{pages.PageSize.Y} + 2;
}

bool SaveTexturePageView(const std::string& path, TPoint2 viewSize, const TPageView& pages, std::int32_t page,
                         bool grid) {
    if (!ViewSizeAllowed(viewSize, pages)) return false;
    // Bands of a few megabytes: as many rows as fit, at most 256.
    const auto band = static_cast<std::int32_t>(std::clamp<std::int64_t>((4 << 20) / viewSize.X, 1, 256));
    const auto write = [&](TStream& out) {
        return WritePngBands(out, viewSize.X, viewSize.Y, band, ViewPngLevel, [&](TBitmapEx& bitmap, std::int32_t top, std::int32_t) {
            return RenderTexturePageBand(bitmap, viewSize, top, pages, page, grid);
        });
    };
    TFileSet files;
    return files.AddFrom(path, write).empty() && files.Commit().empty();
}

std::string SampleText(std::int32_t n) {
    const std::int32_t letters = std::clamp(n, 0, 26), digits = std::clamp(n / 2 + 1, 0, 10);
    std::string text;
    for (std::int32_t i = 0; i < letters; ++i) text += static_cast<char>('A' + i);
    for (std::int32_t i = 0; i < letters; ++i) text += static_cast<char>('a' + i);
    for (std::int32_t i = 0; i < digits; ++i) text += static_cast<char>('0' + i);
    return text;
}

std::string FontSampleFor(const TBitmapFont& font, std::int32_t width) {
    std::int32_t n = 1;
    while (n <= 26 && font.TextWidth(SampleText(n + 1)) < width) ++n;
    return SampleText(n);
}

void RenderFontSample(TBitmapEx& view, TPoint2 viewSize, const TBitmapFont& font) {
    view.SetSize(std::max(viewSize.X, 0), std::max(viewSize.Y, 0));
    Checkerboard(view, 24);
    const std::string sample = FontSampleFor(font, view.Width());
    // Metrics come from the record and may be anything: positions are computed wide and
    // clamped, and a sample wider or taller than the view simply draws clipped.
    const std::int64_t x0 = (std::int64_t{view.Width()} - font.TextWidth(sample)) / 2;
    const std::int64_t line = font.TextHeight(sample);
    const std::int64_t y0 = (std::int64_t{view.Height()} - line) / 2;
    static const std::uint32_t colors[9][2] = {
        {0x00FFFFFF, 0x7FFF0000}, {0xFF3F7FFF, 0xFF0000FF}, {0xFFFF0000, 0xFFFFFFFF},
        {0xFF0000FF, 0xFF00FFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFF0000FF},
        {0xFF00FF00, 0xFFFFFFFF}, {0xFF000000, 0xFFFF00FF}, {0x7F0000FF, 0x00000000}};
    for (std::int32_t k = -4; k <= 4; ++k) {
        const auto& c = colors[k + 4];
        const std::int32_t x = ClampToInt32(x0), y = ClampToInt32(y0 + k * line);
        if (k == 0)
            font.TextOutSolid(sample, view, x, y, c[0]);
        else
            font.TextOut(sample, view, x, y, c[0], c[1]);
    }
    view.DrawFrame({0, 0, view.Width(), view.Height()}, Black);
    ForceOpaque(view);
}

}  // namespace vx
