// The thinning against OpenCV's own Zhang-Suen thinning (contrib's
// ximgproc), pixel for pixel, on masks of the kinds the finder thins.
#include "vision/thinning.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <random>
#include <string>

namespace {

// Runs ximgproc's Zhang-Suen thinning, the reference that each mask's result is compared against.
cv::Mat referenceThinning(const cv::Mat& mask) {
    cv::Mat skeleton;
    cv::ximgproc::thinning(mask, skeleton, cv::ximgproc::THINNING_ZHANGSUEN);
    return skeleton;
}

// Thins the same mask both ways. A size mismatch stops the test, since the pixel comparison needs
// equal sizes. `what` names the failing picture.
void expectSameSkeleton(const cv::Mat& mask, const std::string& what) {
    cv::Mat ours;
    cw::vision::thinZhangSuen(mask, ours);
    const cv::Mat theirs = referenceThinning(mask);
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    // `ours != theirs` is 255 wherever the two differ, so any nonzero count means a mismatched
    // pixel.
    EXPECT_EQ(cv::countNonZero(ours != theirs), 0) << what;
}

TEST(Thinning, AgreesWithOpenCvOnDrawnStrings) {
    // A fixed seed makes the same pictures on every run.
    std::mt19937 rng(7);
    for (int k = 0; k < 40; ++k) {
        cv::Mat mask = cv::Mat::zeros(120 + k, 160, CV_8UC1);
        const int strokes = 1 + k % 5;
        for (int s = 0; s < strokes; ++s) {
            // Endpoints range over -10..169 by -10..129, so strokes can leave the picture and be
            // clipped at its edges.
            const cv::Point a(static_cast<int>(rng() % 180) - 10, static_cast<int>(rng() % 140) - 10);
            const cv::Point b(static_cast<int>(rng() % 180) - 10, static_cast<int>(rng() % 140) - 10);
            // Odd k draws 8-connected lines and even k antialiased ones with grey edges, in
            // thicknesses 1 to 14.
            cv::line(mask, a, b, cv::Scalar(255), 1 + static_cast<int>(rng() % 14), k % 2 ? cv::LINE_8 : cv::LINE_AA);
        }
        if (k % 3 == 0)
            cv::ellipse(mask, cv::Point(80, 60), cv::Size(40 + k, 25), k * 9.0, 0, 360, cv::Scalar(255),
                        3 + k % 9);
        // Turns the antialiased grey into 0 or 255, so both thinnings get a binary mask.
        cv::threshold(mask, mask, 127, 255, cv::THRESH_BINARY);
        expectSameSkeleton(mask, "picture " + std::to_string(k));
    }
}

TEST(Thinning, AgreesWithOpenCvOnNoiseAndEdges) {
    std::mt19937 rng(11);
    for (int k = 0; k < 10; ++k) {
        cv::Mat noise(50 + k, 70, CV_8UC1);
        for (int r = 0; r < noise.rows; ++r)
            for (int c = 0; c < noise.cols; ++c) noise.at<unsigned char>(r, c) = (rng() % 100) < 55 ? 255 : 0;
        expectSameSkeleton(noise, "noise " + std::to_string(k));
    }
    // Set pixels on the outermost frame stay; a full mask keeps its frame.
    expectSameSkeleton(cv::Mat(9, 13, CV_8UC1, cv::Scalar(255)), "full");
    // An all-zero mask, with nothing to thin.
    expectSameSkeleton(cv::Mat::zeros(5, 5, CV_8UC1), "empty");
    // A 2x2 mask is nothing but frame pixels.
    expectSameSkeleton(cv::Mat(2, 2, CV_8UC1, cv::Scalar(255)), "tiny");
}

}  // namespace
