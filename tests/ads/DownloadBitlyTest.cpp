// The cross-promotion button against a loopback server: it switches to the promotion only when both
// files arrive and pass their checks, and whatever happens the button ends up opening an address
// the opener accepts.
#include "ads/DownloadBitly.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/net/Fetcher.hpp"
#include "platform/net/Reachability.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/render/Texture.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"

namespace rideout {
namespace {

using test::HttpResponse;
using test::TestHttpServer;

// The publisher name that run sets, "Test Garage", goes into the link with its space written as
// %20.
constexpr char kPublisherLink[] = "market://search?q=pub:Test%20Garage";

// Makes a real PNG in memory, so the decoder has true input. For 8 by 4 pixels the buffer holds
// 128 bytes, in rows of 32.
std::string png(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 200);
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // Appending rather than assigning keeps the picture whole if the writer hands it over
            // in several pieces.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

class DownloadBitlyTest : public ::testing::Test {
protected:
    DownloadBitlyTest()
        : fetcher(FetchLimits{0.4, 64 * 1024, 3}), opener([this](const std::vector<std::string>& argv) {
              // Stands in for starting a program: it keeps the last argument, which is the
              // address, and reports success, so no press opens anything on the machine running
              // the tests.
              opened.push_back(argv.back());
              return true;
          }) {
        Log::setQuiet(true);
        EXPECT_TRUE(server.start());
        world.fetcher = &fetcher;
        world.reachability = &reachability;
        world.opener = &opener;
        reachability.setOverride(ReachabilityStatus::ViaLocalArea);
        fresh();
    }
    ~DownloadBitlyTest() override {
        // Fetches are cancelled first, while the engine and the server they involve still exist.
        // The quiet log setting is shared by the whole process, so it is put back for later tests.
        fetcher.cancelAll();
        engine->removeSystem(&world);
        server.stop();
        Log::setQuiet(false);
    }

    /// A new engine with nothing in it, for the next case.
    void fresh() {
        // The world outlives each engine, so it is detached from the old one before that is
        // destroyed. On the constructor's call there is no engine yet. Server routes, fetcher and
        // preferences folder carry over from case to case.
        if (engine) engine->removeSystem(&world);
        engine = std::make_unique<Engine>();
        engine->prefs().open(dir.str());
        engine->addSystem(&world);
    }

