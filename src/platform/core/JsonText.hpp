#pragma once
// Reading the JSON of data files. Every failure becomes one message "FILE: PLACE: REASON", whatever
// the parser would have thrown: text that is not JSON, a number too large for a double, nesting
// deeper than kMaxDepth (refused before anything recursive sees it). Readers call checkedFloat for
// numbers going into float fields.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace rideout::jsontext {

/// Arrays and objects inside one another. A scene's children take two levels each, so this leaves
/// room for trees a few thousand objects deep, far beyond any real file.
inline constexpr int kMaxDepth = 10000;

/// The document in `text`; nothing, with "FILE: line L, column C: REASON" in `error`, when it is
/// not JSON this game can read. `file` only labels the message.
std::optional<nlohmann::json> parse(const std::string& text, const std::string& file, std::string& error);
std::optional<nlohmann::ordered_json> parseOrdered(const std::string& text, const std::string& file,
                                                   std::string& error);

/// The whole of a file; false with "PATH: cannot be read" (or too large) in `error`.
bool readFile(const std::string& path, std::string& text, std::string& error,
              std::size_t limit = std::size_t{64} << 20);

/// A JSON number that fits a float; false (and `error` says why) for any other value.
bool checkedFloat(const nlohmann::json& j, float& out, std::string& error);
bool checkedFloat(const nlohmann::ordered_json& j, float& out, std::string& error);

/// "line L, column C" of byte `offset` in `text`.
std::string placeOf(const std::string& text, std::size_t offset);

}  // namespace rideout::jsontext
