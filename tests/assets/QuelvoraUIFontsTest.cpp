// The interface fonts with every font embedded: Inter by default, the preference, the caches, the
// default sans-serif hook and the font-file search.
#include "assets/QuelvoraUIFonts.h"
#include "tests/assets/FontAssetFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace assets = quelvora::assets;

namespace
{
    // Looks the face up through the framework, as an ordinary widget would, so the answer depends
    // on the typeface hook in force and on the framework's own typeface cache.
    juce::Typeface::Ptr defaultSansTypeface (bool bold)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), 13.0f, bold ? juce::Font::bold : juce::Font::plain).getTypefacePtr();
    }

    /** An installed family other than Inter, for fonts that must not be answered with Inter. */
    juce::String someInstalledFamilyOtherThanInter()
    {
        // The prefix test also skips relatives whose names begin with Inter. If no other family is
        // installed the result is empty, which callers that need a real name have to check.
        for (const auto& name : assets::allSystemUIFontNames())
            if (! name.startsWith ("Inter"))
                return name;
        return {};
    }

    /** A height no earlier request in this process has used, so that each request adds a cache entry. */
    float freshHeight()
    {
        // A step of 1/64 is exact in binary, so the heights 8.015625, 8.03125 and so on are all
        // distinct floats, and none falls onto an earlier one by rounding.
        static float next = 8.0f;
        return next += 1.0f / 64.0f;
    }

    /** Puts the interface font preference back after a test. */
    struct PreferenceRestorer
    {
        // Being a destructor, this also runs when a failed ASSERT leaves the test early, so a
        // changed preference cannot leak into later tests.
        ~PreferenceRestorer() { assets::uiFontPreferenceStorage() = saved; }
        juce::String saved = assets::uiFontPreferenceStorage();
    };
}

TEST (UIFonts, InterfaceFontIsInterRegularOrSemiBoldAtItsPointHeight)
{
    const auto bold = assets::uiFont (14.0f, true);
    EXPECT_EQ (bold.getTypefacePtr(), assets::interTypeface (1));
    EXPECT_EQ (bold.getTypefaceName(), "Inter");
    // The spaces are removed so that both "Semi Bold" and "SemiBold" are accepted as the style
    // name.
    EXPECT_EQ (bold.getTypefaceStyle().removeCharacters (" "), "SemiBold"); // never Inter Bold
    // The requested height is turned into points by dividing by 1.33: 14 gives about 10.53 points.
    // An installed font keeps the plain height instead.
    EXPECT_NEAR (bold.getHeightInPoints(), 14.0f / 1.33f, 1.0e-3f);

    const auto plain = assets::uiFont (14.0f, false);
    EXPECT_EQ (plain.getTypefacePtr(), assets::interTypeface (0));
    EXPECT_EQ (plain.getTypefaceStyle(), "Regular");
    EXPECT_NEAR (plain.getHeightInPoints(), 14.0f / 1.33f, 1.0e-3f);

    EXPECT_EQ (assets::interTypeface (2)->getStyle(), "Bold");
}

