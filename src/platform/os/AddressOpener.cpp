/*
 * Vets an address and passes it on to a replaceable launcher. open() asks refusal() first, so the
 * launcher receives from it only addresses that passed every check, in their original spelling.
 * Refused text goes to the log through printableAddress(), which keeps raw control bytes out of
 * the line. The system launcher starts a child process without waiting for it and remembers its
 * pid; the next launch collects the children that have ended.
 */
#include "platform/os/AddressOpener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/core/Log.hpp"

// POSIX leaves this declaration to the program; it is passed to posix_spawnp so that the child
// inherits the environment.
extern char** environ;

namespace rideout {
namespace {

std::string lowerScheme(const std::string& address, std::size_t colon) {
    std::string s = address.substr(0, colon);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isControl(const std::string& text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // C1 controls U+0080..U+009F, UTF-8 encoded as C2 80..C2 9F.
    if (c == 0xc2 && i + 1 < text.size()) {
        const auto d = static_cast<unsigned char>(text[i + 1]);
        if (d >= 0x80 && d <= 0x9f) return true;
    }
    return false;
}

// Children of the system launcher, reaped without blocking so none stays a zombie for long.
struct Children {
    // Guards pids, because copies of one launcher share a single Children object.
    std::mutex mutex;
    std::vector<pid_t> pids;

    void reap() {
        std::lock_guard lock(mutex);
        std::erase_if(pids, [](pid_t pid) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            // waitpid gives 0 while the child still runs, which keeps its entry. ECHILD means
            // there is no such child left to wait for, so that entry goes too.
            return r == pid || (r < 0 && errno == ECHILD);
        });
    }
    void add(pid_t pid) {
        std::lock_guard lock(mutex);
        pids.push_back(pid);
    }
};

}  // namespace

std::string printableAddress(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // isControl() is also true for one-byte controls, so the lead byte is tested again to pick
        // out the two-byte form.
        const bool c1 = isControl(text, i) && c == 0xc2;
        if (c < 0x20 || c == 0x7f || c1) {
            const std::size_t n = c1 ? 2 : 1;
            for (std::size_t k = 0; k < n; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                // High half first: byte 0x1b gives digits[1] and digits[11], written \x1b.
                out += digits[b >> 4];
                out += digits[b & 15];
            }
            // The loop's own ++i covers one byte, so only the second byte of a pair is skipped
            // here.
            i += n - 1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

AddressOpener::AddressOpener(Launcher launcher, std::string program)
    : launcher_(std::move(launcher)), program_(std::move(program)) {
    if (!launcher_) launcher_ = loggingLauncher();
}

std::string AddressOpener::refusal(const std::string& address) {
    // Must come before the scheme test, which reads address[0].
    if (address.empty()) return "the address is empty";
    if (address.size() > maxLength) return str("the address is longer than ", maxLength, " bytes");
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (isControl(address, i)) return "the address contains a control character";
    }
    // A scheme is a letter followed by letters, digits, "+", "-" or "."; then ":".
    std::size_t colon = 0;
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return "the address has no scheme";
    while (colon < address.size() && address[colon] != ':') {
        const auto c = static_cast<unsigned char>(address[colon]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "the address has no scheme";
        ++colon;
    }
    if (colon == address.size()) return "the address has no scheme";
    const std::string scheme = lowerScheme(address, colon);
    if (scheme != "http" && scheme != "https" && scheme != "market") {
        return str("the scheme \"", scheme, ":\" is not opened (only http, https and market)");
    }
    const std::string rest = address.substr(colon + 1);
    if (rest.compare(0, 2, "//") != 0) {
        return str("a ", scheme, ": address must start with ", scheme, "://");
    }
    if (rest.size() == 2 || rest[2] == '/' || rest[2] == '?' || rest[2] == '#') {
        return str("the ", scheme, ": address names no ", scheme == "market" ? "store page" : "host");
    }
    return {};
}

bool AddressOpener::open(const std::string& address) {
    const std::string why = refusal(address);
    if (!why.empty()) {
        // Long addresses are cut in the log line; the reason says they were too long.
        const std::string shown = address.size() > 200 ? address.substr(0, 200) + "..." : address;
        Log::warning(str("Refused to open address \"", printableAddress(shown), "\": ", why));
        return false;
    }
    if (!launcher_({program_, address})) {
        // The address can be logged unescaped because refusal() has already ruled out control
        // characters.
        Log::warning(str("Could not open address \"", address, "\" with ", program_));
        return false;
    }
    return true;
}

AddressOpener::Launcher AddressOpener::loggingLauncher() {
    return [](const std::vector<std::string>& argv) {
        std::string line = "Open address (not launched in this run):";
        for (const std::string& a : argv) line += str(" [", printableAddress(a), "]");
        Log::info(line);
        return true;
    };
}

AddressOpener::Launcher AddressOpener::systemLauncher() {
    // std::function needs a copyable callable and a mutex cannot be copied, so the lambda holds
    // the list by shared pointer.
    auto children = std::make_shared<Children>();
    return [children](const std::vector<std::string>& argv) {
        children->reap();
        if (argv.empty()) return false;
        std::vector<char*> args;
        // The pointers borrow from argv, which outlives the spawn call; the null added after them
        // ends the list.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
        if (rc != 0) {
            Log::warning(str("Could not start ", argv[0], ": ", std::strerror(rc)));
            return false;
        }
        children->add(pid);
        // Reports only that the process started; its exit status is dropped when reap() collects
        // it.
        return true;
    };
}

}  // namespace rideout
