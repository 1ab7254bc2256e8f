// Pixel routines of the drawing backends, on a 32-bit 0xAARRGGBB buffer
// (the layout of a QImage in Format_RGB32). Every routine clips to a
// rectangle and, in exclusive-or mode, changes each pixel it covers exactly
// once per call, so drawing the same figure twice restores the buffer
// byte for byte: the rubber band of a zoom relies on that. The pixels are
// flipped by the complement of the colour, so a figure drawn on white shows
// in its own colour (a red band on a white plot is red, not cyan).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/ui.hpp"

namespace LTCX_UI {

struct Raster {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;  // pixels from one row to the next
};

// Pixels x0 <= x < x1, y0 <= y < y1.
struct Pixel_Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline std::uint32_t Pixel_Value(Colour c) {
    return 0xFF000000u | (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | c.blue;
}

Pixel_Box Whole(const Raster& r);
Pixel_Box Intersect(Pixel_Box a, Pixel_Box b);

void Fill_Box(Raster& r, Pixel_Box clip, Pixel_Box box, std::uint32_t value, bool exclusive_or);
void Outline_Box(Raster& r, Pixel_Box clip, Pixel_Box box, std::uint32_t value, bool exclusive_or);
// A one-pixel line between two pixel positions (pixel k spans k to k + 1),
// both end pixels included; with skip_first the first one is left out when
// it lies within the clip (the joint of a polyline is drawn once).
// A segment from (x0, y0) to (x1, y1) in pixel positions.
struct Pixel_Segment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// What a line is drawn with: the pixel value, or with exclusive_or the
// pixels flipped by it (drawing twice restores the raster).
struct Pixel_Pen {
    std::uint32_t value = 0;
    bool exclusive_or = false;
};
void Draw_Line(Raster& r, Pixel_Box clip, Pixel_Segment s, Pixel_Pen pen, bool skip_first = false);

// The pixels whose centres lie within radius r of the pixel position
// (cx, cy), one span a row; a disc smaller than a pixel is the pixel
// holding its centre, so a point never vanishes.
void Fill_Disc(Raster& r, Pixel_Box clip, double cx, double cy, double radius, std::uint32_t value,
               bool exclusive_or);

// The pixel holding position p, a position on the far edge of the raster
// counting as its last pixel.
int Pixel_Index(double p, int size);
// Pixels covered by the rectangle between two pixel positions, both corner
// pixels included.
Pixel_Box Box_Between(double x0, double y0, double x1, double y1, Pixel_Size size);

}  // namespace LTCX_UI