TEST (UIFonts, PreferenceSelectsTheBuiltInOrAnInstalledFont)
{
    const PreferenceRestorer restorer;
    const auto installed = someInstalledFamilyOtherThanInter();
    ASSERT_TRUE (installed.isNotEmpty());

    struct Case
    {
        juce::String preference;
        bool builtIn;
    };
    // Blanks around the preference are ignored only when deciding whether it means the built-in
    // font: an empty, blank or padded built-in name does. The comparison respects letter case.
    const Case cases[] = {
        { "", true },
        { " \t ", true },
        { assets::bundledUIFontName(), true },
        { "  " + assets::bundledUIFontName() + " ", true },
        { assets::bundledUIFontName().toLowerCase(), false }, // other letter case: an installed font's name
        { " " + installed + "  ", false },                    // passed on as stored, blanks and all
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (("preference \"" + c.preference + "\"").toStdString());
        assets::uiFontPreferenceStorage() = c.preference;

        for (const bool bold : { false, true })
        {
            const auto font = assets::uiFont (12.0f, bold);
            if (c.builtIn)
            {
                EXPECT_EQ (font.getTypefacePtr(), assets::interTypeface (bold ? 1 : 0));
            }
            else
            {
                // A Font reports the name it was given even if no such family exists, so the
                // lower-case and the padded names can be compared here as well.
                EXPECT_EQ (font.getTypefaceName(), c.preference);
                EXPECT_EQ (font.isBold(), bold);
                EXPECT_NEAR (font.getHeight(), 12.0f, 1.0e-3f);
            }
        }
    }

    // Stored preferences are compared with this exact text, so a changed name would turn the ones
    // already saved into requests for an installed font. The face it selects is Inter, as the
    // cases above show.
    EXPECT_EQ (assets::bundledUIFontName(), "QuelVORA Default (Noto Sans)");
}

TEST (UIFonts, WeightsAreClampedAndShareCacheEntries)
{
    const float height = freshHeight();

    const auto regular = assets::interFont (height, 0);
    const auto bold = assets::interFont (height, 2);
    // Counted after weights 0 and 2 have their entries at this height. The requests for -3 and 7
    // must then land on those entries, which shows that the weight is clamped before the lookup.
    const auto entries = assets::detail::interFontCacheEntries();

    EXPECT_EQ (assets::interFont (height, -3).getTypefacePtr(), regular.getTypefacePtr());
    EXPECT_EQ (assets::interFont (height, 7).getTypefacePtr(), bold.getTypefacePtr());
    EXPECT_EQ (assets::interTypeface (-3), assets::interTypeface (0));
    EXPECT_EQ (assets::interTypeface (7), assets::interTypeface (2));
    EXPECT_EQ (assets::detail::interFontCacheEntries(), entries);

    // A height one bit apart is another entry (the cache has room: emptying it is the next test's).
    ASSERT_LT (entries, assets::detail::fontCacheLimit);
    // The nearest float below the height is a separate key, so heights are compared exactly and
    // not rounded. Continuously changing sizes would therefore fill the cache, which is why it has
    // a limit.
    assets::interFont (std::nextafter (height, 0.0f), 0);
    EXPECT_EQ (assets::detail::interFontCacheEntries(), entries + 1);
}

TEST (UIFonts, EachFontCacheIsEmptiedWhenFull)
{
    const auto installed = someInstalledFamilyOtherThanInter();

    struct Cache
    {
        const char* name;
        std::function<void (float)> request;
        std::function<std::size_t()> entries;
    };
    // Within each cache only the height varies, so every fresh height adds exactly one entry.
    const Cache caches[] = {
        { "Inter", [] (float h) { assets::interFont (h, 1); }, assets::detail::interFontCacheEntries },
        { "installed", [&] (float h) { assets::systemUIFont (installed, h, false); }, assets::detail::systemUIFontCacheEntries },
    };

    for (const auto& cache : caches)
    {
        SCOPED_TRACE (cache.name);
        // Kept outside the loop so that the last height requested can be asked for again once the
        // cache is full.
        float height = 0;
        while (cache.entries() < assets::detail::fontCacheLimit)
            cache.request (height = freshHeight());

        cache.request (height); // already cached: nothing is added or emptied
        EXPECT_EQ (cache.entries(), assets::detail::fontCacheLimit);

        // A miss on a full cache drops every entry and then stores the new one, so the count falls
        // from the limit to 1 instead of staying at the limit.
        cache.request (freshHeight());
        EXPECT_EQ (cache.entries(), 1u);
    }
}

