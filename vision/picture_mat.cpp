// Copying an OpenCV picture's rows into a Picture.
#include "vision/picture_mat.h"

#include <cstring>

namespace cw::vision {

Picture pictureFromMat(const cv::Mat& image) {
    CV_Assert(image.depth() == CV_8U && (image.channels() == 1 || image.channels() == 3));
    Picture picture;
    picture.width = image.cols;
    picture.height = image.rows;
    picture.channels = image.channels();
    // Bytes in one packed Picture row; size_t keeps width times channels from overflowing int.
    const std::size_t row = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    picture.pixels.resize(row * static_cast<std::size_t>(picture.height));
    // Copied row by row because a Mat's rows may be padded or belong to a larger image, so one
    // memcpy of the whole Mat could pick up stray bytes.
    for (int r = 0; r < picture.height; ++r)
        std::memcpy(picture.pixels.data() + row * static_cast<std::size_t>(r), image.ptr(r), row);
    return picture;
}

}  // namespace cw::vision
