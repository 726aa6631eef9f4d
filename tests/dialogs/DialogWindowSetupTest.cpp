// Dialog set-up: the limits and re-centring rules, and the clamp of remembered places.
#include "dialogs/DialogWindowSetup.h"
#include "painters/DraggablePopup.h"

#include <gtest/gtest.h>

namespace
{
    using R = juce::Rectangle<int>;

    TEST (DialogWindowSetup, LimitsAndRecentringFollowTheUserArea)
    {
        // One dialog size on one user area, with the limits, the clamped size and the re-centred
        // bounds expected from them; nullopt means the window is left where it is.
        struct Case
        {
            const char* name;
            R userArea;
            int width, height;
            int minW, minH, maxW, maxH;
            int clampedW, clampedH;            ///< the size after the limits
            std::optional<R> recentred;
        };

        // The maximum is the area less 96 by 112, but at least 360 by 260: 1366 x 738 gives 1270 x
        // 626, while 380 x 280 would give 284 x 168 and gets the floors. The minimum is the
        // dialog's own size, raised to 320 x 220 and cut to the maximum, hence 626 for a height of
        // 840 on the laptop.
        const Case cases[] = {
            { "full HD", { 0, 0, 1920, 1050 }, 822, 840, 822, 840, 1824, 938, 822, 840, std::nullopt },
            { "small laptop", { 0, 0, 1366, 738 }, 822, 840, 822, 626, 1270, 626, 822, 626, std::nullopt },
            { "tiny, the floors", { 0, 0, 380, 280 }, 822, 840, 360, 260, 360, 260, 360, 260, R (10, 10, 360, 260) },
            { "small window", { 0, 0, 1920, 1050 }, 300, 200, 320, 220, 1824, 938, 320, 220, std::nullopt },
            { "tiny, offset area", { 100, 50, 380, 280 }, 822, 840, 360, 260, 360, 260, 360, 260, R (110, 60, 360, 260) },
        };

        for (const auto& c : cases)
        {
            const auto limits = quelvora::dialogLimitsFor (c.width, c.height, c.userArea);
            EXPECT_EQ (limits.minimumWidth, c.minW) << c.name;
            EXPECT_EQ (limits.minimumHeight, c.minH) << c.name;
            EXPECT_EQ (limits.maximumWidth, c.maxW) << c.name;
            EXPECT_EQ (limits.maximumHeight, c.maxH) << c.name;

            // jlimit needs a lower limit no greater than the upper one, so the minimum may never
            // exceed the maximum, even on the tiny areas.
            const auto w = juce::jlimit (limits.minimumWidth, limits.maximumWidth, c.width);
            const auto h = juce::jlimit (limits.minimumHeight, limits.maximumHeight, c.height);
            EXPECT_EQ (w, c.clampedW) << c.name;
            EXPECT_EQ (h, c.clampedH) << c.name;
            // Re-centring uses the clamped size and the area's origin: 360 x 260 in 380 x 280
            // leaves 10 on each side, which becomes (110, 60) when the area starts at (100, 50).
            EXPECT_EQ (quelvora::oversizeBoundsFor (w, h, limits), c.recentred) << c.name;
        }
    }

    TEST (DialogWindowSetup, AWindowAsWideAsTheAreaLessTheMarginIsRecentredThoughItFits)
    {
        // Only the floors leave room between uw - 24 and the maximum width (here 356 and 360).
        const auto limits = quelvora::dialogLimitsFor (300, 200, R (0, 0, 380, 280));
        // 380 - 24 = 356 is the first width that is re-centred, so 355 stays. At 356 the place is
        // ((380 - 356) / 2, (280 - 220) / 2) = (12, 30).
        EXPECT_EQ (quelvora::oversizeBoundsFor (355, 220, limits), std::nullopt);
        EXPECT_EQ (quelvora::oversizeBoundsFor (356, 220, limits), R (12, 30, 356, 220));
    }

    TEST (DialogWindowSetup, NoDisplayUsesTheStandInArea)
    {
        const auto limits = quelvora::dialogLimitsFor (822, 840, std::nullopt);
        // Without a display the limits are taken from 1440 x 900 by the same rule: 1440 - 96 =
        // 1344 and 900 - 112 = 788.
        EXPECT_EQ (limits.userArea, R (0, 0, 1440, 900));
        EXPECT_EQ (limits.maximumWidth, 1344);
        EXPECT_EQ (limits.maximumHeight, 788);
    }

    TEST (DraggablePopup, ClampKeepsTheRectangleInsideTheUserArea)
    {
        const R area { 0, 0, 1920, 1080 };

        struct Case
        {
            R wanted, expected;
        };

        // A rectangle that fits is moved and keeps its size: 1920 - 400 = 1520 and 1080 - 300 =
        // 780. One larger than the area is cut to it and starts at its origin. The single pixel at
        // (1919, 1079) ends exactly on the edges and stays.
        const Case cases[] = {
            { { 100, 100, 400, 300 }, { 100, 100, 400, 300 } },
            { { -50, 20, 400, 300 }, { 0, 20, 400, 300 } },
            { { 1700, 900, 400, 300 }, { 1520, 780, 400, 300 } },
            { { 10, -5, 2500, 1200 }, { 0, 0, 1920, 1080 } },
            { { 1919, 1079, 1, 1 }, { 1919, 1079, 1, 1 } },
        };

        for (const auto& c : cases)
            EXPECT_EQ (quelvora::draggablepopup::clampIntoArea (c.wanted, area), c.expected) << c.wanted.toString();

        // An area away from the origin shows that the clamp goes to the area's own left and top,
        // not to zero.
        EXPECT_EQ (quelvora::draggablepopup::clampIntoArea ({ 50, 60, 400, 300 }, { 100, 100, 800, 600 }), R (100, 100, 400, 300));
    }
}
