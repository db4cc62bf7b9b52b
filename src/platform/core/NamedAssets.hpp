#pragma once
// Assets made in code on first request and shared by name after that, as the procedural meshes,
// textures, materials and sound clips keep theirs. Safe from several threads; the maker runs under
// the lock, so it must not ask the same collection again.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/core/Reflection.hpp"

namespace rideout {

template <typename T>
class NamedAssets {
public:
    /// Makes the asset of a name, or null for a name it does not know.
    using Maker = std::function<std::shared_ptr<T>(const std::string& name)>;

    explicit NamedAssets(Maker maker) : maker_(std::move(maker)) {}

    /// The asset called `name`: made the first time, the same one after that. Null (and nothing
    /// kept) for a name the maker does not know.
    std::shared_ptr<T> get(const std::string& name) {
        std::lock_guard lock(mutex_);
        if (auto it = assets_.find(name); it != assets_.end()) return it->second;
        std::shared_ptr<T> made = maker_(name);
        if (made) assets_.emplace(name, made);
        return made;
    }
    /// Forgets every asset made; the next request makes it afresh.
    void clear() {
        std::lock_guard lock(mutex_);
        assets_.clear();
    }
    /// Makes "KIND:NAME" in data files answer with get(NAME).
    void provideAs(const std::string& kind) {
        AssetLibrary::setProvider(kind, [this](const std::string& name) -> std::shared_ptr<void> {
            return std::const_pointer_cast<std::remove_const_t<T>>(get(name));
        });
    }

private:
    Maker maker_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<T>> assets_;
};

}  // namespace rideout
