// Values in the console's text form.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/core/Value.hpp"

namespace rideout {
namespace {

// Each text is parsed, checked for its kind, formatted and parsed again. The second formatting
// must equal the first, so the formatted form is stable even where it differs from the input, as
// "(0.5,-1,2,1)" gains spaces and "-0" loses its sign.
TEST(Value, ParsesAndFormatsTheConsoleForms) {
    struct Case {
        std::string text;
        Value::Kind kind;
        std::string formatted;
    };
    // Nine significant digits is the limit for these numbers: 123456789 fits and prints in full,
    // while 1234567891 needs ten and falls back to an exponent.
    const Case cases[] = {
        {"true", Value::Kind::Bool, "true"},
        {"false", Value::Kind::Bool, "false"},
        {"null", Value::Kind::Null, "null"},
        {"0", Value::Kind::Number, "0"},
        {"-0", Value::Kind::Number, "0"},
        {"42", Value::Kind::Number, "42"},
        {"+7", Value::Kind::Number, "7"},
        {"-3.25", Value::Kind::Number, "-3.25"},
        {"1e3", Value::Kind::Number, "1000"},
        {"0.1", Value::Kind::Number, "0.1"},
        {"0.123456789012", Value::Kind::Number, "0.123456789"},  // no float: up to 9 digits
        {"123456789", Value::Kind::Number, "123456789"},
        {"1234567891", Value::Kind::Number, "1.23456789e+09"},
        {"  5  ", Value::Kind::Number, "5"},
        {"(1, 2, 3)", Value::Kind::Vector, "(1, 2, 3)"},
        {"(0.5,-1,2,1)", Value::Kind::Vector, "(0.5, -1, 2, 1)"},
        {"()", Value::Kind::Vector, "()"},
        {"\"hello\"", Value::Kind::String, "\"hello\""},
        {"\"a \\\"quoted\\\" \\n line\"", Value::Kind::String, "\"a \\\"quoted\\\" \\n line\""},
        {"\"\\u00fc\"", Value::Kind::String, "\"ü\""},
        {"\"\"", Value::Kind::String, "\"\""},
        {"/GameManager", Value::Kind::Ref, "/GameManager"},
        {"/AIContoller/Path-1/3", Value::Kind::Ref, "/AIContoller/Path-1/3"},
        {"/AICar[2]", Value::Kind::Ref, "/AICar[2]"},
        {"/A[1]/B[2]", Value::Kind::Ref, "/A[1]/B[2]"},
        {"@17", Value::Kind::Ref, "@17"},
        {"#Player", Value::Kind::Ref, "#Player"},
        {"type:BikeControl", Value::Kind::Ref, "type:BikeControl"},
        {"template:Motorbike0", Value::Kind::Ref, "template:Motorbike0"},
        {"[1, 2, 3]", Value::Kind::Array, "[1, 2, 3]"},
        {"[]", Value::Kind::Array, "[]"},
        {"[/AICar[1], /AICar[2]]", Value::Kind::Array, "[/AICar[1], /AICar[2]]"},
        {"[\"a\", true, (1, 2), [null]]", Value::Kind::Array, "[\"a\", true, (1, 2), [null]]"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto v = Value::parse(c.text, error);
        // Stops the test on failure, since the lines below dereference the result.
        ASSERT_TRUE(v) << c.text << ": " << error;
        EXPECT_EQ(v->kind, c.kind) << c.text;
        EXPECT_EQ(v->format(), c.formatted) << c.text;
        auto again = Value::parse(v->format(), error);
        ASSERT_TRUE(again) << "the formatted form parses back: " << v->format();
        EXPECT_EQ(again->format(), v->format());
    }
}

TEST(Value, RejectsWhatIsNoValueAndSaysWhere) {
    struct Case {
        std::string text, error;
    };
    // Columns count from 1, and one just past the end means that the text ran out: "(1, 2" has
    // five characters and fails at column 6. String errors point at the opening quote, not at the
    // bad character. The number 1e999 is too large for a double and is refused rather than read as
    // infinity.
    const Case cases[] = {
        {"", "expected a value at column 1"},
        {"   ", "expected a value at column 4"},
        {"fast", "expected a value at column 1"},
        {"truex", "expected a value at column 1"},
        {"1 2", "unexpected text after the value at column 3"},
        {"(1, 2", "expected ',' or ')' at column 6"},
        {"(1, x)", "expected a number at column 5"},
        {"[1, 2", "expected ',' or ']' at column 6"},
        {"\"open", "unterminated string at column 1"},
        {"\"bad \\q\"", "bad escape in string at column 1"},
        {"1e999", "expected a value at column 1"},
        {std::string(65, '[') + std::string(65, ']'), "arrays nested deeper than 64 at column 65"},
        {std::string(100000, '['), "arrays nested deeper than 64 at column 65"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Only the first twenty characters go into the message, as one of the inputs is 100000
        // brackets long.
        EXPECT_FALSE(Value::parse(c.text, error)) << c.text.substr(0, 20);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 20);
    }
    std::string error;
    // Exactly 64 levels still parse, which fixes the limit from the accepted side; the 65th
    // bracket is the first refused.
    EXPECT_TRUE(Value::parse(std::string(64, '[') + std::string(64, ']'), error)) << error;
}

// A float widened to double is not the short decimal it came from: 0.1f is about 0.100000001 at
// nine digits. The shortest text that gives the same float is expected instead, and a third needs
// eight digits, 0.33333334.
TEST(Value, FloatsPrintWithTheFewestDigitsThatReadBack) {
    struct Case {
        float value;
        std::string text;
    };
    const Case cases[] = {
        {0.1f, "0.1"},           {2.7f, "2.7"},          {-0.6f, "-0.6"},      {1.0f / 3.0f, "0.33333334"},
        {100.0f, "100"},         {150.0f, "150"},        {1e20f, "1e+20"},     {0.0001f, "0.0001"},
        {35000.0f, "35000"},     {0.02f, "0.02"},        {16777216.0f, "16777216"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
    // Values that are not finite print as fixed words, with the sign kept for infinity.
    EXPECT_EQ(formatNumber(std::nan("")), "nan");
    EXPECT_EQ(formatNumber(INFINITY), "inf");
    EXPECT_EQ(formatNumber(-INFINITY), "-inf");
}

TEST(Value, NumbersUseTheCLocaleWhateverTheProcessLocale) {
    // Copied into a string because later setlocale calls may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The second locale is tried only if the first is not installed. A failed call leaves the
    // locale unchanged, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    std::string error;
    auto v = Value::parse("(0.5, 2.25)", error);
    // Restored before the assertion, which can leave the test early and would otherwise pass the
    // comma locale on to later tests.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->format(), "(0.5, 2.25)");
}

TEST(Value, StringsThatAreNotUtf8StillFormat) {
    // The byte FF cannot occur in UTF-8, so it comes out as the replacement character, EF BF BD.
    // The literals are split because a hex escape would otherwise take in the "b" that follows.
    EXPECT_EQ(Value::fromString(std::string("a\xff" "b")).format(), "\"a\xEF\xBF\xBD" "b\"");
}

// An array counts as numbers only if its elements are all numbers: one string among them turns
// down the whole array. A single number is not treated as a list of one.
TEST(Value, NumbersFromArraysActAsVectors) {
    std::string error;
    auto arr = Value::parse("[1, 2, 3]", error);
    ASSERT_TRUE(arr);
    ASSERT_TRUE(arr->asNumbers());
    EXPECT_EQ(*arr->asNumbers(), (std::vector<double>{1, 2, 3}));
    auto mixed = Value::parse("[1, \"x\"]", error);
    EXPECT_FALSE(mixed->asNumbers());
    EXPECT_FALSE(Value::fromNumber(1).asNumbers());
}

// An object becomes a record whose fields are name and value pairs, read here by position. Nested
// objects and nulls inside arrays are kept, and the formatted record writes its names without
// quotes, unlike JSON.
TEST(Value, FromJsonKeepsTheShapeOfData) {
    const auto j = nlohmann::json::parse(R"({"a": [1, "x", null, true], "b": {"c": 2.5}})");
    const Value v = Value::fromJson(j);
    ASSERT_EQ(v.kind, Value::Kind::Record);
    ASSERT_EQ(v.fields.size(), 2u);
    EXPECT_EQ(v.fields[0].first, "a");
    EXPECT_EQ(v.fields[0].second.format(), "[1, \"x\", null, true]");
    EXPECT_EQ(v.format(), "{a: [1, \"x\", null, true], b: {c: 2.5}}");
}

}  // namespace
}  // namespace rideout
