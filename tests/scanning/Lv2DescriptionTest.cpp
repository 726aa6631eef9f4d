// An LV2 plug-in is described alike by a worker told its bundle and by one that loads every bundle,
// and either way with the class its specifications and the other bundles give it: the real scanner's
// LV2 host says what to tell the worker, and the real worker describes.
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraScanWorkerProtocol.h"
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quelvora::test;
namespace fs = std::filesystem;

namespace
{
    std::string attribute (const std::string& xml, const std::string& name)
    {
        std::smatch match;
        return std::regex_search (xml, match, std::regex (" " + name + "=\"([^\"]*)\"")) ? match[1].str() : std::string();
    }

    struct SpecificationCase
    {
        const char* description;

        /** Whether ~/.lv2 holds specification bundles of its own, as a system with Debian's lv2-dev
            has them beside the framework's copies; their core names the amplifier class its own way. */
        bool systemSpecifications;
        std::string amplifierCategory;
    };

    std::ostream& operator<< (std::ostream& stream, const SpecificationCase& c) { return stream << c.description; }

    /** The class each test plug-in must read; every other plug-in of the folder is "Plugin". */
    struct ExpectedClass
    {
        const char* identifier;
        std::string category;
        const char* isInstrument;
    };

    class Lv2Descriptions : public ::testing::TestWithParam<SpecificationCase>
    {
    protected:
        Lv2Descriptions()
        {
            // This process's own LV2 host reads the same folders as the workers it starts.
            environment.set ("HOME", user.home().string());
            environment.set ("XDG_CACHE_HOME", user.cacheHome().string());
            environment.set (QuelvoraHostablePaths::testPluginRootVariable, user.root().string());
        }

        /** The description a worker writes, without the moment it was made. */
        std::string describe (const juce::String& identifier, const juce::StringPairArray& changes)
        {
            std::map<std::string, std::string> extra;

            for (const auto& key : changes.getAllKeys())
                extra[key.toStdString()] = changes[key].toStdString();

            const auto output = user.root() / "description.xml";
            fs::remove (output);
            const auto result = runScanner (user, { "--plugin-scan-worker", "--plugin=" + identifier.toStdString(),
                                                    "--format=LV2", "--output=" + output.string() },
                                            std::chrono::seconds (30), extra);
            EXPECT_EQ (result.exitCode, quelvora::scanworker::foundPlugins) << identifier;
            return std::regex_replace (readFile (output), std::regex (" infoUpdateTime=\"[0-9a-f]*\""), "");
        }

        IsolatedUser user;
        ScopedEnvironment environment;
    };
}

TEST_P (Lv2Descriptions, AreTheSameToldTheBundleOrLoadingEveryBundle)
{
    const auto& c = GetParam();
    const auto lv2Folder = user.home() / ".lv2";
    fs::create_directories (lv2Folder);
    fs::copy (fixtures::lv2ClassesFolder(), lv2Folder, fs::copy_options::recursive);

    if (c.systemSpecifications)
    {
        { juce::LV2PluginFormat writesTheCache; }
        fs::copy (juce::LV2PluginFormat::getResourceCacheFolder().getFullPathName().toStdString(), lv2Folder, fs::copy_options::recursive);
        const auto core = lv2Folder / "core.lv2" / "lv2core.ttl";
        const auto text = readFile (core);
        ASSERT_NE (text.find ("rdfs:label \"Amplifier Plugin\""), std::string::npos);
        writeFile (core, std::regex_replace (text, std::regex ("rdfs:label \"Amplifier Plugin\""), "rdfs:label \"Amplifier\""));
    }

    QuelvoraUserDataPaths folders (juce::File (user.root().string()).getChildFile ("scanner"));
    QuelvoraPluginScanner scanner (folders);
    QuelvoraIsolatedScanner isolated (scanner.isolatedScannerOwner(), { juce::File (QUELVORA_SCANNER_EXECUTABLE) });
    auto* lv2 = scanner.formatManager.getFormat (2);
    ASSERT_EQ (lv2->getName(), "LV2");

    const auto identifiers = lv2->searchPathsForPlugins (lv2->getDefaultLocationsToSearch(), true, false);
    ASSERT_EQ (identifiers.size(), 10) << identifiers.joinIntoString (" ");

    const ExpectedClass classes[] = {
        { "http://lv2plug.in/plugins/eg-amp", c.amplifierCategory, "0" },
        { "http://lv2plug.in/plugins/eg-scope#Mono", "Analyser Plugin", "0" },
        { "http://lv2plug.in/plugins/eg-params", "Utility Plugin", "0" },
        { "urn:quelvora:test:lv2-instrument", "Instrument Plugin", "1" },
        // Labelled by another bundle, which the worker told its own bundle must load as well.
        { "urn:quelvora:test:lv2-midi-effect", "MIDI", "0" },
    };

    for (const auto& identifier : identifiers)
    {
        SCOPED_TRACE (identifier);
        const auto changes = isolated.workerEnvironment (*lv2, identifier);
        ASSERT_TRUE (changes.containsKey ("QUELVORA_LV2_BUNDLE"));

        const auto everyBundle = describe (identifier, {});
        EXPECT_EQ (describe (identifier, changes), everyBundle);

        auto category = std::string ("Plugin"), isInstrument = std::string ("0");

        for (const auto& expected : classes)
            if (identifier == expected.identifier || identifier == juce::String (expected.identifier).replace ("#Mono", "#Stereo"))
                std::tie (category, isInstrument) = std::pair { expected.category, std::string (expected.isInstrument) };

        EXPECT_EQ (attribute (everyBundle, "category"), category);
        EXPECT_EQ (attribute (everyBundle, "isInstrument"), isInstrument);
    }
}

INSTANTIATE_TEST_SUITE_P (Specifications, Lv2Descriptions, ::testing::Values (
    SpecificationCase { "only the framework's specification bundles", false, "Amplifier Plugin" },
    SpecificationCase { "the system's specification bundles too", true, "Amplifier" }));
