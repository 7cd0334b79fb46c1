// The working image of the region and the string told from its background:
// the background estimated locally by a median on a smaller copy, the
// contrast taken relative to the local light, an automatic threshold, and
// the specks, pin holes and faint patches of background texture cleaned.
#include "vision/stages.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cw::vision::detail {

std::variant<Working, std::string> workingImage(const Picture& picture, const std::optional<Region>& region) {
    if (picture.width <= 0 || picture.height <= 0) return std::string("The picture has no pixels.");
    if (picture.channels != 1 && picture.channels != 3)
        return "The picture has " + std::to_string(picture.channels) + " channels; only grey or colour pictures are read.";
    const std::size_t expected = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
                                 static_cast<std::size_t>(picture.channels);
    if (picture.pixels.size() != expected) return std::string("The picture's pixels do not match its size.");

    cv::Rect rect(0, 0, picture.width, picture.height);
    if (region) {
        const long long x0 = std::max<long long>(region->x, 0);
        const long long y0 = std::max<long long>(region->y, 0);
        const long long x1 = std::min<long long>(static_cast<long long>(region->x) + region->width, picture.width);
        const long long y1 = std::min<long long>(static_cast<long long>(region->y) + region->height, picture.height);
        if (region->width <= 0 || region->height <= 0 || x1 <= x0 || y1 <= y0)
            return std::string("The rectangle lies outside the picture: drag it over the figure.");
        rect = cv::Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    }
    // OpenCV's header over the caller's pixels: only read.
    const cv::Mat whole(picture.height, picture.width, picture.channels == 1 ? CV_8UC1 : CV_8UC3,
                        const_cast<std::uint8_t*>(picture.pixels.data()));
    const cv::Mat part = whole(rect);
    Working w;
    w.offset = cv::Point2d(rect.x, rect.y);
    cv::Mat grey;
    if (picture.channels == 3) cv::cvtColor(part, grey, cv::COLOR_BGR2GRAY);
    else grey = part.clone();
    const double pixels = static_cast<double>(rect.width) * rect.height;
    if (pixels > kMaxWorkingPixels) {
        const double f = std::sqrt(pixels / kMaxWorkingPixels);
        const int cols = std::max(1, static_cast<int>(std::lround(rect.width / f)));
        const int rows = std::max(1, static_cast<int>(std::lround(rect.height / f)));
        cv::resize(grey, w.grey, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
        w.scale = static_cast<double>(rect.width) / cols;
    } else {
        w.grey = grey;
    }
    return w;
}

double strokeWidth(const cv::Mat& mask) {
    const int area = cv::countNonZero(mask);
    if (area == 0) return 0;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask.clone(), contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    double outline = 0;
    for (const auto& c : contours) outline += std::max(2.0, cv::arcLength(c, true));
    return outline > 0 ? std::max(1.0, 2.0 * area / outline) : 1.0;
}

namespace {

// A component whose mean contrast is below this share of the largest
// component's is background, not string.
constexpr double kFaintComponent = 0.55;
// The share of the threshold above which a pixel may be a faint stretch of
// string (see Separation::faint).
constexpr double kFaintShare = 0.4;

int oddAtLeast(int v, int least) {
    v = std::max(v, least);
    return v % 2 == 0 ? v + 1 : v;
}

// The grey level below which `share` of the pixels of an 8-bit image lie.
int percentile(const cv::Mat& img, double share) {
    int hist[256] = {};
    for (int r = 0; r < img.rows; ++r) {
        const std::uint8_t* p = img.ptr<std::uint8_t>(r);
        for (int c = 0; c < img.cols; ++c) ++hist[p[c]];
    }
    const double total = static_cast<double>(img.total());
    double seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += hist[v];
        if (seen >= share * total) return v;
    }
    return 255;
}

// Fills the holes of `mask` smaller than `maxArea` pixels.
void fillPinHoles(cv::Mat& mask, double maxArea) {
    cv::Mat holes;
    cv::bitwise_not(mask, holes);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(holes, labels, stats, centroids, 4, CV_32S);
    std::vector<std::uint8_t> fill(static_cast<std::size_t>(n), 0);
    bool any = false;
    for (int k = 1; k < n; ++k) {
        const int x = stats.at<int>(k, cv::CC_STAT_LEFT), y = stats.at<int>(k, cv::CC_STAT_TOP);
        const int wd = stats.at<int>(k, cv::CC_STAT_WIDTH), ht = stats.at<int>(k, cv::CC_STAT_HEIGHT);
        const bool border = x == 0 || y == 0 || x + wd == mask.cols || y + ht == mask.rows;
        if (!border && stats.at<int>(k, cv::CC_STAT_AREA) <= maxArea) fill[static_cast<std::size_t>(k)] = 1, any = true;
    }
    if (!any) return;
    for (int r = 0; r < mask.rows; ++r) {
        const int* l = labels.ptr<int>(r);
        std::uint8_t* m = mask.ptr<std::uint8_t>(r);
        for (int c = 0; c < mask.cols; ++c)
            if (fill[static_cast<std::size_t>(l[c])]) m[c] = 255;
    }
}

// Keeps the components of `mask` that could be string: not specks, and not
// the faint patches of a textured background (a component whose mean
// contrast falls well short of the largest one's).
void dropSpecks(cv::Mat& mask, double width, const cv::Mat& contrast) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    if (n <= 1) return;
    int largest = 0, largestLabel = 1;
    for (int k = 1; k < n; ++k)
        if (stats.at<int>(k, cv::CC_STAT_AREA) > largest) largest = stats.at<int>(k, cv::CC_STAT_AREA), largestLabel = k;
    std::vector<double> contrastSum(static_cast<std::size_t>(n), 0.0);
    for (int r = 0; r < mask.rows; ++r) {
        const int* l = labels.ptr<int>(r);
        const std::uint8_t* c = contrast.ptr<std::uint8_t>(r);
        for (int col = 0; col < mask.cols; ++col)
            if (l[col] > 0) contrastSum[static_cast<std::size_t>(l[col])] += c[col];
    }
    const auto meanContrast = [&](int k) { return contrastSum[static_cast<std::size_t>(k)] / std::max(1, stats.at<int>(k, cv::CC_STAT_AREA)); };
    const double leastContrast = kFaintComponent * meanContrast(largestLabel);
    const double minArea = std::max(12.0, 4.0 * width * width);
    const double minExtent = std::max(6.0, 4.0 * width);
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(n), 0);
    for (int k = 1; k < n; ++k) {
        const int area = stats.at<int>(k, cv::CC_STAT_AREA);
        // The diagonal of its box: a short piece of string between two gaps
        // may lie slanted.
        const double extent = std::hypot(stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
        keep[static_cast<std::size_t>(k)] =
            k == largestLabel || (area >= minArea && extent >= minExtent && meanContrast(k) >= leastContrast);
    }
    for (int r = 0; r < mask.rows; ++r) {
        const int* l = labels.ptr<int>(r);
        std::uint8_t* m = mask.ptr<std::uint8_t>(r);
        for (int c = 0; c < mask.cols; ++c)
            if (m[c] && !keep[static_cast<std::size_t>(l[c])]) m[c] = 0;
    }
}

}  // namespace

