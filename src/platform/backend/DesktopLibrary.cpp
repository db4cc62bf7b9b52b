#include "platform/backend/DesktopLibrary.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <optional>

namespace rideout {
namespace {

struct Loaded {
    std::optional<DesktopLibrary> library;
    std::string error;
};

}  // namespace

const DesktopLibrary* DesktopLibrary::get(std::string& error) {
    static const Loaded loaded = [] {
        Loaded l;
        std::error_code ec;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) {
            l.error = "cannot find the program's folder for " + std::string(kFile) + ": " + ec.message();
            return l;
        }
        const std::string path = (program.parent_path() / kFile).string();
        // Kept open: the backend's code and its libraries' threads live as long as the program.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.error = "cannot load the window's backend " + path + " (" + (why ? why : "not found") + ")";
            return l;
        }
        DesktopLibrary d;
        d.make_ = reinterpret_cast<Backend* (*)(const DesktopSettings*)>(::dlsym(handle, "rideout_desktop_make"));
        d.isHeldName_ = reinterpret_cast<bool (*)(const char*)>(::dlsym(handle, "rideout_desktop_is_held_name"));
        if (!d.make_ || !d.isHeldName_) {
            const char* missing = d.make_ ? "rideout_desktop_is_held_name" : "rideout_desktop_make";
            l.error = "the window's backend " + path + " is not this game's: it has no " + missing;
            ::dlclose(handle);
            return l;
        }
        l.library = d;
        return l;
    }();
    if (!loaded.library) error = loaded.error;
    return loaded.library ? &*loaded.library : nullptr;
}

std::unique_ptr<Backend> DesktopLibrary::make(const DesktopSettings& settings) const {
    return std::unique_ptr<Backend>(make_(&settings));
}

bool DesktopLibrary::isHeldName(const std::string& name) const { return isHeldName_(name.c_str()); }

}  // namespace rideout
