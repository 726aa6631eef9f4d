// The scanner content's list and actions in-process, at a fixed size: empty states, the star zone, the
// favourites and custom folders files as the user changes them, export naming, Clear Log, the missing
// plug-ins, and every way off the blacklist.
#include "scanning/QuelvoraPluginDirectoryScanner.h"
#include "windows/QuelvoraPluginScannerContent.h"
#include "tests/scanning/WholeScanSupport.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "assets/ShapedTypeface.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <set>

using namespace quelvora::test;

namespace
{
    // Returns the first direct child of the type that also passes the test. An empty function
    // accepts any child of the type, and a search without a result throws, which fails the calling
    // test.
    template <typename ComponentType>
    ComponentType& child (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = {})
    {
        for (auto* c : parent.getChildren())
            if (auto* found = dynamic_cast<ComponentType*> (c); found != nullptr && (! matches || matches (*found)))
                return *found;

        throw std::runtime_error ("no such child");
    }

    juce::TextButton& buttonWithTip (juce::Component& content, const juce::String& tip)
    {
        return child<juce::TextButton> (content, [&] (auto& b) { return b.getTooltip() == tip; });
    }

    juce::ComboBox& typeFilter (juce::Component& content)
    {
        // The box is found by its component ID, which does not depend on its items or on the order
        // of the children.
        return child<juce::ComboBox> (content, [] (auto& b) { return b.getComponentID() == "plugin-scanner-type"; });
    }

    juce::Label& status (juce::Component& content) { return child<juce::Label> (content); }

    juce::Colour statusColour (juce::Component& content) { return status (content).findColour (juce::Label::textColourId); }

    juce::Colour role (QuelvoraDesign::ColourRole r) { return QuelvoraPluginUITheme::roleColour (r); }