Separation separate(const cv::Mat& grey) {
    Separation out;
    out.mask = cv::Mat::zeros(grey.size(), CV_8UC1);
    if (grey.empty()) return out;

    // The background on a copy about 500 pixels across: light varies slowly.
    const int longSide = std::max(grey.cols, grey.rows);
    const double shrink = std::max(1.0, longSide / 500.0);
    cv::Mat small;
    if (shrink > 1.0)
        cv::resize(grey, small, cv::Size(std::max(1, static_cast<int>(std::lround(grey.cols / shrink))),
                                         std::max(1, static_cast<int>(std::lround(grey.rows / shrink)))),
                   0, 0, cv::INTER_AREA);
    else
        small = grey;
    const int k = oddAtLeast(std::min(small.cols, small.rows) / 12, 9);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));

    // The string's side: the background is most of any window, so its
    // median; the string is where the picture strays far from it.
    // Twice the window of the light's variation, so that where strands
    // cross the string is still well under half of it.
    cv::Mat median;
    cv::medianBlur(small, median, std::min(oddAtLeast(2 * k, 9), 255));
    cv::Mat below, above;
    cv::subtract(median, small, below);
    cv::subtract(small, median, above);
    const int darkStrength = percentile(below, 0.99);
    const int lightStrength = percentile(above, 0.99);
    out.darkString = darkStrength >= lightStrength;

    // Behind a light string the background is the local median: an opening
    // would take the light of a textured cloth's own blotches for string.
    // Behind a dark string the closing (the local light) keeps thin crowded
    // lines whole.
    cv::Mat background = median;
    if (out.darkString) cv::morphologyEx(small, background, cv::MORPH_CLOSE, kernel);
    const int blurK = oddAtLeast(k / 2, 3);
    cv::blur(background, background, cv::Size(blurK, blurK));
    cv::Mat envelope;  // the light the string itself gets, for a light string
    if (!out.darkString) {
        cv::dilate(small, envelope, kernel);
        cv::blur(envelope, envelope, cv::Size(blurK, blurK));
    }
    if (shrink > 1.0) {
        cv::resize(background, background, grey.size(), 0, 0, cv::INTER_LINEAR);
        if (!out.darkString) cv::resize(envelope, envelope, grey.size(), 0, 0, cv::INTER_LINEAR);
    }

    // The contrast relative to the local light, 0 to 255.
    cv::Mat contrast(grey.size(), CV_8UC1);
    for (int r = 0; r < grey.rows; ++r) {
        const std::uint8_t* g = grey.ptr<std::uint8_t>(r);
        const std::uint8_t* b = background.ptr<std::uint8_t>(r);
        const std::uint8_t* e = out.darkString ? nullptr : envelope.ptr<std::uint8_t>(r);
        std::uint8_t* o = contrast.ptr<std::uint8_t>(r);
        for (int c = 0; c < grey.cols; ++c) {
            int v;
            if (out.darkString) v = (std::max(0, b[c] - g[c]) * 255) / std::max<int>(b[c], 16);
            else v = (std::max(0, g[c] - b[c]) * 255) / std::max<int>(e[c], 16);
            o[c] = static_cast<std::uint8_t>(std::min(v, 255));
        }
    }
    cv::Mat mask;
    const double otsu = cv::threshold(contrast, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    constexpr double kLeastContrast = 24;  // about a tenth of the light
    if (otsu < kLeastContrast) cv::threshold(contrast, mask, kLeastContrast, 255, cv::THRESH_BINARY);

    double width = strokeWidth(mask);
    if (width >= 4) {
        cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    }
    fillPinHoles(mask, std::max(4.0, 0.6 * width * width));
    dropSpecks(mask, width, contrast);
    cv::threshold(contrast, out.faint, std::max(8.0, kFaintShare * std::max(otsu, kLeastContrast)), 255, cv::THRESH_BINARY);
    out.width = strokeWidth(mask);
    out.mask = mask;
    return out;
}

}  // namespace cw::vision::detail
