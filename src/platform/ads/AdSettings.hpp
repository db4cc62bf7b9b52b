#pragma once
// Build settings of the advertising services: the ad unit identifiers, the mediation account key
// and the house stand-in's behaviour. Read from data/settings/ads.json; RIDEOUT_AD_* environment
// variables override single values:
//
//   RIDEOUT_AD_BANNER_ID, RIDEOUT_AD_INTERSTITIAL_ID, RIDEOUT_AD_REWARDED_ID,
//   RIDEOUT_AD_MEDIATION_UNIT_ID, RIDEOUT_AD_MEDIATION_KEY,
//   RIDEOUT_AD_FILL_RATE (0..1), RIDEOUT_AD_LOAD_DELAY (seconds >= 0), RIDEOUT_AD_SEED (integer)
//
// The mediation key is a secret: nothing here writes it to a log or into an error message.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rideout {

struct AdSettings {
    std::string bannerUnitId;        ///< banner ad unit (the ad manager's bannerAdId)
    std::string interstitialUnitId;  ///< interstitial ad unit (the ad manager's interstitialAdId)
    std::string rewardedUnitId;      ///< rewarded ad unit (the ad manager's rewardVideoAdId)
    std::string mediationUnitId;     ///< mediation interstitial ad unit (the mediation interstitial's adUnitId)
    std::string mediationAppKey;     ///< mediation account key; secret, never logged

    double fillRate = 1.0;           ///< house ads: chance 0..1 that a load finds an advertisement
    double loadDelay = 1.0;          ///< house ads: seconds from load() to Loaded/FailedToLoad
    std::uint32_t seed = 1;          ///< house ads: seed of their own random generator

    std::string houseTitle = "Rideout";                       ///< full-screen house ad title
    std::string houseMessage = "Ride further. Ride longer.";  ///< full-screen house ad text
    std::string bannerText = "Rideout";                       ///< house banner text

    bool hasMediationKey() const { return !mediationAppKey.empty(); }

    /// One line for the log: identifiers, "mediation key set" or "mediation key missing", house
    /// settings. Never the key.
    std::string describe() const;

    /// Looks up an environment variable; empty optional when unset.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    static Environment processEnvironment();

    /// `<dataDir>/settings/ads.json`.
    static std::string pathIn(const std::string& dataDir);

    /// Parses the JSON text; on a problem returns nothing and sets `error` to a message naming
    /// `where` and the field. Absent fields keep their defaults; unknown fields are problems.
    static std::optional<AdSettings> fromJson(const std::string& text, const std::string& where,
                                              std::string& error);
    static std::optional<AdSettings> fromFile(const std::string& path, std::string& error);

    /// Applies the RIDEOUT_AD_* variables that are set; false with `error` naming the variable.
    bool applyEnvironment(const Environment& env, std::string& error);

    /// fromFile(pathIn(dataDir)) then applyEnvironment(env).
    static std::optional<AdSettings> load(const std::string& dataDir, std::string& error,
                                          const Environment& env = processEnvironment());
};

}  // namespace rideout