    /** A left or right click at x in a row of the list. */
    juce::MouseEvent clickAt (juce::Component& target, float x, bool right = false)
    {
        const auto mods = right ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys();
        // The press and the event share one position, with a click count of one and no drag, so
        // this reads as a plain single click. The height is fixed at 10 because the tests vary x
        // alone.
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, juce::Time::getCurrentTime(), { x, 10.0f }, juce::Time::getCurrentTime(), 1, false };
    }

    /** Types into the search field; the field tells its listeners asynchronously. */
    void type (juce::TextEditor& search, const juce::String& text)
    {
        search.setText (text);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    /** Picks an item of a box; the box tells its listeners asynchronously. */
    void pick (juce::ComboBox& box, int id)
    {
        box.setSelectedId (id);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Line ends come back as they stand in the file, so a comparison tells "\r\n" from "\n".
    std::string bytesOf (const juce::File& file)
    {
        return file.loadFileAsString().toStdString();
    }

    class ScannerContentActions : public WholeScanTest
    {
    protected:
        std::unique_ptr<QuelvoraPluginScannerContent> makeContent()
        {
            auto content = std::make_unique<QuelvoraPluginScannerContent> (*scanner);
            // A new component has no size. Fixed bounds give the list a real row width, from which
            // the tests work out where to click.
            content->setSize (920, 650);
            return content;
        }
    };
}

TEST_F (ScannerContentActions, EmptyStatesFollowTheViewTheSearchAndTheFilter)
{
    auto content = makeContent();
    auto& search = child<juce::TextEditor> (*content);

    EXPECT_EQ (content->emptyStateMessage(), "No plug-ins yet. Choose Scan Plug-ins to find installed plug-ins.");

    type (search, "nothing like it");
    EXPECT_EQ (content->emptyStateMessage(), "No plug-ins match the current search or filter.");
    type (search, "  ");
    // Item 4 of the box is the Favourites filter. The search is down to blanks by now, so the
    // filter is what this step is about.
    pick (typeFilter (*content), 4);
    EXPECT_EQ (content->emptyStateMessage(), "No plug-ins match the current search or filter.") << "favourites, none chosen";

    liveCatalogue().addToBlacklist ("/opt/p/Crashy.vst3");
    buttonWithTip (*content, "Show plugins that failed scanning").triggerClick();
    // triggerClick posts a message instead of running the handler, so the view changes only once
    // the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    type (search, "nothing like it");
    EXPECT_EQ (content->getNumRows(), 0);
    // The blacklist does hold an entry here, but the search hides it. This view uses the same text
    // for both cases, unlike the plug-in view above.
    EXPECT_EQ (content->emptyStateMessage(), "No blacklisted plug-ins.");
    // The lower-case search finds "Crashy.vst3", so case does not matter.
    type (search, "crashy");
    EXPECT_EQ (content->getNumRows(), 1);
    EXPECT_EQ (content->emptyStateMessage(), "");
}

TEST_F (ScannerContentActions, TheStarZoneTogglesAFavouriteAndTheFileFollows)
{
    // Beta goes in before Alpha, so the row order that the clicks rely on has to come from
    // sorting.
    liveCatalogue().addType (plugin ("Beta", "/opt/p/Beta.vst3"));
    liveCatalogue().addType (plugin ("Alpha", "/opt/p/Alpha.vst3"));
    auto content = makeContent();
    const auto favourites = folders->favorites.getChildFile ("plugin_favorites.txt");
    auto& list = child<QuelvoraHoverListBox> (*content);
    const auto rowWidth = (float) list.getVisibleRowWidth();

    // Rows are sorted by name: Alpha, then Beta. A click left of the star zone only selects.
    content->listBoxItemClicked (0, clickAt (list, rowWidth - 40.0f));
    EXPECT_FALSE (favourites.exists());

    // The three clicks bracket the left edge of the star zone: 40 pixels from the row's right end
    // is outside, while 30 and 2 are inside.
    content->listBoxItemClicked (1, clickAt (list, rowWidth - 30.0f));
    content->listBoxItemClicked (0, clickAt (list, rowWidth - 2.0f));
    // Beta was starred first, yet Alpha comes first in the file, so the entries are written
    // sorted. They are separated by "\r\n" with nothing after the last one.
    EXPECT_EQ (bytesOf (favourites), "/opt/p/Alpha.vst3\r\n/opt/p/Beta.vst3");
    EXPECT_EQ (status (*content).getText(), "Added to favourites: Alpha");
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::success));

    // Another process edits the file; the next toggle starts from what it holds.
    ASSERT_TRUE (favourites.replaceWithText ("/opt/p/Alpha.vst3\r\n\r\nzeta::other::LV2"));
    content->listBoxItemClicked (0, clickAt (list, rowWidth - 2.0f));
    // The toggle takes Alpha out of what the file held. Beta, which the other process had removed,
    // does not return from memory, the blank line is dropped, and the identifier that is not in
    // the catalogue is kept.
    EXPECT_EQ (bytesOf (favourites), "zeta::other::LV2");
    EXPECT_EQ (status (*content).getText(), "Removed from favourites: Alpha");

    // The Favourites filter shows only favourites.
    pick (typeFilter (*content), 4);
    // The one favourite left, "zeta::other::LV2", is not in the catalogue, so there is no row for
    // it.
    EXPECT_EQ (content->getNumRows(), 0);

    // In the blacklist view the same click does nothing but select.
    liveCatalogue().addToBlacklist ("/opt/p/Gone.vst3");
    buttonWithTip (*content, "Show plugins that failed scanning").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (content->getNumRows(), 1);
    content->listBoxItemClicked (0, clickAt (list, rowWidth - 2.0f));
    // The click was inside the star zone, so an unchanged file shows that the view, and not the
    // position, made the difference.
    EXPECT_EQ (bytesOf (favourites), "zeta::other::LV2");
}

TEST_F (ScannerContentActions, FilesThatCannotBeWrittenAreReportedAndTheChangeStaysInMemory)
{
    liveCatalogue().addType (plugin ("Alpha", "/opt/p/Alpha.vst3"));
    auto content = makeContent();
    auto& list = child<QuelvoraHoverListBox> (*content);

    // A folder where each file should be: neither can be replaced.
    ASSERT_TRUE (folders->favorites.getChildFile ("plugin_favorites.txt").getChildFile ("x").createDirectory());
    // createDirectory also makes the missing parents, so one call leaves a folder that is not
    // empty. A plain delete cannot remove that, nor can a file be renamed over it, whereas an
    // empty folder might give way.
    ASSERT_TRUE (folders->pluginDatabase.getChildFile ("custom_folders.txt").getChildFile ("x").createDirectory());

    content->listBoxItemClicked (0, clickAt (list, (float) list.getVisibleRowWidth() - 2.0f));
    EXPECT_TRUE (status (*content).getText().contains ("could not be saved")) << status (*content).getText();
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::error));
    // The Favourites filter shows the row although nothing was saved, so it works from the set in
    // memory.
    pick (typeFilter (*content), 4);
    EXPECT_EQ (content->getNumRows(), 1) << "the favourite stays for this run";

    content->addCustomFolder (juce::File (juce::String (user.root().string())));
    EXPECT_TRUE (status (*content).getText().contains ("could not be saved")) << status (*content).getText();
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::error));
}

