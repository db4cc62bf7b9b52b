#pragma once
// Fetches http and https addresses on a worker thread (libcurl, loaded by the first request:
// CurlLibrary) as text or as a decoded image.
//
// Every request ends with a FetchResult: ok, or not ok with a message saying why (refused scheme,
// name lookup, connection refused, HTTP status >= 400, time limit, size limit, bad image). Nothing
// is thrown. Results reach the game only on the main thread, in poll(): the callback given to
// fetchText/fetchImage runs there, and the request handle turns done there, so a routine can wait
// "until handle->isDone()" and then read handle->result().
//
//   Fetcher fetcher;                                   // one per owner; its destructor cancels
//   auto req = fetcher.fetchText("https://example.test/link.txt",
//                                [](const FetchResult& r) { if (r.ok) use(r.text); });
//   ... each frame: fetcher.poll();
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/ImageData.hpp"

namespace rideout {

enum class FetchKind { Text, Image };

struct FetchResult {
    bool ok = false;
    std::string error;   ///< why it failed (empty when ok), naming the address
    long status = 0;     ///< HTTP status of the last response, 0 when none arrived
    std::string text;    ///< the body exactly as received (Text fetches)
    ImageData image;     ///< the decoded picture (Image fetches)
};

struct FetchLimits {
    double timeoutSeconds = 10.0;               ///< whole request, connecting included; <= 0: none
    std::size_t maxBytes = 8u * 1024u * 1024u;  ///< largest body accepted, bytes; 0: no limit
    int maxRedirects = 5;                     ///< http/https redirects followed
};

/// The caller's view of one request. Its state changes only on the main thread, in Fetcher::poll().
class FetchRequest {
public:
    FetchRequest(std::string address, FetchKind kind) : address_(std::move(address)), kind_(kind) {}

    const std::string& address() const { return address_; }
    FetchKind kind() const { return kind_; }
    bool isDone() const { return done_; }
    /// The outcome; meaningful once isDone() (before that: not ok, empty).
    const FetchResult& result() const { return result_; }

private:
    friend class Fetcher;
    std::string address_;
    FetchKind kind_;
    bool done_ = false;
    FetchResult result_;
};

using FetchHandle = std::shared_ptr<const FetchRequest>;

class Fetcher {
public:
    using Callback = std::function<void(const FetchResult&)>;

    explicit Fetcher(FetchLimits limits = {});
    /// Cancels what is still pending as cancelAll() does and joins the worker.
    ~Fetcher();
    Fetcher(const Fetcher&) = delete;
    Fetcher& operator=(const Fetcher&) = delete;

    /// Limits apply to requests started after the change.
    void setLimits(const FetchLimits& limits);
    const FetchLimits& limits() const { return limits_; }
    void setTimeout(double seconds) { limits_.timeoutSeconds = seconds; }
    void setMaxBytes(std::size_t bytes) { limits_.maxBytes = bytes; }

    FetchHandle fetchText(const std::string& address, Callback done = {});
    FetchHandle fetchImage(const std::string& address, Callback done = {});

    /// Main thread, once a frame: completes finished requests and runs their callbacks.
    void poll();
    /// Requests started and not yet delivered by poll().
    std::size_t pending() const { return waiting_.size(); }
    /// Ends every pending request at once: each handle turns done with ok=false and the error
    /// "cancelled"; no callback runs.
    void cancelAll();

    /// Why an address cannot be fetched (empty text when it can): only http:// and https://.
    static std::string refusal(const std::string& address);

private:
    struct Shared;
    struct Waiting {
        std::shared_ptr<FetchRequest> request;
        Callback callback;
    };

    FetchHandle start(const std::string& address, FetchKind kind, Callback done);
    /// Loads the network library and starts the worker on the first request; false, with why, when
    /// the library cannot be loaded.
    bool ensureWorker(std::string& error);

    FetchLimits limits_;
    std::shared_ptr<Shared> shared_;   // with the worker thread
    std::thread worker_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, Waiting> waiting_;                   // main thread only
    std::vector<std::pair<std::uint64_t, FetchResult>> refusedNow_;        // delivered by poll()
};

}  // namespace rideout
