// The CLAP plug-in's X11 editor in a small harness window under Xvfb: the window the plug-in creates
// is embedded, mapped and kept at the plug-in's size, and it is destroyed once, by whoever still owns it.
#include "clap_host/ClapEditor.h"
#include "clap_host/PluginInstance.h"
#include "tests/clap_host/EditorFixtures.h"
#include "tests/support/PngFile.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using quelvora::clap_host::Editor;
using quelvora::clap_host::PluginInstance;
using namespace quelvora::test;

namespace
{
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The framework installs its forgiving X error handler only in a standalone application; without
        it, an error from a request that expects a window manager (there is none under Xvfb) would end
        the test program. */
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    /** A window of the test program holding one plug-in's editor, which it follows in size. */
    class HarnessWindow : public juce::Component
    {
    public:
        explicit HarnessWindow (const std::string& pluginId) : instance (editorInstance (pluginId))
        {
            XSetErrorHandler (ignoreXError);

            if (instance != nullptr)
                openEditor();
        }

        ~HarnessWindow() override
        {
            deleteEditor();
            removeFromDesktop();
        }

        void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }

        void deleteEditor()
        {
            delete editor;
            editor = nullptr;
        }

        /** The instance's editor, shown in this window (which appears with the first one). */
        void openEditor()
        {
            editor = dynamic_cast<Editor*> (instance->createEditorIfNeeded());

            if (editor == nullptr)
                return;

            addAndMakeVisible (editor);
            setBounds (editor->getBounds().withPosition (100, 80));

            if (! isOnDesktop())
                addToDesktop (juce::ComponentPeer::windowIsTemporary);

            setVisible (true);
            pumpMessages (300);
        }

        std::unique_ptr<PluginInstance> instance;
        Editor* editor = nullptr;
    };

    /** The colour of one point of the screen, as 0xRRGGBB. */
    unsigned long screenColourAt (juce::Point<int> point)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return 0xffffffff;

        unsigned long colour = 0xffffffff;

        if (auto* image = XGetImage (display, DefaultRootWindow (display), point.x, point.y, 1, 1, AllPlanes, ZPixmap))
        {
            colour = XGetPixel (image, 0, 0) & 0xffffff;
            XDestroyImage (image);
        }

        XCloseDisplay (display);
        return colour;
    }

    /** With QUELVORA_SCREENSHOT_DIR set, writes the screen's area as "<name>.png" there, to look at. */
    void saveScreenshotWhenAsked (juce::Rectangle<int> area, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("QUELVORA_SCREENSHOT_DIR", {});
        auto* display = folder.isNotEmpty() ? XOpenDisplay (nullptr) : nullptr;

        if (display == nullptr)
            return;

        if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                     (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            const auto picture = opaqueImage (area.getWidth(), area.getHeight(),
                                              [image] (int x, int y) { return (juce::uint32) XGetPixel (image, x, y); });
            XDestroyImage (image);
            writePng (picture, juce::File (folder).getChildFile (name + ".png"));
        }

        XCloseDisplay (display);
    }

    /** The GUI calls the plug-in received up to and including its show. */
    std::vector<std::string> guiCallsUntilShown (const FixtureCallLog& calls)
    {
        std::vector<std::string> result;

        for (const auto& line : calls.linesStartingWith ("editor gui-"))
        {
            if (line.rfind ("editor gui-is-api-supported", 0) == 0)
                continue;

            result.push_back (line);

            if (line == "editor gui-show")
                break;
        }

        return result;
    }
}

TEST (ClapEditor, IsCreatedForX11ThenAttachedWithTheHostWindowAndShown)
{
    FixtureCallLog calls;
    HarnessWindow harness ("org.quelvora.test.editor");
    ASSERT_NE (harness.editor, nullptr);

    // The scale goes to the plug-in before its size is read, at creation and again once attached.
    EXPECT_EQ (guiCallsUntilShown (calls), (std::vector<std::string> { "editor gui-create x11 0", "editor gui-set-scale 1",
                                                                       "editor gui-set-parent x11 non-zero",
                                                                       "editor gui-set-scale 1", "editor gui-show" }));
    EXPECT_TRUE (harness.editor->pluginWindowAttached);
    EXPECT_EQ (harness.editor->getWidth(), 800);
    EXPECT_EQ (harness.editor->getHeight(), 600);
}

