/*
 * Keeps what the picture pane shows over a view picture as a grid of kTileSide-square tiles, where
 * an empty slot stands for the view's own pixels and a held bitmap for a tile drawn on. Reset
 * sizes the grid and drops every tile. FillRect and CopyRect find the tiles a clipped rectangle
 * meets, let OwnTile copy the view into each one on first use, and draw there in tile coordinates.
 * A copy of the view onto its own place frees tiles that end up matching the view again. TilesIn
 * and Composite read the held tiles back for painting.
 */
#include "ViewCanvas.h"

#include <algorithm>

namespace vantorel {

void TViewCanvas::Reset(const TViewPicture *view)
{
    FView = view;
    const std::int32_t side = kTileSide;
    // Rounds up so a partial last column still gets a tile: a view 130 wide gives (130 + 63) / 64
    // = 3 columns, the last one 2 pixels wide.
    FColumns = view ? (view->Width() + side - 1) / side : 0;
    FRows = view ? (view->Height() + side - 1) / side : 0;
    // Clearing before resizing makes every slot null, so no tile of an earlier view survives even
    // when the grid keeps its size.
    FTiles.clear();
    FTiles.resize(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows));
}

TRect TViewCanvas::TileRect(std::int32_t column, std::int32_t row) const
{
    // Edge tiles are cut at the canvas size; with a width of 130, column 2 spans 128 to 130.
    return {column * kTileSide, row * kTileSide, std::min((column + 1) * kTileSide, Width()),
            std::min((row + 1) * kTileSide, Height())};
}

TBitmap &TViewCanvas::OwnTile(std::int32_t column, std::int32_t row)
{
    // Slots are laid out row by row, FColumns to a row.
    std::unique_ptr<TBitmap> &tile = FTiles[static_cast<std::size_t>(row) * FColumns + column];
    if (!tile) {
        const TRect place = TileRect(column, row);
        // The tile takes the size of its place, smaller at the right and bottom edges, and the
        // CopyTo below fills all of it from the view before it is first drawn on.
        tile = std::make_unique<TBitmap>(TBitmap::ForOverwrite(place.Width(), place.Height()));
        FView->CopyTo(*tile, {0, 0, place.Width(), place.Height()}, place);
    }
    return *tile;
}

TColor TViewCanvas::Pixel(std::int32_t x, std::int32_t y) const
{
    // x and y must lie within the canvas, since the slot index is taken from them unchecked; a
    // held tile is read at the point's offset inside it, otherwise the view answers.
    const std::unique_ptr<TBitmap> &tile = FTiles[static_cast<std::size_t>(y / kTileSide) * FColumns + x / kTileSide];
    return tile ? tile->Pixel(x % kTileSide, y % kTileSide) : FView->Pixel(x, y);
}

void TViewCanvas::FillRect(TRect rect, TColor color)
{
    // Clipping first keeps the tile loop inside the grid; a rect that is empty or wholly outside
    // touches no tile.
    rect = Intersect(rect, {0, 0, Width(), Height()});
    if (rect.IsEmpty())
        return;
    // Right and Bottom are exclusive, hence the - 1: a rect from 0 to 64 meets only tile row 0.
    for (std::int32_t row = rect.Top / kTileSide; row <= (rect.Bottom - 1) / kTileSide; ++row)
        for (std::int32_t column = rect.Left / kTileSide; column <= (rect.Right - 1) / kTileSide; ++column) {
            const TRect place = TileRect(column, row);
            // Each tile gets the part of rect over it, moved into the tile's own coordinates: rect
            // 60..70 over the tile at 64..128 fills 0..6 there.
            OwnTile(column, row).FillRect(Moved(Intersect(rect, place), -place.Left, -place.Top), color);
        }
}

void TViewCanvas::FrameRect(TRect rect, TColor color) { FrameRectOn(*this, rect, color); }

void TViewCanvas::CopyRect(TRect dstRect, const TViewPicture &source, TRect srcRect)
{
    // ClipCopy trims both rectangles to the canvas and source sizes, and the span gives one width
    // and height for both.
    const TCopySpan span = ClipCopy(dstRect, {Width(), Height()}, srcRect, {source.Width(), source.Height()});
    if (span.Empty())
        return;
    const std::int32_t sx = span.SourceX, sy = span.SourceY, dx = span.X, dy = span.Y, w = span.Width, h = span.Height;
    // The view's pixels put back in their place change nothing in a tile that shows the view.
    const bool restore = &source == FView && sx == dx && sy == dy;
    const TRect target{dx, dy, dx + w, dy + h};
    for (std::int32_t row = dy / kTileSide; row <= (dy + h - 1) / kTileSide; ++row)
        for (std::int32_t column = dx / kTileSide; column <= (dx + w - 1) / kTileSide; ++column) {
            // On a restore, a tile with no pixels of its own already shows the view, so it is
            // skipped rather than made into a copy.
            if (restore && !FTiles[static_cast<std::size_t>(row) * FColumns + column])
                continue;
            const TRect place = TileRect(column, row);
            const TRect part = Intersect(target, place);
            // The source part is the destination part shifted back by the span's offset (sx - dx,
            // sy - dy).
            source.CopyTo(OwnTile(column, row), Moved(part, -place.Left, -place.Top), Moved(part, sx - dx, sy - dy));
            if (restore)
                DropIfShowingTheView(column, row);
        }
}

void TViewCanvas::DropIfShowingTheView(std::int32_t column, std::int32_t row)
{
    // A restore is where a tile can come to hold the view's pixels again; kept, every tile a long
    // drag of the frame passed over would stay a copy of the view.
    std::unique_ptr<TBitmap> &tile = FTiles[static_cast<std::size_t>(row) * FColumns + column];
    const TRect place = TileRect(column, row);
    // A match frees the slot, so Pixel and TilesIn fall back to the view there.
    if (FView->Shows(*tile, place.Left, place.Top))
        tile.reset();
}

void TViewCanvas::Draw(std::int32_t x, std::int32_t y, const TViewPicture &source)
{
    // The view drawn over itself at the origin covers the whole canvas with its own pixels, so
    // every tile is dropped at once instead of being compared one by one.
    if (&source == FView && x == 0 && y == 0) {
        Reset(FView);
        return;
    }
    // Any other drawing copies the whole source to (x, y), and CopyRect clips it to the canvas.
    CopyRect({x, y, x + source.Width(), y + source.Height()}, source, {0, 0, source.Width(), source.Height()});
}

std::vector<TViewCanvas::TTile> TViewCanvas::TilesIn(TRect area) const
{
    std::vector<TTile> tiles;
    area = Intersect(area, {0, 0, Width(), Height()});
    if (area.IsEmpty())
        return tiles;
    // Only held tiles are listed; slots that still show the view are left for the caller to take
    // from the view.
    for (std::int32_t row = area.Top / kTileSide; row <= (area.Bottom - 1) / kTileSide; ++row)
        for (std::int32_t column = area.Left / kTileSide; column <= (area.Right - 1) / kTileSide; ++column)
            if (const auto &tile = FTiles[static_cast<std::size_t>(row) * FColumns + column])
                tiles.push_back({TileRect(column, row), tile.get()});
    return tiles;
}

TBitmap TViewCanvas::Composite() const
{
    if (!FView)
        return {};
    // Starts from a full bitmap of the view and paints each held tile over its place.
    TBitmap composite = FView->Bitmap();
    for (const TTile &tile : TilesIn({0, 0, Width(), Height()}))
        composite.Draw(tile.Place.Left, tile.Place.Top, *tile.Pixels);
    return composite;
}

} // namespace vantorel
