#pragma once
// The debugging and test console: one command a line, one answer line each (`ok`, a value or
// `error: why`); blank lines and `#` comments get none. docs/console.md has the grammar.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace rideout {

class Program;
class SceneObject;
struct Value;

class Console {
public:
    explicit Console(Program& program);

    /// The answer to one line, or nothing for a blank line or a comment.
    std::optional<std::string> execute(const std::string& line);
    /// Answers every line of `in` on `out` until the end of input or `quit`: 0, or 1 if any
    /// command was answered with an error.
    int run(std::istream& in, std::ostream& out);

    /// The most game time one `seconds` or `frames` command runs: a day.
    static constexpr int kMostSeconds = 86400;
    static constexpr long long kMostFrames = 60LL * kMostSeconds;
    /// The sizes `window W H` takes, in pixels each way.
    static constexpr int kLeastWindow = 64;
    static constexpr int kMostWindow = 8192;

    bool anyFailed() const { return anyFailed_; }
    /// After `quit`, or once the game itself quit.
    bool finished() const;

private:
    struct Words;
    std::string dispatch(const std::string& command, Words& words);

    std::string load(Words& w);
    std::string frames(Words& w);
    std::string seconds(Words& w);
    std::string until(Words& w);
    std::string get(Words& w);
    std::string set(Words& w);
    std::string call(Words& w);
    std::string prefs(Words& w);
    std::string key(Words& w);
    std::string axis(Words& w);
    std::string tilt(Words& w);
    std::string widget(const std::string& command, Words& w);
    std::string tap(Words& w);
    std::string spawn(Words& w);
    std::string count(Words& w);
    std::string exists(Words& w);
    std::string time(Words& w);
    std::string log(Words& w);
    std::string screenshot(Words& w);
    std::string window(Words& w);

    /// Resolves PATH: nullptr with `error` set.
    SceneObject* object(const std::string& path, std::string& error) const;
    /// FIELD of PATH as printed, or nothing with `error` set.
    std::optional<std::string> read(const std::string& path, const std::string& field, std::string& error) const;
    void runFrames(long long count);

    Program& program_;
    bool anyFailed_ = false;
    bool quit_ = false;
};

}  // namespace rideout
