/*
 * Fetches text and pictures over HTTP on one worker thread and hands the results back on the
 * thread that calls poll. start gives a request an id and queues a job; the worker's loop turns
 * jobs into libcurl transfers and puts finished results in a completed list; poll matches those to
 * the waiting requests by id and runs their callbacks. The mutex in Shared guards only what
 * crosses between the threads, while the waiting and refused lists are used without it and so
 * belong to the caller's thread.
 */
#include "platform/net/Fetcher.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>

#include "platform/core/Log.hpp"
#include "platform/net/CurlLibrary.hpp"

namespace rideout {
namespace {

// Decoded pictures above this many pixels are refused: a small file can claim a huge size.
constexpr long long maxImagePixels = 8192LL * 8192LL;

// Makes an address fit for a one-line message: a newline becomes \x0a, while bytes from 0x80 up
// pass through, so UTF-8 text stays readable.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            static const char* digits = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Stream formatting drops trailing zeros: 2.5 gives "2.5 s".
std::string seconds(double s) {
    std::ostringstream out;
    out << s << " s";
    return out.str();
}

// One request in the worker's hands. libcurl holds raw pointers to the object and its errorText,
// so it must stay at one address while easy exists; the worker keeps it behind a unique_ptr for
// that reason. A null easy marks it as ready to be erased.
struct Transfer {
    std::uint64_t id = 0;
    FetchKind kind = FetchKind::Text;
    std::string address;
    FetchLimits limits;
    CURL* easy = nullptr;
    std::string body;
    // Tells a stop made by onBody from other write errors, since libcurl reports both with the
    // same code.
    bool tooBig = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Called by libcurl for each piece of the body. The size is checked before appending, so body
// never exceeds the limit: with a limit of 100 and 90 bytes held, a piece of 20 aborts and a piece
// of 10 is still accepted. A limit of 0 means none.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->limits.maxBytes > 0 && t->body.size() + n > t->limits.maxBytes) {
        t->tooBig = true;
        return 0;  // anything but n aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

void decodeImage(const std::string& body, const std::string& address, FetchResult& r) {
    const auto* bytes = reinterpret_cast<const stbi_uc*>(body.data());
    // stb_image takes the length as an int.
    if (body.size() > static_cast<std::size_t>(INT_MAX)) {
        r.error = str("fetch ", address, ": image file too large to decode");
        return;
    }
    const int length = static_cast<int>(body.size());
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so the claimed size can be judged before memory for the pixels is
    // allocated.
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        r.error = str("fetch ", address, ": not a picture (", why ? why : "unknown format", ")");
        return;
    }
    // The product is taken in 64 bits: 100000 x 100000 would overflow an int. Exactly 8192 x 8192
    // still passes.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > maxImagePixels) {
        r.error = str("fetch ", address, ": picture of ", w, " x ", h, " pixels is too large");
        return;
    }
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count,
    // so the byte size below uses 4 instead.
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        r.error = str("fetch ", address, ": bad picture (", why ? why : "decode failed", ")");
        return;
    }
    r.image.width = w;
    r.image.height = h;
    r.image.pixels = PixelBuffer(pixels, static_cast<std::size_t>(w) * h * 4, stbi_image_free);
    r.ok = true;
}

