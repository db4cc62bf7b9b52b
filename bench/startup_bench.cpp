// Start-up to the first frame, as `rideout --headless --frames 1` does it: boot (preferences,
// content, the first scene) and one frame. /0: a fresh data folder each time, so every scene and
// template is checked; /1: the same folder throughout, whose stamp says the content passed before.
// BM_ProgramToFirstFrame is the whole program, `rideout --headless --frames 1` as a process of
// its own (loading its shared libraries, the boot, one frame, the quit) on a data folder whose
// stamp matches.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.hpp"
#include "platform/core/Log.hpp"

namespace {

using namespace rideout;

std::string freshFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "rideout-bench-XXXXXX").string();
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    Log::setQuiet(true);
    const bool keepFolder = state.range(0) == 1;
    std::string dir = keepFolder ? freshFolder() : std::string();
    for (auto _ : state) {
        if (!keepFolder) {
            state.PauseTiming();
            dir = freshFolder();
            state.ResumeTiming();
        }
        if (dir.empty()) {
            state.SkipWithError("no temporary data folder");
            return;
        }
        {
            Program::Settings settings;
            settings.dataDir = dir;
            settings.seed = 1;
            Program program(settings);
            std::string error;
            if (!program.boot(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            program.frame();
            program.shutdown();
        }
        if (!keepFolder) {
            state.PauseTiming();
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            state.ResumeTiming();
        }
    }
    std::error_code ec;
    if (keepFolder) std::filesystem::remove_all(dir, ec);
}

// Its output goes to /dev/null; true when it exited 0.
bool runProgram(const std::string& dataDir) {
    std::vector<std::string> args{RIDEOUT_BINARY, "--headless", "--frames", "1", "--seed", "1", "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, RIDEOUT_BINARY, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgramToFirstFrame(benchmark::State& state) {
    const std::string dir = freshFolder();
    // The first start checks the content and records its stamp; it is not timed.
    if (dir.empty() || !runProgram(dir)) {
        state.SkipWithError("rideout --headless --frames 1 failed");
        return;
    }
    for (auto _ : state) {
        if (!runProgram(dir)) {
            state.SkipWithError("rideout --headless --frames 1 failed");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProgramToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