TEST_F (ScannerContentActions, CustomFoldersAreAddedAndRemovedInTheirFile)
{
    auto content = makeContent();
    const auto file = folders->pluginDatabase.getChildFile ("custom_folders.txt");
    const auto a = juce::File (juce::String ((user.root() / "a plugins").string()));
    const auto b = juce::File (juce::String ((user.root() / "b").string()));
    ASSERT_TRUE (a.createDirectory() && b.createDirectory());

    content->addCustomFolder (b);
    content->addCustomFolder (a);
    content->addCustomFolder (b);
    // Folders keep the order in which they were added, b before a, unlike the sorted favourites.
    // Adding b a second time makes no second line.
    EXPECT_EQ (bytesOf (file), (b.getFullPathName() + "\r\n" + a.getFullPathName()).toStdString());
    // The message names b and not a, so adding a folder that is already listed still reports it as
    // added. It shows just the last part of the path.
    EXPECT_EQ (status (*content).getText(), "Added custom scan folder: b");

    // Items count from 2000 over the menu's folder list; a default folder is not a custom one.
    content->handleOptionsResult (2001, { "/x/default", b.getFullPathName() });
    // Item 2001 less 2000 gives index 1, which is b in the list passed along with the result.
    EXPECT_EQ (status (*content).getText(), "Removed scan folder: b");
    // Index 0 is "/x/default", which is not in the file, so the file must still hold a alone
    // afterwards.
    content->handleOptionsResult (2000, { "/x/default", b.getFullPathName() });
    EXPECT_EQ (bytesOf (file), a.getFullPathName().toStdString());
}

TEST_F (ScannerContentActions, ExportEndsInTxtWithLineFeeds)
{
    // This record gives the report something to show, and the exports below are searched for its
    // name.
    scanner->records.record ("/opt/p/Alpha.vst3", QuelvoraPluginScanner::ScanStatus::valid, "fine", 3);
    auto content = makeContent();
    const auto folder = juce::File (juce::String (user.root().string()));

    struct Case { const char* chosen; const char* written; };
    // The cases cover another extension, which is replaced, an upper-case one, which is kept as
    // typed, and none at all, which gets ".txt" added.
    for (const auto& c : { Case { "r.log", "r.txt" }, Case { "R.TXT", "R.TXT" }, Case { "plain", "plain.txt" } })
    {
        content->exportReportTo (folder.getChildFile (c.chosen));
        const auto written = folder.getChildFile (c.written);
        ASSERT_TRUE (written.existsAsFile()) << c.chosen;
        EXPECT_FALSE (written.loadFileAsString().contains ("\r")) << c.chosen;
        EXPECT_TRUE (written.loadFileAsString().contains ("Alpha")) << c.chosen;
        EXPECT_EQ (status (*content).getText(), "Redacted scan report exported.");
    }

    // The file must exist under the corrected name alone, not under the chosen one as well.
    EXPECT_FALSE (folder.getChildFile ("r.log").exists());

    ASSERT_TRUE (folder.getChildFile ("blocker").replaceWithText ("a file, not a folder"));
    // The parent of this path is a regular file, so the report cannot be created there.
    content->exportReportTo (folder.getChildFile ("blocker").getChildFile ("r.txt"));
    EXPECT_EQ (status (*content).getText(), "Could not export the scan report.");
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::error));
}

