#include "Views/LinkRules.h"

#include "Printing.h"

#include <gtest/gtest.h>

namespace tessarin
{

namespace
{

TEST(LinkRules, TheWebAndMailAreOpened)
{
    EXPECT_TRUE(LinkRules::address("https://example.org/a?b=c#d"));
    EXPECT_TRUE(LinkRules::address("HTTP://example.org"));
    EXPECT_TRUE(LinkRules::address("mailto:someone@example.org"));
}

TEST(LinkRules, NothingElseIsOpened)
{
    for (const char* link : { "", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "data:text/html,x", "example.org",
             "/etc/passwd", "ssh://example.org", "http:", "https:///path", "mailto:", "vscode://file/x", "http://a b/" }) {
        EXPECT_FALSE(LinkRules::address(link)) << link;
    }
}

TEST(LinkRules, ALinkThatHidesItsHostIsNotOpened)
{
    EXPECT_FALSE(LinkRules::address("https://example.org@attacker.example/"));
    EXPECT_FALSE(LinkRules::address("https://someone:secret@example.org/"));
    EXPECT_TRUE(LinkRules::address("https://example.org/@someone"));
}

TEST(LinkRules, TheAddressIsShownWithoutLookAlikes)
{
    // The first letter is a Cyrillic one.
    const auto address = LinkRules::address(QString::fromUtf8("https://аpple.com/ä"));
    ASSERT_TRUE(address);
    EXPECT_EQ(LinkRules::shown(*address), "https://xn--pple-43d.com/%C3%A4");
}

} // namespace

} // namespace tessarin
