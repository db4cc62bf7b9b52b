/*
 * Builds the advertising settings in layers: JSON text over the struct's defaults, then
 * environment variables over the result. load() runs both in that order, and the first problem
 * ends it with a message in error and no settings. One table of text fields drives both layers.
 * The numeric settings are handled by name instead, with the fill rate and load delay held to the
 * same range checks from either source.
 */
#include "platform/ads/AdSettings.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"

namespace rideout {
namespace {

using Json = nlohmann::json;

// Ties a text setting's JSON key and environment variable to the member it fills, so one new row
// covers parsing, overriding and the list of known keys.
struct TextField {
    const char* key;
    const char* env;  // nullptr: not overridable
    std::string AdSettings::*member;
};

const TextField textFields[] = {
    {"bannerUnitId", "RIDEOUT_AD_BANNER_ID", &AdSettings::bannerUnitId},
    {"interstitialUnitId", "RIDEOUT_AD_INTERSTITIAL_ID", &AdSettings::interstitialUnitId},
    {"rewardedUnitId", "RIDEOUT_AD_REWARDED_ID", &AdSettings::rewardedUnitId},
    {"mediationUnitId", "RIDEOUT_AD_MEDIATION_UNIT_ID", &AdSettings::mediationUnitId},
    {"mediationAppKey", "RIDEOUT_AD_MEDIATION_KEY", &AdSettings::mediationAppKey},
    {"houseTitle", nullptr, &AdSettings::houseTitle},
    {"houseMessage", nullptr, &AdSettings::houseMessage},
    {"bannerText", nullptr, &AdSettings::bannerText},
};

// These names only feed the message about unknown keys; fromJson matches each number itself, so a
// new one needs a branch there too.
const char* const numberKeys[] = {"fillRate", "loadDelay", "seed"};

std::string knownKeys() {
    std::string out;
    for (const auto& f : textFields) out += str(out.empty() ? "" : ", ", f.key);
    for (const char* k : numberKeys) out += str(", ", k);
    return out;
}

std::string checkFillRate(double v) {
    // NaN fails both comparisons and would pass as valid without the isfinite test.
    if (!std::isfinite(v) || v < 0.0 || v > 1.0) return "must be a number from 0 to 1";
    return {};
}

std::string checkLoadDelay(double v) {
    if (!std::isfinite(v) || v < 0.0) return "must be a number of seconds, 0 or more";
    return {};
}

bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so "0.5x" leaves end at the x and is
    // refused; errno catches overflow such as "1e999".
    return errno == 0 && end == text.c_str() + text.size();
}

bool parseSeed(const std::string& text, std::uint32_t& out) {
    // strtoull accepts a leading minus and wraps the value: "-18446744073709551615" would come out
    // as 1.
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // Nothing is written to out until these tests pass, so a refused text leaves the caller's seed
    // as it was.
    if (errno != 0 || end != text.c_str() + text.size() || v > 0xffffffffULL) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

std::string AdSettings::describe() const {
    return str("Ads: banner \"", bannerUnitId, "\", interstitial \"", interstitialUnitId,
               "\", rewarded \"", rewardedUnitId, "\", mediation unit \"", mediationUnitId,
               "\", mediation key ", hasMediationKey() ? "set" : "missing", ", fill rate ",
               fillRate, ", load delay ", loadDelay, " s");
}

AdSettings::Environment AdSettings::processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        // Unset and empty differ: a variable set to nothing counts as a value, and so can blank a
        // text field.
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

std::string AdSettings::pathIn(const std::string& dataDir) { return dataDir + "/settings/ads.json"; }

std::optional<AdSettings> AdSettings::fromJson(const std::string& text, const std::string& where,
                                               std::string& error) {
    // The parse error names a place and never quotes the text, which may hold the key.
    const auto parsed = jsontext::parse(text, where, error);
    if (!parsed) return std::nullopt;
    const Json& doc = *parsed;
    if (!doc.is_object()) {
        error = str(where, ": expected an object of settings");
        return std::nullopt;
    }
    AdSettings s;
    for (const auto& [key, value] : doc.items()) {
        bool known = false;
        for (const auto& f : textFields) {
            if (key != f.key) continue;
            known = true;
            if (!value.is_string()) {
                error = str(where, ": \"", key, "\" must be a text");
                return std::nullopt;
            }
            s.*f.member = value.get<std::string>();
        }
        if (known) continue;
        if (key == "fillRate" || key == "loadDelay") {
            // Integers count as numbers here, so 1 and 1.0 are both accepted.
            if (!value.is_number()) {
                error = str(where, ": \"", key, "\" must be a number");
                return std::nullopt;
            }
            const double v = value.get<double>();
            const std::string why = key == "fillRate" ? checkFillRate(v) : checkLoadDelay(v);
            if (!why.empty()) {
                error = str(where, ": \"", key, "\" ", why, " (is ", v, ")");
                return std::nullopt;
            }
            (key == "fillRate" ? s.fillRate : s.loadDelay) = v;
        } else if (key == "seed") {
            // The parser stores non-negative integers as unsigned, so -1 and 2.0 both fail the
            // first test; the limit then keeps the cast to 32 bits lossless.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xffffffffULL) {
                error = str(where, ": \"seed\" must be a whole number from 0 to 4294967295");
                return std::nullopt;
            }
            s.seed = static_cast<std::uint32_t>(value.get<std::uint64_t>());
        } else {
            // Stopping here makes a misspelt key visible instead of quietly leaving its default in
            // place.
            error = str(where, ": unknown setting \"", key, "\" (known: ", knownKeys(), ")");
            return std::nullopt;
        }
    }
    return s;
}

std::optional<AdSettings> AdSettings::fromFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = str(path, ": cannot read the advertising settings");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return fromJson(text.str(), path, error);
}

