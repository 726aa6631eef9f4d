// The pixel-copy scroll of an X11 window: stripes painted, moved sideways inside the window and read back
// from the X server.
#include "tests/support/WindowTestSupport.h"
#include "tests/framework_patches/XServerProbe.h"

#include <gtest/gtest.h>

using namespace quelvora::test;

namespace
{
    /** The colour every column of the stripes window paints, different in each of its 300 columns. */
    std::uint32_t stripe (int x)
    {
        // Red steps by 7 and green by 13 per column, each modulo 256, with blue fixed. Column 1 is
        // 0x070d80 and column 10 is 0x468280, so a shift by 10 changes the colour at every
        // position.
        return (std::uint32_t) ((((x * 7) & 0xff) << 16) | (((x * 13) & 0xff) << 8) | 0x80);
    }

    struct Stripes : public juce::Component
    {
        // Being opaque, the component must cover all of its area in paint(); the full-height
        // columns do that.
        Stripes() { setOpaque (true); }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            // The clip's bounding box shows how much was due for repainting. The loop below draws
            // every column regardless and leaves the clip to discard the rest.
            clips.push_back (g.getClipBounds());
            for (int x = 0; x < getWidth(); ++x)
            {
                g.setColour (juce::Colour (0xff000000 | stripe (x)));
                g.fillRect (x, 0, 1, getHeight());
            }
        }

        int paints = 0;
        std::vector<juce::Rectangle<int>> clips;
    };

    // The row a right shift should leave: columns left of the shift keep their own stripe, the
    // others show the one from shift columns back. With a shift of 10, index 9 holds stripe (9),
    // index 10 stripe (0) and index 299 stripe (289).
    std::vector<std::uint32_t> expectedRow (int width, int shift)
    {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < width; ++x)
            row.push_back (stripe (x < shift ? x : x - shift));
        return row;
    }

    class PixelCopyScroll : public ::testing::Test
    {
    protected:
        void show()
        {
            ASSERT_TRUE (probe.connected()) << "window tests need an X display (the test command starts Xvfb)";
            ignoreXErrorsAsTheApplicationDoes();
            stripes.setBounds (100, 100, width, 100);
            stripes.addToDesktop (0);
            stripes.setVisible (true);
            // Waiting for the server's own pixels proves that the window is mapped and painted
            // before a test scrolls it.
            ASSERT_TRUE (runLoopUntil ([this] { return row() == expectedRow (width, 0); }));
            settle();
        }

        /** Runs the message loop until the window has stopped repainting (the first exposures of a new
            window come in several steps). */
        void settle()
        {
            // Starting from -1, the first turn can't count as quiet, so at least six turns of 20
            // ms run. A paint in any later turn sets the count back to zero.
            for (int quietTicks = 0, lastPaints = -1; quietTicks < 5;)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                quietTicks = stripes.paints == lastPaints ? quietTicks + 1 : 0;
                lastPaints = stripes.paints;
            }
        }

        std::vector<std::uint32_t> row() const
        {
            // Without a peer the row is empty, which never equals an expected row of 300, so a
            // waiting loop simply goes on.
            if (auto* peer = stripes.getPeer())
                return probe.readRow ((unsigned long) peer->getNativeHandle(), 50, 0, width);
            return {};
        }

        bool scroll (juce::Rectangle<int> area, int dx)
        {
            // The peer is dereferenced, so show() must have run. Hiding the component keeps its
            // peer, which lets the hidden-window case call this too.
            return juce::quelvoraScrollPeerArea (*stripes.getPeer(), area, dx);
        }

        static constexpr int width = 300;
        XServerProbe probe;
        Stripes stripes;
    };
}

