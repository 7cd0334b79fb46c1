// Decimal coordinates: reading a number in JSON's form exactly, the shortest
// decimal of a double, and the nearest double of a decimal.
#include "tracing/decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace cw::tracing::detail {
namespace {

// Covers what underflow may lose: written coordinates below 10^kTinyOrder
// are zero in doubles.
constexpr int kTinyOrder = -300;

}  // namespace

// Follows JSON's grammar: an optional '-', an integer part that is a single '0' or digits with no
// leading zero, an optional fraction and exponent. The exponent is capped at 10^9 so it cannot
// overflow. For example, "-12.50e3" collects "1250" with 2 fraction digits and power 3, so digits
// "125" and exponent 3 - 2 + 1 = 2, giving -12500.
std::optional<Decimal> readDecimal(std::string_view s) {
    Decimal d;
    size_t k = 0;
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    if (k < s.size() && s[k] == '-') {
        d.negative = true;
        ++k;
    }
    if (!digit(k)) return std::nullopt;
    std::string all;
    if (s[k] == '0') ++k;
    else
        while (digit(k)) all += s[k++];
    long long fraction = 0;
    if (k < s.size() && s[k] == '.') {
        ++k;
        if (!digit(k)) return std::nullopt;
        for (; digit(k); ++k, ++fraction) all += s[k];
    }
    long long power = 0;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        bool minus = false;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) minus = s[k++] == '-';
        if (!digit(k)) return std::nullopt;
        for (; digit(k); ++k) power = std::min(power * 10 + (s[k] - '0'), 1000000000LL);
        if (minus) power = -power;
    }
    if (k != s.size()) return std::nullopt;
    const size_t lead = all.find_first_not_of('0');
    // Any zero, such as "-0.000", becomes a positive zero with no digits.
    if (lead == std::string::npos) return Decimal{};
    const size_t last = all.find_last_not_of('0');
    d.digits = all.substr(lead, last + 1 - lead);
    d.exponent = power - fraction + static_cast<long long>(all.size() - 1 - last);
    return d;
}

Decimal decimalOf(double v) {
    char buf[64];
    // to_chars writes the shortest round-trip form, which readDecimal accepts for a finite v.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return *readDecimal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

bool withinRange(const Decimal& d) {
    // Accepts exactly |v| <= 10^6: order 7 with digits "1" is 10^6 itself.
    return d.order() < 7 || (d.order() == 7 && d.digits == "1");
}

std::optional<double> nearestDouble(const Decimal& d, std::string_view text) {
    // A value below 10^-300 is returned as zero, keeping its sign; an out-of-range text such as
    // "1e400" fails from_chars and gives nullopt.
    if (d.digits.empty() || d.order() < kTinyOrder) return d.negative ? -0.0 : 0.0;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace cw::tracing::detail