bool AdSettings::applyEnvironment(const Environment& env, std::string& error) {
    // Calling an empty std::function would throw, so it is taken to mean no overrides.
    if (!env) return true;
    for (const auto& f : textFields) {
        if (!f.env) continue;
        // Text values are stored unchecked and at once, and they stay in place if a number further
        // down is refused.
        if (auto v = env(f.env)) this->*f.member = *v;
    }
    if (auto v = env("RIDEOUT_AD_FILL_RATE")) {
        double d = 0;
        // An empty why means d is usable: "0.3" parses, passes the range check and is stored,
        // while "1.5" parses but brings back the range message.
        std::string why = parseNumber(*v, d) ? checkFillRate(d) : "must be a number from 0 to 1";
        if (!why.empty()) {
            error = str("RIDEOUT_AD_FILL_RATE ", why, " (is \"", *v, "\")");
            return false;
        }
        fillRate = d;
    }
    if (auto v = env("RIDEOUT_AD_LOAD_DELAY")) {
        double d = 0;
        std::string why =
            parseNumber(*v, d) ? checkLoadDelay(d) : "must be a number of seconds, 0 or more";
        if (!why.empty()) {
            error = str("RIDEOUT_AD_LOAD_DELAY ", why, " (is \"", *v, "\")");
            return false;
        }
        loadDelay = d;
    }
    if (auto v = env("RIDEOUT_AD_SEED")) {
        // The member can be passed directly because parseSeed leaves it alone on failure.
        if (!parseSeed(*v, seed)) {
            error = str("RIDEOUT_AD_SEED must be a whole number from 0 to 4294967295 (is \"", *v,
                        "\")");
            return false;
        }
    }
    return true;
}

std::optional<AdSettings> AdSettings::load(const std::string& dataDir, std::string& error,
                                           const Environment& env) {
    auto s = fromFile(pathIn(dataDir), error);
    if (!s) return std::nullopt;
    // A failed override discards s as a whole, so the caller never sees settings with only some
    // overrides applied.
    if (!s->applyEnvironment(env, error)) return std::nullopt;
    return s;
}

}  // namespace rideout