TEST_F (PixelCopyScroll, MovesThePixelsAndRepaintsOnlyTheUncoveredStrip)
{
    show();
    ASSERT_TRUE (scroll ({ 0, 0, width, 100 }, 10));

    // The copy is done when the call returns: the old columns 0..289 now stand at 10..299.
    const auto afterCopy = row();
    // No message loop has run since the scroll, so these pixels come from the copy and not from a
    // repaint. The size check protects the iterator arithmetic below.
    ASSERT_EQ (afterCopy.size(), (size_t) width);
    EXPECT_TRUE (std::equal (afterCopy.begin() + 10, afterCopy.end(), expectedRow (width, 10).begin() + 10));

    // The repaint that follows fills only the uncovered strip.
    stripes.clips.clear();
    ASSERT_TRUE (runLoopUntil ([this] { return ! stripes.clips.empty(); }));
    EXPECT_EQ (stripes.clips.front(), juce::Rectangle<int> (0, 0, 10, 100));
}

TEST_F (PixelCopyScroll, RefusesWhatItCannotMoveExactly)
{
    show();

    EXPECT_FALSE (scroll ({ 0, 0, width, 100 }, 0));
    EXPECT_FALSE (scroll ({ 400, 0, 50, 100 }, 5)) << "an area outside the window";
    // A shift of 40 in an area 40 wide leaves 40 - 40 = 0 columns to copy. At 39, only column 0
    // still has a target inside the area.
    EXPECT_FALSE (scroll ({ 0, 0, 40, 100 }, 40)) << "a shift as wide as the area";
    EXPECT_FALSE (scroll ({ 0, 0, 40, 100 }, -40));
    EXPECT_TRUE (scroll ({ 0, 0, 40, 100 }, 39)) << "a shift one pixel narrower moves one column";
    settle();

    // Damage waiting for paint over the whole area: the caller repaints instead.
    stripes.repaint();
    // repaint() only marks the area, and no message loop runs before this call, so the damage is
    // still waiting.
    EXPECT_FALSE (scroll ({ 0, 0, width, 100 }, 10));
    // Paints the waiting damage first, so that it can't be the reason for the refusal below.
    settle();

    stripes.setVisible (false);
    EXPECT_FALSE (scroll ({ 0, 0, width, 100 }, 10)) << "a hidden window";
}

TEST (PixelCopyScrollArithmetic, ShiftsAndAreasInPhysicalPixels)
{
    // A shift is accepted only if it is whole in physical pixels: at 1.25, 2 becomes 2.5 and is
    // refused although the area's edges are whole. At 1.5, edges 1 and 11 become 1.5 and 16.5,
    // rounded inwards to 2 and 16, hence a width of 14.
    const struct
    {
        double scale;
        juce::Rectangle<int> area;
        int dx;
        bool accepted;
        juce::Rectangle<int> physical;
        int physicalDx;
        bool edgesExact;
    } cases[] = {
        { 1.0, { 0, 0, 300, 100 }, 10, true, { 0, 0, 300, 100 }, 10, true },
        { 1.5, { 0, 0, 100, 10 }, 1, false, {}, 0, false },                  // 1.5 physical pixels
        { 1.5, { 0, 0, 100, 10 }, 2, true, { 0, 0, 150, 15 }, 3, true },
        { 1.5, { 0, 0, 100, 10 }, -2, true, { 0, 0, 150, 15 }, -3, true },
        { 1.5, { 1, 1, 10, 10 }, 2, true, { 2, 2, 14, 14 }, 3, false },       // edges between pixels: rounded inwards
        { 2.0, { 1, 1, 10, 10 }, 3, true, { 2, 2, 20, 20 }, 6, true },
        { 1.25, { 0, 0, 40, 40 }, 2, false, {}, 0, false },
    };

    for (const auto& c : cases)
    {
        juce::Rectangle<int> physical;
        int physicalDx = 0;
        bool edgesExact = false;
        SCOPED_TRACE ("scale " + std::to_string (c.scale) + ", dx " + std::to_string (c.dx));

        ASSERT_EQ (juce::quelvoraPhysicalScrollArea (c.area, c.dx, c.scale, physical, physicalDx, edgesExact), c.accepted);

        // For refused rows the expected rectangle and shift are mere fillers and are not compared.
        if (c.accepted)
        {
            EXPECT_EQ (physical, c.physical);
            EXPECT_EQ (physicalDx, c.physicalDx);
            EXPECT_EQ (edgesExact, c.edgesExact);
        }
    }
}
