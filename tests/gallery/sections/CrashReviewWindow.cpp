// The crash review window's content at its opening size, left to right and mirrored for "arabic", at
// half scale.
#include "tests/gallery/DesignGallery.h"

#include "windows/CrashReportConsent.h"

namespace
{
    using quelvora::gallery::cell;

    juce::var examplePayload()
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("app_version", "1.2.0.1");
        object->setProperty ("fault_module", "Unknown");
        object->setProperty ("exception_code", "Signal-11");
        object->setProperty ("log", "QUELVORA CRASH REPORT\nApp: Quelvora 1.2.0.1 | workspace-release | 20261107-workspace\n"
                                    "Process: Quelvora Plugin Scanner\nOccurred epoch: 1700000000\nException Code: Signal-11\n"
                                    "Fault Module: Unknown\n\n--- Recent session log ---\n[STARTUP] <USER_HOME>/Music opened\n");
        // The var holds the object by reference count, so release hands it over; if the unique_ptr
        // kept it as well, it would be deleted twice.
        return juce::var (object.release());
    }

    void drawContent (juce::Graphics& g, juce::Rectangle<int> area, bool rightToLeft)
    {
        quelvora::CrashConsentContent content (examplePayload(), rightToLeft);
        content.setSize (quelvora::CrashConsentContent::initialWidth, quelvora::CrashConsentContent::initialHeight);

        // The clip is set while area still has the caller's coordinates. After setOrigin the same
        // rectangle would be shifted by its own position. The saved state undoes clip, origin and
        // scale on return, so the second drawing starts afresh.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        g.setOrigin (area.getTopLeft());
        // One factor, taken from the widths, serves both axes and keeps the proportions; whatever
        // is then taller than area is cut off by the clip.
        g.addTransform (juce::AffineTransform::scale ((float) area.getWidth() / (float) content.getWidth()));
        content.paintEntireComponent (g, false);
    }

    void drawReview (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto row = area;
        drawContent (g, cell (g, row, 420, "left to right").reduced (5), false);
        drawContent (g, cell (g, row, 420, "arabic: mirrored").reduced (5), true);
    }

    const quelvora::gallery::Section review { 3000, "Crash review window", 420, drawReview };
}
