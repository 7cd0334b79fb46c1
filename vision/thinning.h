// The skeleton of a mask by Zhang and Suen's two-step thinning: the string's
// middle line, one pixel wide, 8-connected. Only the pixels on the edge of
// what is left are visited in each step, so the cost follows the string's
// area, not the picture's.
#pragma once

#include <opencv2/core.hpp>

namespace cw::vision {

// Expects an 8-bit one-channel mask (nonzero: string). Leaves in `skeleton`
// a mask of the same size, 255 on the skeleton and 0 elsewhere. The pixels
// of the outermost rows and columns are never removed (the callers pad the
// mask). Each step removes, all at once, every pixel that the step's rule
// allows in the mask as the step found it; the steps alternate until a pair
// of them removes nothing.
void thinZhangSuen(const cv::Mat& mask, cv::Mat& skeleton);

}  // namespace cw::vision
