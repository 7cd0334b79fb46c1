// Coordinates taken exactly as decimals: a number in JSON's form read into
// its digits and power of ten, the shortest decimal of a double, and the
// coordinates of a string as whole numbers (scaled to a common power of ten,
// in 64 bits or GMP) for the exact tests of the geometry. Used only inside
// the tracing geometry. Standard library and GMP.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cw::tracing::detail {

__extension__ typedef __int128 Wide;

// A coordinate exactly: minus when `negative`, the whole number whose decimal
// digits are `digits` (none for zero, no leading or trailing zeros), times
// ten to the power `exponent`.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    // The power of ten just above the number: 10^(order-1) <= |v| < 10^order.
    long long order() const { return static_cast<long long>(digits.size()) + exponent; }
    long long places() const { return digits.empty() ? 0 : std::max(0LL, -exponent); }
};

// Reads a number in JSON's form; nothing when the text is not one.
std::optional<Decimal> readDecimal(std::string_view s);

// The shortest decimal that reads back as `v` (finite).
Decimal decimalOf(double v);

// Whether `d` lies within +-kMaxCoordinate.
bool withinRange(const Decimal& d);

// The double nearest to `d`, read from its text `text` (the text `d` was read
// from); numbers too tiny for the tests are zero; nothing when the text does
// not read as a finite double.
std::optional<double> nearestDouble(const Decimal& d, std::string_view text);

// The coordinates as whole numbers: each decimal times ten to the power
// `scale_`, the most decimal places of any coordinate. Coordinate 2p is the
// x of point p, 2p + 1 its y. In 64 bits when every one has at most 18
// digits (differences then fit in 62 bits and products in 125); otherwise GMP
// numbers, each made when first asked for.
class WholeCoordinates {
public:
    // Whether make() was called.
    bool ready() const { return ready_; }

    // Takes the decimals of the coordinates, 2p the x of point p and 2p + 1
    // its y, and scales them to whole numbers.
    void make(std::vector<Decimal> decimals) {
        decimals_ = std::move(decimals);
        scale_ = 0;
        for (const Decimal& d : decimals_) scale_ = std::max(scale_, d.places());
        small_ = std::all_of(decimals_.begin(), decimals_.end(),
                             [&](const Decimal& d) { return d.digits.empty() || d.order() + scale_ <= 18; });
        if (small_) {
            smallValues_.resize(decimals_.size());
            for (size_t k = 0; k < decimals_.size(); ++k) {
                const Decimal& d = decimals_[k];
                std::int64_t v = 0;
                for (const char c : d.digits) v = v * 10 + (c - '0');
                for (long long e = d.exponent + scale_; d.digits.size() > 0 && e > 0; --e) v *= 10;
                smallValues_[k] = d.negative ? -v : v;
            }
        } else {
            bigValues_.assign(decimals_.size(), mpz_class());
            made_.assign(decimals_.size(), false);
        }
        ready_ = true;
    }

    // The sign of coordinate i minus coordinate j.
    int compare(size_t i, size_t j) {
        if (small_) return (smallValues_[i] > smallValues_[j]) - (smallValues_[i] < smallValues_[j]);
        const int c = cmp(big(i), big(j));
        return (c > 0) - (c < 0);
    }

    // The sign of the turn from a to b to c (points).
    int orient(int a, int b, int c) {
        if (small_) {
            auto v = [&](int p, int axis) { return smallValues_[static_cast<size_t>(2 * p + axis)]; };
            const Wide det = static_cast<Wide>(v(b, 0) - v(a, 0)) * (v(c, 1) - v(a, 1)) -
                             static_cast<Wide>(v(b, 1) - v(a, 1)) * (v(c, 0) - v(a, 0));
            return (det > 0) - (det < 0);
        }
        return sgn(orientValue(a, b, c));
    }

    // Twice the signed area of triangle a, b, c in the scaled units.
    mpz_class orientValue(int a, int b, int c) {
        auto v = [&](int p, int axis) { return value(static_cast<size_t>(2 * p + axis)); };
        return mpz_class((v(b, 0) - v(a, 0)) * (v(c, 1) - v(a, 1)) - (v(b, 1) - v(a, 1)) * (v(c, 0) - v(a, 0)));
    }

private:
    mpz_class value(size_t i) {
        if (small_) return mpz_class(static_cast<long>(smallValues_[i]));
        return big(i);
    }
    const mpz_class& big(size_t i) {
        if (!made_[i]) {
            const Decimal& d = decimals_[i];
            mpz_class v;
            if (!d.digits.empty()) {
                v.set_str(d.digits, 10);
                mpz_class power;
                mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(d.exponent + scale_));
                v *= power;
                if (d.negative) v = -v;
            }
            bigValues_[i] = std::move(v);
            made_[i] = true;
        }
        return bigValues_[i];
    }

    bool ready_ = false;
    bool small_ = true;
    long long scale_ = 0;
    std::vector<Decimal> decimals_;
    std::vector<std::int64_t> smallValues_;
    std::vector<mpz_class> bigValues_;
    std::vector<bool> made_;
};

}  // namespace cw::tracing::detail
