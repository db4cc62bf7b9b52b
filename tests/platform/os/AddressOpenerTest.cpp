/*
 * Follows an address from the opener's checks to the launcher that would start a program. A stub
 * launcher records argument lists instead of starting anything, so a refusal, which leaves no
 * call, can be told from a launch that failed. Refusals are also read back from the captured log,
 * where the address has to appear in printable form. The last two tests use the built-in
 * launchers: one that logs and one that starts a process.
 */
#include "platform/os/AddressOpener.hpp"

#include <gtest/gtest.h>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

// Stands in for the launcher. The callable it hands out captures `this`, so the stub must outlive
// the opener and stay where it is; declaring it before the opener gives that order of destruction.
struct StubLauncher {
    std::vector<std::vector<std::string>> calls;
    bool answer = true;
    AddressOpener::Launcher launcher() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return answer;
        };
    }
};

class AddressOpenerTest : public ::testing::Test {
protected:
    // There is no matching TearDown, so quiet mode stays on after the test.
    void SetUp() override { Log::setQuiet(true); }
};

TEST_F(AddressOpenerTest, RefusesOtherSchemesAndMalformedAddresses) {
    struct Case {
        std::string address;
        std::string reasonPart;
    };
    // `JavaScript:` expects its name in lower case, like `javascript:`. The NUL row passes a
    // length of 17 (15 characters, the NUL and `a`); without it the string would end at the NUL
    // and be a good address. The bytes c2 85 are U+0085, a control character that takes two bytes
    // in UTF-8.
    const Case cases[] = {
        {"file:///etc/passwd", "scheme \"file:\""},
        {"javascript:alert(1)", "scheme \"javascript:\""},
        {"JavaScript:alert(1)", "scheme \"javascript:\""},
        {"data:text/html,<script>x</script>", "scheme \"data:\""},
        {"ftp://x.test/file", "scheme \"ftp:\""},
        {"mailto:rider@x.test", "scheme \"mailto:\""},
        {"tel:123", "scheme \"tel:\""},
        {"intent://x#Intent;end", "scheme \"intent:\""},
        {"/usr/bin/xterm", "no scheme"},
        {"relative/path.html", "no scheme"},
        {"-e", "no scheme"},
        {"--help", "no scheme"},
        {" https://x.test/", "no scheme"},
        {"", "empty"},
        {"https://x.test/\nrm -rf /", "control character"},
        {"https://x.test/\r\n", "control character"},
        {"https://x.test/\t", "control character"},
        {std::string("https://x.test/\0a", 17), "control character"},
        {"https://x.test/\x7f", "control character"},
        {"https://x.test/\xc2\x85", "control character"},
        {"https:x.test", "must start with https://"},
        {"market:details?id=x", "must start with market://"},
        {"https://", "names no host"},
        {"http:///etc/passwd", "names no host"},
        {"market://", "names no store page"},
        {"https://x.test/" + std::string(AddressOpener::maxLength, 'a'), "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printableAddress(c.address));
        StubLauncher stub;
        AddressOpener opener(stub.launcher());
        LogCapture log;
        EXPECT_FALSE(opener.open(c.address));
        EXPECT_TRUE(stub.calls.empty());
        ASSERT_EQ(log.count(LogLevel::Warning), 1u);
        const std::string& line = log.lines().front().text;
        EXPECT_NE(line.find(c.reasonPart), std::string::npos) << line;
        // The comparison stops after 40 characters of the escaped form, so the over-long row
        // passes even if the log shortens the address.
        EXPECT_NE(line.find(printableAddress(c.address).substr(0, 40)), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "control characters are escaped";
        EXPECT_NE(AddressOpener::refusal(c.address), "");
    }
}

TEST_F(AddressOpenerTest, HandsTheAddressOverAsOneArgument) {
    // Quotes, spaces and shell characters are accepted because the address travels as a single
    // argument. It must also arrive unchanged: the upper-case row passes the scheme check without
    // being rewritten.
    const std::string accepted[] = {
        "https://x.test/a?b=1;rm -rf /",
        "http://x.test/\"quoted\" 'single' $(whoami) `id` | & > < *",
        "https://x.test/path with spaces/and%20escapes?q=a&b=c#frag",
        "market://details?id=com.example.rideout",
        "market://search?q=pub:Some Publisher",
        "market://details?id= ",  // the rate link with no package name set
        "HTTPS://X.TEST/",
        "https://x.test/\xc3\xa9t\xc3\xa9",  // UTF-8 text is not a control character
    };
    for (const std::string& address : accepted) {
        SCOPED_TRACE(address);
        StubLauncher stub;
        AddressOpener opener(stub.launcher());
        LogCapture log;
        EXPECT_TRUE(opener.open(address));
        ASSERT_EQ(stub.calls.size(), 1u);
        const std::vector<std::string> expected{"xdg-open", address};
        EXPECT_EQ(stub.calls[0], expected);
        EXPECT_EQ(log.count(LogLevel::Warning), 0u);
        EXPECT_EQ(AddressOpener::refusal(address), "");
    }
}

TEST_F(AddressOpenerTest, LauncherFailureIsReportedAndLogged) {
    StubLauncher stub;
    stub.answer = false;
    // The second argument replaces xdg-open as the program name. The launcher is still reached
    // once, which sets this failure apart from a refusal.
    AddressOpener opener(stub.launcher(), "my-opener");
    LogCapture log;
    EXPECT_FALSE(opener.open("https://x.test/"));
    ASSERT_EQ(stub.calls.size(), 1u);
    EXPECT_EQ(stub.calls[0][0], "my-opener");
    EXPECT_TRUE(log.contains("Could not open address"));
}

TEST_F(AddressOpenerTest, DefaultLauncherOnlyLogs) {
    AddressOpener opener;
    LogCapture log;
    EXPECT_TRUE(opener.open("https://x.test/a b"));
    EXPECT_TRUE(log.contains("not launched"));
    EXPECT_TRUE(log.contains("[https://x.test/a b]"));
}

TEST_F(AddressOpenerTest, SystemLauncherStartsAProgramWithoutAShell) {
    // `true` ignores its argument; a shell would have run the part after ";".
    auto launch = AddressOpener::systemLauncher();
    EXPECT_TRUE(launch({"true", "https://x.test/a?b=1;exit 1"}));
    LogCapture log;
    EXPECT_FALSE(launch({"/nonexistent/rideout-no-such-opener", "https://x.test/"}));
    EXPECT_TRUE(log.contains("Could not start"));
    // An empty list names no program, so the launcher has to return false before it looks at a
    // first element.
    EXPECT_FALSE(launch({}));
}

}  // namespace
}  // namespace rideout