TEST (UIFonts, InstalledFontsKeepTheirHeightAndAreCached)
{
    const auto installed = someInstalledFamilyOtherThanInter();
    const auto height = freshHeight();

    const auto font = assets::systemUIFont (installed, height, true);
    const auto entries = assets::detail::systemUIFontCacheEntries();
    EXPECT_EQ (font.getTypefaceName(), installed);
    EXPECT_TRUE (font.isBold());
    EXPECT_NEAR (font.getHeight(), height, 1.0e-3f);
    // The points follow from the font's own metrics through heightToPointsFactor, not from the
    // fixed 1.33 used for Inter.
    EXPECT_NEAR (font.getHeightInPoints(), height * assets::heightToPointsFactor (font), 1.0e-2f);

    assets::systemUIFont (installed, height, true);
    EXPECT_EQ (assets::detail::systemUIFontCacheEntries(), entries);
    ASSERT_LT (entries, assets::detail::fontCacheLimit);
    // The bold flag is part of the key: the same family and height in plain is a second entry.
    assets::systemUIFont (installed, height, false);
    EXPECT_EQ (assets::detail::systemUIFontCacheEntries(), entries + 1);
}

TEST (UIFonts, DefaultSansIsInterAndStaysSoAfterALookAndFeelIsBuilt)
{
    // A request for the built-in font comes first because it puts the Inter hook in place. When
    // this test runs alone, nothing earlier has done so.
    assets::bundledUIFont (12.0f, false);
    EXPECT_EQ (defaultSansTypeface (false), assets::interTypeface (0));
    EXPECT_EQ (defaultSansTypeface (true), assets::interTypeface (1));

    // Installing again changes nothing: the replaced hook stays what it was.
    const auto previousBefore = assets::previousTypefaceHook();
    // A second install must not record the Inter hook as its own predecessor, or there would be no
    // real hook left to answer for other families.
    assets::installInterAsDefaultSans();
    EXPECT_EQ (assets::previousTypefaceHook(), previousBefore);

    // A framework look-and-feel puts its own hook back; reinstalling, as this system's look-and-feels
    // do when they are built, makes the default sans-serif Inter again.
    {
        juce::LookAndFeel_V4 lookAndFeel;
        // The framework remembers faces it has resolved and asks the hook only on a miss. Without
        // this call the lookup below could still return the remembered Inter face.
        juce::Typeface::clearTypefaceCache();
        EXPECT_NE (defaultSansTypeface (false), assets::interTypeface (0));

        // The lookup just above has left a non-Inter face in the framework's cache, and it is not
        // cleared here. The checks below therefore also need the install to make the framework
        // forget remembered faces.
        assets::installInterAsDefaultSans();
        EXPECT_EQ (defaultSansTypeface (false), assets::interTypeface (0));
        EXPECT_EQ (defaultSansTypeface (true), assets::interTypeface (1));

        const auto lookAndFeelHook = assets::previousTypefaceHook();
        EXPECT_NE (lookAndFeelHook, nullptr);
        EXPECT_NE (lookAndFeelHook, &assets::detail::interTypefaceHook);

        // With the Inter hook already active, a further request must leave the saved predecessor
        // alone.
        assets::bundledUIFont (12.0f, true);
        EXPECT_EQ (assets::previousTypefaceHook(), lookAndFeelHook);
    }

    // Other families go to the hook that was replaced.
    const auto installed = someInstalledFamilyOtherThanInter();
    // The look-and-feel object is gone by now, but the hook it installed is a plain function of
    // the framework and can still be called.
    EXPECT_EQ (juce::Font (installed, 13.0f, juce::Font::plain).getTypefacePtr()->getName(), installed);
}

