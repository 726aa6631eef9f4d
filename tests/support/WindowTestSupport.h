/** Desktop windows for the dialogs' window tests: a top-level component without a title bar, whether the
    X server shows it yet, and a wait that keeps the message loop running until a condition holds. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::test
{
    /** Runs the message loop until the condition holds or the time is up; true when it holds. */
    template <typename Condition>
    bool runLoopUntil (Condition condition, int timeoutMs = 3000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    /** The framework ignores X errors in a standalone application only; a test program gets Xlib's
        default handler, which ends the process, and a bare X server without a window manager lacks
        atoms (WM_PROTOCOLS) that every new window names. Ignore them as the application does. */
    void ignoreXErrorsAsTheApplicationDoes();

    /** True once the X server shows the component's window (mapped and viewable): only then does a
        pointer moved onto it reach it. */
    bool isViewableOnTheServer (juce::Component& window);

    /** Puts the component on the desktop at the given screen bounds and shows it. */
    inline void showOnDesktop (juce::Component& window, juce::Rectangle<int> screenBounds)
    {
        ignoreXErrorsAsTheApplicationDoes();
        window.setBounds (screenBounds);
        window.addToDesktop (0);
        window.setVisible (true);
    }
}
