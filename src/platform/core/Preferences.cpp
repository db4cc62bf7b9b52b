/*
 * Loads prefs.json into a map, answers reads from that map and writes the whole map back when
 * flush finds it dirty. open sets the path, tries the folder lock and then reads; flush tries the
 * lock again, since the folder may not have existed earlier. A store that finds the lock taken
 * stays read only: it loads and changes values in memory, but flush refuses to write. set keeps
 * text that is not UTF-8 and oversized contents out of the map, which flush relies on when it
 * turns the map into JSON.
 */
#include "platform/core/Preferences.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"

namespace rideout {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "rideout.lock";

// What one entry adds to the file as flush writes it: `  "key": value,` and its line break.
std::size_t entryBytes(const std::string& key, const Preferences::Value& value) {
    // Text is measured as dumped, because quotes and escapes make it longer. The 6 is two spaces
    // of indent, colon, space, comma and line break: key "a" with value 12 takes 3 + 2 + 6 = 11
    // bytes.
    const std::size_t v = std::holds_alternative<int>(value) ? std::to_string(std::get<int>(value)).size()
                                                             : nlohmann::json(std::get<std::string>(value)).dump().size();
    return nlohmann::json(key).dump().size() + v + 6;
}

// A name next to the file that no earlier one took: prefs.json.broken-1766620800, ...-2, ...
std::string asideName(const std::string& path, const char* what) {
    const std::string stem = path + "." + what + "-" + std::to_string(std::time(nullptr));
    std::string out = stem;
    std::error_code ec;
    // An error from exists reads as "not there", so the loop ends instead of throwing.
    for (int n = 2; fs::exists(out, ec); ++n) out = stem + "-" + std::to_string(n);
    return out;
}

}  // namespace

