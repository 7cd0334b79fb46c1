// JSON as the program writes it: string literals escaped as documented,
// bad UTF-8 repaired byte by byte, values on one line with the separators
// asked for, and whatever is written read back the same by a JSON parser.
#include "core/json_text.h"

#include "core/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace cw {
namespace {

TEST(JsonString, EscapesAsDocumented) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text, json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"1 -2 3", "\"1 -2 3\""},
        {"a \"quoted\" \\ name", "\"a \\\"quoted\\\" \\\\ name\""},
        {"/ stays", "\"/ stays\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\0\x01\x1F", 3), "\"\\u0000\\u0001\\u001f\""},
        {"DEL \x7F", "\"DEL \x7F\""},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},  // UTF-8 as it is
        {"caf\xE9", "\"caf" + r + "\""},
        {"\xE2\x82y", "\"" + r + r + "y\""},  // each bad byte, not each broken sequence
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(JsonString, ReadsBackAsTheRepairedText) {
    std::mt19937 rng(3);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int length = static_cast<int>(rng() % 16);
        for (int k = 0; k < length; ++k) s += static_cast<char>(rng() % 3 == 0 ? rng() % 0x20 : rng() % 256);
        const std::string json = jsonString(s);
        ASSERT_TRUE(isUtf8(json)) << json;
        ASSERT_EQ(json.find('\n'), std::string::npos);
        ASSERT_EQ(nlohmann::json::parse(json).get<std::string>(), toValidUtf8(s)) << json;
    }
}

TEST(JsonText, OneLineWithTheSeparatorsAsked) {
    nlohmann::ordered_json record;
    record["file"] = "-";
    record["line"] = 3;
    record["name"] = nullptr;
    record["unravels"] = true;
    record["counts"] = nlohmann::ordered_json{{"3_1", 2}, {"unnamed", 0}};
    record["list"] = nlohmann::ordered_json::array({"a", -1, false});
    record["empty"] = nlohmann::ordered_json::object();
    record["k\xFF"] = "v\n";
    struct Case {
        JsonSpacing spacing;
        std::string text;
    };
    const Case cases[] = {
        {JsonSpacing::Spaced,
         "{\"file\": \"-\", \"line\": 3, \"name\": null, \"unravels\": true, \"counts\": {\"3_1\": 2, \"unnamed\": 0}, "
         "\"list\": [\"a\", -1, false], \"empty\": {}, \"k\xEF\xBF\xBD\": \"v\\n\"}"},
        {JsonSpacing::Compact,
         "{\"file\":\"-\",\"line\":3,\"name\":null,\"unravels\":true,\"counts\":{\"3_1\":2,\"unnamed\":0},"
         "\"list\":[\"a\",-1,false],\"empty\":{},\"k\xEF\xBF\xBD\":\"v\\n\"}"},
    };
    for (const Case& c : cases) {
        const std::string text = jsonText(record, c.spacing);
        EXPECT_EQ(text, c.text);
        // The same members, in the same order, when read back.
        const auto back = nlohmann::ordered_json::parse(text);
        ASSERT_EQ(back.size(), record.size());
        auto b = back.begin();
        for (auto it = record.begin(); it != record.end(); ++it, ++b) {
            EXPECT_EQ(b.key(), toValidUtf8(it.key()));
            if (!it->is_string()) {
                EXPECT_EQ(*b, *it) << it.key();
            }
        }
    }
    EXPECT_EQ(jsonText(nlohmann::ordered_json("x\xC3")), "\"x\xEF\xBF\xBD\"");
    EXPECT_EQ(jsonText(nlohmann::ordered_json(nullptr)), "null");
}

}  // namespace
}  // namespace cw