// Turns a finished transfer into a result, with ok set only where text or a decoded picture is
// delivered. It must run before the easy handle is cleaned up, because the status is read from it.
FetchResult finish(const CurlLibrary& curl, Transfer& t, CURLcode code) {
    FetchResult r;
    long status = 0;
    curl.easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    const std::string& a = t.address;
    // errorText is the more specific message, but libcurl may leave it empty.
    const std::string detail = t.errorText[0] ? std::string(t.errorText) : curl.easyStrerror(code);
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            r.error = str("fetch ", a, ": timed out after ", seconds(t.limits.timeoutSeconds));
            return r;
        // Raised when the server announces too large a size; a body that turns out too large while
        // arriving ends in the write error below.
        case CURLE_FILESIZE_EXCEEDED:
            r.error = str("fetch ", a, ": larger than the limit of ", t.limits.maxBytes, " bytes");
            return r;
        case CURLE_WRITE_ERROR:
            if (t.tooBig) {
                r.error = str("fetch ", a, ": larger than the limit of ", t.limits.maxBytes, " bytes");
                return r;
            }
            r.error = str("fetch ", a, ": ", detail);
            return r;
        case CURLE_COULDNT_RESOLVE_HOST:
            r.error = str("fetch ", a, ": host not found (", detail, ")");
            return r;
        case CURLE_COULDNT_CONNECT:
            r.error = str("fetch ", a, ": could not connect (", detail, ")");
            return r;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The address itself was checked before the request started, so this is a redirect
            // elsewhere or a reply that is not HTTP at all.
            if (status >= 300 && status < 400) {
                r.error = str("fetch ", a, ": redirect refused: only http and https are fetched (", detail, ")");
            } else {
                r.error = str("fetch ", a, ": the server's reply is not HTTP/1.0 or later (", detail, ")");
            }
            return r;
        default:
            r.error = str("fetch ", a, ": ", detail);
            return r;
    }
    // libcurl counts a 404 as a completed transfer, so HTTP failures arrive here with CURLE_OK.
    if (status >= 400) {
        r.error = str("fetch ", a, ": HTTP status ", status);
        return r;
    }
    if (status >= 300) {
        // Redirects with somewhere to go were followed: this one named no address.
        r.error = str("fetch ", a, ": HTTP status ", status, " with no Location to go to");
        return r;
    }
    if (t.kind == FetchKind::Image) {
        decodeImage(t.body, a, r);
    } else {
        r.text = std::move(t.body);
        r.ok = true;
    }
    return r;
}

}  // namespace

// State used by both the Fetcher and its worker, each holding a shared_ptr to it.
struct Fetcher::Shared {
    struct Job {
        std::uint64_t id;
        FetchKind kind;
        std::string address;
        FetchLimits limits;
    };

    // Guards incoming, completed, cancelBelow and stop. curl and multi need no lock: they are set
    // before the thread starts and stay unchanged while it runs.
    std::mutex mutex;
    std::deque<Job> incoming;
    std::vector<std::pair<std::uint64_t, FetchResult>> completed;
    std::uint64_t cancelBelow = 0;  // jobs with a smaller id are dropped
    bool stop = false;
    const CurlLibrary* curl = nullptr;  // loaded by the first request
    CURLM* multi = nullptr;

    void run();
    CURL* makeEasy(Transfer& t);
};

// Builds the handle for one transfer, or returns null. The caller must clean it up, and t must
// outlive it.
CURL* Fetcher::Shared::makeEasy(Transfer& t) {
    CURL* e = curl->easyInit();
    if (!e) return nullptr;
    curl->easySetopt(e, CURLOPT_URL, t.address.c_str());
    curl->easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // To libcurl -1 means unlimited redirects, so negative limits are raised to 0, which follows
    // none.
    curl->easySetopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, t.limits.maxRedirects)));
    // Keeps libcurl from using signals for timeouts, which is unsuited to a program with several
    // threads.
    curl->easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    if (t.limits.timeoutSeconds > 0) {
        // 2.5 seconds gives 2500. A limit of 0.0004 rounds to 0, which libcurl would not take as a
        // short timeout, so at least 1 is passed.
        const long ms = std::max(1L, std::lround(t.limits.timeoutSeconds * 1000.0));
        curl->easySetopt(e, CURLOPT_TIMEOUT_MS, ms);
        curl->easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
    }
    if (t.limits.maxBytes > 0) {
        curl->easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limits.maxBytes));
    }
    curl->easySetopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl->easySetopt(e, CURLOPT_USERAGENT, "Rideout/1.0");
    curl->easySetopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl->easySetopt(e, CURLOPT_WRITEDATA, &t);
    curl->easySetopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    // Lets the worker find the Transfer again from a finished handle.
    curl->easySetopt(e, CURLOPT_PRIVATE, &t);
    return e;
}

