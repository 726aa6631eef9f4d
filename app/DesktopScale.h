/** The desktop's scale as the usual Linux settings give it, for displays where the framework finds none
    (it reads only the XSETTINGS daemon's window scale and a distribution's own setting, so a plain X
    session with Xft.dpi in its resources, or GDK_SCALE in the environment, got windows of one
    hundredth of an inch per pixel on a 4K screen).

    Read in this order, the first one that gives a scale wins: Xft.dpi of the X server's resources
    (RESOURCE_MANAGER, as xrdb sets it) over 96; GDK_SCALE (a whole number, as GTK takes it);
    QT_SCALE_FACTOR (any number) as a last resort. Scales are kept within 0.5..4.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::desktopscale
{
    constexpr double smallestScale = 0.5, largestScale = 4.0;

    /** The scale the settings ask for, or 1 when none gives one. */
    double fromSettings (const juce::String& xResources, const juce::String& gdkScale, const juce::String& qtScaleFactor);

    /** The X server's resources of the display in DISPLAY, empty when there is none or it has none. */
    juce::String xResources();

    /** When the framework found no scale for the main display, sets its global scale to what the
        settings ask for, and logs it. Returns the scale in force. Message thread, before any window. */
    double apply();
}
