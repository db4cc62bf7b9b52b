/*
 * Runs short hand-written texts through the JSON reader and compares the whole error message or
 * the whole document. One table holds texts that must be refused, by both the plain and the
 * ordered parser and with the same message; the other holds look-alikes that must be read. The
 * nesting limit is met from both sides: 10000 levels pass and 10001 do not. The last test takes
 * numbers already parsed and checks that they fit a float.
 */
#include "platform/core/JsonText.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

// Nested empty arrays: `deep(3)` gives "[[[]]]". `levels` must not be negative, since the cast
// would turn it into a huge length.
std::string deep(int levels) { return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']'); }

// Lines and columns count from 1. A number is reported where it starts: after the line break and
// two spaces, 1e999 is at column 3. A broken literal is reported where it breaks off: for "tru"
// that is the brace at column 10. The size is judged with the exponent applied, so
// 0.00000000001e320, which is 1e309, is too large for a double.
TEST(JsonText, RefusesWhatTheParserCannotTakeWithFileAndPlace) {
    struct Case {
        std::string text;
        std::string error;  ///< the whole message
    };
    const Case cases[] = {
        {"{\"a\":\n  1e999}", "f.json: line 2, column 3: the number 1e999 is too large"},
        {"[-2.5E+400]", "f.json: line 1, column 2: the number -2.5E+400 is too large"},
        {"[0.00000000001e320]", "f.json: line 1, column 2: the number 0.00000000001e320 is too large"},
        {"[" + deep(jsontext::kMaxDepth) + "]", "f.json: line 1, column 10001: nested deeper than 10000 levels"},
        {"{\"a\": tru}", "f.json: line 1, column 10: syntax error while parsing value - invalid literal"},
        {"{\"a\": \"\xff\"}", "f.json: line 1, column 8: syntax error while parsing value - invalid string: "
                              "ill-formed UTF-8 byte"},
        {"", "f.json: line 1, column 1: syntax error while parsing value - unexpected end of input; expected "
             "'[', '{', or a literal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string error;
        EXPECT_FALSE(jsontext::parse(c.text, "f.json", error));
        EXPECT_EQ(error, c.error);
        // Cleared so that the message of the first parser cannot satisfy the check of the second.
        error.clear();
        EXPECT_FALSE(jsontext::parseOrdered(c.text, "f.json", error));
        EXPECT_EQ(error, c.error);
    }
}

// A number too small for a double becomes 0 and is no error, and an integer too long for 64 bits
// is read as the double 1e20.
TEST(JsonText, ReadsWhatOnlyLooksHostile) {
    struct Case {
        std::string text;
        nlohmann::json expected;
    };
    const Case cases[] = {
        {"[1e-999, -0.0e999, 1.7976931348623157e308]", nlohmann::json::array({0.0, -0.0, 1.7976931348623157e308})},
        {"[99999999999999999999]", nlohmann::json::array({1e20})},
        // Brackets and digits inside strings are text, escaped quotes included.
        {R"({"k": "[[[[ \" 1e999 {{{{"})", nlohmann::json{{"k", "[[[[ \" 1e999 {{{{"}}},
        {deep(jsontext::kMaxDepth), nlohmann::json::parse(deep(jsontext::kMaxDepth))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string error;
        const auto doc = jsontext::parse(c.text, "f.json", error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(*doc, c.expected);
    }
}

// The limit is that of a float, about 3.4028e38: -3.4e38 fits, while 3.5e38 is refused although a
// double holds it. The string "1" is not converted.
TEST(JsonText, FloatsMustFitAFloat) {
    float out = 7.0f;
    std::string error;
    EXPECT_TRUE(jsontext::checkedFloat(nlohmann::json(-3.4e38), out, error));
    EXPECT_FLOAT_EQ(out, -3.4e38f);
    EXPECT_FALSE(jsontext::checkedFloat(nlohmann::json(3.5e38), out, error));
    EXPECT_EQ(error, "the number 3.5e+38 is too large");
    EXPECT_FALSE(jsontext::checkedFloat(nlohmann::json("1"), out, error));
    EXPECT_EQ(error, "expected a number");
}

}  // namespace
}  // namespace rideout
