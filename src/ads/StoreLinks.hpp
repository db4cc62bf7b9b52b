#pragma once
// The store addresses and the share message built from the stored package and publisher names.
// Names go into the addresses as query values, never as address syntax of their own.
#include <string>

namespace rideout::storelinks {

/// Percent-encodes everything but letters, digits and "-._~".
std::string queryValue(const std::string& text);
/// "market://details?id=" + the package.
std::string rateLink(const std::string& packageName);
/// "market://search?q=pub:" + the publisher.
std::string moreGamesLink(const std::string& developerName);
/// "Download this FREE game: ", a line break and the store's web page for the package.
std::string shareText(const std::string& packageName);

}  // namespace rideout::storelinks
