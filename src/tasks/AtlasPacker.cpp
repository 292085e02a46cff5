/*
 * Packs rectangles onto as few pages as it can, each as small as it can. PackRectangles checks
 * every size against the largest page, orders the rectangles long side first, then asks TPacker
 * for the smallest single page that takes them all; when none does, it fills one largest page,
 * records it and repeats with what is left. TPacker judges each page size by packing every item
 * into a fresh bin, either TMaxRectsBin, which tracks free rectangles scored by the chosen
 * heuristic, or TSkylineBin, which tracks a top outline. Spacing travels inside each item's size
 * and is taken off again when a page is measured.
 */
#include "tasks/AtlasPacker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vx {

// The order PackHeuristicFromName searches in.
const TPackHeuristic AllPackHeuristics[4] = {TPackHeuristic::BestShortSideFit, TPackHeuristic::BestAreaFit,
                                             TPackHeuristic::BottomLeft, TPackHeuristic::Skyline};

const char* PackHeuristicName(TPackHeuristic heuristic) {
    switch (heuristic) {
    case TPackHeuristic::BestShortSideFit: return "best-short-side";
    case TPackHeuristic::BestAreaFit: return "best-area";
    case TPackHeuristic::BottomLeft: return "bottom-left";
    case TPackHeuristic::Skyline: return "skyline";
    }
    // A value outside the four cases gets the default heuristic's name.
    return "best-short-side";
}

// The match is exact and case-sensitive; on failure heuristic is left unchanged.
bool PackHeuristicFromName(const std::string& name, TPackHeuristic& heuristic) {
    for (const TPackHeuristic h : AllPackHeuristics)
        if (name == PackHeuristicName(h)) {
            heuristic = h;
            return true;
        }
    return false;
}

namespace {

struct TArea {
    std::int32_t X, Y, W, H;
    friend bool operator==(const TArea&, const TArea&) = default;
};

bool Intersects(const TArea& a, const TArea& b) {
    // Strict comparisons: rectangles that only share an edge do not intersect, so a free rectangle
    // that merely touches a placed one is not split.
    return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

// Inclusive, so an identical rectangle counts as contained.
bool Contains(const TArea& outer, const TArea& inner) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.W <= outer.X + outer.W &&
           inner.Y + inner.H <= outer.Y + outer.H;
}

struct TScore {
    std::int64_t A = std::numeric_limits<std::int64_t>::max(), B = std::numeric_limits<std::int64_t>::max();
    // Lower is better, by A first and then B; the default of the largest values loses to any real
    // score, and an equal score never replaces an earlier one.
    bool Better(const TScore& o) const { return A < o.A || (A == o.A && B < o.B); }
};

// The maximal free rectangles of one page: every placement cuts the free
// rectangles it overlaps into the parts left around it.
class TMaxRectsBin {
public:
    TMaxRectsBin(std::int32_t width, std::int32_t height, TPackHeuristic heuristic) : FHeuristic(heuristic) {
        // The whole page starts as one free rectangle.
        FFree.push_back({0, 0, width, height});
    }

