#pragma once
// A loosely typed value: what data files, the console and bindings read and write through reflection.
// Console text form: true/false; numbers (C locale, up to 9 significant digits); vectors "(x, y, z)";
// strings in double quotes with JSON escapes; references as a path or null; arrays "[a, b]".
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rideout {

struct Value {
    enum class Kind { Null, Bool, Number, String, Vector, Ref, Array, Record };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    bool whole = false;  ///< Number: written without a fraction ("60", not "60.0"), so a file read and written again keeps its form
    std::string text;                                     ///< String, Ref (a path)
    std::vector<double> components;                      ///< Vector
    std::vector<Value> items;                            ///< Array
    std::vector<std::pair<std::string, Value>> fields;   ///< Record

    // Declared here and defaulted in Value.cpp: an implicit default constructor would make some
    // compilers ask whether a pair holding a Value can be made while Value is still incomplete.
    Value();

    static Value null() { return {}; }
    static Value fromBool(bool b) { Value v; v.kind = Kind::Bool; v.boolean = b; return v; }
    static Value fromNumber(double n) { Value v; v.kind = Kind::Number; v.number = n; return v; }
    static Value fromWhole(long long n) { Value v = fromNumber(static_cast<double>(n)); v.whole = true; return v; }
    static Value fromString(std::string s) { Value v; v.kind = Kind::String; v.text = std::move(s); return v; }
    static Value fromVector(std::vector<double> c) { Value v; v.kind = Kind::Vector; v.components = std::move(c); return v; }
    static Value fromRef(std::string path) { Value v; v.kind = Kind::Ref; v.text = std::move(path); return v; }
    static Value array(std::vector<Value> items) { Value v; v.kind = Kind::Array; v.items = std::move(items); return v; }

    /// The console's text form.
    std::string format() const;
    /// Parses the console's text form; nullopt (with `error`) when it is not a value.
    static std::optional<Value> parse(const std::string& text, std::string& error);
    /// From a data file's JSON: objects become records, arrays arrays, strings strings. Records keep
    /// the object's key order (file order with ordered_json).
    static Value fromJson(const nlohmann::json& j);
    static Value fromJson(const nlohmann::ordered_json& j);

    /// Numbers as vectors: a Vector, or an Array of numbers. Empty when neither.
    std::optional<std::vector<double>> asNumbers() const;
    const char* kindName() const;
};

/// Formats a number in the C locale with up to 9 significant digits.
std::string formatNumber(double n);

}  // namespace rideout
