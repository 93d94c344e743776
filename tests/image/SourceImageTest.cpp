/*
 * Tests the document that pads a picture to a logo's proportions, shows it in a pane, carries a
 * dashed selection frame over it and renders the logo from the part the frame covers. Most tests
 * build a TDocument, which writes a one-colour PNG into its own temporary folder, loads it into a
 * TSourceImage bound by pointer to its own TLogoDirObject, and builds the view. They then edit the
 * frame on that record and call the image's methods, since the image reads the record when asked.
 * Tables of cases feed parameterised suites, with the numbers worked out in each case's
 * description. The rebuild test lowers the picture cache's global settle time and sets it back at
 * its end.
 */
#include "SourceImage.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoordinatePicture.h"
#include "ImageCodecs.h"
#include "PictureCache.h"
#include "TestSupport.h"

namespace vantorel {

// Internal linkage: other test files of this executable may print this type too.
static std::ostream &operator<<(std::ostream &out, const TRect &r)
{
    // Prints the corners in the order Left, Top, Right, Bottom, so that a failed EXPECT_EQ on two
    // rectangles shows four readable numbers.
    return out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// kGreen is used where a test reads the picture's pixels back, kGrey where only sizes and
// positions are checked.
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kGrey = 0x404040;

// Resampling a picture of one colour gives that colour, up to the resampler's rounding.
bool Near(TColor a, TColor b)
{
    // Each channel may be off by at most one: 0x00FF00 against 0x01FE00 passes, while a difference
    // of two in any one channel fails.
    return std::abs(RedOf(a) - RedOf(b)) <= 1 && std::abs(GreenOf(a) - GreenOf(b)) <= 1 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 1;
}

// A document of a one-colour picture written losslessly and loaded back, with its own logo record.
struct TDocument {
    // With the default 1 x 1 logo the work area is square, for example 301 x 100 becomes 301 x
    // 301. The first load uses a 4000 x 4000 pane with fitting off, so the view starts at 100 %;
    // tests that need another pane call Rebuild.
    explicit TDocument(std::int32_t width, std::int32_t height, std::int32_t logoWidth = 1, std::int32_t logoHeight = 1,
                       TColor color = kGrey)
    {
        Node.LogoWidth = logoWidth;
        Node.LogoHeight = logoHeight;
        const std::string file = Dir / "picture.png";
        WritePNG(TBitmap(width, height, color), file);
        Load(file, {4000, 4000}, false);
    }

    // The image holds a pointer to Node, so frame or size changes made on Node after this call are
    // seen by the image's later methods without a reload. BuildView runs at once because the tests
    // read View and the extent right away.
    void Load(const std::string &file, TPoint pane, bool fit)
    {
        Image = std::make_unique<TSourceImage>(pane, file, &Node, fit);
        Image->BuildView();
    }
    // The file name is taken from the old image by reference; make_unique builds the new image
    // before the assignment releases the old one, so the name stays valid throughout.
    void Rebuild(TPoint pane, bool fit) { Load(Image->FileName, pane, fit); }
    // The frame is given in work-area pixels as left, top, width and height, and is only stored
    // here; nothing is checked or recomputed until the image next reads it.
    void SetFrame(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    {
        Node.FrameLeft = left;
        Node.FrameTop = top;
        Node.FrameWidth = width;
        Node.FrameHeight = height;
    }
    // These let a test write doc->View or *doc as though the document were the image itself.
    TSourceImage &operator*() { return *Image; }
    TSourceImage *operator->() { return Image.get(); }

    // Members are built in declaration order and destroyed in reverse, so Dir exists before the
    // constructor writes the picture into it and outlives Image, which goes first.
    test::TTempDir Dir;
    TLogoDirObject Node;
    std::unique_ptr<TSourceImage> Image;
};

// ---- Work area and view ----

struct TExtentCase {
    // Each case gives the picture size, the logo size, the expected work-area extent, and the
    // picture's offset within that area.
    const char *Description;
    TPoint Picture, Logo, Extent, Offset;
};

// For 640 x 480 and a 128 x 160 logo the width stays 640 and the height becomes 640 * 160 / 128 =
// 800, so the picture sits (800 - 480) / 2 = 160 rows down. In the last case 301 x 100 pads to 301
// x 301, and the 201 spare rows give an offset of 100.
const TExtentCase kExtents[] = {
    {"picture of the logo's proportions", {256, 192}, {4, 3}, {256, 192}, {0, 0}},
    {"640 x 480 with a 128 x 160 logo", {640, 480}, {128, 160}, {640, 800}, {0, 160}},
    {"200 x 300 with a square logo", {200, 300}, {128, 128}, {300, 300}, {50, 0}},
    {"odd padding rounds the offset down", {301, 100}, {1, 1}, {301, 301}, {0, 100}},
};

class SourceWorkArea : public testing::TestWithParam<TExtentCase> {};

TEST_P(SourceWorkArea, PadsThePictureToTheLogosProportions)
{
    const TExtentCase &c = GetParam();
    // The document loads at 100 %, so the extent and the offset come straight from the picture and
    // the logo's proportions.
    TDocument doc(c.Picture.X, c.Picture.Y, c.Logo.X, c.Logo.Y);
    EXPECT_EQ(doc->GetExtent(), c.Extent) << c.Description;
    EXPECT_EQ(doc->Offset(), c.Offset) << c.Description;
}

INSTANTIATE_TEST_SUITE_P(Examples, SourceWorkArea, testing::ValuesIn(kExtents));

struct TViewCase {
    // View is the expected size of the view bitmap; ViewSource is the size that the picture itself
    // takes within it, which the padded case shows: 640 x 480 becomes 320 x 240 inside a 320 x 400
    // view.
    const char *Description;
    TPoint Picture, Logo, Pane;
    bool Fit;
    TPoint View, ViewSource;
};

// The logo of the picture's proportions makes the work area equal the picture.
const TViewCase kViews[] = {
    {"800 x 300 is only too wide: by width", {800, 300}, {8, 3}, {400, 400}, true, {400, 150}, {400, 150}},
    {"300 x 800 is only too high: by height", {300, 800}, {3, 8}, {400, 400}, true, {150, 400}, {150, 400}},
    {"800 x 600 too wide and too high: by width suffices",
     {800, 600},
     {4, 3},
     {400, 400},
     true,
     {400, 300},
     {400, 300}},
    {"1000 x 2000 by width is still too high: by height",
     {1000, 2000},
     {1, 2},
     {500, 500},
     true,
     {250, 500},
     {250, 500}},
    {"300 x 200 fits: 100 % with fitting on", {300, 200}, {3, 2}, {400, 400}, true, {300, 200}, {300, 200}},
    {"300 x 200 fits: 100 % with fitting off", {300, 200}, {3, 2}, {400, 400}, false, {300, 200}, {300, 200}},
    {"1000 x 800 with fitting off: 100 %, the pane scrolls",
     {1000, 800},
     {5, 4},
     {400, 400},
     false,
     {1000, 800},
     {1000, 800}},
    {"640 x 480 padded to 640 x 800, fitted", {640, 480}, {128, 160}, {400, 400}, true, {320, 400}, {320, 240}},
    {"a view side that scales to nothing keeps one pixel", {16, 16}, {1, 1000}, {10, 10}, true, {1, 10}, {0, 0}},
};

class SourceView : public testing::TestWithParam<TViewCase> {};

TEST_P(SourceView, IsFittedIntoThePaneOnlyWhenItExceedsIt)
{
    const TViewCase &c = GetParam();
    TDocument doc(c.Picture.X, c.Picture.Y, c.Logo.X, c.Logo.Y);
    // The document first loads at 4000 x 4000 without fitting, then reloads with the case's pane.
    // For 1000 x 2000 in 500 x 500, scaling by width gives 500 x 1000, which is still too high, so
    // the view is scaled by height to 250 x 500.
    doc.Rebuild(c.Pane, c.Fit);
    EXPECT_EQ((TPoint{doc->ViewWidth, doc->ViewHeight}), c.View) << c.Description;
    // The bitmap's real size is checked against the stored ViewWidth and ViewHeight, so the fields
    // and the pixels cannot drift apart.
    EXPECT_EQ((TPoint{doc->View.Width(), doc->View.Height()}), c.View) << c.Description;
    EXPECT_EQ((TPoint{doc->ViewSourceWidth, doc->ViewSourceHeight}), c.ViewSource) << c.Description;
}

INSTANTIATE_TEST_SUITE_P(Examples, SourceView, testing::ValuesIn(kViews));

TEST(SourceViewContent, OutsideThePictureIsWhiteAtFullSizeAndFitted)
{
    // 40 x 20 padded to 40 x 40: the picture at (0, 10).
    TDocument doc(40, 20, 1, 1, kGreen);
    // The 20 padding rows split into rows 0..9 above the picture and rows 30..39 below it. Rows 9
    // and 30 are the white just outside, and (39, 29) is the picture's last pixel.
    EXPECT_EQ(doc->View.Pixel(5, 9), clWhite);
    EXPECT_EQ(doc->View.Pixel(5, 10), kGreen);
    EXPECT_EQ(doc->View.Pixel(39, 29), kGreen);
    EXPECT_EQ(doc->View.Pixel(5, 30), clWhite);

    // 80 x 40 padded to 80 x 80, fitted to 40 x 40: the picture resampled into (0, 10, 40, 30).
    TDocument wide(80, 40, 1, 1, kGreen);
    // An 80 x 80 work area in a 40 x 40 pane is scaled by one half. Near allows for rounding at
    // the resampled edge rows 10 and 29, while the white rows just outside must match exactly.
    wide.Rebuild({40, 40}, true);
    EXPECT_EQ(wide->View.Pixel(20, 9), clWhite);
    EXPECT_TRUE(Near(wide->View.Pixel(20, 10), kGreen));
    EXPECT_TRUE(Near(wide->View.Pixel(20, 29), kGreen));
    EXPECT_EQ(wide->View.Pixel(20, 30), clWhite);
}

// ---- Frame drawing ----

// The frame's outline as rows of 'B' (black), 'W' (white) and '.' (the view).
std::string Outline(const TBitmap &canvas, TRect r)
{
    // Rows run from Top to Bottom and columns from Left to Right, both exclusive of the end. Any
    // colour other than pure black or white, such as the document's grey, becomes '.'.
    std::string out;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
        for (std::int32_t x = r.Left; x < r.Right; ++x) {
            const TColor c = canvas.Pixel(x, y);
            out += c == clBlack ? 'B' : c == clWhite ? 'W' : '.';
        }
        out += '\n';
    }
    return out;
}

TEST(FrameDashes, PhaseOneBlackTenWide)
{
    TDocument doc(40, 40);
    doc.SetFrame(5, 5, 10, 10);
    TBitmap canvas = doc->View.Bitmap();
    // The frame at (5, 5) of size 10 x 10 is drawn at 100 %, so the outline read from (5, 5, 15,
    // 15) is the frame's own pixels with the view inside.
    doc->DrawFrame(canvas);
    // Top: 1 black, 4 white, 4 black, r = 1 white; the right edge goes on with s = 3 white.
    EXPECT_EQ(Outline(canvas, {5, 5, 15, 15}), "BWWWWBBBBW\n"
                                               "W........W\n"
                                               "W........W\n"
                                               "W........B\n"
                                               "W........B\n"
                                               "B........B\n"
                                               "B........B\n"
                                               "B........W\n"
                                               "B........W\n"
                                               "WWWBBBBWWW\n");
}

TEST(FrameDashes, PhaseOneBlackNineWide)
{
    TDocument doc(40, 40);
    doc.SetFrame(5, 5, 9, 9);
    TBitmap canvas = doc->View.Bitmap();
    doc->DrawFrame(canvas);
    // r = 0: the top ends with a full black dash, and the right edge starts 4 white pixels from
    // the corner, which ends white.
    EXPECT_EQ(Outline(canvas, {5, 5, 14, 14}), "BWWWWBBBW\n"
                                               "W.......W\n"
                                               "W.......W\n"
                                               "W.......W\n"
                                               "W.......B\n"
                                               "B.......B\n"
                                               "B.......B\n"
                                               "B.......B\n"
                                               "WWWWBBBBW\n");
}

TEST(FrameDashes, EightStepsRestoreThePictureAndFourSwapTheColours)
{
    TDocument doc(40, 40);
    doc.SetFrame(3, 4, 13, 11);
    TBitmap start = doc->View.Bitmap();
    doc->DrawFrame(start);

    // The phase runs 2, 3, 4, 1 and round again; the colour flips to white at step 4 and back to
    // black at step 8.
    const int phases[] = {2, 3, 4, 1, 2, 3, 4, 1};
    for (int step = 1; step <= 8; ++step) {
        doc->StepFramePhase();
        EXPECT_EQ(doc->FramePhase, phases[step - 1]) << "step " << step;
        EXPECT_EQ(doc->FrameColor, step >= 4 && step < 8 ? clWhite : clBlack) << "step " << step;
        TBitmap canvas = doc->View.Bitmap();
        doc->DrawFrame(canvas);
        // At step 4 the dashes lie where they started but with the colours exchanged, so the
        // starting outline with 'B' and 'W' swapped must match the whole canvas.
        if (step == 4) {
            std::string swapped = Outline(start, {0, 0, 40, 40});
            for (char &ch : swapped)
                ch = ch == 'B' ? 'W' : ch == 'W' ? 'B' : ch;
            EXPECT_EQ(Outline(canvas, {0, 0, 40, 40}), swapped);
        }
        if (step == 8) {
            // After eight steps both the phase and the colour are back where they started, so the
            // whole bitmap must equal the first drawing.
            EXPECT_EQ(canvas, start);
        }
    }
}

// The view with its blue border, as the pane shows it without the frame.
TBitmap Bordered(const TSourceImage &doc)
{
    // The reference for an erase is the view with the blue border along its outer edge, as the
    // pane shows it without any frame.
    TBitmap b = doc.View.Bitmap();
    b.FrameRect({0, 0, b.Width(), b.Height()}, clBlue);
    return b;
}

TEST(FrameErase, RestoresTheViewAndTheBorderUnderAFrameOnTheEdge)
{
    TDocument doc(40, 40);
    doc.SetFrame(0, 0, 40, 40);
    // The canvas starts red, so any pixel that the draw or the erase fails to write stays red and
    // breaks the comparison.
    TBitmap canvas(40, 40, clRed);
    doc->DrawView(canvas, 0, 0);
    EXPECT_NE(canvas.Pixel(1, 0), clBlue); // the dashes cover the border
    // The frame lies on the view's outer edge, so the erase must restore the blue border there as
    // well as the view's pixels.
    doc->EraseFrame(canvas);
    EXPECT_EQ(canvas, Bordered(*doc));
}

// A 400 x 400 picture fitted to 40 x 40 shows a frame at a tenth: frames of 16 to 39 work-area
// pixels are 1 to 3 view pixels, narrower than a dash, in every phase. The dashes stay on the
// frame's lines, so the erase removes all of them.
TEST(FrameErase, FramesNarrowerThanADashLeaveNothingBehind)
{
    TDocument doc(400, 400);
    // A 400 x 400 picture in a 40 x 40 pane is shown at a tenth, so the frame at work-area (100,
    // 120) lands at view (10, 12).
    doc.Rebuild({40, 40}, true);
    for (std::int32_t side = 16; side < 40; side += 3) {
        // The width runs 16, 19 ... 37 and the height 56 - side runs 40 down to 19, so both sides
        // fall in the narrow range named above.
        doc.SetFrame(100, 120, side, 56 - side);
        for (int phase = 1; phase <= 4; ++phase) {
            TBitmap canvas(40, 40);
            doc->DrawView(canvas, 0, 0);
            doc->EraseFrame(canvas);
            EXPECT_EQ(canvas, Bordered(*doc)) << "frame side " << side << ", phase " << phase;
            // Four steps per side bring the phase back to 1 before the next side starts, so every
            // side is tried in all four phases.
            doc->StepFramePhase();
        }
    }
}

// ---- Hit test and cursor ----

struct THitCase {
    TPoint Point;
    TFrameHit Expected;
};

TEST(FrameHitTest, ExampleFrame)
{
    // The cases pin down the grab band: on the left edge x = 97 is outside, 101 is on the edge and
    // 102 is inside. Along the top, the corner zone reaches x = 107 and the top edge starts at
    // 108. The right edge counts at x = 198, and 202 is outside again.
    const TRect r{100, 100, 200, 150};
    const THitCase cases[] = {
        {{97, 120}, fhOutside},      {{202, 120}, fhOutside}, {{102, 120}, fhInside},    {{101, 120}, fhLeft},
        {{150, 99}, fhTop},          {{98, 98}, fhTopLeft},   {{107, 101}, fhTopLeft},   {{108, 101}, fhTop},
        {{201, 151}, fhBottomRight}, {{195, 98}, fhTopRight}, {{99, 148}, fhBottomLeft}, {{198, 120}, fhRight},
        {{150, 149}, fhBottom},      {{150, 152}, fhOutside},
    };
    for (const THitCase &c : cases)
        EXPECT_EQ(TSourceImage::HitTest(c.Point.X, c.Point.Y, r), c.Expected)
            << "at (" << c.Point.X << ", " << c.Point.Y << ")";
}

TEST(FrameHitTest, CursorsPairOppositeCornersAndEdges)
{
    const TRect r{100, 100, 200, 150};
    // Far outside gives the default cursor and the middle the flat hand. Opposite corners share
    // one diagonal cursor and opposite edges one straight cursor. Right = 200 and Bottom = 150
    // count as edge points here.
    EXPECT_EQ(TSourceImage::CursorAt(0, 0, r), crDefault);
    EXPECT_EQ(TSourceImage::CursorAt(150, 120, r), crHandFlat);
    EXPECT_EQ(TSourceImage::CursorAt(100, 100, r), crSizeNWSE);
    EXPECT_EQ(TSourceImage::CursorAt(200, 150, r), crSizeNWSE);
    EXPECT_EQ(TSourceImage::CursorAt(200, 100, r), crSizeNESW);
    EXPECT_EQ(TSourceImage::CursorAt(100, 150, r), crSizeNESW);
    EXPECT_EQ(TSourceImage::CursorAt(100, 125, r), crSizeWE);
    EXPECT_EQ(TSourceImage::CursorAt(200, 125, r), crSizeWE);
    EXPECT_EQ(TSourceImage::CursorAt(150, 100, r), crSizeNS);
    EXPECT_EQ(TSourceImage::CursorAt(150, 150, r), crSizeNS);
}

// ---- Clipping and rendering ----

struct TClipCase {
    const char *Description;
    // Src is the frame in picture coordinates and may reach past the picture. Dest starts as the
    // whole logo, and both are shrunk in place.
    TPoint Picture;
    bool Keep;
    TRect Src;
    TPoint Logo;
    TRect ExpectedSrc, ExpectedDest;
};

// With a 200 x 200 frame and a 128 x 128 logo the scale is 0.64. Covering 150 x 200 gives 96 x
// 128, centred at (128 - 96) / 2 = 16. In the corner case, 100 x 50 covered at a half gives 50 x
// 25, placed at x = 25 and at y = 37 from 37.5. In the two Round cases ties go to the even
// neighbour, so the band is 2 or 4 rows, centred at 49 or 48.
const TClipCase kClips[] = {
    {"frame inside the picture",
     {200, 200},
     false,
     {10, 10, 138, 138},
     {128, 128},
     {10, 10, 138, 138},
     {0, 0, 128, 128}},
    {"frame inside the picture, Keep",
     {200, 200},
     true,
     {10, 10, 138, 138},
     {128, 128},
     {10, 10, 138, 138},
     {0, 0, 128, 128}},
    {"50 pixels past the left edge: 150 x 200 fitted by height and centred",
     {200, 300},
     false,
     {-50, 50, 150, 250},
     {128, 128},
     {0, 50, 150, 250},
     {16, 0, 112, 128}},
    {"50 pixels past the left edge, Keep: cut 32, then centred",
     {200, 300},
     true,
     {-50, 50, 150, 250},
     {128, 128},
     {0, 50, 150, 250},
     {16, 0, 112, 128}},
    {"400 x 100 fitted, not stretched",
     {500, 500},
     false,
     {50, 200, 450, 300},
     {128, 128},
     {50, 200, 450, 300},
     {0, 48, 128, 80}},
    {"400 x 100 with Keep fills the logo",
     {500, 500},
     true,
     {50, 200, 450, 300},
     {128, 128},
     {50, 200, 450, 300},
     {0, 0, 128, 128}},
    {"200 x 5 covered: Round(2.5) = 2",
     {200, 200},
     false,
     {0, 195, 200, 395},
     {100, 100},
     {0, 195, 200, 200},
     {0, 49, 100, 51}},
    {"200 x 7 covered: Round(3.5) = 4",
     {200, 200},
     false,
     {0, 193, 200, 393},
     {100, 100},
     {0, 193, 200, 200},
     {0, 48, 100, 52}},
    {"past the bottom-right corner, Keep",
     {200, 200},
     true,
     {100, 150, 300, 350},
     {100, 100},
     {100, 150, 200, 200},
     {25, 37, 75, 62}},
};

class SourceClip : public testing::TestWithParam<TClipCase> {};

TEST_P(SourceClip, ShrinksAndCentresTheDestination)
{
    const TClipCase &c = GetParam();
    TDocument doc(c.Picture.X, c.Picture.Y, c.Logo.X, c.Logo.Y);
    // Keep is read from the record during the call, so it must be set before ClipToSource runs.
    doc.Node.KeepProportions = c.Keep;
    TRect src = c.Src;
    TRect dest{0, 0, c.Logo.X, c.Logo.Y};
    doc->ClipToSource(src, dest);
    EXPECT_EQ(src, c.ExpectedSrc) << c.Description;
    EXPECT_EQ(dest, c.ExpectedDest) << c.Description;
}

INSTANTIATE_TEST_SUITE_P(Examples, SourceClip, testing::ValuesIn(kClips));

TEST(FrameHitsSource, NeedsOneCoveredPixel)
{
    // 200 x 300 in a 300 x 300 work area: the picture's columns are 50..249.
    TDocument doc(200, 300, 128, 128);
    // In a 300 x 300 work area the picture starts at column 50. A frame from 0 with width 50 ends
    // on column 49, so it covers none of the picture's pixels.
    doc.SetFrame(0, 0, 50, 50); // right edge on the picture's left edge
    EXPECT_FALSE(doc->FrameHitsSource());
    // Starting on column 249 covers exactly one picture column, and starting on 250 covers none.
    doc.SetFrame(249, 0, 20, 20); // left edge on the last column
    EXPECT_TRUE(doc->FrameHitsSource());
    doc.SetFrame(250, 0, 20, 20);
    EXPECT_FALSE(doc->FrameHitsSource());

    // 300 x 200: the picture's rows are 50..249.
    TDocument low(300, 200, 128, 128);
    low.SetFrame(0, 0, 50, 50); // bottom edge on the picture's top edge
    EXPECT_FALSE(low->FrameHitsSource());
    low.SetFrame(0, 249, 50, 50);
    EXPECT_TRUE(low->FrameHitsSource());

    // A damaged frame of no width covers nothing, though its edges straddle the picture.
    doc.SetFrame(100, 100, 0, 50);
    EXPECT_FALSE(doc->FrameHitsSource());
}

// The example picture: 200 x 300 green, a 128 x 128 logo, a 200 x 200 frame at work-area
// (0, 50), which covers 150 x 200 of the picture and lands in (16, 0, 112, 128).
struct TRenderExample : TDocument {
    // In the 300 x 300 work area the frame covers picture columns 0..149 and rows 50..249, which
    // is 150 x 200. At 128 / 200 that is 96 x 128, centred at 16..112.
    TRenderExample() : TDocument(200, 300, 128, 128, kGreen) { SetFrame(0, 50, 200, 200); }
    // Dest is declared after the base, so it is built after the frame has been set. Its 128 x 128
    // size matches the logo.
    TBitmap Dest{128, 128};
};

TEST(RenderLogo, FillColourBandsInBothDisplayAndLogo)
{
    TRenderExample doc;
    // The options give the fill flag and then the fill colour. Filled, the logo is the whole 128 x
    // 128 with red bands in columns 0..15 and 112..127 around the 96 covered columns.
    doc->RenderLogo(doc.Dest, 0, 0, {true, clRed});
    ASSERT_EQ((TPoint{doc->Logo.Width(), doc->Logo.Height()}), (TPoint{128, 128}));
    for (std::int32_t y : {1, 64, 126}) {
        // Dest shows the same bands as the logo, apart from its outermost ring.
        EXPECT_EQ(doc.Dest.Pixel(8, y), clRed);
        EXPECT_EQ(doc.Dest.Pixel(15, y), clRed);
        EXPECT_TRUE(Near(doc.Dest.Pixel(16, y), kGreen));
        EXPECT_TRUE(Near(doc.Dest.Pixel(111, y), kGreen));
        EXPECT_EQ(doc.Dest.Pixel(112, y), clRed);
        EXPECT_EQ(doc->Logo.Pixel(0, y), clRed);
        EXPECT_EQ(doc->Logo.Pixel(15, y), clRed);
        EXPECT_TRUE(Near(doc->Logo.Pixel(16, y), kGreen));
        EXPECT_EQ(doc->Logo.Pixel(127, y), clRed);
    }
    // The grey border is on Dest's outermost pixels only, never in Logo.
    for (std::int32_t i : {0, 64, 127}) {
        EXPECT_EQ(doc.Dest.Pixel(i, 0), clGray);
        EXPECT_EQ(doc.Dest.Pixel(i, 127), clGray);
        EXPECT_EQ(doc.Dest.Pixel(0, i), clGray);
        EXPECT_EQ(doc.Dest.Pixel(127, i), clGray);
        EXPECT_NE(doc->Logo.Pixel(i, 0), clGray);
        EXPECT_NE(doc->Logo.Pixel(0, i), clGray);
    }
}

TEST(RenderLogo, WithoutFillTheBandsAreWhiteAndTheLogoIsCropped)
{
    for (bool keep : {false, true}) {
        TRenderExample doc;
        doc.Node.KeepProportions = keep;
        doc->RenderLogo(doc.Dest, 0, 0, {false, clRed});
        // Without fill the bands in Dest are white. The logo is cut to the 96 x 128 covered part,
        // so every corner of the logo is picture.
        EXPECT_EQ(doc.Dest.Pixel(8, 64), clWhite);
        EXPECT_EQ(doc.Dest.Pixel(120, 64), clWhite);
        EXPECT_EQ(doc.Dest.Pixel(0, 64), clGray);
        // Here the frame and the logo are both square, and the result is the same with Keep on or
        // off.
        ASSERT_EQ((TPoint{doc->Logo.Width(), doc->Logo.Height()}), (TPoint{96, 128})) << "Keep " << keep;
        for (TPoint p : {TPoint{0, 0}, TPoint{95, 0}, TPoint{0, 127}, TPoint{95, 127}, TPoint{48, 64}})
            EXPECT_TRUE(Near(doc->Logo.Pixel(p.X, p.Y), kGreen)) << "Logo pixel " << p.X << ", " << p.Y;
    }
}

TEST(RenderLogo, FrameInsideThePictureGivesAWholeLogoEitherWay)
{
    for (bool fill : {false, true}) {
        TRenderExample doc;
        // The frame at (60, 40) with size 100 x 100 lies wholly within columns 50..249, so all of
        // it scales to 128 x 128 and leaves no band to fill.
        doc.SetFrame(60, 40, 100, 100);
        doc->RenderLogo(doc.Dest, 0, 0, {fill, clRed});
        EXPECT_EQ((TPoint{doc->Logo.Width(), doc->Logo.Height()}), (TPoint{128, 128})) << "fill " << fill;
        EXPECT_TRUE(Near(doc.Dest.Pixel(1, 1), kGreen));
    }
}

TEST(RenderLogo, NoCoveredPixelShowsOnlyTheFillAndKeepsTheLastLogo)
{
    TRenderExample doc;
    doc->RenderLogo(doc.Dest, 0, 0, {false, clRed});
    // The first render leaves a logo to compare against once the frame has moved off the picture.
    const TBitmap last = doc->Logo;

    doc.SetFrame(0, 0, 50, 50); // right edge on the picture's left edge
    // With nothing covered, Dest's inside shows only the fill colour, and Logo keeps what the last
    // successful render left.
    doc->RenderLogo(doc.Dest, 0, 0, {true, clRed});
    EXPECT_EQ(doc.Dest.Pixel(1, 1), clRed);
    EXPECT_EQ(doc.Dest.Pixel(64, 64), clRed);
    EXPECT_EQ(doc.Dest.Pixel(0, 0), clGray);
    EXPECT_EQ(doc->Logo, last);

    TRenderExample fresh;
    fresh.SetFrame(0, 0, 50, 50);
    // A document that has never rendered has nothing to keep, so Logo stays empty and Dest shows
    // white without fill.
    fresh->RenderLogo(fresh.Dest, 0, 0, {false, clRed});
    EXPECT_EQ(fresh.Dest.Pixel(64, 64), clWhite);
    EXPECT_TRUE(fresh->Logo.Empty());
}

TEST(RenderLogo, OneCoveredColumnRenders)
{
    TRenderExample doc;
    doc.SetFrame(249, 0, 20, 20); // the picture's last column, past it to the right
    // One column by 20 rows is covered. Scaling by height gives 128 / 20 = 6.4, so the width is 6
    // and the picture is centred at (128 - 6) / 2 = 61, which leaves column 60 white.
    doc->RenderLogo(doc.Dest, 0, 0, {false, clRed});
    // 1 x 20 covered: fitted by height to 6 x 128, centred at 61.
    EXPECT_EQ((TPoint{doc->Logo.Width(), doc->Logo.Height()}), (TPoint{6, 128}));
    EXPECT_TRUE(Near(doc.Dest.Pixel(64, 64), kGreen));
    EXPECT_EQ(doc.Dest.Pixel(60, 64), clWhite);
}

// ---- Loading and the picture check ----

const std::string kLoadError = "Error loading image. Check if you have enough disk space and write permissions.";
const std::string kSizeError = "Image dimensions must be at least 16x16.";

// A one-frame GIF: a logical screen of the given size (no pixels stored for it) with a 1 x 1
// image at its top-left corner.
std::string GifWithScreen(std::uint16_t width, std::uint16_t height)
{
    std::string gif = "GIF89a";
    // Width and height are written low byte first, in the order the format stores them.
    gif += static_cast<char>(width & 0xFF);
    gif += static_cast<char>(width >> 8);
    gif += static_cast<char>(height & 0xFF);
    gif += static_cast<char>(height >> 8);
    const unsigned char rest[] = {0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
                                  0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // Appending with a length keeps the zero bytes in rest, where an append that stops at the
    // first zero would cut the data short.
    gif.append(reinterpret_cast<const char *>(rest), sizeof rest);
    return gif;
}

struct TCheckCase {
    const char *Description;
    const char *Name;
    // Make creates the case's file at the given path, or leaves it absent for the missing-file
    // case.
    std::function<void(const std::string &)> Make;
    bool Passes;
    std::string Message;
};

// Writes a w x h bitmap in TBitmap's default colour, since only its size matters to the check.
void Png(const std::string &file, std::int32_t w, std::int32_t h) { WritePNG(TBitmap(w, h), file); }

TEST(CheckImageFile, AcceptsReadablePicturesOfAtLeast16x16)
{
    const TCheckCase cases[] = {
        {"16 x 16 passes", "a.png", [](const std::string &f) { Png(f, 16, 16); }, true, ""},
        {"15 x 200 is too narrow", "b.png", [](const std::string &f) { Png(f, 15, 200); }, false, kSizeError},
        {"200 x 15 is too low", "c.bmp", [](const std::string &f) { WriteBMP(TBitmap(200, 15), f); }, false,
         kSizeError},
        {"a text file named .jpg", "d.jpg", [](const std::string &f) { test::WriteFile(f, "not a picture\n"); }, false,
         kLoadError},
        {"a missing file", "missing.png", [](const std::string &) {}, false, kLoadError},
        {"a GIF's logical screen counts, not its 1 x 1 frame", "e.gif",
         [](const std::string &f) { test::WriteFile(f, GifWithScreen(16, 20)); }, true, ""},
        {"a side of 46340 is the largest the geometry holds", "f.gif",
         [](const std::string &f) { test::WriteFile(f, GifWithScreen(46340, 16)); }, true, ""},
        {"a side of 46341 is refused as unreadable", "g.gif",
         [](const std::string &f) { test::WriteFile(f, GifWithScreen(46341, 16)); }, false, kLoadError},
        {"a sound header over damaged data is refused", "h.png",
         [](const std::string &f) {
             Png(f, 64, 64);
             std::string bytes = test::ReadFile(f);
             // Bytes are flipped with a fixed mask from offset 60 up to twenty bytes before the
             // end, so the start and the end of the file stay as written.
             for (std::size_t i = 60; i < bytes.size() - 20; ++i)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             test::WriteFile(f, bytes);
         },
         false, kLoadError},
    };
    test::TTempDir dir;
    for (const TCheckCase &c : cases) {
        const std::string file = dir / c.Name;
        c.Make(file);
        // A new prompt service for each case keeps Prompts() to that case's messages only. A
        // failed check must show exactly one prompt, captioned "Error", and a passed check none.
        TScriptedPromptService prompts;
        EXPECT_EQ(TSourceImage::CheckImageFile(file, prompts), c.Passes) << c.Description;
        if (c.Passes) {
            EXPECT_TRUE(prompts.Prompts().empty()) << c.Description;
        } else {
            ASSERT_EQ(prompts.Prompts().size(), 1u) << c.Description;
            EXPECT_EQ(prompts.Prompts()[0].Caption, "Error") << c.Description;
            EXPECT_EQ(prompts.Prompts()[0].Text, c.Message) << c.Description;
        }
    }
}

TEST(SourceImage, AWorkAreaTooLargeToShowAtFullSizeIsRefusedButCanBeFitted)
{
    // A small file of a very long picture: with a 128 x 160 logo the work area is 40000 x 50000,
    // six gigabytes at 100 %.
    test::TTempDir dir;
    // The work area's height is 40000 * 160 / 128 = 50000. Fitted into 800 x 600, scaling by width
    // gives 800 x 1000, which is too high, so scaling by height gives 600 / 50000 * 40000 = 480 x
    // 600.
    WritePNG(TBitmap(40000, 16), dir / "long.png");
    TLogoDirObject node;
    node.LogoWidth = 128;
    node.LogoHeight = 160;
    TSourceImage full({800, 600}, dir / "long.png", &node, false);
    // At 100 % the view would be the whole work area, and BuildView refuses it with an
    // EImageError.
    EXPECT_THROW(full.BuildView(), EImageError);
    TSourceImage fitted({800, 600}, dir / "long.png", &node, true);
    fitted.BuildView();
    EXPECT_EQ((TPoint{fitted.ViewWidth, fitted.ViewHeight}), (TPoint{480, 600}));
}

TEST(SourceImage, LoadsThePictureOrRaises)
{
    test::TTempDir dir;
    TLogoDirObject node;
    // The constructor reads the file, so a missing picture raises before BuildView is ever called.
    EXPECT_THROW(TSourceImage({100, 100}, dir / "missing.png", &node, true), EImageError);

    test::WriteFile(dir / "screen.gif", GifWithScreen(20, 17));
    TSourceImage gif({100, 100}, dir / "screen.gif", &node, true);
    // For a GIF the logical screen, 20 x 17, is the source size, not the 1 x 1 frame inside it.
    EXPECT_EQ((TPoint{gif.SourceWidth, gif.SourceHeight}), (TPoint{20, 17}));
    // Before BuildView the frame is at phase 1 and black, there is no extent yet, and no logo.
    EXPECT_EQ(gif.FramePhase, 1);
    EXPECT_EQ(gif.FrameColor, clBlack);
    EXPECT_EQ(gif.ExtentWidth, 0);
    EXPECT_TRUE(gif.Logo.Empty());
}

struct TStoredFrameCase {
    const char *What;
    TFrameBox Frame;
    bool Kept;
};

TEST(SourceImage, AStoredFrameOutsideTheWorkAreaIsPlacedAnew)
{
    // A 64 x 48 picture and a 32 x 32 logo: a work area of 64 x 64.
    const TStoredFrameCase cases[] = {
        {"inside", {8, 8, 40, 40}, true},
        {"a new frame stays new", {-1, -1, -1, -1}, false},
        {"past the right edge", {40, 8, 40, 40}, false},
        {"an edge past 32 bits", {2000000000, 5, 2000000000, 40}, false},
    };
    for (const TStoredFrameCase &c : cases) {
        SCOPED_TRACE(c.What);
        TDocument doc(64, 48, 32, 32);
        doc.SetFrame(c.Frame.Left, c.Frame.Top, c.Frame.Width, c.Frame.Height);
        // The TDocument constructor already built the view once, before the frame was set, so only
        // this second BuildView sees the stored frame and checks it.
        doc->BuildView();
        const TFrameBox after{doc.Node.FrameLeft, doc.Node.FrameTop, doc.Node.FrameWidth, doc.Node.FrameHeight};
        const TFrameBox none{-1, -1, -1, -1};
        EXPECT_TRUE(after == (c.Kept ? c.Frame : none));
        // The display then places the frame of a new logo, which renders.
        if (!c.Kept) {
            // A reset frame is placed anew from the image's metrics before rendering, as the
            // display does for a new logo.
            InitSelectionFrame(doc.Node, doc->Metrics());
        }
        TBitmap target(32, 32);
        EXPECT_TRUE(doc->RenderLogo(target, 0, 0, {}));
        EXPECT_FALSE(doc->Logo.Empty());
    }
}

// A rebuild for a new pane size or setting may take the previous document's view and logo; what it
// shows must be what a fresh document would show, and the logo is taken only where its inputs are
// unchanged.
struct TRebuildCase {
    const char *What;
    TPoint Pane;
    bool Fit;
    std::function<void(TLogoDirObject &, TRenderOptions &)> Change;
    bool LogoTaken;
    bool FitBefore = true;
};

TEST(SourceImage, ARebuildShowsWhatAFreshDocumentShows)
{
    test::TTempDir dir;
    const TBitmap picture = test::CoordinatePicture(600, 400);
    const std::string file = dir / "photo.png";
    WritePNG(picture, file);
    // The picture cache keeps only a file that has settled, and only a kept picture is shared; the
    // file's change time is recent all the same.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
    // The settle time is shared by the whole cache, so the end of the test sets it back to its
    // default.
    TPictureCache::SetSettleTime(0);

    const auto unchanged = [](TLogoDirObject &, TRenderOptions &) {};
    // The picture is 600 x 400 and the logo 128 x 160, so the work area is 600 x 750. In a 300 x
    // 200 pane the view is scaled by height to 160 x 200; a 340-wide pane is still bound by height
    // and gives the same view, while a 260-high pane gives 208 x 260.
    const TRebuildCase cases[] = {
        {"the same pane", {300, 200}, true, unchanged, true},
        {"a wider pane, the view bound by its height", {340, 200}, true, unchanged, true},
        {"a taller pane, a new view", {300, 260}, true, unchanged, true},
        {"fitting turned off", {300, 200}, false, unchanged, true},
        {"at 100 % before and after, another pane", {340, 260}, false, unchanged, true, false},
        {"another logo size", {300, 200}, true, [](TLogoDirObject &n, TRenderOptions &) { n.LogoWidth = 96; }, false},
        {"the frame moved", {300, 200}, true, [](TLogoDirObject &n, TRenderOptions &) { n.FrameLeft += 3; }, false},
        {"the empty area filled",
         {300, 200},
         true,
         [](TLogoDirObject &, TRenderOptions &o) { o.FillEmptyArea = true; },
         false},
    };
    for (const TRebuildCase &c : cases) {
        SCOPED_TRACE(c.What);
        TLogoDirObject node;
        node.LogoWidth = 128;
        node.LogoHeight = 160;
        TRenderOptions options{false, clRed};
        // The previous document always uses a 300 x 200 pane, fitted unless the case says
        // otherwise, and places and renders its frame on a new record.
        TSourceImage before({300, 200}, file, &node, c.FitBefore);
        before.BuildView();
        InitSelectionFrame(node, before.Metrics());
        TBitmap shown(node.LogoWidth, node.LogoHeight);
        before.RenderLogo(shown, 0, 0, options);
        // The change is made after the previous document has rendered, so it lies between the two
        // documents.
        c.Change(node, options);

        TSourceImage after(c.Pane, file, &node, c.Fit);
        // Given the previous document, BuildView may take its view, but the result must equal the
        // view that a fresh document builds.
        after.BuildView(&before);
        TSourceImage fresh(c.Pane, file, &node, c.Fit);
        fresh.BuildView();
        EXPECT_TRUE(after.View == fresh.View);
        TBitmap freshShown(node.LogoWidth, node.LogoHeight);
        fresh.RenderLogo(freshShown, 0, 0, options);
        // When the logo is not taken, the new document renders its own logo into a new target.
        // Either way, both the logo and what was shown must equal the fresh render.
        ASSERT_EQ(after.TakeLogoFrom(before, options), c.LogoTaken);
        if (!c.LogoTaken) {
            shown = TBitmap(node.LogoWidth, node.LogoHeight);
            after.RenderLogo(shown, 0, 0, options);
        }
        EXPECT_TRUE(after.Logo == fresh.Logo);
        EXPECT_TRUE(shown == freshShown);
    }
    // Another record of the same sizes and frame is another logo: nothing of it is taken.
    TLogoDirObject first, second;
    first.LogoWidth = second.LogoWidth = 128;
    first.LogoHeight = second.LogoHeight = 160;
    TSourceImage one({300, 200}, file, &first, true);
    one.BuildView();
    InitSelectionFrame(first, one.Metrics());
    TBitmap target(128, 160);
    one.RenderLogo(target, 0, 0, {});
    // The second record gets the first record's frame values exactly, so it differs from the first
    // only in being another record.
    second.FrameLeft = first.FrameLeft;
    second.FrameTop = first.FrameTop;
    second.FrameWidth = first.FrameWidth;
    second.FrameHeight = first.FrameHeight;
    TSourceImage other({300, 200}, file, &second, true);
    other.BuildView(&one);
    // Equal sizes and an equal frame are not enough: the logo of another record is never taken.
    EXPECT_FALSE(other.TakeLogoFrom(one, {}));
    TPictureCache::SetSettleTime(TPictureCache::kSettleNanoseconds);
}
} // namespace
} // namespace vantorel
