#pragma once

// Turns the frames of a SANE scan into the packed DIB of a native transfer, in a memory block of
// the wrapper's format (TwainMemory.h).
//
// Gray 1-bit frames become a 1-bit DIB whose table is white, black (SANE's 1 is black); gray 8-
// and 16-bit frames an 8-bit DIB with 256 greys; RGB frames, and the red, green and blue frames
// of a three-pass scan merged, a 24-bit DIB. 16-bit samples (host byte order) keep their high
// byte. Rows arrive top-down and are stored bottom-up at a 4-byte stride; a frame of unknown
// height (lines -1) grows until its data ends, and rows past a frame's known height are dropped.
// The DIB is made in its own block as the bytes come, a line's pixels converted as soon as they
// are whole, so a picture is held once, however long its lines. A three-pass picture needs all
// three bands; one band ending early makes the picture as short as that band.

#include <array>
#include <cstddef>
#include <cstdint>

#include <sane/sane.h>

#include "TwainTypes.h"

namespace vantorel {

class TSaneDibBuilder {
public:
    TSaneDibBuilder() = default;
    ~TSaneDibBuilder();
    TSaneDibBuilder(const TSaneDibBuilder &) = delete;
    TSaneDibBuilder &operator=(const TSaneDibBuilder &) = delete;

    // Starts a frame from the parameters read after sane_start. SANE_STATUS_UNSUPPORTED for a
    // format or depth without a conversion, SANE_STATUS_INVAL for parameters that do not fit
    // the first frame or themselves.
    SANE_Status BeginFrame(const SANE_Parameters &parameters);
    // Takes the next bytes of the current frame, in any pieces. SANE_STATUS_NO_MEM when the
    // picture cannot be held.
    SANE_Status Add(const SANE_Byte *data, std::size_t length);
    // The finished DIB with its resolution in dots per inch (0 when unknown); the caller owns the
    // block. nullptr with the reason in status: SANE_STATUS_NO_MEM, SANE_STATUS_INVAL when no
    // whole row arrived, SANE_STATUS_IO_ERROR for a three-pass scan that lacks a band.
    TW_HANDLE Finish(double dotsPerInch, SANE_Status &status);
    // Whether the current frame has all the lines it announced: more bytes add nothing.
    bool FrameFull() const { return FFrame.lines > 0 && FFrameRow >= FFrame.lines; }

    std::int32_t Width() const { return FWidth; }
    std::int32_t Rows() const { return FRows; }
    std::uint16_t BitCount() const { return FBitCount; }

private:
    // Converts count whole units (a pixel's samples; 8 pixels of 1 bit) of the current line,
    // from unit first on, into its row.
    void StoreUnits(const SANE_Byte *in, std::size_t first, std::size_t count);
    // Converts the next bytes of the current line, which hold positions FLineAt on.
    void StoreBytes(const SANE_Byte *in, std::size_t length);
    std::uint8_t *Row(std::int32_t y);
    // Room for one more row in the block; false when the picture cannot be held.
    bool Grow();

    SANE_Parameters FFrame{};
    bool FStarted = false;
    std::int32_t FWidth = 0;
    std::uint16_t FBitCount = 0;
    std::size_t FStride = 0;
    std::int32_t FRows = 0;          // rows that hold data of some frame
    std::int32_t FFrameRow = 0;      // the next row of the current frame
    TW_HANDLE FBlock = nullptr;      // the DIB: header, colour table, and the rows top-down until Finish
    std::size_t FBitsAt = 0;         // where the rows begin in the block
    std::int32_t FRowsHeld = 0;      // the rows the block has room for
    std::size_t FUnit = 0;           // the bytes of one unit of the current frame
    std::size_t FNeeded = 0;         // the bytes of a line that hold pixels; the rest is padding
    std::size_t FLineAt = 0;         // the bytes of the current line received
    bool FDropLine = false;          // the current line is past the frame's height
    std::array<SANE_Byte, 6> FCarry; // a unit begun in one piece of data and ended in the next
    std::size_t FCarried = 0;
    bool FThreePass = false;
    std::array<std::int32_t, 3> FBandRows{}; // the whole rows of the red, green and blue bands
};

} // namespace vantorel
