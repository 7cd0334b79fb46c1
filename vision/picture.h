// A picture as the string finder reads it: rows of pixels, grey or colour,
// in memory. Standard library only, so that the window can hand over its
// own pictures without knowing how they are read.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cw::vision {

// Row-major pixels, `channels` bytes a pixel: 1 (grey) or 3 (blue, green,
// red). Pixel (c, r) covers [c, c + 1) x [r, r + 1) of the picture's plane,
// whose top left corner is (0, 0) and whose y runs down.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> pixels;  // width * height * channels bytes
};

// A rectangle of a picture, in pixels.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Reads a PNG, JPEG, BMP or TIFF file as a colour or grey picture; the
// reason, one line for the user, when it cannot.
std::variant<Picture, std::string> readPicture(const std::string& path);

}  // namespace cw::vision
