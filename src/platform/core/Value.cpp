/*
 * Turns loosely typed values into text and back, and builds them from JSON. format() walks a value
 * recursively and sends its numbers through formatNumber(), which looks for a short text that
 * still reads back as the same float. parse() is a recursive descent over one string: value()
 * chooses a form from the first characters, moves pos past what it took and calls itself for array
 * items, and the first failure sets the message and unwinds as false. Records come from fromJson()
 * alone; their "{...}" text is output that parse() does not read.
 */
#include "platform/core/Value.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace rideout {

namespace {
// Rounds the text straight to float, whatever the locale. from_chars leaves its output untouched
// on failure, so unreadable or out-of-range text gives 0, which never equals the non-zero number
// being tested.
float readFloat(const std::string& text) {
    float out = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

// Uses the stream's default notation: trailing zeros are dropped, and an exponent appears once the
// number has more integer digits than `digits`. The classic locale keeps the decimal point a '.'
// and adds no digit grouping.
std::string formatWithPrecision(double n, int digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << n;
    return out.str();
}
}  // namespace

std::string formatNumber(double n) {
    if (std::isnan(n)) return "nan";
    if (std::isinf(n)) return n > 0 ? "inf" : "-inf";
    if (n == 0.0) return "0";  // also -0
    // Most reflected numbers are floats: print the fewest digits that read back as the same float,
    // so 0.1f shows as 0.1 rather than 0.100000001.
    const std::string full = formatWithPrecision(n, 9);
    const float f = static_cast<float>(n);
    // True when the double holds exactly a float's value. Other doubles skip the search and print
    // with 9 digits.
    if (static_cast<double>(f) == n) {
        // Fewer digits may switch to an exponent (100 as "1e+02"); take it only where 9 digits do too.
        const bool exponent = full.find('e') != std::string::npos;
        // For 100, one and two digits both give "1e+02", which is refused because the 9-digit text
        // is "100"; three digits give "100" and end the search. For 0.1f the first try, "0.1",
        // already reads back.
        for (int digits = 1; digits < 9; ++digits) {
            const std::string text = formatWithPrecision(n, digits);
            if ((exponent || text.find('e') == std::string::npos) && readFloat(text) == f)
                return text;
        }
    }
    // Nine significant digits are enough to identify any float, so a float that gets this far
    // still reads back exactly; a double with more digits is rounded.
    return full;
}

Value::Value() = default;

const char* Value::kindName() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return "a boolean";
        case Kind::Number: return "a number";
        case Kind::String: return "a string";
        case Kind::Vector: return "a vector";
        case Kind::Ref: return "a reference";
        case Kind::Array: return "an array";
        case Kind::Record: return "a record";
    }
    // Reached only if kind holds something other than a listed enumerator.
    return "?";
}

std::string Value::format() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return boolean ? "true" : "false";
        case Kind::Number: return formatNumber(number);
        case Kind::String:
            // Bytes that are not UTF-8 print as U+FFFD instead of failing.
            return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // An empty path prints as null, so reading that text back gives a Null value, not a Ref.
        case Kind::Ref: return text.empty() ? "null" : text;
        case Kind::Vector: {
            std::string s = "(";
            for (std::size_t i = 0; i < components.size(); ++i) {
                if (i) s += ", ";
                s += formatNumber(components[i]);
            }
            return s + ")";
        }
        case Kind::Array: {
            std::string s = "[";
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) s += ", ";
                s += items[i].format();
            }
            return s + "]";
        }
        case Kind::Record: {
            std::string s = "{";
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i) s += ", ";
                s += fields[i].first + ": " + fields[i].second.format();
            }
            return s + "}";
        }
    }
    return "";
}

namespace {

// Cursor over the text being parsed. It keeps a reference, so the string must outlive it. On
// success value() and number() leave pos just past what they read; after a failure the caller
// gives up, so pos no longer matters.
struct Parser {
    /// Arrays inside arrays: far beyond any field, and the parser recurses no deeper.
    static constexpr int kMaxDepth = 64;