    // Each free rectangle is tried with the item upright and, when allowed and not square, turned;
    // the best score wins. place.Page is 0 here, and the caller assigns the real page.
    bool Insert(std::int32_t w, std::int32_t h, bool allowRotation, TPackPlace& place) {
        TScore best;
        bool found = false;
        for (const TArea& f : FFree) {
            if (w <= f.W && h <= f.H) {
                const TScore s = Score(f, w, h);
                if (s.Better(best)) {
                    best = s;
                    place = {0, f.X, f.Y, false};
                    found = true;
                }
            }
            if (allowRotation && w != h && h <= f.W && w <= f.H) {
                const TScore s = Score(f, h, w);
                if (s.Better(best)) {
                    best = s;
                    place = {0, f.X, f.Y, true};
                    found = true;
                }
            }
        }
        if (!found) return false;
        // The occupied area takes the exchanged sides when the winning place is turned.
        Occupy({place.X, place.Y, place.Rotated ? h : w, place.Rotated ? w : h});
        return true;
    }

private:
    TScore Score(const TArea& f, std::int32_t w, std::int32_t h) const {
        // Example for the short-side rule: a free 100x50 with an item 90x30 leaves 10 and 20,
        // scoring {10,20}.
        const std::int64_t leftW = f.W - w, leftH = f.H - h;
        switch (FHeuristic) {
        case TPackHeuristic::BestAreaFit:
            return {std::int64_t{f.W} * f.H - std::int64_t{w} * h, std::min(leftW, leftH)};
        // Bottom-left ranks by where the item's bottom edge ends, then by its left edge.
        case TPackHeuristic::BottomLeft: return {std::int64_t{f.Y} + h, f.X};
        // BestShortSideFit and any other value score by the shorter leftover side, then the
        // longer.
        default: return {std::min(leftW, leftH), std::max(leftW, leftH)};
        }
    }

    // Each free rectangle that the placed area touches is replaced by up to four maximal strips
    // left, right, above and below it; these strips may overlap one another.
    void Occupy(const TArea& r) {
        FNew.clear();
        for (std::size_t i = 0; i < FFree.size();) {
            const TArea f = FFree[i];
            if (!Intersects(f, r)) {
                ++i;
                continue;
            }
            // Example: free {0,0,100,100} minus placed {0,0,30,20} leaves right {30,0,70,100} and
            // below {0,20,100,80}, with nothing left or above.
            if (r.X > f.X) FNew.push_back({f.X, f.Y, r.X - f.X, f.H});
            if (r.X + r.W < f.X + f.W) FNew.push_back({r.X + r.W, f.Y, f.X + f.W - r.X - r.W, f.H});
            if (r.Y > f.Y) FNew.push_back({f.X, f.Y, f.W, r.Y - f.Y});
            if (r.Y + r.H < f.Y + f.H) FNew.push_back({f.X, r.Y + r.H, f.W, f.Y + f.H - r.Y - r.H});
            // Swap-remove: i is not advanced, because the rectangle moved into slot i has not been
            // checked yet; FFree's order is not kept.
            FFree[i] = FFree.back();
            FFree.pop_back();
        }
        // The untouched rectangles contain no other (they did not before),
        // and a new piece lies inside a split one, so it cannot contain an
        // untouched one either: only the new pieces need pruning.
        const std::size_t untouched = FFree.size();
        for (std::size_t a = 0; a < FNew.size(); ++a) {
            bool redundant = false;
            for (std::size_t i = 0; i < untouched && !redundant; ++i) redundant = Contains(FFree[i], FNew[a]);
            for (std::size_t b = 0; b < FNew.size() && !redundant; ++b)
                redundant = b != a && Contains(FNew[b], FNew[a]) && (FNew[b] != FNew[a] || b < a);
            if (!redundant) FFree.push_back(FNew[a]);
        }
    }

    TPackHeuristic FHeuristic;
    // FNew is cleared at the start of each Occupy and holds only the pieces cut in that call.
    std::vector<TArea> FFree, FNew;
};

// The top outline of what is placed; a rectangle goes where its top edge
// ends lowest, then leftmost.
class TSkylineBin {
public:
    // The outline starts as one segment at height 0 across the full width; the heuristic argument
    // is not used.
    TSkylineBin(std::int32_t width, std::int32_t height, TPackHeuristic) : FWidth(width), FHeight(height) {
        FLine.push_back({0, 0, width});
    }

