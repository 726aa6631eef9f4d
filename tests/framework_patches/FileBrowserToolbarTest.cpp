// The file browser's search box, sort and type menus and Refresh button, over a folder of the test's own.
#include "tests/support/WindowTestSupport.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quelvora::test;

namespace
{
    /** A folder of two sub-folders and files of known sizes and times, removed on destruction. */
    class BrowsedFolder
    {
    public:
        // Makes nine entries: seven files and two sub-folders. The ages run from 1 to 7 hours
        // without a repeat, so the time orders of the files have no ties. The sizes have one tie
        // on purpose: Final MIX.wav and a.WAV are both 200 bytes, which the size order must settle
        // by name.
        BrowsedFolder()
            : path (makeTemporaryFolder ("quelvora-browser"))
        {
            // name, size in bytes, age in hours
            const struct { const char* name; int size; int age; } files[] = {
                { "track9.wav", 300, 5 }, { "track10.wav", 100, 1 }, { "Final MIX.wav", 200, 3 },
                { "notes.txt", 400, 2 }, { "a.WAV", 200, 4 }, { "README", 50, 6 }, { "song.mid", 10, 7 }
            };

            for (const auto& f : files)
            {
                // The temporary stream is destroyed at the end of this statement, so the file is
                // written and closed before its time is set. A stream still open here would flush
                // later and reset the time to now.
                std::ofstream (path / f.name) << std::string ((size_t) f.size, 'x');
                file (f.name).setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (f.age));
            }

            // Both folders get one time, so the time orders fall back to their names.
            const auto folderTime = juce::Time::getCurrentTime() - juce::RelativeTime::hours (10);

            for (const auto* name : { "Drums", "Mixes" })
            {
                std::filesystem::create_directory (path / name);
                file (name).setLastModificationTime (folderTime);
            }
        }

        ~BrowsedFolder()
        {
            // The overload with an error code does not throw. An exception leaving a destructor
            // would end the test program.
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }

        juce::File folder() const { return juce::File (path.string()); }
        juce::File file (const char* name) const { return folder().getChildFile (name); }

    private:
        std::filesystem::path path;
    };

    // Pointers to the browser's own children, not owned here; they are good only while that
    // browser lives.
    struct Toolbar
    {
        juce::TextEditor* search;
        juce::ComboBox* sort;
        juce::ComboBox* type;
        juce::Button* refresh;
    };

    Toolbar toolbarOf (juce::FileBrowserComponent& browser)
    {
        // All pointers start as null and stay so if no child matches or a match has another type,
        // since dynamic_cast then gives null as well. A missing control can therefore be tested
        // for.
        Toolbar t {};
        for (auto* child : browser.getChildren())
        {
            if (child->getComponentID() == "quelvora-file-search") t.search = dynamic_cast<juce::TextEditor*> (child);
            if (child->getComponentID() == "quelvora-file-sort")   t.sort = dynamic_cast<juce::ComboBox*> (child);
            if (child->getComponentID() == "quelvora-file-type")   t.type = dynamic_cast<juce::ComboBox*> (child);
            if (child->getName() == "Refresh")                     t.refresh = dynamic_cast<juce::Button*> (child);
        }
        return t;
    }

    // The list belongs to the browser and is reached through its view, so the reference must not
    // outlive the browser.
    juce::DirectoryContentsList& listOf (juce::FileBrowserComponent& browser)
    {
        return browser.getDisplayComponent()->directoryContentsList;
    }

    /** The names the browser lists, once its folder scan has finished. */
    juce::StringArray listed (juce::FileBrowserComponent& browser)
    {
        auto& list = listOf (browser);
        // The folder is scanned in the background while the message loop runs. The result of the
        // wait is not used: if it gives up, the names found so far are returned and the caller's
        // comparison fails.
        runLoopUntil ([&] { return ! list.isStillLoading(); });
        // Another 20 ms of the loop delivers messages still queued when the scan ended. Timing
        // checks in the tests must count this as part of the elapsed time.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        juce::StringArray names;
        for (int i = 0; i < list.getNumFiles(); ++i)
            names.add (list.getFile (i).getFileName());
        return names;
    }

    // Builds the expected list in the type that listed() returns. Comparing two of them is
    // sensitive to both order and case.
    juce::StringArray names (std::initializer_list<const char*> items)
    {
        juce::StringArray result;
        for (auto* item : items)
            result.add (item);
        return result;
    }

    constexpr int fileBrowser = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // Without canSelectFiles the browser lists sub-folders alone, so its search applies to them
    // and its type menu is disabled.
    constexpr int folderBrowser = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
}

