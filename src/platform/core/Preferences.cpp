#include "platform/core/Preferences.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "platform/core/Log.hpp"

namespace rideout {
namespace fs = std::filesystem;

std::string resolveDataDir(const std::string& override) {
    if (!override.empty()) return override;
    if (const char* env = std::getenv("RIDEOUT_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/rideout";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/rideout";
    return "rideout-data";
}

void Preferences::open(const std::string& dataDir) {
    path_ = (fs::path(dataDir) / "prefs.json").string();
    reload();
}

void Preferences::reload() {
    values_.clear();
    dirty_ = false;
    if (path_.empty() || !fs::exists(path_)) return;
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    try {
        const auto doc = nlohmann::json::parse(text.str());
        if (!doc.is_object()) throw std::runtime_error("the top level is not an object");
        for (const auto& [key, value] : doc.items()) {
            if (value.is_number_integer()) {
                const auto v = value.get<long long>();
                if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("\"" + key + "\" is out of range");
                values_[key] = static_cast<int>(v);
            } else if (value.is_string()) {
                values_[key] = value.get<std::string>();
            } else {
                throw std::runtime_error("\"" + key + "\" is neither a whole number nor a string");
            }
        }
        return;
    } catch (const std::exception& e) {
        why = e.what();
    }
    values_.clear();
    // Keep the damaged file for the player (or a bug report) instead of overwriting it.
    std::string aside = path_ + ".broken-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n)
        aside = path_ + ".broken-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(n);
    fs::rename(path_, aside, ec);
    if (ec)
        Log::warning(str("preferences file ", path_, " is unreadable (", why, ") and could not be moved aside (",
                         ec.message(), "); started from defaults, and the next change overwrites it"));
    else
        Log::warning(str("preferences file ", path_, " is unreadable (", why, "); kept it as ", aside,
                         " and started from defaults"));
}

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

std::optional<Preferences::Value> Preferences::find(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void Preferences::setInt(const std::string& key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void Preferences::setString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void Preferences::clearAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Preferences::flush() {
    if (!dirty_ || path_.empty()) return true;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) doc[key] = *i;
        else doc[key] = std::get<std::string>(value);
    }
    const std::string text = doc.dump(2) + "\n";
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // The old file stays whole until the rename: a write cut short leaves at most a stale temporary.
    const std::string temp = path_ + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    const char* failed = ok ? nullptr : "could not create the temporary file";
    if (ok && std::fwrite(text.data(), 1, text.size(), f) != text.size()) ok = false, failed = "could not write it";
    if (ok && (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0)) ok = false, failed = "could not flush it";
    if (f && std::fclose(f) != 0 && ok) ok = false, failed = "could not close it";
    if (ok && std::rename(temp.c_str(), path_.c_str()) != 0) ok = false, failed = "could not rename it";
    if (!ok) {
        if (f) std::remove(temp.c_str());  // only what this call created
        // Retried at the end of every frame; said once until a write succeeds again.
        if (!writeFailing_)
            Log::error(str("could not write preferences to ", path_, " (", failed, " ", temp,
                           "); changes are kept in memory and the write is retried each frame"));
        writeFailing_ = true;
        return false;
    }
    writeFailing_ = false;
    dirty_ = false;
    return true;
}

}  // namespace rideout
