/*
 * Models the pane's view as a white area of FSize with an optional shared picture at FOffset, and
 * answers pixel reads, copies and comparisons without building a bitmap of the whole area.
 * PictureRect is the part of the area the picture covers, clipped to the area. Pixel, CopyTo and
 * Shows each split their work into that part, read from the picture, and the white around it.
 * Bitmap and operator== are built on CopyTo and Shows.
 */
#include "ViewPicture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantorel {

namespace {

// Pixels are three bytes each and white is every byte 0xFF; a count of zero or less checks nothing
// and counts as all white.
bool AllWhite(const std::uint8_t *pixels, std::int32_t count)
{
    return std::all_of(pixels, pixels + static_cast<std::ptrdiff_t>(std::max(count, 0)) * 3,
                       [](std::uint8_t byte) { return byte == 0xFF; });
}

} // namespace

TViewPicture::TViewPicture(std::shared_ptr<const TBitmap> picture, TPoint offset, TPoint size)
    : FPicture(std::move(picture)), FOffset(offset), FSize(size)
{
}

TViewPicture::TViewPicture(TBitmap bitmap) : FSize{bitmap.Width(), bitmap.Height()}
{
    FPicture = std::make_shared<const TBitmap>(std::move(bitmap));
}

TRect TViewPicture::PictureRect() const
{
    // With no picture the rect is empty, so every pixel of the view reads as white.
    if (!FPicture)
        return {};
    // A picture larger than the area, or placed partly outside it, is cut to the area: a picture
    // 100 wide at X -20 on an area 50 wide covers 0..50.
    return Intersect({FOffset.X, FOffset.Y, FOffset.X + FPicture->Width(), FOffset.Y + FPicture->Height()},
                     {0, 0, FSize.X, FSize.Y});
}

TColor TViewPicture::Pixel(std::int32_t x, std::int32_t y) const
{
    // Points inside the picture are read at their place in the picture, the offset taken off.
    return PictureRect().Contains(x, y) ? FPicture->Pixel(x - FOffset.X, y - FOffset.Y) : clWhite;
}

void TViewPicture::CopyTo(TBitmap &target, TRect dstRect, TRect srcRect) const
{
    // The view is clipped as a source of size FSize, so from lies within the view; dx and dy turn
    // view coordinates into target ones.
    const TCopySpan span = ClipCopy(dstRect, {target.Width(), target.Height()}, srcRect, FSize);
    if (span.Empty())
        return;
    const TRect from{span.SourceX, span.SourceY, span.SourceX + span.Width, span.SourceY + span.Height};
    const std::int32_t dx = span.X - span.SourceX, dy = span.Y - span.SourceY;
    const TRect picture = Intersect(from, PictureRect());
    // A source part that misses the picture is all white, and one fill covers it.
    if (picture.IsEmpty()) {
        target.FillRect(Moved(from, dx, dy), clWhite);
        return;
    }
    // The white above, below, left and right of the picture, then the picture.
    const TRect margins[] = {
        {from.Left, from.Top, from.Right, picture.Top},
        {from.Left, picture.Bottom, from.Right, from.Bottom},
        {from.Left, picture.Top, picture.Left, picture.Bottom},
        {picture.Right, picture.Top, from.Right, picture.Bottom},
    };
    // A margin is empty where the picture reaches that edge of from; the top and bottom strips run
    // the full width and the side strips only the picture's height, so no pixel is filled twice.
    for (const TRect &margin : margins)
        target.FillRect(Moved(margin, dx, dy), clWhite);
    // The picture part is read in the picture's own coordinates, the offset taken off.
    target.CopyRect(Moved(picture, dx, dy), *FPicture, Moved(picture, -FOffset.X, -FOffset.Y));
}

bool TViewPicture::Shows(const TBitmap &part, std::int32_t x, std::int32_t y) const
{
    const TRect place{x, y, x + part.Width(), y + part.Height()};
    // A part that reaches outside the view cannot show it.
    if (Intersect(place, {0, 0, FSize.X, FSize.Y}) != place)
        return false;
    const TRect picture = Intersect(place, PictureRect());
    for (std::int32_t row = place.Top; row < place.Bottom; ++row) {
        const std::uint8_t *line = part.Scanline(row - y);
        // Rows outside the picture must be all white; a row across it must be white left of the
        // picture, byte for byte equal to the picture's row, and white to its right.
        if (picture.IsEmpty() || row < picture.Top || row >= picture.Bottom) {
            if (!AllWhite(line, part.Width()))
                return false;
            continue;
        }
        // The picture's row for this view row, starting at the picture's left edge within place.
        const std::uint8_t *source = FPicture->Scanline(row - FOffset.Y) + (picture.Left - FOffset.X) * 3;
        if (!AllWhite(line, picture.Left - x) ||
            std::memcmp(line + (picture.Left - x) * 3, source, static_cast<std::size_t>(picture.Width()) * 3) != 0 ||
            !AllWhite(line + (picture.Right - x) * 3, place.Right - picture.Right))
            return false;
    }
    return true;
}

TBitmap TViewPicture::Bitmap() const
{
    TBitmap bitmap = TBitmap::ForOverwrite(FSize.X, FSize.Y);
    CopyTo(bitmap, {0, 0, FSize.X, FSize.Y}, {0, 0, FSize.X, FSize.Y});
    return bitmap;
}

bool TViewPicture::operator==(const TViewPicture &other) const
{
    // Views of different sizes never match.
    if (FSize != other.FSize)
        return false;
    // The same shared picture at the same place is the same view, with no pixel read.
    if (FPicture == other.FPicture && FOffset == other.FOffset)
        return true;
    // Otherwise one view is drawn out whole and compared with the other row by row.
    return Shows(other.Bitmap(), 0, 0);
}

} // namespace vantorel