TEST (FileBrowserToolbar, ListsFoldersFirstInNaturalOrder)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);

    // Natural order compares runs of digits as numbers and ignores case: track9 comes before
    // track10, and a.WAV before Final MIX.wav. Plain character order would reverse both pairs.
    EXPECT_EQ (listed (browser), names ({ "Drums", "Mixes", "a.WAV", "Final MIX.wav", "notes.txt", "README", "song.mid",
                                          "track9.wav", "track10.wav" }));

    const auto toolbar = toolbarOf (browser);
    // These must be fatal checks, because the lines below dereference the pointers.
    ASSERT_NE (toolbar.search, nullptr);
    ASSERT_NE (toolbar.sort, nullptr);
    ASSERT_NE (toolbar.type, nullptr);
    ASSERT_NE (toolbar.refresh, nullptr);
    EXPECT_EQ (toolbar.search->getTextToShowWhenEmpty(), "Search files in this folder");
    EXPECT_EQ (toolbar.sort->getSelectedId(), 1);
    EXPECT_EQ (toolbar.type->getSelectedId(), 1);
    EXPECT_TRUE (toolbar.type->isEnabled());
}

TEST (FileBrowserToolbar, EverySortOrderKeepsFoldersFirst)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);
    const auto toolbar = toolbarOf (browser);

    // Item 1 is the default order, covered by the test above. Item 2 reverses the names inside
    // both groups. Items 3 and 4 are newest and oldest first: ages 1, 2, 3 hours begin track10,
    // notes, Final MIX, while the folders, equal in age, stay A-Z in both directions. Item 5 is
    // largest first: 400, 300, 200, 200, 100, 50, 10.
    const struct { int id; juce::StringArray expected; } orders[] = {
        { 2, names ({ "Mixes", "Drums", "track10.wav", "track9.wav", "song.mid", "README", "notes.txt", "Final MIX.wav", "a.WAV" }) },
        { 3, names ({ "Drums", "Mixes", "track10.wav", "notes.txt", "Final MIX.wav", "a.WAV", "track9.wav", "README", "song.mid" }) },
        { 4, names ({ "Drums", "Mixes", "song.mid", "README", "track9.wav", "a.WAV", "Final MIX.wav", "notes.txt", "track10.wav" }) },
        // Equal sizes fall back to A-Z by name.
        { 5, names ({ "Drums", "Mixes", "notes.txt", "track9.wav", "a.WAV", "Final MIX.wav", "track10.wav", "README", "song.mid" }) },
        // By extension, ignoring case (a.WAV beside the .wav files); a name without one sorts by its whole name.
        { 6, names ({ "Drums", "Mixes", "song.mid", "README", "notes.txt", "a.WAV", "Final MIX.wav", "track9.wav", "track10.wav" }) },
    };

    for (const auto& order : orders)
    {
        // The synchronous notification runs the menu's handler before returning. With a queued
        // one, listed() could find nothing loading and return the previous order.
        toolbar.sort->setSelectedId (order.id, juce::sendNotificationSync);
        EXPECT_EQ (listed (browser), order.expected) << "sort menu item " << order.id;
    }
}

