#include "tasks/PreviewRender.hpp"

#include "imaging/ImageDrawing.hpp"

#include <algorithm>

namespace vx {

namespace {

constexpr std::uint32_t SquareDark = 0xFF404040u, SquareLight = 0xFF505050u, Background = 0xFF303030u;
constexpr std::uint32_t GridColor = 0xE0E0E0u, White = 0xFFFFFFu, Black = 0x000000u;

void Checkerboard(TBitmapEx& bitmap, std::int32_t square) {
    for (std::int32_t r = 0; r <= bitmap.Height() / square; ++r)
        for (std::int32_t c = 0; c <= bitmap.Width() / square; ++c)
            bitmap.GradientRect({c * square, r * square, c * square + square, r * square + square},
                                Color4((r + c) % 2 == 0 ? SquareDark : SquareLight));
}

// Copies all of `source` into `dest` at (x, y), unblended, cut at dest's edges.
void CopyInto(TBitmapEx& dest, const TBitmapEx& source, std::int32_t x, std::int32_t y) {
    const std::int32_t w = std::min(source.Width(), dest.Width() - x), h = std::min(source.Height(), dest.Height() - y);
    for (std::int32_t j = 0; j < h; ++j) std::copy_n(source.Scanline(j), std::max(w, 0), dest.Scanline(y + j) + x);
}

} // namespace

std::int32_t TPageView::PageCount() const {
    if (!Pages || SliceHeight <= 0) return 0;
    return Pages->Height() / SliceHeight;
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

void RenderTexturePage(TBitmapEx& view, TPoint2 viewSize, const TPageView& pages, std::int32_t page, bool grid) {
    view.SetSize(std::max(viewSize.X, 0), std::max(viewSize.Y, 0));
    view.Fill(Background);
    const TPoint2 size = pages.PageSize;
    if (size.X > 0 && size.Y > 0 && TBitmapEx::SizeAllowed(size.X, size.Y)) {
        TBitmapEx canvas(size.X, size.Y);
        Checkerboard(canvas, 32);
        if (pages.PageCount() > 0) {
            // The page's slice, blended over the squares by its alpha.
            DrawPattern(canvas, *pages.Pages, {size.X, pages.SliceHeight}, 0, 0,
                        std::clamp(page, 0, pages.PageCount() - 1));
        }
        const TPoint2 cell = pages.CellSize;
        if (grid && cell.X > 0 && cell.Y > 0) {
            for (std::int32_t r = 0; r <= size.Y / cell.Y; ++r)
                for (std::int32_t c = 0; c <= size.X / cell.X; ++c)
                    canvas.DrawFrame({c * cell.X, r * cell.Y, c * cell.X + cell.X + 1, r * cell.Y + cell.Y + 1}, GridColor);
        }
        canvas.DrawFrame({0, 0, canvas.Width(), canvas.Height()}, White);
        CopyInto(view, canvas, 1, 1);
    }
    view.DrawFrame({0, 0, view.Width(), view.Height()}, Black);
    ForceOpaque(view); // the screen shows colours only; frames and fills leave no alpha of meaning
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
