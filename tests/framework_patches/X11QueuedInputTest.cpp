// Input that Xlib has already read off the X connection: a click that arrives while the message thread
// waits for a reply from the server sits in Xlib's own queue, where poll() cannot see it.
#include "tests/support/WindowTestSupport.h"
#include "tests/framework_patches/XServerProbe.h"

#include <gtest/gtest.h>

using namespace quelvora::test;

namespace
{
    struct ClickTarget : public juce::Component
    {
        ClickTarget() { setOpaque (true); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        void mouseUp (const juce::MouseEvent&) override { ++releases; }

        int presses = 0, releases = 0;
    };

    /** Sends a click to the target's window, then asks the server for the pointer's state on the
        framework's own connection: while Xlib waits for that reply it reads the click into its queue. */
    void clickWhileTheFrameworkWaitsForAReply (const XServerProbe& probe, ClickTarget& target)
    {
        probe.sendClick ((unsigned long) target.getPeer()->getNativeHandle(), 40, 30);
        juce::ignoreUnused (juce::ModifierKeys::getCurrentModifiersRealtime());
    }

    /** Runs the message loop for a while with nothing else arriving from the server. */
    void runQuietly (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

TEST (X11QueuedInput, AClickReadIntoXlibsQueueIsHandledWithoutWaitingForMoreInput)
{
    XServerProbe probe;
    ASSERT_TRUE (probe.connected()) << "window tests need an X display (the test command starts Xvfb)";

    ClickTarget target;
    showOnDesktop (target, { 300, 300, 200, 100 });
    ASSERT_TRUE (runLoopUntil ([&] { return target.isShowing() && isViewableOnTheServer (target); }));
    runQuietly (300);

    // The stock loop only looks at the connection: the click waits until the server sends something more.
    juce::juce_quelvoraBufferedInputDispatch = false;
    clickWhileTheFrameworkWaitsForAReply (probe, target);
    runQuietly (700);
    EXPECT_EQ (target.presses, 0) << "the stock loop handled a click it could not see";

    // Held, not lost: the edit finds it in the queue on the loop's next turn.
    juce::juce_quelvoraBufferedInputDispatch = true;
    EXPECT_TRUE (runLoopUntil ([&] { return target.presses == 1 && target.releases == 1; }, 1000));

    // And a new click in the same place is handled at once.
    clickWhileTheFrameworkWaitsForAReply (probe, target);
    EXPECT_TRUE (runLoopUntil ([&] { return target.presses == 2 && target.releases == 2; }, 1000));
}