std::string resolveDataDir(const std::string& override) {
    if (!override.empty()) return override;
    // A variable set to an empty string counts as unset, here and in the two steps below.
    if (const char* env = std::getenv("RIDEOUT_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/rideout";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/rideout";
    // Without HOME the folder is relative to the working directory.
    return "rideout-data";
}

// Decodes one sequence per turn: the lead byte gives the number of bytes to follow and the top
// bits, and each following byte adds six bits. E2 82 AC goes 0x2, 0x82, 0x20AC. Empty text is
// valid.
bool Preferences::validUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07u;
        } else {
            // 80 to BF cannot start a sequence, C0 and C1 could only start overlong forms, and F5
            // upwards would pass U+10FFFF.
            return false;
        }
        // n - i counts the lead byte too, so a sequence with 2 extra bytes needs at least 3 left.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and anything past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

Preferences::~Preferences() {
    // Closing the descriptor gives up the lock. Nothing is flushed here, so unsaved changes are
    // lost with the object.
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Ends in one of three states: lock held, read only, or neither when the lock file could not be
// opened or locked for some other reason. Only the last is tried again by a later call.
void Preferences::lock(const std::string& dataDir) {
    if (lockFd_ >= 0 || readOnly_) return;
    const std::string lockPath = (fs::path(dataDir) / kLockName).string();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;  // a folder not made yet (locked at the first write) or one we cannot write
    // LOCK_NB returns at once instead of stalling the game. The lock belongs to this opening of
    // the file, so a second store in the same process is refused as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return;
    }
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    if (err != EWOULDBLOCK) return;
    readOnly_ = true;
    Log::warning(str("the data folder ", dataDir, " is in use by another instance of the game: this one reads the "
                     "preferences but does not save them"));
}

void Preferences::open(const std::string& dataDir) {
    path_ = (fs::path(dataDir) / "prefs.json").string();
    // Must come before reload, which moves damaged files aside only when the store is not read
    // only.
    lock(dataDir);
    reload();
}

void Preferences::reload() {
    // Cleared before anything can fail, so each early return below leaves an empty map, and
    // getters give their fallbacks.
    values_.clear();
    dirty_ = false;
    if (path_.empty() || !fs::exists(path_)) return;
    std::string text, why;
    std::optional<nlohmann::json> doc;
    // Leaves doc empty and the cause in `why` for a file that cannot be read, text that does not
    // parse, or a top level that is not an object. The last parsed well, so it is reset by hand.
    if (jsontext::readFile(path_, text, why, kMaxFileBytes) && (doc = jsontext::parse(text, path_, why)) &&
        !doc->is_object())
        why = path_ + ": (top level): not an object", doc.reset();
    if (!doc) {
        // Keep the damaged file for the player (or a bug report) instead of overwriting it.
        if (readOnly_) {
            Log::warning(str("preferences file unreadable (", why, "); started from defaults"));
            return;
        }
        const std::string aside = asideName(path_, "broken");
        std::error_code ec;
        fs::rename(path_, aside, ec);
        if (ec)
            Log::warning(str("preferences file unreadable (", why, ") and could not be moved aside (", ec.message(),
                             "); started from defaults, and the next change overwrites it"));
        else
            Log::warning(str("preferences file unreadable (", why, "); kept it as ", aside, " and started from defaults"));
        // dirty_ is still false, so flush creates no new prefs.json until something changes.
        return;
    }
    nlohmann::json unread = nlohmann::json::object();
    std::string which;
    for (const auto& [key, value] : doc->items()) {
        std::string problem;
        if (key.empty()) {
            problem = "an empty key";
        } else if (value.is_number_integer()) {
            // The parser holds non-negative integers as unsigned. Read as signed,
            // 18446744073709551615 would turn into -1 and pass the range check.
            const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= INT32_MAX
                                                         : value.get<std::int64_t>() >= INT32_MIN &&
                                                               value.get<std::int64_t>() <= INT32_MAX;
            if (fits) values_[key] = static_cast<int>(value.get<std::int64_t>());
            else problem = "out of range for a whole number";
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else {
            // Booleans, null, arrays, objects and numbers written with a fraction land here, even
            // 3.0.
            problem = "neither a whole number nor a string";
        }
        if (problem.empty()) continue;
        unread[key] = value;
        which += str(which.empty() ? "" : ", ", "\"", key, "\" (", problem, ")");
    }
    if (unread.empty()) return;
    // Every readable key stays; the rest goes to a file of its own and out of prefs.json at the next write.
    if (readOnly_) {
        Log::warning(str("preferences file ", path_, ": could not read ", which, "; the other keys are kept"));
        return;
    }
    const std::string aside = asideName(path_, "unread");
    std::ofstream out(aside, std::ios::binary);
    out << unread.dump(2) << "\n";
    // Closed before the test below, so that a failure in writing out the last buffered bytes shows
    // in the stream's state.
    out.close();
    if (out)
        Log::warning(str("preferences file ", path_, ": could not read ", which, "; kept them in ", aside,
                         " and every other key"));
    else
        Log::warning(str("preferences file ", path_, ": could not read ", which, " (and could not keep them in ", aside,
                         "); every other key is kept"));
    // Makes the next flush rewrite prefs.json without these entries; otherwise each start would
    // set them aside again.
    dirty_ = true;
}

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    // A key that holds a string gives the fallback too; nothing is converted.
    return fallback;
}

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

std::optional<Preferences::Value> Preferences::find(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// All checks come before the map is touched, so a refused change leaves the old value in place.
bool Preferences::set(const std::string& key, Value value, std::string* why) {
    std::string problem;
    const std::string* text = std::get_if<std::string>(&value);
    if (key.empty()) problem = "a preference key must not be empty";
    else if (!validUtf8(key)) problem = "a preference key must be UTF-8 text";
    else if (text && !validUtf8(*text)) problem = str("the value of \"", key, "\" must be UTF-8 text");
    // Sizes are taken only once the text has passed, because dumping invalid UTF-8 makes
    // nlohmann::json throw.
    if (problem.empty()) {
        std::size_t bytes = 4;  // the braces and the last line break
        // The key's old entry is left out, since the new value replaces it.
        for (const auto& [k, v] : values_)
            if (k != key) bytes += entryBytes(k, v);
        bytes += entryBytes(key, value);
        if (bytes > kMaxFileBytes)
            problem = str("\"", key, "\" would take the preferences past ", kMaxFileBytes, " bytes");
    }
    if (!problem.empty()) {
        Log::error("preference not set: " + problem);
        if (why) *why = problem;
        return false;
    }
    auto it = values_.find(key);
    // Setting an equal value does not mark the store dirty and so causes no write. The int 1 and
    // the string "1" are different values.
    if (it != values_.end() && it->second == value) return true;
    values_[key] = std::move(value);
    dirty_ = true;
    return true;
}

bool Preferences::setInt(const std::string& key, int value, std::string* why) { return set(key, value, why); }

bool Preferences::setString(const std::string& key, const std::string& value, std::string* why) {
    return set(key, value, why);
}

void Preferences::clearAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

// Returns false so that flush can return its result directly. dirty_ stays set, which is what
// makes the next flush try again.
bool Preferences::fail(const std::string& why) {
    // Retried at the end of every frame; said once until a write succeeds again.
    if (!writeFailing_)
        Log::error(str("could not write preferences to ", path_, " (", why,
                       "); changes are kept in memory and the write is retried each frame"));
    writeFailing_ = true;
    writeError_ = why;
    return false;
}

bool Preferences::flush() {
    // With no path the store is memory only, and that counts as success.
    if (!dirty_ || path_.empty()) return true;
    if (readOnly_) return fail("another instance of the game uses the data folder");
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) doc[key] = *i;
        else doc[key] = std::get<std::string>(value);
    }
    const std::string text = doc.dump(2) + "\n";
    const fs::path folder = fs::path(path_).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder may only exist since the line above, so this can be the first lock that succeeds,
    // or the one that finds another instance there.
    lock(folder.string());
    if (readOnly_) return fail("another instance of the game uses the data folder");
    // A temporary of this store's own next to the file, so two writers never share one; the old
    // file stays whole until the rename, and a write cut short leaves at most a stale temporary.
    std::string temp = path_ + ".tmp-XXXXXX";
    // Fills in the X characters in place, so `temp` then holds the real name for the rename and
    // the clean-up.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(str("could not create a temporary file next to it: ", std::strerror(errno)));
    const char* failed = nullptr;
    int err = 0;
    // write may take fewer bytes than asked, so it continues from `done`. The first failure sets
    // `failed` and ends the loop.
    for (std::size_t done = 0; !failed && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed = "could not write the temporary file", err = errno;
        else done += static_cast<std::size_t>(n);
    }
    // The contents must reach the disk before the rename; otherwise a power cut could leave the
    // final name on an incomplete file.
    if (!failed && ::fsync(fd) != 0) failed = "could not flush the temporary file", err = errno;
    // Runs even after a failure, to release the descriptor, but keeps the first error.
    if (::close(fd) != 0 && !failed) failed = "could not close the temporary file", err = errno;
    if (!failed && std::rename(temp.c_str(), path_.c_str()) != 0) failed = "could not rename the temporary file", err = errno;
    if (failed) {
        std::remove(temp.c_str());  // only what this call created
        return fail(str(failed, " ", temp, ": ", std::strerror(err)));
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Reset so that the next failure is logged again.
    writeFailing_ = false;
    writeError_.clear();
    dirty_ = false;
    return true;
}

}  // namespace rideout
