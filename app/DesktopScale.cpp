/*
 * Derives one scale factor for the whole user interface from the X server's resources and two
 * environment variables. apply() starts the work, and only when the primary display reports a
 * scale of exactly 1; it gathers the three raw texts and passes them to fromSettings(), which does
 * all parsing and clamping and touches no system state, so it can be called with plain strings.
 */
#include "app/DesktopScale.h"

#include <dlfcn.h>

namespace quelvora::desktopscale
{
    namespace
    {
        /** The value of Xft.dpi in a resource string ("Xft.dpi:\t192" lines), 0 when absent. */
        double xftDpi (const juce::String& resources)
        {
            juce::StringArray lines;
            lines.addLines (resources);

            for (const auto& line : lines)
            {
                const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();

                // Without the colon test, a line holding just the bare name would match too,
                // because upToFirstOccurrenceOf gives the whole line when it finds no colon.
                if (name == "Xft.dpi" && line.containsChar (':'))
                    return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
            }

            return 0.0;
        }

        /** A number that is all digits, with at most one decimal point when allowed. */
        bool isNumber (const juce::String& text, bool wholeOnly)
        {
            const auto trimmed = text.trim();
            // With no point both searches give -1 and agree; "1.5.2" gives 1 and 3 and is refused,
            // as are signs and exponents.
            return trimmed.isNotEmpty() && trimmed.containsOnly (wholeOnly ? "0123456789" : "0123456789.")
                && trimmed.indexOfChar ('.') == trimmed.lastIndexOfChar ('.');
        }

        double clampedScale (double scale)
        {
            return juce::jlimit (smallestScale, largestScale, scale);
        }
    }

    double fromSettings (const juce::String& xResources, const juce::String& gdkScale, const juce::String& qtScaleFactor)
    {
        // A dpi of 192 gives 2; 480 gives 5, clamped to 4. A dpi of 96 gives 1 and still ends the
        // search, so the environment is not consulted.
        if (const auto dpi = xftDpi (xResources); dpi > 0.0)
            return clampedScale (dpi / 96.0);

        // "1.5" is no whole number, so it falls through to the next setting.
        if (isNumber (gdkScale, true) && gdkScale.getIntValue() > 0)
            return clampedScale (gdkScale.getIntValue());

        if (isNumber (qtScaleFactor, false) && qtScaleFactor.getDoubleValue() > 0.0)
            return clampedScale (qtScaleFactor.getDoubleValue());

        return 1.0;
    }

    juce::String xResources()
    {
        // The framework loads Xlib when it starts; binding the three calls here keeps the program
        // free of a link to it (the scan workers never open a display).
        auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (xlib == nullptr)
            return {};

        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        using ResourceString = char* (*) (void*);

        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
        const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (xlib, "XCloseDisplay"));
        const auto resourceString = reinterpret_cast<ResourceString> (dlsym (xlib, "XResourceManagerString"));
        juce::String resources;

        if (openDisplay != nullptr && closeDisplay != nullptr && resourceString != nullptr)
        {
            if (auto* display = openDisplay (nullptr))
            {
                // The text belongs to the display connection, so it is copied before closeDisplay
                // frees it.
                if (const auto* text = resourceString (display))
                    resources = juce::String::fromUTF8 (text);

                closeDisplay (display);
            }
        }

        dlclose (xlib);
        return resources;
    }

    double apply()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& desktop = juce::Desktop::getInstance();
        const auto* display = desktop.getDisplays().getPrimaryDisplay();

        // A scale the framework found itself is kept, and the X server is not asked.
        if (display == nullptr || display->scale != 1.0)
            return desktop.getGlobalScaleFactor();

        const auto environment = [] (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); };
        const auto scale = fromSettings (xResources(), environment ("GDK_SCALE"), environment ("QT_SCALE_FACTOR"));

        if (scale != 1.0)
        {
            desktop.setGlobalScaleFactor ((float) scale);
            juce::Logger::writeToLog ("[DISPLAY] Desktop scale " + juce::String (scale, 2) + " from the desktop's settings");
        }

        return desktop.getGlobalScaleFactor();
    }
}