    const std::string& s;
    std::size_t pos = 0;
    std::string error;
    int depth = 0;

    void skip() {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    }
    // Keeps the first message, so outer levels cannot overwrite the more exact inner one. Returns
    // false so that callers can write `return fail(...)`. Columns count from 1.
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " at column " + std::to_string(pos + 1);
        return false;
    }
    bool number(double& out) {
        skip();
        // from_chars reads the C locale's form whatever the process's locale is.
        std::size_t at = pos;
        if (at < s.size() && s[at] == '+') ++at;  // from_chars takes no leading '+'
        const char* begin = s.data() + at;
        const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), out);
        // A number too large for a double also lands here. pos has not moved past the sign yet, so
        // the column points at the number's start.
        if (ec != std::errc() || end == begin) return fail("expected a number");
        pos = at + static_cast<std::size_t>(end - begin);
        return true;
    }
    bool value(Value& out) {
        skip();
        if (pos >= s.size()) return fail("expected a value");
        const char c = s[pos];
        if (c == '"') {
            // Find the closing quote, honouring escapes, then let JSON decode the escapes.
            std::size_t end = pos + 1;
            while (end < s.size() && s[end] != '"') end += (s[end] == '\\') ? 2 : 1;
            // An escape steps two characters, so a backslash at the very end carries `end` past
            // the size; hence >= and not ==.
            if (end >= s.size()) return fail("unterminated string");
            try {
                // The piece includes both quotes, which makes it a complete JSON document. Invalid
                // UTF-8 throws as well and is reported by the same message.
                out = Value::fromString(nlohmann::json::parse(s.substr(pos, end - pos + 1)).get<std::string>());
            } catch (const std::exception&) {
                return fail("bad escape in string");
            }
            pos = end + 1;
            return true;
        }
        if (c == '(') {
            ++pos;
            std::vector<double> comps;
            skip();
            // Handled ahead of the loop because the loop demands a number first; for the same
            // reason "(1,)" is refused after its comma.
            if (pos < s.size() && s[pos] == ')') return ++pos, out = Value::fromVector({}), true;
            while (true) {
                double d;
                if (!number(d)) return false;
                comps.push_back(d);
                skip();
                if (pos < s.size() && s[pos] == ',') { ++pos; continue; }
                if (pos < s.size() && s[pos] == ')') { ++pos; break; }
                return fail("expected ',' or ')'");
            }
            out = Value::fromVector(std::move(comps));
            return true;
        }
        if (c == '[') {
            // Tested before counting this bracket, so 64 nested arrays pass and the 65th fails.
            if (depth == kMaxDepth) return fail("arrays nested deeper than " + std::to_string(kMaxDepth));
            ++pos;
            ++depth;
            // Gives the level back on every way out, early returns included, so arrays side by
            // side do not add up towards the limit.
            struct Leave {
                int& d;
                ~Leave() { --d; }
            } leave{depth};
            std::vector<Value> items;
            skip();
            if (pos < s.size() && s[pos] == ']') return ++pos, out = Value::array({}), true;
            while (true) {
                Value item;
                if (!value(item)) return false;
                items.push_back(std::move(item));
                skip();
                if (pos < s.size() && s[pos] == ',') { ++pos; continue; }
                if (pos < s.size() && s[pos] == ']') { ++pos; break; }
                return fail("expected ',' or ']'");
            }
            out = Value::array(std::move(items));
            return true;
        }
        // compare() clamps its length to what is left of the text, so a short tail simply does not
        // match.
        if (c == '/' || c == '@' || c == '#' || s.compare(pos, 5, "type:") == 0 ||
            s.compare(pos, 9, "template:") == 0) {
            // A reference: runs to the end of the item. "[k]" inside it picks a sibling, so only a
            // ',' or ']' outside such brackets ends it.
            std::size_t end = pos;
            // Counts brackets inside this path and hides the parser's own array depth. In
            // "[/a/b[1], 2]" the first ']' closes the "[1]", the comma then ends the item, and the
            // path is "/a/b[1]".
            int depth = 0;
            for (; end < s.size(); ++end) {
                const char ch = s[end];
                if (ch == '[') ++depth;
                else if (ch == ']' && depth > 0) --depth;
                else if (depth == 0 && (ch == ',' || ch == ']')) break;
            }
            std::string path = s.substr(pos, end - pos);
            while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
            out = Value::fromRef(path);
            pos = end;
            return true;
        }
        // Matches a whole word and moves past it. A letter or digit straight after prevents the
        // match, so "nullable" is not taken as null with text left over.
        auto word = [&](const char* w) {
            const std::size_t n = std::char_traits<char>::length(w);
            if (s.compare(pos, n, w) == 0 &&
                (pos + n == s.size() || !std::isalnum(static_cast<unsigned char>(s[pos + n])))) {
                pos += n;
                return true;
            }
            return false;
        };
        if (word("true")) return out = Value::fromBool(true), true;
        if (word("false")) return out = Value::fromBool(false), true;
        if (word("null")) return out = Value::null(), true;
        double d;
        if (!number(d)) {
            // fail() keeps an existing message, so without clearing it the new one would be
            // ignored.
            error.clear();  // not "expected a number": it could have been any value
            return fail("expected a value");
        }
        out = Value::fromNumber(d);
        return true;
    }
};

}  // namespace