TEST (UIFonts, InterHookDoesNotLoopThroughAPreviousHookThatCallsBack)
{
    const auto saved = assets::previousTypefaceHook();
    // Sets up a cycle: the Inter hook passes a foreign family to its predecessor, which calls the
    // Inter hook again. The second entry has to be recognised and answered another way, or the
    // stack would overflow.
    assets::previousTypefaceHook() = [] (const juce::Font& font) { return assets::detail::interTypefaceHook (font); };

    const auto installed = someInstalledFamilyOtherThanInter();
    const auto typeface = assets::detail::interTypefaceHook (juce::Font (installed, 13.0f, juce::Font::plain));
    // Put back before the checks, because a failing ASSERT returns at once and would leave the
    // cyclic hook in place for the whole process.
    assets::previousTypefaceHook() = saved;

    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), installed);
}

TEST (UIFonts, FallbackTypefaceTakesNotoSansBeforeCarlito)
{
    // Both fallback fonts are embedded in this program, so the result shows their order and not
    // just which one is available. The repeated call at the end must return the same face object.
    const auto typeface = assets::uiTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Noto Sans");
    EXPECT_EQ (typeface->getStyle(), "Medium");
    EXPECT_EQ (assets::uiTypeface(), typeface);
}

TEST (UIFonts, FontFilesAreFoundUpToSevenFoldersUp)
{
    // The random name keeps a real file in some parent folder from being found by accident.
    const auto fileName = "quelvora-test-" + juce::Uuid().toString() + ".ttf";
    // These four bytes are not a usable font, which is enough here because the search goes by file
    // name and does not load the file.
    const juce::MemoryBlock bytes ("font", 4);

    // Seven levels up is the last folder searched and eight is just beyond it. The folder below is
    // made 8 deep so that the last case has somewhere to put its file.
    const std::pair<int, bool> cases[] = { { 0, true }, { 1, true }, { 7, true }, { 8, false } };
    for (const auto& [levelsUp, found] : cases)
    {
        SCOPED_TRACE (levelsUp);
        const quelvora::test::FontAssetFolder folder (8);
        const auto file = folder.put (fileName, bytes, levelsUp);
        EXPECT_EQ (assets::findFontAsset (fileName), found ? file : juce::File());
    }

    EXPECT_EQ (assets::findFontAsset ("quelvora-no-such-font.ttf"), juce::File());
}

TEST (UIFonts, InstalledFontNamesAreNaturallySortedOnce)
{
    const auto& names = assets::allSystemUIFontNames();
    ASSERT_FALSE (names.isEmpty());
    // Equal addresses mean that the same stored list is handed out again, so callers can keep the
    // reference without the fonts being listed anew.
    EXPECT_EQ (&assets::allSystemUIFontNames(), &names);

    auto expected = juce::Font::findAllTypefaceNames();
    // Natural order compares runs of digits as numbers, so a name ending in 2 comes before one
    // ending in 10.
    expected.sortNatural();
    EXPECT_EQ (names, expected);

    for (int i = 1; i < names.size(); ++i)
        EXPECT_LE (names[i - 1].compareNatural (names[i]), 0) << names[i - 1] << " / " << names[i];
}

TEST (UIFonts, FontsMayBeRequestedFromSeveralThreadsAtOnce)
{
    // From a fresh process this also races the first loads of the typefaces.
    constexpr int threadCount = 6;
    // The threads only count mismatches, and the single check follows after they have all been
    // joined. The joins also keep the captured references valid for as long as they are used.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    const auto installed = someInstalledFamilyOtherThanInter();

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([t, &wrong, &installed]
        {
            for (int i = 0; i < 300; ++i)
            {
                // Each thread starts at a different weight, so neighbouring threads ask for
                // different faces at the same step. With 3 weights and 40 heights from 9 to 28.5
                // the pairs repeat after 120 steps, so 300 steps mix new entries with repeated
                // ones.
                const auto weight = (t + i) % 3;
                const auto height = 9.0f + (float) (i % 40) * 0.5f;
                if (assets::interFont (height, weight).getTypefacePtr() != assets::interTypeface (weight))
                    ++wrong;
                if (assets::systemUIFont (installed, height, weight == 2).getTypefaceName() != installed)
                    ++wrong;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (wrong.load(), 0);
}