TEST (FileBrowserToolbar, SearchRebuildsTheListOnceAfterTheLastKeyAndFoldersStayInAFileBrowser)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);
    const auto toolbar = toolbarOf (browser);
    // Taken before any typing, as the reference for both the pending and the cleared search.
    const auto everything = listed (browser);

    // Passing true sends the text change message, as typing would; without it the browser would
    // not learn of the new text.
    toolbar.search->setText ("m", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    toolbar.search->setText ("mi", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    toolbar.search->setText ("mix", true);

    // 100 ms after the last key the list is as it was: the two earlier keys were superseded.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // By now the first key is over 300 ms old and the second over 200 ms. If each key had kept its
    // own delay, one of them would already have filtered the list.
    EXPECT_EQ (listed (browser), everything);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // About 270 ms have passed since the last key: 100, then 20 inside listed(), then 150. The
    // delay has to end within that time. Drums does not contain the search text but stays, because
    // here the search applies to files.
    EXPECT_EQ (listed (browser), names ({ "Drums", "Mixes", "Final MIX.wav" }));

    // Escape empties the box, and the list comes back unfiltered after the same delay.
    toolbar.search->onEscapeKey();
    // The box is empty at once, whereas the list still has to wait for the delay.
    EXPECT_TRUE (toolbar.search->isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (listed (browser), everything);
}

TEST (FileBrowserToolbar, AFolderBrowserSearchesFolderNames)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (folderBrowser, folder.folder(), nullptr, nullptr);
    const auto toolbar = toolbarOf (browser);

    EXPECT_EQ (toolbar.search->getTextToShowWhenEmpty(), "Search folders");
    EXPECT_FALSE (toolbar.type->isEnabled());

    toolbar.search->setText ("mix", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    // Drums is filtered out here, unlike in a file browser.
    EXPECT_EQ (listed (browser), names ({ "Mixes" }));
}

TEST (FileBrowserToolbar, TheTypeMenuFiltersFilesAndKeepsFolders)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);
    const auto toolbar = toolbarOf (browser);

    toolbar.type->setSelectedId (2, juce::sendNotificationSync);
    // The extension is matched without regard to case, so a.WAV is kept beside the lower-case
    // names.
    EXPECT_EQ (listed (browser), names ({ "Drums", "Mixes", "a.WAV", "Final MIX.wav", "track9.wav", "track10.wav" }));

    toolbar.type->setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (listed (browser), names ({ "Drums", "Mixes", "song.mid" }));

    toolbar.type->setSelectedId (1, juce::sendNotificationSync);
    // Back to all nine entries, seven files and two folders.
    EXPECT_EQ (listed (browser).size(), 9);
}

TEST (FileBrowserToolbar, UnchangedOptionsDoNotRescan)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);
    auto& list = listOf (browser);
    // Lets the first scan finish and its change messages arrive, so that they are not counted
    // below.
    listed (browser);

    // Counts the list's change messages. Several changes can be merged into one message, so the
    // checks ask for none or more than none, not for an exact number.
    struct Rescans : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } rescans;
    list.addChangeListener (&rescans);

    const auto rescansAfter = [&] (auto&& change)
    {
        rescans.count = 0;
        change();
        // Change messages arrive through the message loop, so a count of 0 means something only
        // after the loop has run for a while.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        return rescans.count;
    };

    // The sort order is counted from 0 here, whereas the menu's item ids start at 1.
    EXPECT_GT (rescansAfter ([&] { list.setDisplayOptions ("  mix ", "wav", 0, false); }), 0);
    EXPECT_EQ (listed (browser), names ({ "Drums", "Mixes", "Final MIX.wav" }));

    // The same options (the search text is stored trimmed) leave the list as it is; a sort order out
    // of range is clamped, so 9 is order 5.
    EXPECT_EQ (rescansAfter ([&] { list.setDisplayOptions ("mix", "wav", 0, false); }), 0);
    // 9 is stored as 5, which differs from the current 0, so the list is rebuilt. Asking for 5
    // next changes nothing; had 9 been stored as it is, that call would rebuild the list again.
    EXPECT_GT (rescansAfter ([&] { list.setDisplayOptions ("mix", "wav", 9, false); }), 0);
    EXPECT_EQ (rescansAfter ([&] { list.setDisplayOptions ("mix", "wav", 5, false); }), 0);

    // The listener is declared after the browser and so is destroyed first. Left registered, it
    // would leave the list with a dangling pointer.
    list.removeChangeListener (&rescans);
}