TEST_F (ScannerContentActions, ClearLogSaysWhatHappened)
{
    auto content = makeContent();
    auto& clearLog = buttonWithTip (*content, "Clear the scan log");
    const auto log = quelvora::scan::reportFile (*scanner);

    ASSERT_TRUE (log.replaceWithText ("report"));
    clearLog.onClick();
    EXPECT_FALSE (log.exists());
    EXPECT_EQ (status (*content).getText(), "Redacted scan log cleared.");
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::success));

    // The file is already gone, so this click has nothing to delete. That is a warning, distinct
    // from both success and failure.
    clearLog.onClick();
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::warning)) << status (*content).getText();

    // A folder with something in it where the log should be cannot be deleted.
    ASSERT_TRUE (log.createDirectory() && log.getChildFile ("inside").replaceWithText ("x"));
    clearLog.onClick();
    EXPECT_EQ (status (*content).getText(), "Could not clear the scan log.");
    EXPECT_EQ (statusColour (*content), role (QuelvoraDesign::error));
}

TEST_F (ScannerContentActions, MissingPluginsAreCountedAndRemoved)
{
    // A folder is enough for the entry to count as present, since a VST3 plug-in can be a bundle
    // folder.
    const auto present = juce::File (juce::String ((user.root() / "Here.vst3").string()));
    ASSERT_TRUE (present.createDirectory());
    liveCatalogue().addType (plugin ("Here", present.getFullPathName()));
    liveCatalogue().addType (plugin ("Gone", "/nowhere/Gone.vst3"));
    // This identifier is a URI and not a path. No file of that name exists, yet the entry must not
    // be taken for a missing plug-in.
    liveCatalogue().addType (plugin ("Amp", "urn:example:amp"));
    auto content = makeContent();

    content->handleOptionsResult (4, {});
    EXPECT_EQ (status (*content).getText(), "Removed 1 missing plug-ins.");
    // Of the three entries, the one under "/nowhere" goes and two stay. The visible rows and the
    // scanner's own count must agree on that.
    EXPECT_EQ (content->getNumRows(), 2);
    EXPECT_EQ (scanner->numPlugins(), 2);

    // A second run finds nothing more to remove and still reports its count.
    content->handleOptionsResult (4, {});
    EXPECT_EQ (status (*content).getText(), "Removed 0 missing plug-ins.");
}

TEST_F (ScannerContentActions, EveryWayOffTheBlacklistAlsoLeavesThePedal)
{
    // Plug-ins are also quarantined through this file. A path taken off the blacklist but left in
    // here could therefore end up there again.
    const auto pedal = quelvora::scan::pedalFile (*scanner);
    const juce::StringArray paths { "/opt/p/One.vst3", "/opt/p/Two.vst3", "/opt/p/Three.vst3", "/opt/p/Four.vst3" };

    auto content = makeContent();

    // Row menu "Remove from Blacklist / Enable", and the Options menu's "Clear blacklist".
    for (const auto& [how, off] : { std::pair { "row menu", juce::StringArray { paths[0] } },
                                    std::pair { "clear blacklist", paths } })
    {
        // Both lists are filled again for each way, because the first pass has already taken One
        // out of them.
        for (const auto& p : paths)
            liveCatalogue().addToBlacklist (p);

        ASSERT_TRUE (pedal.replaceWithText (paths.joinIntoString ("\n") + "\n"));

        // The number of paths expected to go picks the action: one path means the row menu, all
        // four mean clearing the blacklist.
        if (off.size() == 1)
            content->handleRowResult (1, off[0], {});
        else
            content->handleOptionsResult (5, {});

        for (const auto& p : off)
        {
            // The blacklist and the pedal file are checked separately, as a path could leave one
            // and stay in the other.
            EXPECT_FALSE (scanner->blacklistedFiles().contains (p)) << how;
            EXPECT_FALSE (QuelvoraPluginDirectoryScanner::readPedal (pedal).contains (p)) << how;
        }
    }

    EXPECT_EQ (status (*content).getText(), "Blacklist cleared. Scan again to retry those plug-ins.");
}

TEST_F (ScannerContentActions, ALongFooterLabelIsDrawnWholeOnTwoLines)
{
    auto content = makeContent();
    // The button is looked up by its caption, so this has to happen before the longer text
    // replaces it.
    auto& retry = child<juce::TextButton> (*content, [] (auto& b) { return b.getButtonText() == "Retry Selected"; });
    // The literal is split before "fen" because f and e are hex digits and would otherwise be read
    // as part of the escape "\xbc".
    retry.setButtonText (juce::String::fromUTF8 ("Ausgew\xc3\xa4hlte erneut pr\xc3\xbc" "fen"));

    RecordingGraphicsContext context;
    juce::Graphics g (context);
    retry.paintEntireComponent (g, false);

    const auto glyphs = context.callsOf (RecordedCall::Kind::drawGlyph);
    std::set<float> baselines;
    for (const auto& glyph : glyphs)
        baselines.insert (std::round (glyph.transform.getTranslationY()));

    // The three words have 11, 6 and 6 letters, which makes 23. The spaces are not among the
    // glyphs, and an ellipsis or a lost letter would change the number.
    EXPECT_EQ (glyphs.size(), 23u) << "every letter, no ellipsis, at width " << retry.getWidth();
    EXPECT_EQ (baselines.size(), 2u);
}

