/*
 * Sends text to the clipboard setter and times the notice about the outcome: shareText() starts
 * it, update() runs it down.
 */
#include "platform/os/Share.hpp"

#include "platform/core/Log.hpp"

namespace rideout {

namespace {
// noticeText() returns a reference, so its empty answer needs an object that outlives the call.
const std::string noNotice;
}

Share::Share(ClipboardSetter setter, Settings settings) : settings_(std::move(settings)) {
    setClipboardSetter(std::move(setter));
}

void Share::setClipboardSetter(ClipboardSetter setter) {
    setter_ = setter ? std::move(setter) : [](const std::string&) { return true; };
}

bool Share::shareText(const std::string& text) {
    lastShared_ = text;
    const bool ok = setter_(text);
    if (!ok) Log::warning("Share: the clipboard did not take the text");
    notice_ = ok ? settings_.copiedNotice : settings_.failedNotice;
    // Sharing again while a notice shows restarts the full time.
    noticeRemaining_ = settings_.noticeSeconds;
    return ok;
}

void Share::update(double dt) {
    // A negative step would otherwise lengthen the notice.
    if (noticeRemaining_ <= 0.0 || dt <= 0.0) return;
    noticeRemaining_ -= dt;
    if (noticeRemaining_ <= 0.0) {
        noticeRemaining_ = 0.0;
        notice_.clear();
    }
}

const std::string& Share::noticeText() const { return noticeVisible() ? notice_ : noNotice; }

}  // namespace rideout
