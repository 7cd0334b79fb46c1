// Well-formed UTF-8: the validator checked against encoding itself (a byte
// string is well-formed exactly when it is the encoding of a code point that
// is no surrogate), the repair byte by byte, and the encoder.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace cw {
namespace {

// Whether `bytes` (one to four) are the UTF-8 encoding of one scalar value,
// found by decoding the payload bits the lead byte announces and encoding
// the result again.
bool encodesOneScalar(const std::string& bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    if (lead < 0x80) length = 1;
    else if ((lead & 0xE0) == 0xC0) length = 2;
    else if ((lead & 0xF0) == 0xE0) length = 3;
    else if ((lead & 0xF8) == 0xF0) length = 4;
    else return false;
    // The lead byte's payload: the bits after its length marker.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    if (bytes.size() != length) return false;
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    std::string again;
    appendUtf8(again, cp);
    return again == bytes;
}

TEST(Utf8, EveryShortSequenceAsEncodingSays) {
    // All strings of one, two and three bytes.
    for (unsigned a = 0; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_EQ(utf8SequenceLength(one) == 1, encodesOneScalar(one)) << a;
        for (unsigned b = 0; b < 256; ++b) {
            const std::string two = one + static_cast<char>(b);
            if (a >= 0x80) {
                ASSERT_EQ(utf8SequenceLength(two) == 2, encodesOneScalar(two)) << a << ' ' << b;
            }
            if (a < 0xE0 || a > 0xF4) continue;
            for (unsigned c = 0; c < 256; ++c) {
                const std::string three = two + static_cast<char>(c);
                ASSERT_EQ(utf8SequenceLength(three) == 3, encodesOneScalar(three)) << a << ' ' << b << ' ' << c;
            }
        }
    }
    // Four bytes: every lead byte, continuations drawn at random.
    std::mt19937 rng(5);
    for (int round = 0; round < 200000; ++round) {
        std::string four(1, static_cast<char>(0xF0 + rng() % 16));
        for (int k = 0; k < 3; ++k) four += static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 0x80 + rng() % 64);
        ASSERT_EQ(utf8SequenceLength(four) == 4, encodesOneScalar(four)) << round;
    }
}

TEST(Utf8, EncodesEveryScalarValueInItsShortestForm) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        std::string s = "x";
        appendUtf8(s, cp);
        const std::size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        const auto shown = static_cast<std::uint32_t>(cp);
        ASSERT_EQ(s.size(), 1 + expected) << shown;
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        ASSERT_EQ(utf8SequenceLength(std::string_view(s).substr(1)), surrogate ? 0 : expected) << shown;
    }
}

TEST(Utf8, RepairPutsOneReplacementForEachBadByte) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text, repaired;
    };
    const Case cases[] = {
        {"", ""},
        {"plain ASCII \x01\x7F", "plain ASCII \x01\x7F"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"Latin-1 caf\xE9", "Latin-1 caf" + r},
        {"cut \xE2\x82", "cut " + r + r},                  // a sequence cut short
        {"\xE2\x82y", r + r + "y"},                       // ... before an ASCII byte
        {"\xC0\xAF overlong", r + r + " overlong"},         // overlong '/'
        {"\xED\xA0\x80 surrogate", r + r + r + " surrogate"},
        {"\xF4\x90\x80\x80 too high", r + r + r + r + " too high"},
        {"\x80\xBF lone continuations", r + r + " lone continuations"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toValidUtf8(c.text), c.repaired) << c.text;
        EXPECT_EQ(isUtf8(c.text), c.text == c.repaired) << c.text;
        EXPECT_TRUE(isUtf8(toValidUtf8(c.text)));
    }
}

}  // namespace
}  // namespace cw