TEST_F (ScannerContentActions, APluginNameOfLatinAndArabicIsDrawnWholeAndAnArabicOneFromTheRight)
{
    // "Reverb صدى" reads from the left; "صدى Reverb" from the right, so it starts at the right of the
    // name column.
    const auto mixed = juce::String::fromUTF8 ("Reverb \xd8\xb5\xd8\xaf\xd9\x89");
    const auto arabicFirst = juce::String::fromUTF8 ("\xd8\xb5\xd8\xaf\xd9\x89 Reverb");
    liveCatalogue().addType (plugin (mixed, "/opt/p/Mixed.vst3"));
    liveCatalogue().addType (plugin (arabicFirst, "/opt/p/ArabicFirst.vst3"));
    auto content = makeContent();
    ASSERT_EQ (content->getNumRows(), 2);

    constexpr int width = 700, height = QuelvoraPluginScannerContent::rowHeight;
    // For a width of 700, 1400 / 3 is 466 in whole numbers, less 60 is 406, and the left offset of
    // 52 puts the end of the column at 458.
    const auto nameColumnEnd = 52.0f + (float) ((2 * width) / 3 - 60);
    std::vector<float> rightEnds;

    for (int row = 0; row < 2; ++row)
    {
        RecordingGraphicsContext context;
        {
            // The inner scope ends the Graphics object before the recorded calls are read.
            juce::Graphics g (context);
            content->paintListBoxItem (row, g, width, height, false);
        }

        // The name is the first text of the row, in its bold font.
        const auto glyphs = context.callsOf (RecordedCall::Kind::drawGlyph);
        ASSERT_FALSE (glyphs.empty());
        const auto nameFont = glyphs.front().font;
        // The typeface has to be the shaping one, since that class can tell which font glyphs lie
        // behind a drawn glyph.
        auto* shaped = dynamic_cast<quelvora::assets::ShapedTypeface*> (nameFont.getTypefacePtr().get());
        ASSERT_NE (shaped, nullptr);

        int arabic = 0, latin = 0;
        float right = 0.0f;

        for (const auto& glyph : glyphs)
        {
            // Text in other fonts belongs to the rest of the row, and the empty glyph draws
            // nothing, so neither may count as a letter of the name.
            if (glyph.font != nameFont || glyph.glyph == quelvora::assets::ShapedTypeface::emptyGlyph)
                continue;

            const auto source = shaped->describeGlyph (glyph.glyph);
            // Letters from the embedded font are counted as Latin and those from elsewhere as
            // Arabic.
            ++(source.embedded ? latin : arabic);
            // This is where the rightmost glyph starts, not where it ends, so the later comparison
            // leaves room for the width of a letter.
            right = std::max (right, glyph.transform.getTranslationX());

            // Glyph index 0 is the box a font shows for a character it lacks.
            for (const auto index : source.glyphs)
                EXPECT_NE (index, 0u) << "a missing-glyph box in row " << row;
        }

        // "Reverb" has six letters and the Arabic word three, in whichever order the name puts
        // them.
        EXPECT_EQ (latin, 6) << row;
        EXPECT_EQ (arabic, 3) << row;
        rightEnds.push_back (right);
    }

    // Both read "Reverb صدى" on screen; the one that reads from the right ends at the column's end.
    std::sort (rightEnds.begin(), rightEnds.end());
    // With the column ending at 458, the name reading from the left must end before 398 and the
    // other one must reach beyond 438.
    EXPECT_LT (rightEnds.front(), nameColumnEnd - 60.0f) << "the name that reads from the left starts at the left";
    EXPECT_GT (rightEnds.back(), nameColumnEnd - 20.0f) << "the name that reads from the right starts at the right";
}
