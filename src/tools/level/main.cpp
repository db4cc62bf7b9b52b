// rideout-level: the level tool. `generate` writes the scene "Game" from a seed; `check`, `fix` and
// `render` look after a scene's lane network (docs/maps.md).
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
#include "content/ObjectTreeReader.hpp"
#include "content/ObjectTreeWriter.hpp"
#include "tools/level/MapGenerator.hpp"
#include "tools/level/NetworkCheck.hpp"
#include "tools/level/NetworkFix.hpp"
#include "tools/level/NetworkRender.hpp"

namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset.
std::string defaultContentDir() {
    if (const char* env = std::getenv("RIDEOUT_CONTENT_DIR"); env && *env) return env;
    return RIDEOUT_CONTENT_ROOT;
}

// Written beside the target and renamed over it, so a failed run leaves the old file whole.
bool writeFile(const fs::path& path, const std::string& text, std::string& error) {
    // The temporary file shares the target's folder, so the rename stays within one file system
    // and need not copy.
    const fs::path temp = path.string() + ".tmp";
    {
        // Binary mode keeps line ends as they are on every platform, and truncation discards a
        // leftover from an earlier run. The enclosing braces close the stream before the rename,
        // which Windows needs in order to move the file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = path.string() + ": cannot be written (is its folder there?)";
            return false;
        }
        out << text;
        // Text may still sit in the stream's buffer, so a full disk can first show here. Leaving
        // it to the destructor would lose the error and let an incomplete file replace the old
        // one.
        if (!out.flush()) {
            error = path.string() + ": writing failed";
            return false;
        }
    }
    std::error_code ec;
    // With an error code passed in, a failed rename is reported through it instead of by an
    // exception.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = path.string() + ": cannot be replaced: " + ec.message();
        return false;
    }
    return true;
}

// Returns the process's exit code, as the other subcommand functions do: 0 for success, 1 for
// failure. The output file is touched only after generation has succeeded.
int generate(std::uint32_t seed, const std::string& out, const std::string& contentDir) {
    rideout::MapGenerator generator(seed, contentDir);
    std::string error;
    const auto text = generator.generate(error);
    if (!text) {
        std::cerr << "rideout-level generate: " << error << "\n";
        return 1;
    }
    // Omissions are reported but do not fail the run; the scene is still written.
    for (const auto& line : generator.omissions()) std::cerr << "left out: " << line << "\n";
    if (!writeFile(out, *text, error)) {
        std::cerr << "rideout-level generate: " << error << "\n";
        return 1;
    }
    std::cerr << "wrote " << out << " (seed " << seed << ", " << text->size() / 1024 << " KiB)\n";
    return 0;
}

// The content folder a scene belongs to: data/ for data/scenes/Game.json, when it has templates.
std::string contentOf(const std::string& file, const std::string& given) {
    // A folder given by the caller wins. Otherwise two steps up from data/scenes/Game.json lead to
    // data, which is used if data/templates is a folder; failing that, the default folder serves.
    if (!given.empty()) return given;
    const fs::path folder = fs::path(file).parent_path().parent_path();
    std::error_code ec;
    if (fs::is_directory(folder / "templates", ec)) return folder.string();
    return defaultContentDir();
}

// Faults go to standard output and the summary to standard error, so the list can be piped or
// saved on its own. The exit code is 1 for an unreadable scene as well as for faults.
int check(const std::string& file, const std::string& contentDir) {
    std::string error;
    const auto roots = rideout::ObjectTreeReader::read(file, error);
    if (!roots) {
        std::cout << error << "\n";
        return 1;
    }
    const auto faults = rideout::NetworkCheck(file, contentOf(file, contentDir)).check(*roots);
    for (const auto& f : faults) std::cout << f << "\n";
    std::cerr << file << ": " << (faults.empty() ? "the lane network checks" : std::to_string(faults.size()) + " faults")
              << "\n";
    return faults.empty() ? 0 : 1;
}