// The worker's loop: take new jobs and cancellations, start the jobs, let libcurl advance every
// transfer, collect the finished ones, then sleep. The lock is held only for short exchanges, not
// during network work or decoding.
void Fetcher::Shared::run() {
    std::vector<std::unique_ptr<Transfer>> active;
    // The handle leaves the multi handle before it is cleaned up, the order libcurl requires.
    // Erasing from active is left to the erase_if calls, so this can be used while looping over
    // it.
    auto drop = [&](Transfer& t) {
        curl->multiRemoveHandle(multi, t.easy);
        curl->easyCleanup(t.easy);
        t.easy = nullptr;
    };
    for (;;) {
        std::deque<Job> fresh;
        std::uint64_t cancelBelowNow = 0;
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            fresh.swap(incoming);
            cancelBelowNow = cancelBelow;
        }
        for (auto& t : active) {
            if (t->id < cancelBelowNow) drop(*t);
        }
        std::erase_if(active, [](const auto& t) { return t->easy == nullptr; });
        for (Job& job : fresh) {
            // A job may be queued and cancelled before the worker wakes.
            if (job.id < cancelBelowNow) continue;
            auto t = std::make_unique<Transfer>();
            t->id = job.id;
            t->kind = job.kind;
            t->address = std::move(job.address);
            t->limits = job.limits;
            t->easy = makeEasy(*t);
            if (!t->easy || curl->multiAddHandle(multi, t->easy) != CURLM_OK) {
                // The handle was never added, so it is cleaned up without being removed first.
                if (t->easy) curl->easyCleanup(t->easy);
                FetchResult r;
                r.error = str("fetch ", t->address, ": could not start the request");
                std::lock_guard lock(mutex);
                completed.emplace_back(t->id, std::move(r));
                continue;
            }
            active.push_back(std::move(t));
        }

        int running = 0;
        curl->multiPerform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl->multiInfoRead(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            // Both the message and the easy handle are needed here; drop invalidates them.
            FetchResult r = finish(*curl, *t, msg->data.result);
            {
                std::lock_guard lock(mutex);
                // The request may have been cancelled meanwhile; poll then finds no waiting entry
                // for the id and discards the result.
                completed.emplace_back(t->id, std::move(r));
            }
            drop(*t);
        }
        std::erase_if(active, [](const auto& t) { return t->easy == nullptr; });
        // Sleeps until a socket is ready, a transfer's own timer is due, or wakeup() is called.
        curl->multiPoll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut short by stop leave no result; the destructor has already marked their
    // requests cancelled.
    for (auto& t : active) drop(*t);
}

Fetcher::Fetcher(FetchLimits limits) : limits_(limits), shared_(std::make_shared<Shared>()) {}

// The order matters: requests are cancelled, the worker is told to stop and joined, and only then
// is the multi handle freed, since the worker uses it until it ends.
Fetcher::~Fetcher() {
    cancelAll();
    if (worker_.joinable()) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        // Without this the worker could sleep up to a second before seeing stop.
        shared_->curl->multiWakeup(shared_->multi);
        worker_.join();
    }
    if (shared_->multi) shared_->curl->multiCleanup(shared_->multi);
}

// Each job copies the limits when it is started, so a change affects later requests only.
void Fetcher::setLimits(const FetchLimits& limits) { limits_ = limits; }

// Returns why an address may not be fetched, or an empty string when it may.
std::string Fetcher::refusal(const std::string& address) {
    if (address.empty()) return "empty address";
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f) return "address contains a space or control character";
    }
    std::string lower;
    for (char c : address.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool http = lower.rfind("http://", 0) == 0 && address.size() > 7;
    const bool https = lower.rfind("https://", 0) == 0 && address.size() > 8;
    if (!http && !https) return "only http:// and https:// addresses are fetched";
    return {};
}

