/*
 * Builds store addresses and the share message by appending an encoded name to a fixed prefix, so
 * a "&" or "#" in a name cannot alter the address around it.
 */
#include "ads/StoreLinks.hpp"

#include <cctype>
#include <cstdio>

namespace rideout::storelinks {

namespace {
constexpr char kStoreWebPage[] = "https://apps.rideout.example/store/apps/details?id=";
constexpr char kRateLink[] = "market://details?id=";
constexpr char kMoreGamesLink[] = "market://search?q=pub:";
}  // namespace

std::string queryValue(const std::string& text) {
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative values other than EOF, and
    // a byte must print as two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Holds "%", two digits and the terminator; a space becomes "%20".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string rateLink(const std::string& packageName) { return kRateLink + queryValue(packageName); }
std::string moreGamesLink(const std::string& developerName) { return kMoreGamesLink + queryValue(developerName); }
std::string shareText(const std::string& packageName) {
    return "Download this FREE game: \n" + std::string(kStoreWebPage) + queryValue(packageName);
}

}  // namespace rideout::storelinks
