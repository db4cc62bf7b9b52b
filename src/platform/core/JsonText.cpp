/*
 * Reads JSON files and turns their text into nlohmann values, with failures returned as messages
 * instead of exceptions. Text goes through a scan for excessive nesting and oversized numbers
 * before the library parses it, and both stages report a line and column counted by the same
 * function. Numbers are checked once more when a caller wants a float, because a value that fits a
 * double may still not fit there.
 */
#include "platform/core/JsonText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace rideout::jsontext {
namespace {

// Compares ASCII directly, so neither the locale nor a negative char matters.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the first significant digit of a JSON number ("120" 2, "0.05" -2);
// nothing for a zero or text that is not a number (the parser then says what is wrong).
std::optional<long long> magnitude(std::string_view n) {
    std::size_t i = 0;
    if (i < n.size() && n[i] == '-') ++i;
    const std::size_t intStart = i;
    while (i < n.size() && isDigit(n[i])) ++i;
    const std::string_view whole = n.substr(intStart, i - intStart);
    std::string_view fraction;
    if (i < n.size() && n[i] == '.') {
        const std::size_t start = ++i;
        while (i < n.size() && isDigit(n[i])) ++i;
        fraction = n.substr(start, i - start);
    }
    long long exponent = 0;
    if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < n.size() && (n[i] == '+' || n[i] == '-')) negative = n[i++] == '-';
        // An exponent mark without digits, as in "1e" or "1e+", is not a number.
        if (i == n.size()) return std::nullopt;
        // The value stops growing once it reaches 1,000,000,000, so a very long exponent cannot
        // overflow, but the remaining digits are still consumed so that the end-of-text check
        // below holds.
        for (; i < n.size() && isDigit(n[i]); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (n[i] - '0');
        if (negative) exponent = -exponent;
    }
    if (i != n.size() || whole.empty()) return std::nullopt;
    const std::size_t lead = whole.find_first_not_of('0');
    // Leading zeros do not count: "120" gives 0 + 3 - 1 = 2, and "12e-3" gives -3 + 2 - 1 = -2.
    if (lead != std::string_view::npos) return exponent + static_cast<long long>(whole.size() - lead) - 1;
    const std::size_t first = fraction.find_first_not_of('0');
    if (first == std::string_view::npos) return std::nullopt;
    // For "0.05" one zero precedes the 5, so the result is 0 - 1 - 1 = -2.
    return exponent - static_cast<long long>(first) - 1;
}

// Walks the text once, outside strings, for what the parser would only meet by recursing too deep
// or by throwing without a place: nesting beyond kMaxDepth and numbers beyond a double's range.
bool prescan(const std::string& text, std::string& place, std::string& reason) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Exactly kMaxDepth levels pass. Only the count is kept; mismatched brackets are left
            // to the parser.
            if (++depth > kMaxDepth) {
                place = placeOf(text, i);
                reason = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || isDigit(c)) {
            // Takes every character that could belong to a number, so malformed text such as "1-2"
            // forms one token; it passes here and the parser reports it.
            std::size_t end = i;
            while (end < text.size() && (isDigit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                                         text[end] == 'E' || text[end] == '+' || text[end] == '-'))
                ++end;
            const std::string_view token(text.data() + i, end - i);
            double value = 0.0;
            const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
            // from_chars gives the same error for too large and too small, and the magnitude tells
            // them apart: 1e400 yields 400 and is refused, 1e-400 yields -400 and passes.
            const auto mag = magnitude(token);
            // Out of range towards zero is harmless (the parser reads 0); away from it is not.
            if (result.ec == std::errc::result_out_of_range && mag && *mag >= 0) {
                place = placeOf(text, i);
                reason = "the number " + std::string(token.substr(0, 40)) + (token.size() > 40 ? "..." : "") +
                         " is too large";
                return false;
            }
            // The loop's own increment then lands on the first character after the number.
            i = end - 1;
        }
    }
    return true;
}

// nlohmann's messages start "[json.exception.parse_error.101] parse error at line 1, column 5: " and
// end "; last read: '...'". The place is ours and what was last read stays out: it may quote a
// secret (an advertising key) or bytes that are not text.
std::string reasonOf(const std::string& what) {
    std::string out = what;
    const auto bracket = out.find("] ");
    if (bracket != std::string::npos) out = out.substr(bracket + 2);
    // The position is cut only when the message starts with it, so a colon inside any other
    // message does not cost it its beginning.
    const auto colon = out.rfind("parse error at ", 0) == 0 ? out.find(": ") : std::string::npos;
    if (colon != std::string::npos) out = out.substr(colon + 2);
    const auto lastRead = out.find("; last read");
    if (lastRead != std::string::npos) out.erase(lastRead);
    return out;
}

template <typename Json>
std::optional<Json> parseAs(const std::string& text, const std::string& file, std::string& error) {
    std::string place, reason;
    // Must come before the parse, which would otherwise recurse or throw on exactly the input this
    // refuses.
    if (!prescan(text, place, reason)) {
        error = file + ": " + place + ": " + reason;
        return std::nullopt;
    }
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1 and placeOf from 0, so byte 5 becomes offset 4, which is
        // column 5 on the first line. A byte of 0 stays at the start.
        error = file + ": " + placeOf(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + reasonOf(e.what());
    } catch (const std::exception& e) {
        error = file + ": (whole file): " + reasonOf(e.what());
    }
    return std::nullopt;
}

template <typename Json>
bool floatOf(const Json& j, float& out, std::string& error) {
    if (!j.is_number()) {
        error = "expected a number";
        return false;
    }
    // Read as a double first, because converting an out-of-range value straight to float is
    // undefined. 1e39 passes the scan but is refused here, with `out` left untouched.
    const double v = j.template get<double>();
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        error = "the number " + j.dump() + " is too large";
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

}  // namespace

std::string placeOf(const std::string& text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::optional<nlohmann::json> parse(const std::string& text, const std::string& file, std::string& error) {
    return parseAs<nlohmann::json>(text, file, error);
}

std::optional<nlohmann::ordered_json> parseOrdered(const std::string& text, const std::string& file,
                                                   std::string& error) {
    return parseAs<nlohmann::ordered_json>(text, file, error);
}

bool readFile(const std::string& path, std::string& text, std::string& error, std::size_t limit) {
    // Binary mode keeps the bytes as stored, so the size compared with the limit matches what is
    // read.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg() returns -1, which would turn into a huge number if cast; the test for a
    // positive size comes first. A file of exactly `limit` bytes is accepted.
    if (size > 0 && static_cast<unsigned long long>(size) > limit) {
        error = path + ": (whole file): " + std::to_string(size) + " bytes is larger than the " +
                std::to_string(limit) + " a file of this kind may have";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::ostringstream out;
    // For an empty file this sets the fail bit on `out`, which is not checked, so the read
    // succeeds with empty text.
    out << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    text = out.str();
    return true;
}

bool checkedFloat(const nlohmann::json& j, float& out, std::string& error) { return floatOf(j, out, error); }
bool checkedFloat(const nlohmann::ordered_json& j, float& out, std::string& error) { return floatOf(j, out, error); }

}  // namespace rideout::jsontext
