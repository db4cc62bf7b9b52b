#pragma once
// Opens an address with the system: http://, https:// and store addresses (market://details?id=…,
// market://search?q=pub:…) go to the system opener as one argument of an argument list, never
// through a shell. Anything else is refused with a warning in the log.
//
// The launch itself is a replaceable function taking the argument vector, so tests and headless
// runs never start a browser. The default launcher only logs; the desktop installs
// AddressOpener::systemLauncher().
//
//   AddressOpener opener(AddressOpener::systemLauncher());
//   opener.open("market://details?id=" + packageName);
#include <functional>
#include <string>
#include <vector>

namespace rideout {

class AddressOpener {
public:
    /// Receives the full argument vector (program first); true when the launch started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    explicit AddressOpener(Launcher launcher = loggingLauncher(), std::string program = "xdg-open");

    /// Hands the address to the launcher as {program, address}; false when it is refused or the
    /// launcher fails. Refusals are logged as warnings naming the address and the reason.
    bool open(const std::string& address);

    /// Why the address may not be opened; empty text when it may.
    static std::string refusal(const std::string& address);

    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    const std::string& program() const { return program_; }
    void setProgram(std::string program) { program_ = std::move(program); }

    /// Logs the arguments and launches nothing (headless runs, tests).
    static Launcher loggingLauncher();
    /// Starts the program with posix_spawnp (search on PATH, standard input from /dev/null) and
    /// reaps finished children on later calls.
    static Launcher systemLauncher();

    /// The longest address accepted, in bytes.
    static constexpr std::size_t maxLength = 8192;

private:
    Launcher launcher_;
    std::string program_;
};

/// The text with control characters written as \xNN, for log lines.
std::string printableAddress(const std::string& text);

}  // namespace rideout
