#pragma once
// The cross-promotion button. It starts as the publisher's button (its name, a press opens the
// publisher's games in the store). When the device is online it fetches a promotion picture and a
// text holding the address to open; when both arrive and pass their checks, the button shows the
// picture, its highlight comes on, and a press opens that address.
//
// Checks: the picture must decode; the address must be http or https and pass the opener's own
// checks. Anything else (offline, a failed or slow fetch, too big a body, a bad picture, another
// scheme) keeps the publisher's button, which always works.
#include <memory>
#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Routine.hpp"

namespace rideout {

class Image;
class Text;
class Texture;

class DownloadBitly : public Component {
public:
    std::string Image;                          ///< address of the promotion picture
    std::string Link;                           ///< address of a text whose content is the address to open
    std::string publisherName;                  ///< publisher's store name; empty takes the build settings'
    std::shared_ptr<Texture> downloadedImage;   ///< the fetched picture, once it arrived
    std::string downloadedLink;                 ///< the address a press opens
    Ref<SceneObject> ImageLight;                ///< "Download_Light_Animation"; found at creation
    Ref<rideout::Image> DownloadButtonImage;    ///< image of "Download_Button"; found at creation
    Ref<SceneObject> DownloadButton;            ///< "Download_Button"; found at creation
    Ref<Text> publisherText;                    ///< text of "Download_Button_Publisher_Text"

    void ButtonClick();

    /// Whether a fetched text may become the button's address: http/https that the opener accepts.
    static bool acceptableLink(const std::string& address);
    /// True once the button shows the promotion.
    bool promoting() const { return promoting_; }

    void awake() override;
    void start() override;

private:
    Routine run();
    bool promoting_ = false;
};

}  // namespace rideout