    bool Insert(std::int32_t w, std::int32_t h, bool allowRotation, TPackPlace& place) {
        TScore best;
        std::size_t bestNode = 0;
        bool found = false;
        // Scores by where the item's top ends (y plus its height), then by x, so the lowest
        // resulting top wins and the left one on ties.
        const auto consider = [&](std::size_t i, std::int32_t cw, std::int32_t ch, bool rotated) {
            const std::int32_t y = RestingHeight(i, cw, ch);
            if (y < 0) return;
            const TScore s{std::int64_t{y} + ch, FLine[i].X};
            if (!s.Better(best)) return;
            best = s;
            bestNode = i;
            place = {0, FLine[i].X, y, rotated};
            found = true;
        };
        for (std::size_t i = 0; i < FLine.size(); ++i) {
            consider(i, w, h, false);
            if (allowRotation && w != h) consider(i, h, w, true);
        }
        if (!found) return false;
        // Raise gets the exchanged height and width when the winning place is turned.
        Raise(bestNode, place.X, place.Y + (place.Rotated ? w : h), place.Rotated ? h : w);
        return true;
    }

private:
    // One segment of the outline: from X, W wide, at height Y; the segments lie left to right
    // without gaps across the page.
    struct TNode {
        std::int32_t X, Y, W;
    };

    // Where a rectangle starting at node i comes to rest; -1 when it does not fit.
    std::int32_t RestingHeight(std::size_t i, std::int32_t w, std::int32_t h) const {
        // Width is checked first; the loop then walks right over the segments the item spans and
        // rests it on the highest. It stays in range because the segments cover the page width.
        // Example: segments {0,0,50} and {50,10,50} with an item 60 wide from segment 0 give 10.
        if (FLine[i].X + w > FWidth) return -1;
        std::int32_t y = 0;
        for (std::int32_t left = w; left > 0; ++i) {
            y = std::max(y, FLine[i].Y);
            if (y + h > FHeight) return -1;
            left -= FLine[i].W;
        }
        return y;
    }

    // Inserts the new top at i, then trims the following segments it covers: partly covered ones
    // start after it and wholly covered ones are removed; finally neighbours of equal height
    // merge.
    void Raise(std::size_t i, std::int32_t x, std::int32_t top, std::int32_t w) {
        FLine.insert(FLine.begin() + static_cast<std::ptrdiff_t>(i), TNode{x, top, w});
        for (std::size_t j = i + 1; j < FLine.size();) {
            const std::int32_t cover = x + w - FLine[j].X;
            if (cover <= 0) break;
            FLine[j].X += cover;
            FLine[j].W -= cover;
            // A segment with width left ends the trimming, since every later one starts further
            // right.
            if (FLine[j].W > 0) break;
            FLine.erase(FLine.begin() + static_cast<std::ptrdiff_t>(j));
        }
        // Merging keeps one segment where several would rest an item at the same height.
        for (std::size_t j = 0; j + 1 < FLine.size();) {
            if (FLine[j].Y == FLine[j + 1].Y) {
                FLine[j].W += FLine[j + 1].W;
                FLine.erase(FLine.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            } else {
                ++j;
            }
        }
    }

    std::int32_t FWidth, FHeight;
    std::vector<TNode> FLine;
};

// Index is the rectangle's position in the caller's sizes, carried through the sort.
struct TItem {
    std::int32_t W, H;  // with the spacing added
    std::size_t Index;
};

// The largest power of two not above v, and 1 for v below 2; comparing against v / 2 keeps p from
// overflowing. Example: 3000 gives 2048.
std::int32_t FloorPowerOfTwo(std::int32_t v) {
    std::int32_t p = 1;
    while (p <= v / 2) p *= 2;
    return p;
}

// 1 for v of 1 or less, v itself when IsPowerOfTwo accepts it, else NextPowerOfTwo of v.
std::int32_t CeilPowerOfTwo(std::int32_t v) { return v <= 1 ? 1 : (IsPowerOfTwo(v) ? v : NextPowerOfTwo(v)); }

class TPacker {
public:
    // How many of the best widths get the finer height search.
    static constexpr std::size_t RefinedWidths = 2;

