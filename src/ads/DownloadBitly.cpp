/*
 * Turns a store button into a promotion once two fetches have succeeded. awake binds the scene
 * objects by name, start fills in the publisher name and launches run, and run sets the fallback
 * link before its first wait, so a press in the meantime already has an address. Link, picture,
 * highlight and promoting_ change together at the end of run, with no wait between them.
 * ButtonClick opens whatever downloadedLink holds at that moment.
 */
#include "ads/DownloadBitly.hpp"

#include "ads/StoreLinks.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/net/Fetcher.hpp"
#include "platform/net/Reachability.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/render/Texture.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerDownloadBitlyTypes(TypeRegistry& types) {
    types.component<DownloadBitly>("DownloadBitly", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(Image, Link, publisherName, downloadedLink, ImageLight, DownloadButtonImage,
                                DownloadButton, publisherText));
        t.ops(RIDEOUT_OPS(ButtonClick));
    });
}

// Both checks must come back empty; an address that only one of the two would take is rejected.
bool DownloadBitly::acceptableLink(const std::string& address) {
    return Fetcher::refusal(address).empty() && AddressOpener::refusal(address).empty();
}

void DownloadBitly::awake() {
    // Each look-up needs the one before it to have found its object; the first missing one ends them.
    SceneObject* light = engine().find("Download_Light_Animation");
    // Returning here skips the button and text look-ups as well; with DownloadButtonImage unset,
    // run stops before it changes the link.
    if (!light) return;
    ImageLight.reset(light);
    // Found while shown, as look-ups by name only find what is active; off until the promotion.
    light->setActive(false);
    SceneObject* button = engine().find("Download_Button");
    if (!button) return;
    DownloadButton.reset(button);
    // The qualified name is needed because the string member Image hides the class of the same
    // name.
    DownloadButtonImage.reset(button->get<rideout::Image>());
    SceneObject* text = engine().find("Download_Button_Publisher_Text");
    if (!text) return;
    publisherText.reset(text->get<Text>());
}

void DownloadBitly::start() {
    // Must come before run, which builds both the label and the store search from this name.
    if (publisherName.empty()) publisherName = BuildSettings::current().developerName;
    startRoutine(run());
}

Routine DownloadBitly::run() {
    if (Text* t = publisherText.get()) t->text = publisherName;
    downloadedLink = storelinks::moreGamesLink(publisherName);
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (!world || !world->fetcher || !world->reachability || !world->reachability->isReachable()) co_return;
    // A build without a promotion keeps the publisher's button and asks the network nothing.
    if (Image.empty() || Link.empty()) co_return;
    Fetcher& fetcher = *world->fetcher;

    // The waits are named: g++ 12 destroys a temporary awaiter holding a heap-stored callable twice.
    const FetchHandle image = fetcher.fetchImage(Image);
    const WaitUntil imageArrived{[image] { return image->isDone(); }};
    co_await imageArrived;
    const FetchHandle link = fetcher.fetchText(Link);
    const WaitUntil linkArrived{[link] { return link->isDone(); }};
    co_await linkArrived;

    // Results are examined only after both fetches have ended, so a failed picture still costs the
    // address request.
    if (!image->result().ok) {
        Log::info("DownloadBitly: no promotion picture (" + image->result().error + "); the publisher's button stays");
        co_return;
    }
    // Kept even if the address then fails, so a filled downloadedImage does not mean that the
    // promotion shows; promoting_ tells that.
    downloadedImage = std::make_shared<Texture>("promotion", image->result().image);
    if (!link->result().ok) {
        Log::info("DownloadBitly: no promotion address (" + link->result().error + "); the publisher's button stays");
        co_return;
    }
    if (!acceptableLink(link->result().text)) {
        Log::info("DownloadBitly: the promotion address is not an http or https address; the publisher's button stays");
        co_return;
    }
    // Read after the waits, as the object may have gone meanwhile; leaving before the link changes
    // keeps the old picture and the old link paired.
    rideout::Image* picture = DownloadButtonImage.get();
    if (!picture) co_return;
    downloadedLink = link->result().text;
    picture->texture = downloadedImage;
    picture->uv = {0.0f, 0.0f, 1.0f, 1.0f};
    picture->colour = glm::vec4(1.0f);
    if (Text* t = publisherText.get()) t->setEnabled(false);
    if (SceneObject* light = ImageLight.get()) light->setActive(true);
    promoting_ = true;
}

void DownloadBitly::ButtonClick() {
    Log::info(downloadedLink);
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (world && world->opener) world->opener->open(downloadedLink);
    else Log::info("DownloadBitly: no address opener in this program; " + downloadedLink + " not opened");
}

}  // namespace rideout
