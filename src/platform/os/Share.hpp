#pragma once
// Shares a text the desktop way: puts it on the clipboard and shows a short notice on screen
// ("Copied to clipboard") that the renderer reads and update() counts down.
//
// The clipboard is a replaceable setter: the desktop backend plugs in SDL's clipboard; the default
// keeps the text in memory (headless runs, tests).
#include <functional>
#include <string>

namespace rideout {

struct ShareSettings {
    std::string copiedNotice = "Copied to clipboard";          ///< notice after a share
    std::string failedNotice = "Could not copy to clipboard";  ///< notice when the setter fails
    double noticeSeconds = 3.0;                                ///< how long a notice shows, s
};

class Share {
public:
    /// Puts the text on the clipboard; true on success.
    using ClipboardSetter = std::function<bool(const std::string& text)>;
    using Settings = ShareSettings;

    explicit Share(ClipboardSetter setter = {}, Settings settings = {});

    /// Copies the text and starts the notice. True when the clipboard took it.
    bool shareText(const std::string& text);

    /// Main thread, once a frame: counts the notice down (unscaled seconds).
    void update(double dt);

    bool noticeVisible() const { return noticeRemaining_ > 0.0; }
    /// The notice to draw; empty text when none shows.
    const std::string& noticeText() const;
    double noticeRemaining() const { return noticeRemaining_; }

    /// The last text shared (whatever the setter did with it).
    const std::string& lastShared() const { return lastShared_; }
    void setClipboardSetter(ClipboardSetter setter);
    const Settings& settings() const { return settings_; }

private:
    ClipboardSetter setter_;
    Settings settings_;
    std::string lastShared_;
    std::string notice_;
    double noticeRemaining_ = 0.0;
};

}  // namespace rideout
