// prefs.json as the game reads it at start, then a write of what was read and of one key and value
// taken from the input.
#include <fstream>

#include "fuzz/FuzzText.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rideout;
    static LogCapture quiet;
    quiet.clear();
    fuzz::emptyScratch();
    const std::string input = fuzz::text(data, size);
    std::ofstream(fuzz::scratch() / "prefs.json", std::ios::binary) << input;
    Preferences prefs;
    prefs.open(fuzz::scratch().string());
    // The input's first line as a key, the rest as its value.
    const auto nl = input.find('\n');
    prefs.setString(input.substr(0, nl), nl == std::string::npos ? "" : input.substr(nl + 1));
    prefs.flush();
    return 0;
}
