/*
 * Runs the fetcher against a small HTTP server on this machine, so real transfers are tested. A
 * fetch hands back a handle at once; its result and callback are normally delivered by poll, which
 * is why tests go through pollUntilDone before reading the result. The fixture starts the server
 * before each test and stops it afterwards. Each test's Fetcher is a local, so it is gone before
 * the server stops. The last two tests need no server: they check the address rule and the loading
 * of the curl library.
 */
#include "platform/net/Fetcher.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/net/CurlLibrary.hpp"
#include "support/TestHttpServer.hpp"

namespace rideout {
namespace {

using test::HttpResponse;
using test::TestHttpServer;

// Polls as the main loop would until the request is done; bounded so a bug cannot hang the run.
bool pollUntilDone(Fetcher& fetcher, const FetchHandle& handle, double limitSeconds = 20.0) {
    // The steady clock is used because a change to the system time cannot shorten or stretch the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(limitSeconds);
    while (!handle->isDone() && std::chrono::steady_clock::now() < deadline) {
        fetcher.poll();
        // The short sleep leaves the transfer time to advance instead of spinning; it is skipped
        // once the request is done.
        if (!handle->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return handle->isDone();
}

// Encodes w by h pixels of four bytes each into a string holding the PNG. The library takes a
// plain function pointer, so the lambda captures nothing and reaches the string through the
// context argument. It appends, because the data may come in more than one piece. PNG loses
// nothing, so decoded pixels can be compared exactly.
std::string encodePng(int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

class FetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
    }
    void TearDown() override { server.stop(); }

    TestHttpServer server;
};

TEST_F(FetcherTest, TextArrivesExactlyAsSentThroughCallbackAndHandle) {
    server.route("/link.txt", HttpResponse{200, "text/plain", "https://x.test/promo \n"});
    Fetcher fetcher;
    int calls = 0;
    std::string seen;
    auto handle = fetcher.fetchText(server.url("/link.txt"), [&](const FetchResult& r) {
        ++calls;
        seen = r.text;
    });
    // No poll has run yet, so the request cannot be done however fast the server answers.
    EXPECT_FALSE(handle->isDone());
    EXPECT_EQ(fetcher.pending(), 1u);
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_TRUE(handle->result().ok) << handle->result().error;
    EXPECT_EQ(handle->result().status, 200);
    EXPECT_EQ(handle->result().text, "https://x.test/promo \n");  // untrimmed
    EXPECT_EQ(seen, handle->result().text);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fetcher.pending(), 0u);
    // One more poll shows that a delivered result is not delivered again.
    fetcher.poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(FetcherTest, PngDecodesToRgbaPixels) {
    const int w = 3, h = 2;
    std::vector<std::uint8_t> rgba;
    // Each pixel differs from the others, and half of them are partly transparent, so a swapped
    // order or colours multiplied by alpha would show. Pixel 3, for example, is (120, 200, 252,
    // 255).
    for (int i = 0; i < w * h; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(40 * i), 200, static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i % 2 ? 255 : 128)});
    }
    server.route("/promo.png", HttpResponse{200, "image/png", encodePng(w, h, rgba)});
    Fetcher fetcher;
    auto handle = fetcher.fetchImage(server.url("/promo.png"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    const FetchResult& r = handle->result();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.image.width, w);
    EXPECT_EQ(r.image.height, h);
    EXPECT_EQ(std::vector<std::uint8_t>(r.image.pixels.begin(), r.image.pixels.end()), rgba);
    // A picture's bytes are not also handed out as text.
    EXPECT_TRUE(r.text.empty());
}

TEST_F(FetcherTest, HttpErrorStatusIsAFailureWithTheStatus) {
    Fetcher fetcher;
    // Created before the fetch so that the log line written on failure is captured.
    LogCapture log;
    auto handle = fetcher.fetchText(server.url("/missing"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_FALSE(handle->result().ok);
    EXPECT_EQ(handle->result().status, 404);
    EXPECT_NE(handle->result().error.find("404"), std::string::npos) << handle->result().error;
    // The server's error page must not pass for the text that was asked for.
    EXPECT_TRUE(handle->result().text.empty());
    EXPECT_TRUE(log.contains("404"));
}

TEST_F(FetcherTest, StalledServerTimesOut) {
    HttpResponse slow{200, "text/plain", "too late"};
    slow.stallSeconds = 30;  // the server's stop() cuts this short
    server.route("/slow", slow);
    Fetcher fetcher;
    // Far below both the 30 s stall and the 20 s limit of pollUntilDone, so only the fetcher's own
    // timeout can end this in time.
    fetcher.setTimeout(0.3);
    auto handle = fetcher.fetchText(server.url("/slow"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_FALSE(handle->result().ok);
    EXPECT_NE(handle->result().error.find("timed out"), std::string::npos) << handle->result().error;
}

TEST_F(FetcherTest, BodyOverTheSizeLimitIsRefused) {
    struct Case {
        const char* name;
        bool sendLength;
    };
    // With a length sent, the size can be known before the body; without one it shows only as the
    // bytes arrive. Both ways must end in the same refusal.
    for (const Case c : {Case{"with length", true}, Case{"without length", false}}) {
        SCOPED_TRACE(c.name);
        HttpResponse big{200, "text/plain", std::string(256 * 1024, 'x')};
        big.sendLength = c.sendLength;
        server.route("/big", big);
        // The limit is 16 KiB and the body 256 KiB, sixteen times as much.
        Fetcher fetcher(FetchLimits{10.0, 16 * 1024});
        auto handle = fetcher.fetchText(server.url("/big"));
        ASSERT_TRUE(pollUntilDone(fetcher, handle));
        EXPECT_FALSE(handle->result().ok);
        EXPECT_NE(handle->result().error.find("larger than"), std::string::npos)
            << handle->result().error;
        // The part received before the limit was hit is not kept.
        EXPECT_TRUE(handle->result().text.empty());
    }
}

TEST_F(FetcherTest, BodyAtTheSizeLimitIsAccepted) {
    server.route("/exact", HttpResponse{200, "text/plain", std::string(1024, 'y')});
    // The limit is inclusive: a body of exactly 1024 bytes still fits.
    Fetcher fetcher(FetchLimits{10.0, 1024});
    auto handle = fetcher.fetchText(server.url("/exact"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_TRUE(handle->result().ok) << handle->result().error;
    EXPECT_EQ(handle->result().text.size(), 1024u);
}

TEST_F(FetcherTest, OtherSchemesFailAtOnceWithoutTouchingTheNetwork) {
    // Not only other schemes are refused: an http address without a host, or with a space or line
    // break in it, is too. The last entry shows that http must stand at the start and not merely
    // occur somewhere.
    const char* refused[] = {
        "ftp://127.0.0.1/file",     "file:///etc/passwd", "javascript:alert(1)",
        "",                         "http://",            "gopher://127.0.0.1/",
        "market://details?id=x",    "/etc/hosts",         "http://127.0.0.1/a b",
        "http://127.0.0.1/\nHost:", "ftp:http://x.test",
    };
    Fetcher fetcher;
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        int calls = 0;
        auto handle = fetcher.fetchText(address, [&](const FetchResult& r) {
            ++calls;
            EXPECT_FALSE(r.ok);
        });
        EXPECT_FALSE(handle->isDone()) << "results arrive only in poll()";
        // A single poll is enough here, since a refused address has no transfer to wait for.
        fetcher.poll();
        ASSERT_TRUE(handle->isDone());
        EXPECT_FALSE(handle->result().ok);
        EXPECT_NE(handle->result().error.find("refused"), std::string::npos)
            << handle->result().error;
        EXPECT_EQ(calls, 1);
        // The address with a line break must not carry it into the error, which has to stay on one
        // line.
        EXPECT_EQ(handle->result().error.find('\n'), std::string::npos);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FetcherTest, RedirectToAnotherSchemeIsNotFollowed) {
    HttpResponse redirect{302, "text/plain", ""};
    redirect.headers = {{"Location", "file:///etc/passwd"}};
    server.route("/jump", redirect);
    Fetcher fetcher;
    auto handle = fetcher.fetchText(server.url("/jump"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_FALSE(handle->result().ok);
    // Had the redirect been followed, the text would be that of a local file which normally names
    // root.
    EXPECT_EQ(handle->result().text.find("root"), std::string::npos);
}

TEST_F(FetcherTest, RedirectWithinHttpIsFollowed) {
    HttpResponse redirect{302, "text/plain", ""};
    // The location is only a path, so it has to be resolved against the address first asked for.
    redirect.headers = {{"Location", "/target"}};
    server.route("/jump", redirect);
    server.route("/target", HttpResponse{200, "text/plain", "arrived"});
    Fetcher fetcher;
    auto handle = fetcher.fetchText(server.url("/jump"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    ASSERT_TRUE(handle->result().ok) << handle->result().error;
    EXPECT_EQ(handle->result().text, "arrived");
}

TEST_F(FetcherTest, RepliesThatLeadNowhereFailNamingTheAddressAndWhy) {
    struct Case {
        const char* name;
        HttpResponse reply;
        std::vector<std::string> says;
    };
    HttpResponse noLocation{301, "text/plain", "moved"};
    HttpResponse elsewhere{302, "text/plain", ""};
    elsewhere.headers = {{"Location", "ftp://127.0.0.1/file"}};
    HttpResponse headless{200, "text/plain", "just some bytes, no status line\n"};
    // Sends the bytes without status line or headers, which is how an HTTP/0.9 server would reply.
    headless.bodyOnly = true;
    const Case cases[] = {
        {"301 without Location", noLocation, {"HTTP status 301", "no Location"}},
        {"redirect to ftp", elsewhere, {"redirect refused", "only http and https"}},
        {"HTTP/0.9 reply", headless, {"not HTTP/1.0 or later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is registered again for each case, so the newest reply must replace the
        // one before.
        server.route("/reply", c.reply);
        Fetcher fetcher;
        auto handle = fetcher.fetchText(server.url("/reply"));
        ASSERT_TRUE(pollUntilDone(fetcher, handle));
        const FetchResult& r = handle->result();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.text.empty());
        // The error names the address first asked for, even when the trouble lies in where the
        // reply points.
        EXPECT_NE(r.error.find(server.url("/reply")), std::string::npos) << r.error;
        for (const std::string& words : c.says) EXPECT_NE(r.error.find(words), std::string::npos) << r.error;
    }
}

TEST_F(FetcherTest, RefusedConnectionIsAFailure) {
    // A port that was just free: bound, read back and closed again.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Clearing the structure leaves the port at 0, which asks the system to pick a free one.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // getsockname reads this as the size of the buffer and writes back the size used, so it must
    // be set first.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // The port is held in network byte order and has to be turned round before it goes into an
    // address.
    const int port = ntohs(addr.sin_port);
    ::close(fd);

    Fetcher fetcher;
    // The socket never listened and is closed by now, so the connection is turned down at once
    // instead of timing out.
    auto handle = fetcher.fetchText("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_FALSE(handle->result().ok);
    EXPECT_NE(handle->result().error.find("could not connect"), std::string::npos)
        << handle->result().error;
}

TEST_F(FetcherTest, TextThatIsNoPictureFailsAsAnImage) {
    // The reply claims to be a PNG and has status 200, so only decoding the bytes can reveal the
    // failure.
    server.route("/fake.png", HttpResponse{200, "image/png", "this is not a png"});
    Fetcher fetcher;
    auto handle = fetcher.fetchImage(server.url("/fake.png"));
    ASSERT_TRUE(pollUntilDone(fetcher, handle));
    EXPECT_FALSE(handle->result().ok);
    EXPECT_TRUE(handle->result().image.empty());
    EXPECT_NE(handle->result().error.find("not a picture"), std::string::npos)
        << handle->result().error;
}

TEST_F(FetcherTest, CallbackMayStartTheNextFetch) {
    // The cross-promotion button fetches its image, then its link, one after the other.
    const std::vector<std::uint8_t> pixel{1, 2, 3, 4};
    server.route("/image", HttpResponse{200, "image/png", encodePng(1, 1, pixel)});
    server.route("/link", HttpResponse{200, "text/plain", "market://details?id=x"});
    Fetcher fetcher;
    // Declared outside the callback, so the second handle is still held after the callback
    // returns.
    FetchHandle link;
    auto image = fetcher.fetchImage(server.url("/image"), [&](const FetchResult& r) {
        EXPECT_TRUE(r.ok) << r.error;
        // This runs inside poll(), so the fetcher must accept a new request while it is handing
        // out a result.
        link = fetcher.fetchText(server.url("/link"));
    });
    ASSERT_TRUE(pollUntilDone(fetcher, image));
    // The callback has run by the time its own handle reads as done, so link is already set.
    ASSERT_TRUE(link);
    ASSERT_TRUE(pollUntilDone(fetcher, link));
    EXPECT_EQ(link->result().text, "market://details?id=x");
    EXPECT_EQ(std::vector<std::uint8_t>(image->result().image.pixels.begin(), image->result().image.pixels.end()), pixel);
}

TEST_F(FetcherTest, ManyRequestsAllComplete) {
    server.route("/n", HttpResponse{200, "text/plain", "n"});
    Fetcher fetcher;
    std::vector<FetchHandle> handles;
    // Each request has its own query while the route is plain /n, so the server must match on the
    // path alone.
    for (int i = 0; i < 20; ++i) handles.push_back(fetcher.fetchText(server.url("/n?i=" + std::to_string(i))));
    // Waiting for one handle polls the whole fetcher, so later ones may be done before their turn.
    for (auto& h : handles) {
        ASSERT_TRUE(pollUntilDone(fetcher, h));
        EXPECT_TRUE(h->result().ok) << h->result().error;
    }
    // One request reached the server for each fetch: none were merged, dropped or sent twice.
    EXPECT_EQ(server.requestCount(), 20u);
}

TEST_F(FetcherTest, DestructionCancelsPendingRequestsWithoutCallbacks) {
    HttpResponse slow{200, "text/plain", "never"};
    slow.stallSeconds = 30;
    server.route("/slow", slow);
    int calls = 0;
    // The handle and the counter live outside the block, so both can still be read once the
    // fetcher is gone.
    FetchHandle handle;
    {
        Fetcher fetcher;
        handle = fetcher.fetchText(server.url("/slow"), [&](const FetchResult&) { ++calls; });
        fetcher.poll();
    }  // joins the worker; the stalled transfer is abandoned
    // The destructor itself finishes the request, since there is no fetcher left to poll; whoever
    // holds the handle sees a failure rather than waiting for ever.
    ASSERT_TRUE(handle->isDone());
    EXPECT_FALSE(handle->result().ok);
    EXPECT_NE(handle->result().error.find("cancelled"), std::string::npos);
    EXPECT_EQ(calls, 0);
}

TEST_F(FetcherTest, CancelAllEndsPendingAndTheFetcherStaysUsable) {
    HttpResponse slow{200, "text/plain", "never"};
    slow.stallSeconds = 30;
    server.route("/slow", slow);
    server.route("/quick", HttpResponse{200, "text/plain", "quick"});
    Fetcher fetcher;
    int calls = 0;
    auto stalled = fetcher.fetchText(server.url("/slow"), [&](const FetchResult&) { ++calls; });
    fetcher.cancelAll();
    // Done without any poll: cancelAll settles the handles itself before it returns.
    EXPECT_TRUE(stalled->isDone());
    EXPECT_EQ(fetcher.pending(), 0u);
    auto quick = fetcher.fetchText(server.url("/quick"));
    ASSERT_TRUE(pollUntilDone(fetcher, quick));
    EXPECT_EQ(quick->result().text, "quick");
    // Checked last, after the polling for the second fetch, so a late callback for the cancelled
    // one would be noticed.
    EXPECT_EQ(calls, 0);
}

TEST(FetcherRefusal, NamesTheRule) {
    EXPECT_EQ(Fetcher::refusal("https://x.test/a"), "");
    // The capital letters must get the same answer as the https address above, so the case of the
    // scheme does not matter.
    EXPECT_EQ(Fetcher::refusal("HTTP://x.test/a"), "");
    EXPECT_NE(Fetcher::refusal("ftp://x.test/a"), "");
    EXPECT_NE(Fetcher::refusal(""), "");
}

TEST(CurlLibrary, LoadsOnceAndNamesWhatCannotBeLoaded) {
    std::string why;
    const CurlLibrary* curl = CurlLibrary::get(why);
    ASSERT_NE(curl, nullptr) << why;
    // A second call returns the same object, so callers share one loaded library.
    EXPECT_EQ(CurlLibrary::get(why), curl);
    struct Case {
        const char* file;
        std::string error;
    };
    // The first name cannot be loaded at all. The second is the C maths library, which loads but
    // lacks curl's functions, so the error names the function that was looked for.
    const Case cases[] = {
        {"libcurl-missing.so.4", "cannot load the network library libcurl-missing.so.4 ("},
        {"libm.so.6", "the network library libm.so.6 has no curl_global_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Tried twice, because a failed attempt must leave nothing behind that would make the next
        // one succeed or report something else.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            EXPECT_EQ(CurlLibrary::open(c.file, error), nullptr);
            // Finding the text at position 0 means the error begins with it; what follows the
            // bracket comes from the system and is not compared.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

}  // namespace
}  // namespace rideout
