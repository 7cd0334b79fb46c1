// Zhang and Suen's thinning, visiting only the edge of what is left.
#include "vision/thinning.h"

#include <cstdint>
#include <vector>

namespace cw::vision {

namespace {

// Whether step `step` (0 or 1) removes the pixel at `i` of `img` (0/1 bytes,
// `w` a row): exactly one 0 -> 1 change going round its eight neighbours,
// two to six of them set, and the step's two products of neighbours zero.
bool removable(const std::uint8_t* img, std::size_t i, std::size_t w, int step) {
    const int p2 = img[i - w], p3 = img[i - w + 1], p4 = img[i + 1], p5 = img[i + w + 1];
    const int p6 = img[i + w], p7 = img[i + w - 1], p8 = img[i - 1], p9 = img[i - w - 1];
    const int b = p2 + p3 + p4 + p5 + p6 + p7 + p8 + p9;
    if (b < 2 || b > 6) return false;
    const int a = (!p2 && p3) + (!p3 && p4) + (!p4 && p5) + (!p5 && p6) + (!p6 && p7) + (!p7 && p8) + (!p8 && p9) +
                  (!p9 && p2);
    if (a != 1) return false;
    if (step == 0) return !(p2 && p4 && p6) && !(p4 && p6 && p8);
    return !(p2 && p4 && p8) && !(p2 && p6 && p8);
}

}  // namespace

void thinZhangSuen(const cv::Mat& mask, cv::Mat& skeleton) {
    CV_Assert(mask.type() == CV_8UC1);
    const int rows = mask.rows, cols = mask.cols;
    const std::size_t w = static_cast<std::size_t>(cols);
    std::vector<std::uint8_t> img(w * static_cast<std::size_t>(rows), 0);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* m = mask.ptr<std::uint8_t>(r);
        for (int c = 0; c < cols; ++c) img[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)] = m[c] ? 1 : 0;
    }

    // The pixels a step may remove: set, inside the outermost frame, with a
    // clear neighbour (a pixel with eight set neighbours never goes, and
    // only a removal can clear a neighbour).
    std::vector<std::uint8_t> listed(img.size(), 0);
    std::vector<std::size_t> edge;
    auto interior = [&](std::size_t i) {
        const std::size_t r = i / w, c = i % w;
        return r >= 1 && c >= 1 && r + 1 < static_cast<std::size_t>(rows) && c + 1 < w;
    };
    auto list = [&](std::size_t i) {
        if (img[i] && !listed[i] && interior(i)) {
            listed[i] = 1;
            edge.push_back(i);
        }
    };
    if (rows >= 3 && cols >= 3) {
        for (std::size_t i = 0; i < img.size(); ++i) {
            if (!img[i] || !interior(i)) continue;
            if (!img[i - w - 1] || !img[i - w] || !img[i - w + 1] || !img[i - 1] || !img[i + 1] || !img[i + w - 1] ||
                !img[i + w] || !img[i + w + 1])
                list(i);
        }
    }

    std::vector<std::size_t> gone;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int step = 0; step < 2; ++step) {
            gone.clear();
            for (std::size_t i : edge)
                if (img[i] && removable(img.data(), i, w, step)) gone.push_back(i);
            if (gone.empty()) continue;
            changed = true;
            for (std::size_t i : gone) img[i] = 0;
            // Keep what is still set; list the set neighbours of what went.
            std::size_t kept = 0;
            for (std::size_t i : edge) {
                if (img[i])
                    edge[kept++] = i;
                else
                    listed[i] = 0;
            }
            edge.resize(kept);
            for (std::size_t i : gone)
                for (std::size_t n : {i - w - 1, i - w, i - w + 1, i - 1, i + 1, i + w - 1, i + w, i + w + 1}) list(n);
        }
    }

    skeleton.create(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* s = skeleton.ptr<std::uint8_t>(r);
        for (int c = 0; c < cols; ++c) s[c] = img[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)] ? 255 : 0;
    }
}

}  // namespace cw::vision
