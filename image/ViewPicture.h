#pragma once

#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "Geometry.h"

namespace vantorel {

// The view of the picture pane: a picture placed on a white area. At 100 % the picture is the
// document's own, shared, on the work area, so a photo is never copied to be shown; a fitted view
// is a bitmap of its own that covers the area.
class TViewPicture {
public:
    TViewPicture() = default;
    // picture with its top left corner at offset on a white area of size.
    TViewPicture(std::shared_ptr<const TBitmap> picture, TPoint offset, TPoint size);
    explicit TViewPicture(TBitmap bitmap);

    std::int32_t Width() const { return FSize.X; }
    std::int32_t Height() const { return FSize.Y; }
    bool Empty() const { return FSize.X <= 0 || FSize.Y <= 0; }
    // The picture (null for none) and the part of the view it covers; the rest is white.
    const TBitmap *Picture() const { return FPicture.get(); }
    TRect PictureRect() const;

    TColor Pixel(std::int32_t x, std::int32_t y) const;
    // Copies srcRect of the view onto dstRect of target, as TBitmap::CopyRect from a bitmap of it.
    void CopyTo(TBitmap &target, TRect dstRect, TRect srcRect) const;
    // Whether part, placed at (x, y) within the view, holds just the view's pixels there.
    bool Shows(const TBitmap &part, std::int32_t x, std::int32_t y) const;
    // A bitmap of the view: as large as the view.
    TBitmap Bitmap() const;

    // The same pixels.
    bool operator==(const TViewPicture &other) const;

private:
    std::shared_ptr<const TBitmap> FPicture;
    TPoint FOffset;
    TPoint FSize;
};

} // namespace vantorel