    // Square takes the smaller side first, then power-of-two rounds down; example: 3000 by 5000
    // with both set gives 2048 by 2048.
    TPacker(const TPackSettings& settings) : S(settings) {
        FMaxW = S.MaxWidth;
        FMaxH = S.MaxHeight;
        if (S.Square) FMaxW = FMaxH = std::min(FMaxW, FMaxH);
        if (S.PowerOfTwo) {
            FMaxW = FloorPowerOfTwo(FMaxW);
            FMaxH = FloorPowerOfTwo(FMaxH);
        }
    }

    bool Fits(TPoint2 size) const {
        // Sizes here exclude spacing, which the bin adds back to the page.
        return (size.X <= FMaxW && size.Y <= FMaxH) || (S.AllowRotation && size.Y <= FMaxW && size.X <= FMaxH);
    }

    // Places every item on a page of w x h, or none (false).
    bool PackAll(const std::vector<TItem>& items, std::int32_t w, std::int32_t h, std::vector<TPackPlace>& places) const {
        return S.Heuristic == TPackHeuristic::Skyline ? PackInto<TSkylineBin>(items, w, h, places, true)
                                                      : PackInto<TMaxRectsBin>(items, w, h, places, true);
    }

    // Places what fits on a page of w x h; the rest keep page -1.
    void PackSome(const std::vector<TItem>& items, std::int32_t w, std::int32_t h, std::vector<TPackPlace>& places) const {
        if (S.Heuristic == TPackHeuristic::Skyline)
            PackInto<TSkylineBin>(items, w, h, places, false);
        else
            PackInto<TMaxRectsBin>(items, w, h, places, false);
    }

    // The page size that the placed items need, rounded as the settings ask.
    TPoint2 PageSize(const std::vector<TItem>& items, const std::vector<TPackPlace>& places) const {
        // Each extent includes the trailing spacing its item carries, so that is taken off;
        // unplaced items (page below 0) are skipped and the size is at least 1x1.
        std::int32_t w = 1, h = 1;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (places[i].Page < 0) continue;
            const std::int32_t iw = places[i].Rotated ? items[i].H : items[i].W;
            const std::int32_t ih = places[i].Rotated ? items[i].W : items[i].H;
            w = std::max(w, places[i].X + iw - S.Spacing);
            h = std::max(h, places[i].Y + ih - S.Spacing);
        }
        if (S.PowerOfTwo) {
            w = CeilPowerOfTwo(w);
            h = CeilPowerOfTwo(h);
        }
        // Square comes after power-of-two rounding, so both sides stay powers of two.
        if (S.Square) w = h = std::max(w, h);
        return {w, h};
    }