TEST (ClapEditor, ThePluginsWindowShowsItsColourInsideTheEditorWhateverItsEmbedInfoAsks)
{
    struct Case
    {
        const char* pluginId;
        unsigned long colour;
    };

    // The first leaves XEMBED_MAPPED out of its _XEMBED_INFO, the second sets it.
    for (const auto& c : { Case { "org.quelvora.test.editor", 0x20c040 }, Case { "org.quelvora.test.editor-resizable", 0x3050e0 } })
    {
        SCOPED_TRACE (c.pluginId);
        HarnessWindow harness (c.pluginId);
        ASSERT_NE (harness.editor, nullptr);

        const auto area = harness.editor->getScreenBounds();
        saveScreenshotWhenAsked (harness.getScreenBounds().expanded (20), c.pluginId);

        for (const auto& point : { area.getCentre(), area.getTopLeft() + juce::Point<int> (4, 4),
                                   area.getBottomRight() - juce::Point<int> (5, 5) })
            EXPECT_EQ (screenColourAt (point), c.colour) << point.toString();
    }
}

TEST (ClapEditor, AUserResizeSnapsBackOrIsAdjustedByThePlugin)
{
    struct Case
    {
        const char* pluginId;
        int requestedWidth, requestedHeight;
        int expectedWidth, expectedHeight;
        const char* setSize;   // the call the plug-in receives, or null
    };

    const Case cases[] = {
        { "org.quelvora.test.editor", 500, 500, 800, 600, nullptr },
        { "org.quelvora.test.editor-resizable", 410, 300, 416, 304, "editor gui-set-size 416 304" },
        { "org.quelvora.test.editor-resizable", 480, 320, 480, 320, "editor gui-set-size 480 320" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.pluginId) + " " + std::to_string (c.requestedWidth));
        FixtureCallLog calls;
        HarnessWindow harness (c.pluginId);
        ASSERT_NE (harness.editor, nullptr);

        const auto before = calls.linesStartingWith ("editor gui-set-size").size();
        harness.editor->setSize (c.requestedWidth, c.requestedHeight);
        pumpMessages (100);
        auto setSizes = calls.linesStartingWith ("editor gui-set-size");
        setSizes.erase (setSizes.begin(), setSizes.begin() + (long) before);

        EXPECT_EQ (harness.editor->getWidth(), c.expectedWidth);
        EXPECT_EQ (harness.editor->getHeight(), c.expectedHeight);
        EXPECT_EQ (setSizes, c.setSize != nullptr ? std::vector<std::string> { c.setSize } : std::vector<std::string> {});

        // The plug-in's window follows, so its colour reaches the new corner.
        if (c.setSize != nullptr)
        {
            EXPECT_EQ (screenColourAt (harness.editor->getScreenBounds().getBottomRight() - juce::Point<int> (3, 3)), 0x3050e0u);
        }
    }
}

TEST (ClapEditor, AResizeThePluginAsksForIsAppliedAtOnceOnTheMessageThreadAndByTheTimerFromElsewhere)
{
    HarnessWindow harness ("org.quelvora.test.editor");
    ASSERT_NE (harness.editor, nullptr);

    EXPECT_FALSE (pluginCallsHost ("resize", 0, 300));
    EXPECT_TRUE (pluginCallsHost ("resize", 320, 240));
    EXPECT_EQ (harness.editor->getBounds().getWidth(), 320);
    EXPECT_EQ (harness.editor->getBounds().getHeight(), 240);

    EXPECT_TRUE (onOtherThread ([] { return pluginCallsHost ("resize", 640, 480); }));
    EXPECT_EQ (harness.editor->getWidth(), 320);
    harness.instance->timerCallback();
    EXPECT_EQ (harness.editor->getWidth(), 640);
    EXPECT_EQ (harness.editor->getHeight(), 480);

    // A 0 side recorded from elsewhere never reaches the editor.
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("resize", 0, 300); }));
    harness.instance->timerCallback();
    EXPECT_EQ (harness.editor->getWidth(), 640);
}

TEST (ClapEditor, ThePluginsGuiIsDestroyedOnceWhetherTheHostOrThePluginClosesItsWindow)
{
    for (const auto reportedClosed : { false, true })
    {
        SCOPED_TRACE (reportedClosed ? "closed by the plug-in" : "closed by the host");
        FixtureCallLog calls;
        HarnessWindow harness ("org.quelvora.test.editor");
        ASSERT_NE (harness.editor, nullptr);

        if (reportedClosed)
        {
            // CLAP wants a destroyed window answered with destroy; the editor stays, black.
            pluginClosesItsWindow();
            EXPECT_EQ (calls.count ("editor gui-destroy"), 0);
            harness.instance->timerCallback();
            EXPECT_FALSE (harness.editor->pluginGuiCreated);
            EXPECT_EQ (calls.count ("editor gui-destroy"), 1);
            harness.instance->timerCallback();
        }

        harness.deleteEditor();
        EXPECT_EQ (calls.count ("editor gui-destroy"), 1);
        EXPECT_EQ (harness.instance->getActiveEditor(), nullptr);
    }
}

