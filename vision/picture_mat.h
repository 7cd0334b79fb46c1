// A picture of OpenCV's as the string finder's own Picture: for the
// picture reader and for tests and tools that draw their pictures with
// OpenCV.
#pragma once

#include "vision/picture.h"

#include <opencv2/core.hpp>

namespace cw::vision {

// Expects an 8-bit picture of 1 (grey) or 3 (blue, green, red) channels;
// leaves a copy of its pixels, row by row, in a Picture of the same size.
Picture pictureFromMat(const cv::Mat& image);

}  // namespace cw::vision
