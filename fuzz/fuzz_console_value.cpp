// Values as the console reads them (`set PATH FIELD VALUE`), and what it prints of one it read.
#include "fuzz/FuzzText.hpp"
#include "platform/core/Value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    if (const auto v = rideout::Value::parse(rideout::fuzz::text(data, size), error)) {
        const std::string shown = v->format();
        rideout::Value::parse(shown, error);
    }
    return 0;
}
