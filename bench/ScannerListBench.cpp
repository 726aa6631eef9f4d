// The scanner window's start and search with a large catalogue. Start: making the scanner (which loads
// the database) and the window's content, up to its first paint, with 5,000 descriptions beside the
// same with none. Search: a keystroke in the search field rebuilds the list and paints it, typed one
// character at a time, with the kept view the window uses beside the plain rule that sorts every time.
// Every run gets temporary HOME and XDG folders; the plug-in files of the catalogue exist, so the load
// keeps every description.
//
//     build/bench/quelvora-scanner-list-bench
#include "bench/SyntheticCatalogue.h"
#include "bench/TemporaryUser.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraScannerListRules.h"
#include "windows/QuelvoraPluginScannerContent.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    constexpr int catalogueSize = 5000;
    constexpr double targetStartOverEmptyMs = 150.0;
    constexpr double targetKeystrokeMs = 16.0;

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    double median (std::vector<double> times)
    {
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    /** Writes the database of a synthetic catalogue and makes every plug-in file it names. */
    void installCatalogue (const QuelvoraUserDataPaths& folders, const juce::File& pluginFolder, int count)
    {
        juce::KnownPluginList list;
        quelvora::benchmarks::addSyntheticCatalogue (list, count, 1, pluginFolder);

        for (const auto& type : list.getTypes())
        {
            const juce::File file (type.fileOrIdentifier);

            if (! juce::File::isAbsolutePath (type.fileOrIdentifier))
                continue;

            if (type.pluginFormatName == "VST3")
                file.createDirectory();
            else
                file.create();
        }

        QuelvoraPluginDatabaseStore store { QuelvoraDatabaseFolder (folders.pluginDatabase).database };
        folders.pluginDatabase.createDirectory();

        if (count > 0 && ! store.save (list))
            std::exit (1);
    }

    juce::TextEditor& searchFieldOf (juce::Component& content)
    {
        for (auto* child : content.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return *editor;

        std::fprintf (stderr, "the content has no search field\n");
        std::exit (1);
    }

    /** The scanner and the content made, laid out and painted once, as the window's start does. */
    double startMs (const QuelvoraUserDataPaths& folders, juce::Image& canvas)
    {
        const auto start = nowMs();
        QuelvoraPluginScanner scanner (folders);
        QuelvoraPluginScannerContent content (scanner);
        content.setSize (QuelvoraPluginScannerContent::initialWidth, QuelvoraPluginScannerContent::initialHeight);
        juce::Graphics g (canvas);
        content.paintEntireComponent (g, true);
        return nowMs() - start;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto root = quelvora::benchmarks::makeTemporaryUser ("quelvora-scanner-list-bench");
    setenv (QuelvoraHostablePaths::testPluginRootVariable, root.c_str(), 1);
    juce::Image canvas (juce::Image::ARGB, QuelvoraPluginScannerContent::initialWidth, QuelvoraPluginScannerContent::initialHeight, true);

    QuelvoraUserDataPaths folders;
    const auto pluginFolder = juce::File (juce::String ((root / "plugins").string()));
    const auto database = QuelvoraDatabaseFolder (folders.pluginDatabase).database;

    // Start: the empty and the full catalogue in turn, so both see the same machine.
    installCatalogue (folders, pluginFolder, catalogueSize);
    const auto full = database.loadFileAsString();
    std::vector<double> emptyStarts, fullStarts;

    for (int run = 0; run < 7; ++run)
    {
        database.deleteFile();
        emptyStarts.push_back (startMs (folders, canvas));
        database.replaceWithText (full, false, false, nullptr);
        fullStarts.push_back (startMs (folders, canvas));
    }

    const auto emptyMs = median (emptyStarts), fullMs = median (fullStarts);
    std::printf ("Scanner window start to its first paint (median of 7): empty %.1f ms, %d descriptions %.1f ms: %.1f ms later (target within %.0f ms): %s\n",
                 emptyMs, catalogueSize, fullMs, fullMs - emptyMs, targetStartOverEmptyMs,
                 fullMs - emptyMs <= targetStartOverEmptyMs ? "met" : "NOT met");

    // Search: typed into the field of a window over the full catalogue, then erased again.
    QuelvoraPluginScanner scanner (folders);
    QuelvoraPluginScannerContent content (scanner);
    content.setSize (QuelvoraPluginScannerContent::initialWidth, QuelvoraPluginScannerContent::initialHeight);
    auto& search = searchFieldOf (content);
    const juce::String typed = "plugin 1-4";
    juce::StringArray keystrokes;

    for (int i = 1; i <= typed.length(); ++i)
        keystrokes.add (typed.substring (0, i));

    for (int i = typed.length() - 1; i >= 0; --i)
        keystrokes.add (typed.substring (0, i));

    const auto catalogue = scanner.plugins();
    std::vector<double> kept, plain;

    for (int round = 0; round < 3; ++round)
    {
        for (const auto& text : keystrokes)
        {
            search.setText (text, false);
            auto start = nowMs();
            content.refreshList();
            {
                juce::Graphics g (canvas);
                content.paintEntireComponent (g, true);
            }
            kept.push_back (nowMs() - start);

            start = nowMs();
            const auto rows = quelvora::scannerlist::visibleTypes (scanner.plugins(), quelvora::scannerlist::allTypes,
                                                                   quelvora::scannerlist::byName, text, {});
            plain.push_back (nowMs() - start);

            if (rows.size() != content.getNumRows())
            {
                std::fprintf (stderr, "the kept view and the plain rule differ for '%s'\n", text.toRawUTF8());
                return 1;
            }
        }
    }

    std::printf ("Keystroke in the search field with %d descriptions, rebuilt and painted: median %.2f ms, slowest %.2f ms (target within %.0f ms): %s\n",
                 catalogue.size(), median (kept), *std::max_element (kept.begin(), kept.end()), targetKeystrokeMs,
                 *std::max_element (kept.begin(), kept.end()) <= targetKeystrokeMs ? "met" : "NOT met");
    std::printf ("  the plain rule alone (copy, filter and sort every time, no painting): median %.2f ms, slowest %.2f ms\n",
                 median (plain), *std::max_element (plain.begin(), plain.end()));

    std::error_code ignored;
    fs::remove_all (root, ignored);
    return 0;
}
