#pragma once
// Persistent key-value store of ints and strings, kept as prefs.json in the game's data folder.
// Changes are written at the end of the frame in which they happen and on quit, atomically (a
// temporary file of this store's own, flush, rename). A file that cannot be read at all is kept
// aside and the game starts from defaults; entries that cannot be read are kept aside on their own
// and every other key is kept. One instance at a time writes a data folder: a second one finds it
// locked, says so, and plays with its preferences read only.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace rideout {

class Preferences {
public:
    using Value = std::variant<int, std::string>;

    /// Largest prefs.json read or written: keys and values together, as the file holds them.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

    /// In-memory only until open() names a file.
    Preferences() = default;
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// Locks `dataDir` for this store (read only if another holds it) and reads `dataDir`/prefs.json
    /// (creating the folder on first write).
    void open(const std::string& dataDir);
    const std::string& path() const { return path_; }
    /// True when another instance holds the data folder: changes stay in memory and are not written.
    bool readOnly() const { return readOnly_; }

    int getInt(const std::string& key, int fallback) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    std::optional<Value> find(const std::string& key) const;
    /// False, with the reason logged and in `why` when given, for a key that is empty or not UTF-8,
    /// a value that is not UTF-8, or a change that would take the file past kMaxFileBytes.
    bool setInt(const std::string& key, int value, std::string* why = nullptr);
    bool setString(const std::string& key, const std::string& value, std::string* why = nullptr);
    void clearAll();

    bool dirty() const { return dirty_; }
    /// Writes if anything changed since the last write; false (and a logged error) if it failed or
    /// the store is read only. writeError() then says why.
    bool flush();
    const std::string& writeError() const { return writeError_; }
    /// Re-reads the file, dropping unsaved changes.
    void reload();

    /// Whether `text` is well-formed UTF-8.
    static bool validUtf8(const std::string& text);

private:
    bool set(const std::string& key, Value value, std::string* why);
    std::size_t bytesWith(const std::string& key, const Value& value) const;
    void lock(const std::string& dataDir);
    bool fail(const std::string& why);

    std::string path_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    bool writeFailing_ = false;
    bool readOnly_ = false;
    int lockFd_ = -1;
    std::string writeError_;
};

/// The folder for the player's data: `override` if not empty, else $RIDEOUT_DATA_DIR, else the XDG data
/// folder ($XDG_DATA_HOME/rideout or ~/.local/share/rideout).
std::string resolveDataDir(const std::string& override);

}  // namespace rideout