    /// The button's scene, then frames as the game runs them until both fetches have come back.
    DownloadBitly& run(const std::string& image, const std::string& link) {
        engine->createObject("Download_Light_Animation").add<rideout::Image>();
        SceneObject& button = engine->createObject("Download_Button");
        button.add<rideout::Image>();
        button.add<Button>();
        engine->createObject("Download_Button_Publisher_Text").add<Text>();
        // The scene objects the component looks up exist before it does, and its fields are filled
        // before the first frame runs its start.
        DownloadBitly& promo = engine->createObject("Promo").add<DownloadBitly>();
        promo.Image = image;
        promo.Link = link;
        promo.publisherName = "Test Garage";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Three passes in a row without a pending fetch are needed, because there may be none
        // before the first begins or between two. Pending counts of 0, 1, 1, 0, 0, 0 give 1, 0, 0,
        // 1, 2, 3 and end the loop. The deadline ends a run that never settles, and the test's own
        // checks then judge the result.
        int quiet = 0;
        while (quiet < 3 && std::chrono::steady_clock::now() < deadline) {
            engine->frame(1.0f / 60.0f);
            fetcher.poll();
            quiet = fetcher.pending() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return promo;
    }
    /// The button as the player finds it: what a press opens, and that the opener takes it.
    std::string press(DownloadBitly& promo) {
        // Emptying the record first makes the count below that of this press alone.
        opened.clear();
        promo.ButtonClick();
        EXPECT_EQ(opened.size(), 1u) << "a press always opens something";
        // EXPECT_EQ lets the test go on after a failure, so the empty record is handled before
        // back is called on it.
        return opened.empty() ? std::string() : opened.back();
    }
    // Once run has created the light, a null result means the component has taken it out of find's
    // reach.
    bool lightOn() { return engine->find("Download_Light_Animation") != nullptr; }

    testing::TempDir dir;
    TestHttpServer server;
    Fetcher fetcher;
    Reachability reachability;
    std::vector<std::string> opened;
    AddressOpener opener;
    OutsideWorld world;
    std::unique_ptr<Engine> engine;
};

TEST_F(DownloadBitlyTest, BothFilesArriveAndThePressOpensTheFetchedAddressExactly) {
    server.route("/promo.png", HttpResponse{200, "image/png", png(8, 4)});
    // The address carries an escaped space and an ampersand, so decoding or encoding it again on
    // the way would show in the comparison.
    server.route("/link.txt", HttpResponse{200, "text/plain", "https://promo.example/games?id=a%20b&from=menu"});
    DownloadBitly& promo = run(server.url("/promo.png"), server.url("/link.txt"));
    ASSERT_TRUE(promo.promoting());
    EXPECT_EQ(press(promo), "https://promo.example/games?id=a%20b&from=menu");
    const rideout::Image* picture = promo.DownloadButtonImage.get();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->texture, nullptr);
    // Unequal sides let the test notice width and height being swapped.
    EXPECT_EQ(picture->texture->width(), 8);
    EXPECT_EQ(picture->texture->height(), 4);
    EXPECT_FALSE(promo.publisherText->enabled());
    EXPECT_TRUE(lightOn());
    // One request for each file: nothing was fetched twice.
    EXPECT_EQ(server.requestCount(), 2u);
}

// Each case spoils one of the two files and leaves the other good, so a single sound file must
// never be enough to switch the button over.
TEST_F(DownloadBitlyTest, AnythingLessKeepsThePublishersWorkingButton) {
    struct Case {
        const char* name;
        std::optional<HttpResponse> image, link;  ///< none: the path is not served (404)
    };
    HttpResponse slow{200, "image/png", png(2, 2)};
    // The stall is far longer than the 0.4 limit given to the fetcher, just as the 256 KiB picture
    // below is four times its 64 KiB.
    slow.stallSeconds = 3.0;
    HttpResponse toFile{302, "text/plain", ""};
    // The redirect leads from the server to a local file; it is tried for the picture and for the
    // address.
    toFile.headers = {{"Location", "file:///etc/passwd"}};
    const HttpResponse good{200, "image/png", png(2, 2)};
    const HttpResponse link{200, "text/plain", "https://promo.example/"};
    const Case cases[] = {
        {"the picture is missing", std::nullopt, link},
        {"the address is missing", good, std::nullopt},
        {"the picture comes too slowly", slow, link},
        {"the picture is huge", HttpResponse{200, "image/png", std::string(256 * 1024, 'x')}, link},
        {"the picture does not decode", HttpResponse{200, "image/png", "GIF89a not really"}, link},
        {"the picture redirects to another scheme", toFile, link},
        {"the address redirects to another scheme", good, toFile},
        {"the address is of another scheme", good, HttpResponse{200, "text/plain", "file:///etc/passwd"}},
        {"the address is a store search", good, HttpResponse{200, "text/plain", "market://search?q=x"}},
        {"the address has a line break", good, HttpResponse{200, "text/plain", "https://promo.example/\n"}},
        {"the address is empty", good, HttpResponse{200, "text/plain", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // c refers to the array element itself, so the subtraction gives its index. Separate paths
        // matter because earlier routes stay on the server: the second case serves /1.png and
        // leaves /1.txt unserved, whatever case 0 set up.
        const std::string path = std::string("/") + std::to_string(&c - cases);
        if (c.image) server.route(path + ".png", *c.image);
        if (c.link) server.route(path + ".txt", *c.link);
        DownloadBitly& promo = run(server.url(path + ".png"), server.url(path + ".txt"));
        EXPECT_FALSE(promo.promoting());
        // The fallback must be complete: a working link, the publisher's name on show and the
        // light off.
        EXPECT_EQ(press(promo), kPublisherLink);
        EXPECT_EQ(promo.publisherText->text, "Test Garage");
        EXPECT_TRUE(promo.publisherText->enabled());
        EXPECT_FALSE(lightOn());
    }
}

TEST_F(DownloadBitlyTest, OfflineItFetchesNothingAndOpensThePublishersGames) {
    reachability.setOverride(ReachabilityStatus::NotReachable);
    // Both files are served and valid, so a count of zero requests can come only from the
    // reachability answer.
    server.route("/promo.png", HttpResponse{200, "image/png", png(2, 2)});
    server.route("/link.txt", HttpResponse{200, "text/plain", "https://promo.example/"});
    DownloadBitly& promo = run(server.url("/promo.png"), server.url("/link.txt"));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(press(promo), kPublisherLink);
}

TEST_F(DownloadBitlyTest, WithoutPromotionAddressesItFetchesNothingAndWarnsOfNothing) {
    server.route("/promo.png", HttpResponse{200, "image/png", png(2, 2)});
    // The second and third cases give just one of the two addresses, and a single one must not
    // start a fetch either. The first pair is typed in full so that the list's element type can be
    // deduced for the others.
    for (const auto& [image, link] : {std::pair<std::string, std::string>{"", ""},
                                      {server.url("/promo.png"), ""}, {"", server.url("/link.txt")}}) {
        SCOPED_TRACE(image + " | " + link);
        fresh();
        // The capture is in place before the component starts, so a warning from its start would
        // be counted.
        LogCapture log;
        DownloadBitly& promo = run(image, link);
        EXPECT_EQ(log.count(LogLevel::Warning), 0u);
        EXPECT_FALSE(promo.promoting());
        EXPECT_EQ(press(promo), kPublisherLink);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DownloadBitlyTest, MissingSceneObjectsAreToleratedAndTheLookUpsStopAtTheFirst) {
    // The scene is built by hand because run would create the light. Only the text object exists,
    // and it must stay unfound since the search for the light fails before it.
    engine->createObject("Download_Button_Publisher_Text").add<Text>();
    DownloadBitly& promo = engine->createObject("Promo").add<DownloadBitly>();
    promo.publisherName = "Test Garage";
    // No fetch is expected here, so a single frame is enough for the component to start.
    engine->frame(1.0f / 60.0f);
    EXPECT_FALSE(promo.ImageLight);
    EXPECT_FALSE(promo.publisherText) << "skipped after the light was not found";
    EXPECT_EQ(press(promo), kPublisherLink);
}

}  // namespace
}  // namespace rideout
