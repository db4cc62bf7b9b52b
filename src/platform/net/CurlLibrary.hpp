#pragma once
// libcurl, opened the first time something is fetched instead of at program start: most runs never
// fetch, and mapping it with the libraries it needs (TLS, compression, name lookup, directory
// clients) costs several milliseconds of every start.
//
//   std::string why;
//   const CurlLibrary* curl = CurlLibrary::get(why);   // null, with why, when it cannot be loaded
//   CURL* easy = curl->easyInit();
#include <curl/curl.h>

#include <string>

namespace rideout {

class CurlLibrary {
public:
    /// The shared object opened, as the linker would name it.
    static constexpr const char* kFile = "libcurl.so.4";

    /// The library, loaded and initialised on the first call from any thread; null with the
    /// reason in `error` when it cannot be (every later call gives the same answer).
    static const CurlLibrary* get(std::string& error);
    /// Opens `file` as get() does, for callers naming another build of it (tests).
    static const CurlLibrary* open(const char* file, std::string& error);

    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_setopt) multiSetopt = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
};

}  // namespace rideout
