#pragma once
// The window's backend (DesktopBackend: SDL2, GL through epoxy, OpenAL, Dear ImGui) is a module of
// its own, `rideout-desktop.so` next to the program, opened the first time a window or a desktop
// key name is asked for. A headless run never maps it, nor the thirty-odd libraries it needs
// (about 8 ms of every start). The module resolves the engine against the program that loads it,
// which therefore exports its symbols. Both compile in a token of the engine's headers and build
// options (cmake/DesktopAbi.cmake): a module from another build, whose layouts may differ under the
// same names, is refused instead of run.
//
//   std::string why;
//   if (const DesktopLibrary* desktop = DesktopLibrary::get(why)) backend = desktop->make({});
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/Backend.hpp"
#include "platform/backend/DesktopSettings.hpp"

namespace rideout {

class DesktopLibrary {
public:
    static constexpr const char* kFile = "rideout-desktop.so";

    /// Loaded from the running program's folder on the first call; null, with the reason in
    /// `error`, when it cannot be (every later call gives the same answer).
    static const DesktopLibrary* get(std::string& error);
    /// The module at `path`, checked to be this game's and of this build; empty, with the reason
    /// in `error`, when it is not (and then it is closed again).
    static std::optional<DesktopLibrary> open(const std::string& path, std::string& error);

    std::unique_ptr<Backend> make(const DesktopSettings& settings) const;
    /// Whether `name` is a key, mouse or pad button name the window's input reports ("left shift").
    bool isHeldName(const std::string& name) const;

private:
    Backend* (*make_)(const DesktopSettings*) = nullptr;
    bool (*isHeldName_)(const char*) = nullptr;
};

}  // namespace rideout