    // The smallest page that holds all items; false when even the largest does not.
    bool SmallestPage(const std::vector<TItem>& items, std::vector<TPackPlace>& places, TPoint2& page) const {
        std::vector<TPackPlace> trial;
        // Packing into the largest page first settles whether one page can work at all and gives a
        // result to fall back on.
        if (!PackAll(items, FMaxW, FMaxH, trial)) return false;
        std::int64_t area = 0;
        std::int32_t lowW = 1, lowH = 1;
        for (const TItem& it : items) {
            area += std::int64_t{it.W} * it.H;
            // Lower bounds on the page sides: the widest and tallest item without spacing, or its
            // shorter side when it may be turned.
            lowW = std::max(lowW, (S.AllowRotation ? std::min(it.W, it.H) : it.W) - S.Spacing);
            lowH = std::max(lowH, (S.AllowRotation ? std::min(it.W, it.H) : it.H) - S.Spacing);
        }
        places = trial;
        page = PageSize(items, places);
        const auto consider = [&](std::int32_t w, std::int32_t h) {
            if (!PackAll(items, w, h, trial)) return false;
            const TPoint2 size = PageSize(items, trial);
            const std::int64_t a = std::int64_t{size.X} * size.Y, best = std::int64_t{page.X} * page.Y;
            // A smaller area wins; on equal area the page with the shorter long side wins,
            // favouring near-square pages.
            if (a < best || (a == best && std::max(size.X, size.Y) < std::max(page.X, page.Y))) {
                places = trial;
                page = size;
            }
            return true;
        };
        // The side of a square with the items' total area, spacing included; example: an area of
        // 1,000,001 gives 1001.
        const auto areaSide = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(area))));
        if (S.Square) {
            std::int32_t lo = std::max({lowW, lowH, areaSide - S.Spacing});
            if (S.PowerOfTwo) {
                // Sides double from the first power of two at or above the lower bound, and the
                // first side that packs ends the loop; the largest side is not tried again since
                // the first packing covered it.
                for (std::int32_t side = CeilPowerOfTwo(lo); side < FMaxW; side *= 2)
                    if (consider(side, side)) break;
                return true;
            }
            std::int32_t hi = FMaxW;
            // Binary search for the smallest side that packs; consider keeps the best page seen
            // along the way.
            while (lo < hi) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                if (consider(mid, mid)) hi = mid;
                else lo = mid + 1;
            }
            return true;
        }
        if (S.PowerOfTwo) {
            for (std::int32_t w = CeilPowerOfTwo(lowW); w <= FMaxW; w *= 2) {
                // need is the height the area asks for at this width, capped at the largest
                // height; heights double from there until one packs.
                const auto need = static_cast<std::int32_t>(std::min<std::int64_t>(area / (w + S.Spacing), FMaxH));
                for (std::int32_t h = CeilPowerOfTwo(std::max(lowH, need)); h <= FMaxH; h *= 2)
                    if (consider(w, h)) break;
                // Stops before w doubles past the largest width, so w never overflows.
                if (w > FMaxW / 2) break;
            }
            return true;
        }
        // Widths around the square that the area asks for; for each, the
        // lowest height that takes everything.
        std::vector<std::int32_t> widths;
        // Seven factors from 0.6 to 1.8 of areaSide; example: areaSide 1000 with no spacing gives
        // 600, 800, up to 1800, each clamped between lowW and the largest width.
        for (int step = 0; step <= 6; ++step) {
            const double factor = 0.6 + step * 0.2;
            widths.push_back(std::clamp(static_cast<std::int32_t>(areaSide * factor) - S.Spacing, lowW, FMaxW));
        }
        widths.push_back(FMaxW);
        std::sort(widths.begin(), widths.end());
        widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
        // One pass per width finds the height that packing without a
        // ceiling reaches; the few best widths then search for the lowest
        // height that still takes everything.
        struct TCandidate {
            std::int64_t Area;
            std::int32_t W, H;
        };
        std::vector<TCandidate> candidates;
        for (const std::int32_t w : widths) {
            // With the largest height as ceiling, the pass shows how tall the page must be at this
            // width.
            if (!PackAll(items, w, FMaxH, trial)) continue;
            const TPoint2 size = PageSize(items, trial);
            candidates.push_back({std::int64_t{size.X} * size.Y, w, size.Y});
        }
        // Stable, so on equal area the narrower width, which came first, stays ahead.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const TCandidate& a, const TCandidate& b) { return a.Area < b.Area; });
        if (candidates.size() > RefinedWidths) candidates.resize(RefinedWidths);
        for (const TCandidate& c : candidates) {
            // lo is the height the area needs at this width, but no lower than the tallest item;
            // hi is the height the open-ended pass reached.
            std::int32_t lo = std::max<std::int32_t>(
                lowH, static_cast<std::int32_t>(std::min<std::int64_t>(area / (c.W + S.Spacing), FMaxH)) - S.Spacing);
            // Within a per cent of the lowest height is near enough, and
            // saves the last few rounds of packing everything.
            std::int32_t hi = c.H;
            // Example: hi 1000 ends the search once the gap is 10 or less, and hi is taken.
            while (hi - lo > hi / 100) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                if (PackAll(items, c.W, mid, trial)) hi = mid;
                else lo = mid + 1;
            }
            // consider packs again at this height and keeps the page only if it packs and beats
            // the best so far.
            consider(c.W, hi);
        }
        return true;
    }

    std::int32_t MaxW() const { return FMaxW; }
    std::int32_t MaxH() const { return FMaxH; }