FetchHandle Fetcher::fetchText(const std::string& address, Callback done) {
    return start(address, FetchKind::Text, std::move(done));
}

FetchHandle Fetcher::fetchImage(const std::string& address, Callback done) {
    return start(address, FetchKind::Image, std::move(done));
}

// Starts the worker on first need and does nothing once it runs. After a failure no thread exists,
// so the next request comes through here again.
bool Fetcher::ensureWorker(std::string& error) {
    if (worker_.joinable()) return true;
    const CurlLibrary* curl = CurlLibrary::get(error);
    if (!curl) return false;
    shared_->curl = curl;
    shared_->multi = curl->multiInit();
    if (!shared_->multi) {
        error = "the network library could not start";
        return false;
    }
    // Requests beyond eight connections wait inside libcurl.
    curl->multiSetopt(shared_->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 8L);
    worker_ = std::thread([s = shared_] { s->run(); });
    return true;
}

// Does not run the callback itself: refusals and start failures go into refusedNow_ and are
// delivered by poll, so callers see one order of events whether or not the request got out.
FetchHandle Fetcher::start(const std::string& address, FetchKind kind, Callback done) {
    auto request = std::make_shared<FetchRequest>(address, kind);
    // Ids only grow, which lets cancelAll name all earlier requests with a single number.
    const std::uint64_t id = nextId_++;
    waiting_.emplace(id, Waiting{request, std::move(done)});
    const std::string why = refusal(address);
    if (!why.empty()) {
        FetchResult r;
        // A refused address may hold control characters, hence printable.
        r.error = str("fetch ", printable(address), ": refused: ", why);
        refusedNow_.emplace_back(id, std::move(r));
        return request;
    }
    if (std::string cannot; !ensureWorker(cannot)) {
        FetchResult r;
        r.error = str("fetch ", address, ": ", cannot);
        refusedNow_.emplace_back(id, std::move(r));
        return request;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->incoming.push_back({id, kind, address, limits_});
    }
    shared_->curl->multiWakeup(shared_->multi);
    return request;
}

void Fetcher::poll() {
    std::vector<std::pair<std::uint64_t, FetchResult>> ready;
    // Swapped out first, so a request refused during a callback waits for the next poll instead of
    // changing the list being walked.
    ready.swap(refusedNow_);
    if (worker_.joinable()) {
        // Results are moved out under the lock, and the callbacks run after it is released; they
        // may call start, which takes the same mutex.
        std::lock_guard lock(shared_->mutex);
        for (auto& c : shared_->completed) ready.push_back(std::move(c));
        shared_->completed.clear();
    }
    // Callbacks may start or cancel requests; each lookup is fresh.
    for (auto& [id, result] : ready) {
        auto it = waiting_.find(id);
        if (it == waiting_.end()) continue;
        // The entry is taken out before the callback runs, since a callback that starts or cancels
        // requests changes waiting_ and could invalidate the iterator. The local copy keeps the
        // request alive meanwhile.
        Waiting w = std::move(it->second);
        waiting_.erase(it);
        if (!result.ok) Log::warning(result.error);
        w.request->result_ = std::move(result);
        w.request->done_ = true;
        if (w.callback) w.callback(w.request->result_);
    }
}

// Marks every waiting request done with a cancelled error, without running its callback, then
// tells the worker to drop the transfers.
void Fetcher::cancelAll() {
    for (auto& [id, w] : waiting_) {
        w.request->result_ = FetchResult{};
        w.request->result_.error = str("fetch ", printable(w.request->address()), ": cancelled");
        w.request->done_ = true;
    }
    waiting_.clear();
    refusedNow_.clear();
    if (worker_.joinable()) {
        {
            std::lock_guard lock(shared_->mutex);
            // With ids 1 to 4 given out, nextId_ is 5: those four are dropped and the next
            // request, 5, is kept.
            shared_->cancelBelow = nextId_;
            shared_->completed.clear();
        }
        shared_->curl->multiWakeup(shared_->multi);
    }
}

}  // namespace rideout
