#include "platform/backend/DesktopLibrary.hpp"

#include <dlfcn.h>

#include <filesystem>

#include "platform/backend/DesktopAbi.hpp"

namespace rideout {
namespace {

struct Loaded {
    std::optional<DesktopLibrary> library;
    std::string error;
};

std::string rebuildHint(const std::string& path) {
    return "rebuild it with the program (cmake --build " + std::filesystem::path(path).parent_path().string() + ")";
}

}  // namespace

std::optional<DesktopLibrary> DesktopLibrary::open(const std::string& path, std::string& error) {
    // Opening runs the module's static constructors, which build only its own tables (key names),
    // so a module from another build does nothing with the engine before its token is read.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* said = ::dlerror();
        const std::string why = said ? said : "not found";
        error = "cannot load the window's backend " + path + " (" + why + ")";
        // The engine symbols it needs no longer exist: it was made for another build.
        if (why.find("undefined symbol") != std::string::npos) error += "; " + rebuildHint(path);
        return std::nullopt;
    }
    DesktopLibrary d;
    d.make_ = reinterpret_cast<Backend* (*)(const DesktopSettings*)>(::dlsym(handle, "rideout_desktop_make"));
    d.isHeldName_ = reinterpret_cast<bool (*)(const char*)>(::dlsym(handle, "rideout_desktop_is_held_name"));
    const auto abi = reinterpret_cast<const char* (*)()>(::dlsym(handle, "rideout_desktop_abi"));
    if (!d.make_ || !d.isHeldName_) {
        const char* missing = d.make_ ? "rideout_desktop_is_held_name" : "rideout_desktop_make";
        error = "the window's backend " + path + " is not this game's: it has no " + missing;
    } else if (!abi || std::string(abi()) != kDesktopAbi) {
        error = "the window's backend " + path + " is from another build of the game; " + rebuildHint(path);
    } else {
        // Kept open: the backend's code and its libraries' threads live as long as the program.
        return d;
    }
    ::dlclose(handle);
    return std::nullopt;
}

const DesktopLibrary* DesktopLibrary::get(std::string& error) {
    static const Loaded loaded = [] {
        Loaded l;
        std::error_code ec;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) l.error = "cannot find the program's folder for " + std::string(kFile) + ": " + ec.message();
        else l.library = open((program.parent_path() / kFile).string(), l.error);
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
