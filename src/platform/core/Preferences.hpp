#pragma once
// Persistent key-value store of ints and strings, kept as prefs.json in the game's data folder.
// Changes are written at the end of the frame in which they happen and on quit, atomically
// (temporary file, flush, rename). An unreadable file is kept aside and the game starts from defaults.
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace rideout {

class Preferences {
public:
    using Value = std::variant<int, std::string>;

    /// In-memory only until open() names a file.
    Preferences() = default;
    /// Reads `dataDir`/prefs.json (creating the folder on first write).
    void open(const std::string& dataDir);
    const std::string& path() const { return path_; }

    int getInt(const std::string& key, int fallback) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    std::optional<Value> find(const std::string& key) const;
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void clearAll();

    bool dirty() const { return dirty_; }
    /// Writes if anything changed since the last write; false (and a logged error) if it failed.
    bool flush();
    /// Re-reads the file, dropping unsaved changes.
    void reload();

private:
    std::string path_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    bool writeFailing_ = false;
};

/// The folder for the player's data: `override` if not empty, else $RIDEOUT_DATA_DIR, else the XDG data
/// folder ($XDG_DATA_HOME/rideout or ~/.local/share/rideout).
std::string resolveDataDir(const std::string& override);

}  // namespace rideout
