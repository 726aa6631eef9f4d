// The window backdrops of the main look-and-feel: the aurora field over a dialog fill and the workspace
// backdrop of file-chooser dialogs, in the column's theme and in theme 5; and a file chooser's browser
// with its search, sort and type toolbar, dressed by the main look-and-feel.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

namespace
{
    using quelvora::gallery::cell;

    void drawBackdropPair (juce::Graphics& g, juce::Rectangle<int>& row, const juce::String& theme)
    {
        QuelvoraLookAndFeel lookAndFeel;
        juce::ResizableWindow window ("aurora", false);

        const auto aurora = cell (g, row, 185, "aurora, " + theme).reduced (8);
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (aurora.getPosition());
            g.reduceClipRegion (aurora.withZeroOrigin());
            lookAndFeel.fillResizableWindowBackground (g, aurora.getWidth(), aurora.getHeight(), {}, window);
        }

        const auto workspace = cell (g, row, 185, "workspace, " + theme).reduced (8);
        QuelvoraDesign::drawWorkspaceBackdrop (g, workspace.toFloat(), 6.0f, 1.0f, 0.0);
    }

    void drawBackdrops (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto row = area;
        auto& manager = ThemeManager::instance();
        drawBackdropPair (g, row, "theme " + juce::String (manager.current));

        // Theme 5 beside the column's own (the gallery puts the column's theme back afterwards).
        manager.setCurrentThemeByIndex (5, false);
        drawBackdropPair (g, row, "theme 5");
    }

    /** A folder of a few files to browse, made once per run. */
    juce::File browsedFolder()
    {
        static const auto folder = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelvora-gallery-browser");
            f.createDirectory();
            for (const auto* name : { "Final MIX.wav", "track9.wav", "track10.wav", "notes.txt", "song.mid", "set.quelvora" })
                f.getChildFile (name).replaceWithText (juce::String::repeatedString ("x", 1000));
            f.getChildFile ("Drums").createDirectory();
            f.getChildFile ("Mixes").createDirectory();
            return f;
        }();
        return folder;
    }

    void drawFileChooser (juce::Graphics& g, juce::Rectangle<int> area)
    {
        QuelvoraLookAndFeel lookAndFeel;
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            browsedFolder(), nullptr, nullptr);
        browser.setLookAndFeel (&lookAndFeel);
        browser.setSize (std::min (area.getWidth(), 760), area.getHeight());

        // Let the folder scan fill the list.
        for (int i = 0; i < 50 && browser.getDisplayComponent()->directoryContentsList.isStillLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (area.getPosition());
            g.reduceClipRegion (browser.getLocalBounds());
            lookAndFeel.fillResizableWindowBackground (g, browser.getWidth(), browser.getHeight(), {},
                                                       *std::make_unique<juce::ResizableWindow> ("browser", false));
            browser.paintEntireComponent (g, false);
        }

        browser.setLookAndFeel (nullptr);
    }

    const quelvora::gallery::Section backdrops { 2600, "Backdrops: aurora and workspace", 200, drawBackdrops };
    const quelvora::gallery::Section fileChooser { 2610, "File chooser under the main look-and-feel", 360, drawFileChooser };
}
