/*
 * Loads libcurl at run time and fills a table of function pointers that callers use in place of
 * linked symbols. Each file name is tried once per process: load opens it, binds every entry, runs
 * the global initialisation, and its outcome, good or bad, is kept in a locked table that open
 * consults first.
 */
#include "platform/net/CurlLibrary.hpp"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace rideout {
namespace {

// Outcome of one load: either library is set, or it is null and error says why.
struct Opened {
    std::unique_ptr<CurlLibrary> library;
    std::string error;
};

template <typename F>
bool bind(void* handle, const char* name, F& out, std::string& missing) {
    out = reinterpret_cast<F>(::dlsym(handle, name));
    // Only the first missing name is kept for the message; the later lookups still run.
    if (!out && missing.empty()) missing = name;
    return out != nullptr;
}

Opened load(const char* file) {
    Opened o;
    // Kept open for the rest of the run: transfers and their threads may outlive any one owner.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        o.error = std::string("cannot load the network library ") + file + " (" + (why ? why : "not found") + ")";
        return o;
    }
    auto lib = std::make_unique<CurlLibrary>();
    std::string missing;
    bind(handle, "curl_global_init", lib->globalInit, missing);
    bind(handle, "curl_easy_init", lib->easyInit, missing);
    bind(handle, "curl_easy_setopt", lib->easySetopt, missing);
    bind(handle, "curl_easy_getinfo", lib->easyGetinfo, missing);
    bind(handle, "curl_easy_strerror", lib->easyStrerror, missing);
    bind(handle, "curl_easy_cleanup", lib->easyCleanup, missing);
    bind(handle, "curl_multi_init", lib->multiInit, missing);
    bind(handle, "curl_multi_setopt", lib->multiSetopt, missing);
    bind(handle, "curl_multi_add_handle", lib->multiAddHandle, missing);
    bind(handle, "curl_multi_remove_handle", lib->multiRemoveHandle, missing);
    bind(handle, "curl_multi_perform", lib->multiPerform, missing);
    bind(handle, "curl_multi_info_read", lib->multiInfoRead, missing);
    bind(handle, "curl_multi_poll", lib->multiPoll, missing);
    bind(handle, "curl_multi_wakeup", lib->multiWakeup, missing);
    bind(handle, "curl_multi_cleanup", lib->multiCleanup, missing);
    if (!missing.empty()) {
        o.error = std::string("the network library ") + file + " has no " + missing + " (too old a libcurl)";
        ::dlclose(handle);
        return o;
    }
    // Runs once the whole table is bound, and under the lock that open holds.
    if (lib->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        o.error = std::string("the network library ") + file + " could not be initialised";
        return o;
    }
    o.library = std::move(lib);
    return o;
}

}  // namespace

// The lock is held through load, so threads asking at the same time wait and share one answer. A
// failure is stored like a success and is not tried again.
const CurlLibrary* CurlLibrary::open(const char* file, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, Opened> opened;
    std::lock_guard lock(mutex);
    auto it = opened.find(file);
    if (it == opened.end()) it = opened.emplace(file, load(file)).first;
    // On success the caller's error string is left as it was.
    if (!it->second.library) error = it->second.error;
    return it->second.library.get();
}

const CurlLibrary* CurlLibrary::get(std::string& error) { return open(kFile, error); }

}  // namespace rideout
