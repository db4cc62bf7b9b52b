/*
 * Sends each line, under one mutex, to standard error, an optional log file, the live captures and
 * a backlog of information lines. These share one process-wide state, which the Log functions and
 * the LogCapture constructor and destructor reach through the same accessor. A capture is
 * registered from construction to destruction, and the backlog grows until drainInfo takes it.
 */
#include "platform/core/Log.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace rideout {
namespace {

struct LogState {
    std::mutex mutex;
    bool quiet = false;
    std::ofstream file;
    // Not owned: a pointer stays valid here because the LogCapture destructor removes it under the
    // same mutex.
    std::vector<LogCapture*> captures;
    std::vector<std::string> pendingInfo;
};

// Built on the first call, so code that logs during static initialisation elsewhere finds it
// ready.
LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info: ";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}

}  // namespace

void Log::write(LogLevel level, const std::string& line) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.quiet) std::fprintf(stderr, "%s%s\n", prefix(level), line.c_str());
    // Flushed after each line, so what was logged before a crash has already left the stream's
    // buffer.
    if (s.file.is_open()) s.file << prefix(level) << line << '\n' << std::flush;
    for (LogCapture* c : s.captures) c->lines_.push_back({level, line});
    if (level == LogLevel::Info) {
        // Bounded so a long headless run that never drains keeps its memory flat.
        if (s.pendingInfo.size() >= 10000) s.pendingInfo.erase(s.pendingInfo.begin());
        s.pendingInfo.push_back(line);
    }
}

void Log::setFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    if (!path.empty()) s.file.open(path, std::ios::app);
}

void Log::setQuiet(bool quiet) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

std::vector<std::string> Log::drainInfo() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out;
    // The swap empties the backlog, so a line comes back from one drain only.
    out.swap(s.pendingInfo);
    return out;
}

LogCapture::LogCapture() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

bool LogCapture::contains(const std::string& fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

std::size_t LogCapture::count(LogLevel level) const {
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

}  // namespace rideout
