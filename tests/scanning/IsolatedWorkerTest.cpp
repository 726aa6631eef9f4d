// Black-box tests of the scan worker role: the real executable, started with exact arguments.
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <regex>

#include <elf.h>

using namespace quelvora::test;
namespace fs = std::filesystem;

namespace
{
    // The worker ends with 42 when its plug-in or output argument is absent or empty. It ends with
    // 43 when it ran but has no description to give, and also when the result could not be
    // written.
    constexpr int foundPlugins = 0, missingArguments = 42, nothingFound = 43;

    // Restarts one character after each hit, so overlapping hits count too: "aa" is found twice in
    // "aaa".
    int countOf (const std::string& text, const std::string& part)
    {
        int count = 0;

        for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
            ++count;

        return count;
    }

    // The blank before the name and the =" after it keep "file" from matching inside "fileTime".
    // The first match in the text wins, and the value comes back as written, with XML escapes left
    // in place. A missing attribute and an empty one both give "". The name goes into the pattern
    // unescaped, so it must hold no regex characters.
    std::string attribute (const std::string& xml, const std::string& name)
    {
        std::smatch match;
        return std::regex_search (xml, match, std::regex (" " + name + "=\"([^\"]*)\"")) ? match[1].str() : std::string();
    }
}

TEST (ScanWorker, WithoutPluginOrOutputEndsWith42AndWritesNothing)
{
    for (const auto& arguments : std::vector<std::vector<std::string>> {
             { "--plugin-scan-worker", "--plugin=", "--output=OUT" },
             { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraTestEffect"), "--output=" },
             { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraTestEffect") } })
    {
        IsolatedUser user;
        const auto output = user.root() / "out.xml";
        auto withOutput = arguments;

        // OUT is a placeholder: the real path is known only once this round's user exists. The
        // other two cases keep their empty or absent output option, which is what they test.
        for (auto& argument : withOutput)
            if (argument == "--output=OUT")
                argument = "--output=" + output.string();

        const auto result = runScanner (user, withOutput);

        EXPECT_EQ (result.exitCode, missingArguments) << withOutput[1];
        EXPECT_TRUE (withoutCrashCaptureFiles (result.files).empty()) << withOutput[1];
    }
}

// A format the worker does not know is no argument error: it still writes a well-formed result,
// with an empty root element, and ends as if the search had found nothing.
TEST (ScanWorker, UnknownFormatWritesAnEmptyResultAndEndsWith43)
{
    IsolatedUser user;
    const auto output = user.root() / "out.xml";

    const auto result = runScanner (user, { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraTestEffect"),
                                            "--format=AU", "--output=" + output.string() });

    EXPECT_EQ (result.exitCode, nothingFound);
    const auto text = readFile (output);
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // text starts with the declaration.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << text;
    EXPECT_NE (text.find ("<QUELVORA_PLUGIN_SCAN/>"), std::string::npos) << text;
    // The first line feed must directly follow the first carriage return. With neither in the
    // text, npos is compared with npos + 1, which wraps to 0, so the check fails then too.
    EXPECT_EQ (text.find ('\n'), text.find ('\r') + 1) << "lines end in CR LF";
}

TEST (ScanWorker, OutputInAMissingFolderEndsWith43WithoutWriting)
{
    IsolatedUser user;

    const auto result = runScanner (user, { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraTestEffect"),
                                            "--output=" + (user.root() / "missing" / "out.xml").string() });

    EXPECT_EQ (result.exitCode, nothingFound);
    // The worker must not create the missing parent folder to make room for its output.
    EXPECT_FALSE (fs::exists (user.root() / "missing"));
    const auto files = withoutCrashCaptureFiles (result.files);
    EXPECT_TRUE (files.empty()) << "first file written: " << (files.empty() ? "" : files.front());
}

namespace
{
    struct FoundCase
    {
        const char* description;
        std::string plugin;
        // Kept as a list so that a case can leave the format option out altogether instead of
        // passing an empty one.
        std::vector<std::string> formatArguments;
        std::string expectedFormat, expectedName, expectedInstrument;
        std::map<std::string, std::string> environment;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // FoundCase; without it a failing case would print as raw bytes.
    std::ostream& operator<< (std::ostream& stream, const FoundCase& c) { return stream << c.description; }

    class ScanWorkerFinds : public ::testing::TestWithParam<FoundCase> {};
}

TEST_P (ScanWorkerFinds, OneDescriptionOfTheRequestedFormat)
{
    IsolatedUser user;
    const auto& c = GetParam();
    const auto output = user.root() / "out.xml";
    // Installed for every case, though only the LV2 example needs it. It also puts a second
    // plug-in called "Simple Amplifier" beside the one from LV2_PATH.
    fixtures::installExampleAmp (user.home());

    auto arguments = std::vector<std::string> { "--plugin-scan-worker", "--plugin=" + c.plugin };
    arguments.insert (arguments.end(), c.formatArguments.begin(), c.formatArguments.end());
    arguments.push_back ("--output=" + output.string());

    const auto result = runScanner (user, arguments, std::chrono::seconds (30), c.environment);
    const auto text = readFile (output);

    EXPECT_EQ (result.exitCode, foundPlugins) << text;
    EXPECT_NE (text.find ("<QUELVORA_PLUGIN_SCAN>"), std::string::npos) << text;
    // The root element does not contain "<PLUGIN ", so this counts descriptions only. The trailing
    // blank excludes elements whose names merely begin with PLUGIN.
    EXPECT_EQ (countOf (text, "<PLUGIN "), 1) << text;
    EXPECT_EQ (attribute (text, "format"), c.expectedFormat);
    EXPECT_EQ (attribute (text, "name"), c.expectedName);
    // Tells the two LV2 cases apart, as both expect the same name. The attribute is compared
    // without decoding, so a case's plug-in must hold no character that XML escapes.
    EXPECT_EQ (attribute (text, "file"), c.plugin);
    EXPECT_EQ (attribute (text, "isInstrument"), c.expectedInstrument);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ScanWorkerFinds, ::testing::Values (
    FoundCase { "VST3 instrument, format named", fixtures::vst3 ("QuelvoraTestInstrument"), { "--format=VST3" },
                "VST3", "QuelvoraTestInstrument", "1", {} },
    FoundCase { "VST3 effect, no format option scans as VST3", fixtures::vst3 ("QuelvoraTestEffect"), {},
                "VST3", "QuelvoraTestEffect", "0", {} },
    FoundCase { "LV2 example amplifier", fixtures::exampleAmpIdentifier, { "--format=LV2" },
                "LV2", "Simple Amplifier", "0", {} },
    FoundCase { "LV2 plug-in from a folder given in LV2_PATH", fixtures::customLv2Identifier, { "--format=LV2" },
                "LV2", "Simple Amplifier", "0", { { "LV2_PATH", fixtures::customLv2Folder() } } }));

TEST (ScanWorker, NothingFoundEndsWith43WithAnEmptyResult)
{
    struct Case { const char* description; std::vector<std::string> arguments; };

    // The custom LV2 case repeats the last found case without its LV2_PATH, which shows that the
    // variable alone made the plug-in visible there. The last case differs from a working format
    // option only in its letter case.
    for (const auto& c : std::vector<Case> {
             { "library without factory", { "--plugin=" + fixtures::vst3 ("QuelvoraNoFactoryPlugin") } },
             { "LV2 identifier nobody installed", { "--plugin=urn:quelvora:test:nobody", "--format=LV2" } },
             { "custom LV2 plug-in without its folder", { "--plugin=" + std::string (fixtures::customLv2Identifier), "--format=LV2" } },
             { "format names are exact", { "--plugin=" + fixtures::vst3 ("QuelvoraTestEffect"), "--format=vst3" } } })
    {
        // A fresh user for each case, so no result file of an earlier round can satisfy the check
        // below.
        IsolatedUser user;
        const auto output = user.root() / "out.xml";
        auto arguments = c.arguments;
        arguments.insert (arguments.begin(), "--plugin-scan-worker");
        arguments.push_back ("--output=" + output.string());

        const auto result = runScanner (user, arguments);

        EXPECT_EQ (result.exitCode, nothingFound) << c.description;
        EXPECT_NE (readFile (output).find ("<QUELVORA_PLUGIN_SCAN/>"), std::string::npos) << c.description;
    }
}

TEST (ScanWorker, PluginPathWithBlanksAndOptionTextStaysOneArgument)
{
    IsolatedUser user;
    const auto victim = user.root() / "victim.xml";
    const auto output = user.root() / "out.xml";

    // A bundle folder whose path holds a tab, a newline and quotes, with what would read as a second
    // "--output=" option if the path were split again.
    const auto plugin = user.root().string() + "/evil\t--output=" + victim.string() + "\t\"quoted\"\n/x.vst3";
    // The slashes in the victim's path make this a chain of nested folders below "evil". None of
    // them is the victim path itself, so that file can exist at the end only if the worker wrote
    // it.
    fs::create_directories (plugin);

    const auto result = runScanner (user, { "--plugin-scan-worker", "--plugin=" + plugin, "--output=" + output.string() });

    EXPECT_EQ (result.exitCode, nothingFound);
    EXPECT_TRUE (fs::exists (output));
    EXPECT_FALSE (fs::exists (victim));
}

// An LV2 worker told its plug-in's bundle loads that bundle alone: it describes a plug-in that lies
// outside every folder it would search, exactly as a worker that finds the bundle in its folders
// does; a bundle that does not hold the plug-in, or is not there, leaves it to the folders as before.
TEST (ScanWorker, AnLv2WorkerToldItsBundleLoadsThatBundleAlone)
{
    IsolatedUser user;
    const auto elsewhere = user.root() / "elsewhere" / "eg-amp.lv2";
    // The recursive copy creates eg-amp.lv2 itself but not the folders above it.
    fs::create_directories (elsewhere.parent_path());
    fs::copy (fixtures::exampleAmpBundle(), elsewhere, fs::copy_options::recursive);

    const auto describe = [&] (const std::map<std::string, std::string>& environment)
    {
        const auto output = user.root() / "out.xml";
        // All runs share one user and one output path, so a run that wrote nothing would otherwise
        // be judged by the previous run's file.
        fs::remove (output);
        const auto result = runScanner (user, { "--plugin-scan-worker", std::string ("--plugin=") + fixtures::exampleAmpIdentifier,
                                                "--format=LV2", "--output=" + output.string() },
                                        std::chrono::seconds (30), environment);

        // When the description was made is not part of it.
        return std::pair { result.exitCode, std::regex_replace (readFile (output), std::regex (" infoUpdateTime=\"[0-9a-f]*\""), "") };
    };

    // Not installed for this user: found only where the worker is told to look.
    const auto told = describe ({ { "QUELVORA_LV2_BUNDLE", elsewhere.string() } });
    // Stops the test here, since the comparisons further down would mean nothing without a real
    // description. This run and the empty one below must come before the amplifier is installed,
    // or the folder search would find it as well.
    ASSERT_EQ (told.first, foundPlugins);
    EXPECT_EQ (attribute (told.second, "name"), "Simple Amplifier");
    EXPECT_EQ (describe ({}).first, nothingFound);

    // Installed: the same description either way, and a wrong or missing bundle changes nothing.
    fixtures::installExampleAmp (user.home());
    const auto searched = describe ({});
    ASSERT_EQ (searched.first, foundPlugins);

    // In turn the installed bundle itself, the folder that holds the fixture bundle rather than
    // the bundle, and a path that does not exist.
    for (const auto& bundle : { (user.home() / ".lv2" / "eg-amp.lv2").string(), fixtures::exampleAmpBundle().parent_path().string(),
                                (user.root() / "missing.lv2").string() })
    {
        SCOPED_TRACE (bundle);
        const auto result = describe ({ { "QUELVORA_LV2_BUNDLE", bundle } });
        EXPECT_EQ (result.first, foundPlugins);
        EXPECT_EQ (result.second, searched.second);
    }

    // The copy elsewhere is the same plug-in in a bundle of another age.
    const auto withoutFileTime = [] (const std::string& xml) { return std::regex_replace (xml, std::regex (" fileTime=\"[0-9a-f]*\""), ""); };
    // Only the file time is removed, from both sides, so every other attribute must agree although
    // the bundles lie in different folders.
    EXPECT_EQ (withoutFileTime (told.second), withoutFileTime (searched.second));
}

//==============================================================================
namespace
{
    /** What the executable's program headers and dynamic section say about its binding. */
    struct Binding
    {
        bool bindsNow = false;
        bool hasReadOnlyTables = false;
    };

    // Reads the file's bytes without running it. Anything that is not a 64-bit ELF file leaves
    // both flags false, so the test below fails rather than passes on a wrong path.
    Binding bindingOf (const std::string& executable)
    {
        const auto image = readFile (executable);
        Binding binding;

        // The size is tested first, so the magic bytes, the class byte and the header read below
        // all lie within the image.
        if (image.size() < sizeof (Elf64_Ehdr) || image.compare (0, SELFMAG, ELFMAG) != 0 || image[EI_CLASS] != ELFCLASS64)
            return binding;

        const auto* header = reinterpret_cast<const Elf64_Ehdr*> (image.data());

        for (int i = 0; i < header->e_phnum; ++i)
        {
            // Steps by the entry size the header states, not by the size of the struct: with a
            // table at 64 and entries of 56 bytes, entry 2 starts at 176.
            const auto at = header->e_phoff + (size_t) i * header->e_phentsize;

            if (at + sizeof (Elf64_Phdr) > image.size())
                break;

            const auto* segment = reinterpret_cast<const Elf64_Phdr*> (image.data() + at);
            binding.hasReadOnlyTables = binding.hasReadOnlyTables || segment->p_type == PT_GNU_RELRO;

            if (segment->p_type != PT_DYNAMIC)
                continue;

            // Walks the section by file offset, as nothing is mapped at its load address here. An
            // entry must fit whole in both the segment and the image, so a truncated file ends the
            // walk early. At 16 bytes an entry, a segment of 64 bytes gives four.
            for (auto entry = segment->p_offset; entry + sizeof (Elf64_Dyn) <= segment->p_offset + segment->p_filesz
                                                 && entry + sizeof (Elf64_Dyn) <= image.size(); entry += sizeof (Elf64_Dyn))
            {
                const auto* dynamic = reinterpret_cast<const Elf64_Dyn*> (image.data() + entry);

                // Linkers can record immediate binding as a tag of its own or as a bit in either
                // flags entry, and any one of them is enough. The tag is tested before the value,
                // because it decides what the value means.
                if (dynamic->d_tag == DT_BIND_NOW
                    || (dynamic->d_tag == DT_FLAGS && (dynamic->d_un.d_val & DF_BIND_NOW) != 0)
                    || (dynamic->d_tag == DT_FLAGS_1 && (dynamic->d_un.d_val & DF_1_NOW) != 0))
                    binding.bindsNow = true;
            }
        }

        return binding;
    }
}

// The scanner starts each worker in a child that shares its memory until exec: a symbol bound lazily
// there would write the scanner's tables from the child.
TEST (ScanWorker, ExecutableBindsEverySymbolAtLoadAndKeepsItsTablesReadOnly)
{
    const auto binding = bindingOf (QUELVORA_SCANNER_EXECUTABLE);

    // Both properties are needed together: immediate binding has the loader fill the tables before
    // main runs, and the RELRO segment then lets it make them read-only.
    EXPECT_TRUE (binding.bindsNow) << "no BIND_NOW / FLAGS_1 NOW in " << QUELVORA_SCANNER_EXECUTABLE;
    EXPECT_TRUE (binding.hasReadOnlyTables) << "no GNU_RELRO segment";
}