TEST (FileBrowserToolbar, ChangingOptionsClearsTheNameInAnOpenDialogAndKeepsItInASaveDialog)
{
    BrowsedFolder folder;

    // Starting from a file instead of a folder selects that file, which gives the sort change
    // something to clear.
    juce::FileBrowserComponent opener (fileBrowser, folder.file ("notes.txt"), nullptr, nullptr);
    ASSERT_EQ (opener.getNumSelectedFiles(), 1);
    toolbarOf (opener).sort->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (opener.getNumSelectedFiles(), 0);

    // No file called report.txt exists in the folder, so the name can come only from what the
    // dialog was given.
    juce::FileBrowserComponent saver (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                      folder.file ("report.txt"), nullptr, nullptr);
    toolbarOf (saver).sort->setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (saver.getNumSelectedFiles(), 1);
    EXPECT_EQ (saver.getSelectedFile (0).getFileName(), "report.txt");
}

TEST (FileBrowserToolbar, TheToolbarTakesTwoRowsBelow560Pixels)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);
    const auto toolbar = toolbarOf (browser);
    auto* list = dynamic_cast<juce::Component*> (browser.getDisplayComponent());
    ASSERT_NE (list, nullptr);

    // The width of the list view decides the layout; find the browser width that gives 560 there.
    browser.setSize (600, 400);
    // What the browser's width has beyond the list's. If the list were 584 wide here, the margin
    // would be 16 and a browser of 576 would give a list of 560.
    const auto margin = 600 - list->getWidth();

    browser.setSize (560 + margin, 400);
    const auto wideArea = toolbar.search->getBounds().getUnion (toolbar.refresh->getBounds());
    EXPECT_EQ (toolbar.search->getY(), toolbar.sort->getY());
    EXPECT_EQ (toolbar.refresh->getWidth(), 70);
    EXPECT_EQ (toolbar.type->getWidth(), 125);
    EXPECT_EQ (toolbar.sort->getWidth(), 135);
    EXPECT_EQ (toolbar.search->getHeight(), 32);
    // The union's right edge is that of whichever control reaches furthest, so this holds when the
    // search box does not extend past the Refresh button.
    EXPECT_EQ (toolbar.refresh->getRight(), wideArea.getRight());
    // One row of 32 plus a gap of 6.
    EXPECT_EQ (list->getY() - toolbar.search->getY(), 38);

    // One pixel below the limit: the search box takes a full row and the other controls move to
    // the next.
    browser.setSize (559 + margin, 400);
    EXPECT_EQ (toolbar.search->getWidth(), 559);
    EXPECT_EQ (toolbar.sort->getY(), toolbar.search->getBottom() + 6);
    EXPECT_EQ (toolbar.refresh->getY(), toolbar.sort->getY());
    // Two rows, each of 32 plus a gap of 6.
    EXPECT_EQ (list->getY() - toolbar.search->getY(), 76);
}

TEST (FileBrowserToolbar, CtrlFFocusesTheSearchBoxAndSelectsItsText)
{
    BrowsedFolder folder;
    juce::FileBrowserComponent browser (fileBrowser, folder.folder(), nullptr, nullptr);
    showOnDesktop (browser, { 100, 100, 700, 500 });
    const auto toolbar = toolbarOf (browser);
    // Passing false sends no change message, so the text is set without starting a search.
    toolbar.search->setText ("track", false);

    // The cast gives both values the type int. The first is an enumerator and the second the int
    // result of |, and a braced list in a loop needs one common type.
    for (const int modifiers : { (int) juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier })
    {
        browser.grabKeyboardFocus();
        EXPECT_TRUE (browser.keyPressed (juce::KeyPress ('f', juce::ModifierKeys (modifiers), 0)));
        EXPECT_TRUE (runLoopUntil ([&] { return toolbar.search->hasKeyboardFocus (true); }, 1000));
        // All five letters of the text set above are selected, so typing would replace them.
        EXPECT_EQ (toolbar.search->getHighlightedRegion().getLength(), 5);
    }

    // Returning false leaves the key unused, free for another component to handle.
    EXPECT_FALSE (browser.keyPressed (juce::KeyPress ('g', juce::ModifierKeys::ctrlModifier, 0)));
}
