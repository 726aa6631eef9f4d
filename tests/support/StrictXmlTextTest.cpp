// The strict XML check the tests measure written documents with: it must refuse what XML 1.0 refuses,
// or a test that leans on it could not fail.
#include "tests/support/StrictXmlText.h"

#include <gtest/gtest.h>

using quelvora::test::strictXmlProblem;

// The refused rows between them reach each stage of strictXmlProblem: UTF-8 decoding, the check of
// written characters and the scan of numeric references.
TEST (StrictXmlText, AdmitsWellFormedTextAndRefusesWhatXmlDoesNot)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool admitted;
    };

    // EF BF BD is U+FFFD and passes, while EF BF BF is U+FFFF and fails. C0 AF decodes to 0x2F,
    // below the 0x80 a two-byte form must reach. A hex escape swallows any hex digits after it,
    // hence the z after \x01 and \x80.
    const Case cases[] = {
        { "plain text with tab, LF and CR", "<a b=\"x&#9;y&#10;&#13;\">\t\r\n</a>", true },
        { "multi-byte characters", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9 \xef\xbf\xbd", true },
        { "references to the replacement character and beyond the BMP", "&#65533;&#xFFFD;&#128569;", true },
        { "a reference to a control character", "name=\"&#15;\"", false },
        { "a hexadecimal reference to NUL", "&#x0;", false },
        { "a reference to a noncharacter", "&#65534;", false },
        { "a reference to a surrogate", "&#xD800;", false },
        { "a raw control character", "a\x01z", false },
        { "a raw noncharacter", "\xef\xbf\xbf", false },
        { "a stray continuation byte", "a\x80z", false },
        { "a byte that never leads", "\xff", false },
        { "a sequence cut short", "\xe2\x82", false },
        { "an overlong form", "\xc0\xaf", false },
        { "an encoded surrogate", "\xed\xa0\x80", false },
        { "a code point above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a malformed reference", "&#12x;", false },
    };

    // Only the verdict is compared, not the problem's wording; a failed row does not stop the
    // later ones.
    for (const auto& c : cases)
        EXPECT_EQ (! strictXmlProblem (c.text).has_value(), c.admitted) << c.what << ": " << strictXmlProblem (c.text).value_or ("admitted");
}
