// rideout-level: the level tool. `generate` writes the scene "Game" from a seed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "app/GameTypes.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/runtime/PlatformTypes.hpp"
#include "tools/level/MapGenerator.hpp"

namespace {

namespace fs = std::filesystem;

std::string defaultContentDir() {
    if (const char* env = std::getenv("RIDEOUT_CONTENT_DIR"); env && *env) return env;
    return RIDEOUT_CONTENT_ROOT;
}

// Written beside the target and renamed over it, so a failed run leaves the old file whole.
bool writeFile(const fs::path& path, const std::string& text, std::string& error) {
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = path.string() + ": cannot be written (is its folder there?)";
            return false;
        }
        out << text;
        if (!out.flush()) {
            error = path.string() + ": writing failed";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = path.string() + ": cannot be replaced: " + ec.message();
        return false;
    }
    return true;
}

int generate(std::uint32_t seed, const std::string& out, const std::string& contentDir) {
    rideout::MapGenerator generator(seed, contentDir);
    std::string error;
    const auto text = generator.generate(error);
    if (!text) {
        std::cerr << "rideout-level generate: " << error << "\n";
        return 1;
    }
    for (const auto& line : generator.omissions()) std::cerr << "left out: " << line << "\n";
    if (!writeFile(out, *text, error)) {
        std::cerr << "rideout-level generate: " << error << "\n";
        return 1;
    }
    std::cerr << "wrote " << out << " (seed " << seed << ", " << text->size() / 1024 << " KiB)\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Rideout level tool"};
    app.require_subcommand(1);

    auto* gen = app.add_subcommand("generate", "write the scene Game: both maps and the ride's fixed objects");
    std::uint32_t seed = 7;
    std::string out;
    std::string contentDir = defaultContentDir();
    gen->add_option("--seed", seed, "seed of the map generator (same seed, same file)")->capture_default_str();
    gen->add_option("--out", out, "scene file to write, e.g. data/scenes/Game.json")->required();
    gen->add_option("--content", contentDir, "content folder with scenes/parts and templates")->capture_default_str();

    CLI11_PARSE(app, argc, argv);
    rideout::registerPlatformTypes(rideout::TypeRegistry::instance());
    rideout::registerGameTypes(rideout::TypeRegistry::instance());
    if (gen->parsed()) return generate(seed, out, contentDir);
    return 1;
}
