// Reading a picture file with OpenCV's decoders.
#include "vision/picture.h"
#include "vision/picture_mat.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <system_error>

namespace cw::vision {

std::variant<Picture, std::string> readPicture(const std::string& path) {
    std::error_code ec;
    // The error_code form keeps is_regular_file from throwing, so a missing path or a directory
    // gets its own message before any decoder runs.
    if (!std::filesystem::is_regular_file(path, ec)) return "cannot read " + path + ": no such file";
    cv::Mat image;
    try {
        // IMREAD_UNCHANGED keeps the file's own depth and channel count, so 16-bit or four-channel
        // files reach the checks below instead of being silently converted.
        image = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        // A decoder's exception leaves the image empty, giving the same message as an unreadable
        // file.
        image.release();
    }
    if (image.empty() || image.depth() != CV_8U)
        return "cannot read " + path + ": not a PNG, JPEG, BMP or TIFF picture of 8 bits a channel";
    cv::Mat converted;
    switch (image.channels()) {
        case 1: converted = image; break;
        case 3: converted = image; break;
        // The alpha channel is dropped, keeping blue, green, red order.
        case 4: cv::cvtColor(image, converted, cv::COLOR_BGRA2BGR); break;
        default: return "cannot read " + path + ": a picture of " + std::to_string(image.channels()) + " channels";
    }
    return pictureFromMat(converted);
}

}  // namespace cw::vision