// Accepts exactly one value with optional space around it. "1 2" reads the 1, then reports
// unexpected text at column 3.
std::optional<Value> Value::parse(const std::string& text, std::string& error) {
    Parser p{text};
    Value v;
    if (!p.value(v)) {
        error = p.error;
        return std::nullopt;
    }
    p.skip();
    if (p.pos != text.size()) {
        error = "unexpected text after the value at column " + std::to_string(p.pos + 1);
        return std::nullopt;
    }
    return v;
}

namespace {
// One body serves both JSON types; the order of a record's fields is whatever order items() yields
// for that type.
template <typename Json>
Value valueFromJson(const Json& j) {
    if (j.is_null()) return Value::null();
    if (j.is_boolean()) return Value::fromBool(j.template get<bool>());
    // A double holds every integer up to 2^53 exactly. Larger unsigned values fall through to the
    // next test and become plain numbers without the whole mark, which also keeps the conversion
    // to long long within range.
    if (j.is_number_integer() && (!j.is_number_unsigned() || j.template get<unsigned long long>() <= 1ull << 53))
        return Value::fromWhole(j.template get<long long>());
    if (j.is_number()) return Value::fromNumber(j.template get<double>());
    if (j.is_string()) return Value::fromString(j.template get<std::string>());
    if (j.is_array()) {
        std::vector<Value> items;
        for (const auto& e : j) items.push_back(valueFromJson(e));
        return Value::array(std::move(items));
    }
    // Whatever is left is taken as an object.
    Value v;
    v.kind = Value::Kind::Record;
    for (const auto& [k, e] : j.items()) v.fields.emplace_back(k, valueFromJson(e));
    return v;
}
}  // namespace

Value Value::fromJson(const nlohmann::json& j) { return valueFromJson(j); }
Value Value::fromJson(const nlohmann::ordered_json& j) { return valueFromJson(j); }

// A single item that is not a number rejects the whole array. An empty array gives an empty list,
// which differs from nullopt.
std::optional<std::vector<double>> Value::asNumbers() const {
    if (kind == Kind::Vector) return components;
    if (kind != Kind::Array) return std::nullopt;
    std::vector<double> out;
    for (const auto& i : items) {
        if (i.kind != Kind::Number) return std::nullopt;
        out.push_back(i.number);
    }
    return out;
}

}  // namespace rideout
