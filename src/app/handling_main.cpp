// rideout-handling: rides each motorcycle on the test track, headless, and prints the table of
// launch, braking and turn figures that docs/bike.md carries.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/HandlingFigures.hpp"
#include "platform/core/Log.hpp"

int main(int argc, char** argv) {
    CLI::App app{"rideout-handling: the motorcycles' figures on the test track"};
    std::string dataDir;
    app.add_option("--data-dir", dataDir, "folder for the preferences and log of the rides (default: a new temporary one)");
    CLI11_PARSE(app, argc, argv);
    namespace fs = std::filesystem;
    std::error_code ec;
    if (dataDir.empty()) {
        // The process id in the name gives two runs going on at the same time separate folders, so
        // neither writes into the other's preferences or log.
        const fs::path dir = fs::temp_directory_path(ec) / ("rideout-handling-" + std::to_string(::getpid()));
        dataDir = dir.string();
    }
    // A folder that already exists is no error here, so a given --data-dir can be used again for
    // later runs.
    fs::create_directories(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot be made: %s\n", dataDir.c_str(), ec.message().c_str());
        // Exit code 2 means the folder could not be made; 1, below, means the figures failed to
        // load.
        return 2;
    }
    rideout::Log::setQuiet(true);
    rideout::HandlingFigures figures(dataDir);
    std::string error;
    if (!figures.load(0, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The table alone goes to stdout and errors go to stderr, so the output can be redirected
    // straight into a document.
    std::fputs(figures.table().c_str(), stdout);
    return 0;
}
