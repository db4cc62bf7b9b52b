#pragma once
// The game's log: information, warning and error lines go to standard error and to a log file.
// Tests install a LogCapture to read what was logged.
#include <sstream>
#include <string>
#include <vector>

namespace rideout {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void write(LogLevel level, const std::string& line);
    static void info(const std::string& line) { write(LogLevel::Info, line); }
    static void warning(const std::string& line) { write(LogLevel::Warning, line); }
    static void error(const std::string& line) { write(LogLevel::Error, line); }

    /// Also append every line to this file (empty closes it).
    static void setFile(const std::string& path);
    /// Silence standard error (tests, benchmarks); the file and captures still receive lines.
    static void setQuiet(bool quiet);

    /// Information lines since the last drain (the console's `log` command).
    static std::vector<std::string> drainInfo();
};

/// While alive, records every line logged (all levels). Nests: the innermost capture and all outer
/// ones receive the lines.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    std::size_t count(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<Line> lines_;
};

/// Builds a line from streamable parts: `Log::info(str("Car : ", index, " Selected"))`.
template <typename... Parts>
std::string str(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

}  // namespace rideout
