/*
 * Checks that sharing hands the text to a clipboard setter and starts a timed notice whose wording
 * depends on the setter's answer. The notice runs down through update() and disappears at zero.
 */
#include "platform/os/Share.hpp"

#include <gtest/gtest.h>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

TEST(Share, CopiesAndShowsANoticeThatCountsDown) {
    Share share;
    EXPECT_FALSE(share.noticeVisible());
    EXPECT_EQ(share.noticeText(), "");

    EXPECT_TRUE(share.shareText("Download this FREE game: \nhttps://x.test/store"));
    EXPECT_EQ(share.lastShared(), "Download this FREE game: \nhttps://x.test/store");
    EXPECT_TRUE(share.noticeVisible());
    EXPECT_EQ(share.noticeText(), "Copied to clipboard");
    EXPECT_DOUBLE_EQ(share.noticeRemaining(), 3.0);

    share.update(1.0);
    EXPECT_TRUE(share.noticeVisible());
    EXPECT_DOUBLE_EQ(share.noticeRemaining(), 2.0);
    // 2.0 is left and 2.5 is taken off, so the remainder has to stop at 0.0 instead of reaching
    // -0.5.
    share.update(2.5);
    EXPECT_FALSE(share.noticeVisible());
    EXPECT_EQ(share.noticeText(), "");
    EXPECT_DOUBLE_EQ(share.noticeRemaining(), 0.0);
}

TEST(Share, ClipboardSetterReceivesTheText) {
    std::vector<std::string> clipboard;
    Share share([&](const std::string& text) {
        clipboard.push_back(text);
        return true;
    });
    share.shareText("one");
    share.update(2.0);
    // 1.0 is left at this point; adding the new time to it would give 4.0, not 3.0.
    share.shareText("two");
    EXPECT_EQ(clipboard, (std::vector<std::string>{"one", "two"}));
    EXPECT_DOUBLE_EQ(share.noticeRemaining(), 3.0) << "a new share restarts the notice";
}

TEST(Share, FailingClipboardShowsTheFailureNotice) {
    Log::setQuiet(true);
    LogCapture log;
    Share share([](const std::string&) { return false; }, Share::Settings{"Copied", "No copy", 1.5});
    // A failed copy returns false yet still starts a notice, with the failure text and the 1.5
    // from Settings.
    EXPECT_FALSE(share.shareText("text"));
    EXPECT_EQ(share.noticeText(), "No copy");
    EXPECT_DOUBLE_EQ(share.noticeRemaining(), 1.5);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(Share, ZeroOrNegativeStepsChangeNothing) {
    Share share;
    share.shareText("x");
    share.update(0.0);
    // Subtracting this step would lengthen the notice to 4.0.
    share.update(-1.0);
    EXPECT_DOUBLE_EQ(share.noticeRemaining(), 3.0);
}

}  // namespace
}  // namespace rideout