private:
    template <class TBin>
    bool PackInto(const std::vector<TItem>& items, std::int32_t w, std::int32_t h, std::vector<TPackPlace>& places,
                  bool all) const {
        // The spacing is added to every rectangle on its right and bottom;
        // the page grows by as much so that the last row and column lose none.
        TBin bin(w + S.Spacing, h + S.Spacing, S.Heuristic);
        // Every place starts at the default, so in PackSome the items that do not fit keep it.
        places.assign(items.size(), TPackPlace{});
        for (std::size_t i = 0; i < items.size(); ++i) {
            TPackPlace place;
            // In PackAll mode the first item that does not fit ends the attempt.
            if (bin.Insert(items[i].W, items[i].H, S.AllowRotation, place)) places[i] = place;
            else if (all) return false;
        }
        return true;
    }

    TPackSettings S;
    std::int32_t FMaxW, FMaxH;
};

} // namespace

bool FitsPage(TPoint2 size, const TPackSettings& settings) { return TPacker(settings).Fits(size); }

bool PackRectangles(const std::vector<TPoint2>& sizes, const TPackSettings& settings, TPackResult& result,
                    std::size_t& tooLarge) {
    result = {};
    const TPacker packer(settings);
    // Negative spacing counts as none.
    const std::int32_t spacing = std::max(settings.Spacing, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].X < 1 || sizes[i].Y < 1 || !packer.Fits(sizes[i])) {
            tooLarge = i;
            return false;
        }
    // Large rectangles first: small ones fill the gaps they leave.
    std::vector<TItem> pending;
    for (std::size_t i = 0; i < sizes.size(); ++i) pending.push_back({sizes[i].X + spacing, sizes[i].Y + spacing, i});
    // Longer side first, then shorter side; the stable sort keeps source order on full ties, so
    // the result depends only on the input.
    std::stable_sort(pending.begin(), pending.end(), [](const TItem& a, const TItem& b) {
        const std::int32_t la = std::max(a.W, a.H), lb = std::max(b.W, b.H);
        if (la != lb) return la > lb;
        return std::min(a.W, a.H) > std::min(b.W, b.H);
    });
    // out is indexed by the original position, so the result lists places in the order of sizes.
    std::vector<TPackPlace> out(sizes.size());
    std::vector<TPackPlace> places;
    while (!pending.empty()) {
        // Pages are numbered in the order they are added.
        const auto page = static_cast<std::int32_t>(result.Pages.size());
        TPoint2 size;
        if (packer.SmallestPage(pending, places, size)) {
            // Everything left fits on one page, which ends the loop.
            for (std::size_t i = 0; i < pending.size(); ++i) out[pending[i].Index] = {page, places[i].X, places[i].Y, places[i].Rotated};
            result.Pages.push_back(size);
            break;
        }
        // More than one page: fill a page of the largest size and go on
        // with what is left.
        packer.PackSome(pending, packer.MaxW(), packer.MaxH(), places);
        std::vector<TItem> rest;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (places[i].Page < 0) rest.push_back(pending[i]);
            else out[pending[i].Index] = {page, places[i].X, places[i].Y, places[i].Rotated};
        }
        if (rest.size() == pending.size()) { // cannot happen: every rectangle fits an empty page
            tooLarge = rest.front().Index;
            return false;
        }
        // This page's size covers only the rectangles placed on it.
        result.Pages.push_back(packer.PageSize(pending, places));
        pending = std::move(rest);
    }
    result.Places = std::move(out);
    return true;
}

} // namespace vx
