/** What the whole-scan tests share: a user of their own (HOME and the XDG folders pointing into a
    temporary tree for as long as the test runs, and the scanner's default folders limited to that tree,
    so the scan and its workers see only that user's plug-ins, the example LV2 amplifier among them), a scanner on that user's folder set whose workers are the real scanner executable and
    are counted, and readers of what a scan leaves on disk.
*/
#pragma once

#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraPluginScan.h"
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

namespace quelvora::test
{
    /** A VST3 description of a name and file by "Maker", with a unique id made from the name. */
    inline juce::PluginDescription plugin (const juce::String& name, const juce::String& file)
    {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = "Maker";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = file;
        d.uniqueId = name.hashCode();
        return d;
    }

    /** The isolated scanner of the real executable, remembering every file it was asked to examine. */
    class CountingScanner : public juce::KnownPluginList::CustomScanner
    {
    public:
        explicit CountingScanner (QuelvoraPluginScanner& owner)
            : inner (owner.isolatedScannerOwner(), { juce::File (QUELVORA_SCANNER_EXECUTABLE) })
        {
        }

        bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& results,
                                 const juce::String& fileOrIdentifier) override
        {
            {
                const juce::ScopedLock sl (lock);
                examined.add (fileOrIdentifier);
            }

            return inner.findPluginTypesFor (format, results, fileOrIdentifier);
        }

        juce::StringArray examinedFiles() const
        {
            const juce::ScopedLock sl (lock);
            return examined;
        }

        void forget()
        {
            const juce::ScopedLock sl (lock);
            examined.clear();
        }

    private:
        QuelvoraIsolatedScanner inner;
        juce::CriticalSection lock;
        juce::StringArray examined;
    };

    /** Progress of a scan, kept; an optional callback sees each status as it comes. */
    struct RecordedProgress : quelvora::scan::Progress
    {
        void statusChanged (const juce::String& status) override
        {
            if (onStatus)
                onStatus (status);
        }

        void progressChanged (double fraction) override { fractions.push_back (fraction); }

        std::function<void (const juce::String&)> onStatus;
        std::vector<double> fractions;
    };

    //==============================================================================
    class WholeScanTest : public ::testing::Test
    {
    protected:
        WholeScanTest()
        {
            for (const auto& [variable, folder] : std::map<std::string, std::filesystem::path> {
                     { "HOME", user.home() }, { "XDG_CONFIG_HOME", user.configHome() },
                     { "XDG_DATA_HOME", user.dataHome() }, { "XDG_CACHE_HOME", user.cacheHome() },
                     { QuelvoraHostablePaths::testPluginRootVariable, user.root() } })
            {
                const auto* previous = getenv (variable.c_str());
                savedEnvironment[variable] = previous != nullptr ? previous : "";
                setenv (variable.c_str(), folder.c_str(), 1);
            }

            // The user has the example amplifier installed; the scan's default folders are this
            // user's only.
            fixtures::installExampleAmp (user.home());

            folders = std::make_unique<QuelvoraUserDataPaths>();
            makeScanner();
        }

        ~WholeScanTest() override
        {
            scanner.reset();
            folders.reset();

            for (const auto& [variable, value] : savedEnvironment)
                setenv (variable.c_str(), value.c_str(), 1);
        }

        /** A new scanner on the same folders, loading what the last one committed. */
        void makeScanner()
        {
            scanner.reset();
            scanner = std::make_unique<QuelvoraPluginScanner> (*folders);
            auto counting = std::make_unique<CountingScanner> (*scanner);
            workers = counting.get();
            liveCatalogue().setCustomScanner (std::move (counting));
        }

        /** Copies a test VST3 bundle into the user's ~/.vst3, under another name when given (its
            library is renamed with it, as a bundle's library carries the bundle's name). */
        juce::String installVst3 (const std::string& fixture, const std::string& installedName = {})
        {
            return juce::String (fixtures::copyVst3Bundle (fixture, user.home() / ".vst3", installedName).string());
        }

        /** One whole scan, from its start to its closing commit; lastFractions keeps the progress
            fractions it reported, in order. */
        void scanAll (bool rescanVerified = false, const juce::StringArray& customFolders = {})
        {
            auto scan = QuelvoraPluginScan::beginScan (*scanner, rescanVerified);
            ASSERT_NE (scan, nullptr);
            RecordedProgress progress;
            scan->run (quelvora::scan::gatherSearchFolders (scanner->formatManager, customFolders), progress, [] { return false; });
            scan->finish (false);
            lastFractions = progress.fractions;
        }

        /** Installs the test VST3 bundles, scans them all and returns the files of the committed
            catalogue: the verified entries a later rescan starts from. */
        juce::StringArray scanVerifiedCatalogue (std::initializer_list<const char*> vst3Fixtures)
        {
            for (const auto* fixture : vst3Fixtures)
                installVst3 (fixture);

            scanAll();
            return filesOf (*catalogueOnDisk());
        }

        std::map<juce::String, QuelvoraPluginScanner::ScanRecord> recordsByPath() const
        {
            std::map<juce::String, QuelvoraPluginScanner::ScanRecord> byPath;
            for (const auto& record : scanner->scanRecords())
                byPath[record.path] = record;

            return byPath;
        }

        /** The fixture scanner's own catalogue, for arranging one or reading it whole. */
        juce::KnownPluginList& liveCatalogue() { return scanner->catalogue.list(); }

        juce::File databaseFile() const { return folders->pluginDatabase.getChildFile ("plugin_database.xml"); }

        /** The catalogue as the database on disk holds it. */
        std::unique_ptr<juce::KnownPluginList> catalogueOnDisk() const
        {
            auto list = std::make_unique<juce::KnownPluginList>();

            if (const auto xml = juce::parseXML (databaseFile()))
                list->recreateFromXml (*xml);

            return list;
        }

        static juce::StringArray filesOf (const juce::KnownPluginList& list)
        {
            juce::StringArray files;

            for (const auto& type : list.getTypes())
                files.addIfNotAlreadyThere (type.fileOrIdentifier);

            files.sort (false);
            return files;
        }

        IsolatedUser user;
        std::map<std::string, std::string> savedEnvironment;
        std::unique_ptr<QuelvoraUserDataPaths> folders;
        std::unique_ptr<QuelvoraPluginScanner> scanner;
        CountingScanner* workers = nullptr;
        std::vector<double> lastFractions;
    };
}