TEST (ClapEditor, APluginThatClosedItsOwnWindowOpensItsEditorAgain)
{
    // The closed report is served while the editor is open, or comes too late for it: the editor went
    // first (destroying the GUI itself), and the report must then not reach the next editor.
    for (const auto servedBeforeTheEditorGoes : { true, false })
    {
        SCOPED_TRACE (servedBeforeTheEditorGoes ? "served while open" : "served after the editor went");
        FixtureCallLog calls;
        HarnessWindow harness ("org.quelvora.test.editor");
        ASSERT_NE (harness.editor, nullptr);

        pluginClosesItsWindow();

        if (servedBeforeTheEditorGoes)
            harness.instance->timerCallback();

        harness.deleteEditor();
        harness.openEditor();
        ASSERT_NE (harness.editor, nullptr);
        harness.instance->timerCallback();

        EXPECT_EQ (calls.count ("editor gui-create"), 2);
        EXPECT_EQ (calls.count ("editor gui-create-refused-while-created"), 0);
        EXPECT_EQ (calls.count ("editor gui-destroy"), 1);
        EXPECT_TRUE (harness.editor->pluginGuiCreated);
        EXPECT_TRUE (harness.editor->pluginWindowAttached);
        EXPECT_EQ (screenColourAt (harness.editor->getScreenBounds().getCentre()), 0x20c040u);

        harness.deleteEditor();
        EXPECT_EQ (calls.count ("editor gui-destroy"), 2);
    }
}

TEST (ClapEditor, APluginWithoutSetScaleIsNeverAskedToScale)
{
    FixtureCallLog calls;
    HarnessWindow harness ("org.quelvora.test.editor-no-scale");
    ASSERT_NE (harness.editor, nullptr);

    EXPECT_TRUE (calls.linesStartingWith ("editor gui-set-scale").empty());
    EXPECT_EQ (harness.editor->getWidth(), 300);
    EXPECT_EQ (screenColourAt (harness.editor->getScreenBounds().getCentre()), 0xe08020u);
}

TEST (ClapEditor, NoEditorWithoutAGuiOrWhenThePluginRefusesToCreateIt)
{
    struct Case
    {
        const char* pluginId;
        bool hasEditor;
    };

    for (const auto& c : { Case { "org.quelvora.test.editor-refuses", true }, Case { "org.quelvora.test.editor-none", false } })
    {
        SCOPED_TRACE (c.pluginId);
        FixtureCallLog calls;
        auto instance = editorInstance (c.pluginId);
        ASSERT_NE (instance, nullptr);

        EXPECT_EQ (instance->hasEditor(), c.hasEditor);
        EXPECT_EQ (instance->createEditorIfNeeded(), nullptr);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        EXPECT_EQ (calls.count ("editor gui-destroy"), 0);

        // The framework holds hasEditor to agree with what createEditor gave, and the plug-in is not
        // asked for a window again.
        EXPECT_FALSE (instance->hasEditor());
        EXPECT_EQ (instance->createEditorIfNeeded(), nullptr);
        EXPECT_EQ (calls.count ("editor gui-create"), c.hasEditor ? 1 : 0);
    }
}

TEST (ClapEditor, ScaleChangesReachThePluginAndTheEditorFollowsItsSize)
{
    FixtureCallLog calls;
    HarnessWindow harness ("org.quelvora.test.editor");
    ASSERT_NE (harness.editor, nullptr);

    harness.editor->displayScaleChanged (2.0f);
    EXPECT_EQ (calls.linesStartingWith ("editor gui-set-scale").back(), "editor gui-set-scale 2");
    EXPECT_EQ (harness.editor->getWidth(), 400);
    EXPECT_EQ (harness.editor->getHeight(), 300);

    // A 15 x 15 report becomes 8 x 8 when the plug-in reports it, 10 x 10 where its size is read.
    harness.editor->applyPluginSize (15, 15);
    EXPECT_EQ (harness.editor->getWidth(), 8);
    EXPECT_EQ (harness.editor->getHeight(), 8);
}

TEST (ClapEditor, ARefusedAttachIsLoggedLeavesTheEditorAndIsTriedAgainAtEachVisibilityChange)
{
    CapturedLog log;
    FixtureCallLog calls;
    HarnessWindow harness ("org.quelvora.test.editor-no-parent");
    ASSERT_NE (harness.editor, nullptr);

    EXPECT_FALSE (harness.editor->pluginWindowAttached);
    EXPECT_EQ (log.lines(), std::vector<std::string> { "[CLAP] Editor could not attach its editor" });

    harness.setVisible (false);
    harness.setVisible (true);
    pumpMessages (100);
    EXPECT_EQ (calls.count ("editor gui-set-parent"), 3);
    EXPECT_EQ (log.lines().size(), 3u);
    EXPECT_EQ (calls.count ("editor gui-show"), 0);
    EXPECT_EQ (harness.editor->getWidth(), 300);
}