// Changes are made to the tree in memory and the result is checked before anything is saved, so
// the scene file is replaced only by one without faults.
int fix(const std::string& file, const std::string& contentDir) {
    std::string error;
    auto roots = rideout::ObjectTreeReader::read(file, error);
    if (!roots) {
        std::cout << error << "\n";
        return 1;
    }
    const auto changes = rideout::NetworkFix::fix(*roots);
    for (const auto& c : changes) std::cerr << "fixed " << c << "\n";
    const auto faults = rideout::NetworkCheck(file, contentOf(file, contentDir)).check(*roots);
    // Tested before the case of no changes, so a scene that has faults but nothing the fixer could
    // change still ends with 1.
    if (!faults.empty()) {
        for (const auto& f : faults) std::cout << f << "\n";
        std::cerr << file << ": " << faults.size() << " faults remain after fixing; nothing written\n";
        return 1;
    }
    if (changes.empty()) {
        std::cerr << file << ": nothing to fix\n";
        return 0;
    }
    // The scene is written back over the file it was read from, through the temporary file in
    // writeFile.
    if (!writeFile(file, rideout::ObjectTreeWriter::write(*roots), error)) {
        std::cerr << "rideout-level fix: " << error << "\n";
        return 1;
    }
    std::cerr << "wrote " << file << " (" << changes.size() << " changes)\n";
    return 0;
}

// All messages, errors included, go to standard error, as the result itself is the picture file.
int render(const std::string& file, int map, const std::string& out) {
    std::string error;
    const auto roots = rideout::ObjectTreeReader::read(file, error);
    if (!roots) {
        std::cerr << "rideout-level render: " << error << "\n";
        return 1;
    }
    const auto picture = rideout::NetworkRender::render(*roots, map, error);
    if (!picture) {
        std::cerr << "rideout-level render: " << file << ": " << error << "\n";
        return 1;
    }
    if (!rideout::NetworkRender::writePng(*picture, out, error)) {
        std::cerr << "rideout-level render: " << error << "\n";
        return 1;
    }
    std::cerr << "wrote " << out << " (" << picture->width << "x" << picture->height << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Rideout level tool"};
    // Exactly one subcommand must be given; otherwise parsing ends with an error.
    app.require_subcommand(1);

    auto* gen = app.add_subcommand("generate", "write the scene Game: both maps and the ride's fixed objects");
    std::uint32_t seed = 7;
    std::string out;
    // Preset here because generate has no scene file to derive the folder from. The variable for
    // check and fix starts empty instead, which tells contentOf to look beside the scene.
    std::string contentDir = defaultContentDir();
    gen->add_option("--seed", seed, "seed of the map generator (same seed, same file)")->capture_default_str();
    gen->add_option("--out", out, "scene file to write, e.g. data/scenes/Game.json")->required();
    gen->add_option("--content", contentDir, "content folder with scenes/parts and templates")->capture_default_str();

    // Shared between subcommands: check, fix and render bind the same file, and check and fix the
    // same content folder. Only one subcommand runs, so the bindings do not collide. These
    // variables must outlive the parse, which writes into them.
    std::string file, checkContent;
    auto* checker = app.add_subcommand("check", "check a scene's lane network; each fault as FILE: PATH: REASON");
    checker->add_option("FILE", file, "scene file, e.g. data/scenes/Game.json")->required();
    checker->add_option("--content", checkContent, "content folder with the templates (default: the scene's)");

    auto* fixer = app.add_subcommand("fix", "name and link lane nodes, name lane and junction groups; writes only a file that checks");
    fixer->add_option("FILE", file, "scene file")->required();
    fixer->add_option("--content", checkContent, "content folder with the templates (default: the scene's)");

    int map = 0;
    std::string picture;
    auto* renderer = app.add_subcommand("render", "draw one map's streets and lane network from above");
    renderer->add_option("FILE", file, "scene file")->required();
    renderer->add_option("--map", map, "map number, 0 or 1, as rideout --map counts")->capture_default_str();
    renderer->add_option("--out", picture, "picture to write (PNG)")->required();

    // On a parse error or a request for help this macro prints the text and returns from main, so
    // the code below runs only with complete arguments.
    CLI11_PARSE(app, argc, argv);
    // Both sets of types go into the one shared registry before any subcommand reads, checks or
    // writes a scene.
    rideout::registerPlatformTypes(rideout::TypeRegistry::instance());
    rideout::registerGameTypes(rideout::TypeRegistry::instance());
    if (gen->parsed()) return generate(seed, out, contentDir);
    if (checker->parsed()) return check(file, checkContent);
    if (fixer->parsed()) return fix(file, checkContent);
    if (renderer->parsed()) return render(file, map, picture);
    // Gives a failing exit code should no branch above match; the required subcommand means one
    // normally does.
    return 1;
}
