/*
 * Reads and writes preferences through typed keys: the key's type selects the overload and the key
 * brings its own default.
 */
#include "settings/PreferenceKeys.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Preferences.hpp"

namespace rideout::prefkeys {

int get(const Preferences& prefs, const IntKey& key) { return prefs.getInt(key.name, key.fallback); }

std::string get(const Preferences& prefs, const StringKey& key) {
    // The argument is evaluated even when a value is stored, so this call can trigger the settings
    // file's first read.
    return prefs.getString(key.name, BuildSettings::current().*key.fallback);
}

void set(Preferences& prefs, const IntKey& key, int value) { prefs.setInt(key.name, value); }

void set(Preferences& prefs, const StringKey& key, const std::string& value) { prefs.setString(key.name, value); }

void resetGame(Engine& engine) {
    engine.prefs().clearAll();
    engine.loadScene(0);
}

}  // namespace rideout::prefkeys
