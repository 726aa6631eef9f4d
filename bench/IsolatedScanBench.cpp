// How long the isolated scan of one plug-in file takes, beside the same files scanned in this process
// by the framework's known-plug-in list, for LV2 beside Debian's lv2info run once per plug-in, and for
// VST3 beside Ardour's own out-of-process ardour-vst3-scanner where Ardour is installed. Also the
// worker's own start-to-exit time (the worker started directly, without the scanner's watchdog), so
// that the scanner's overhead beyond the worker shows, and the time of a worker run that ends at once
// with 42 beside /bin/true started the same way. Prints the figures; every run gets temporary HOME and
// XDG folders.
//
// The LV2 groups are the examples and a spread of every installed LV2 plug-in: the isolated scanner
// tells its worker the plug-in's bundle, so the more bundles are installed, the more it saves beside
// lv2info, which loads them all. Last, every installed LV2 plug-in is described by a worker told what
// the scanner tells it and by one that loads every bundle, and the two descriptions must be the same.
//
// An optional argument names a folder of LV2 bundles that count as installed for the run: each is
// linked into the temporary home's ~/.lv2, so a set of plug-ins can be measured without installing it.
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraWorkerProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
    constexpr int rounds = 7;

    /** The isolated scan of an LV2 plug-in against lv2info run for it: the scan's worker loads the
        plug-in's bundle, lv2info every installed one. */
    constexpr double targetOverLv2Info = 0.8;
    constexpr double targetOverArdourScanner = 0.25;
    constexpr double targetOverTrue = 2.0;

    /** Ardour's own out-of-process VST3 scanner, from the package's private library folder, if Ardour
        is installed: the yardstick of the VST3 worker. */
    juce::File findArdourVst3Scanner()
    {
        for (const auto* version : { "ardour8", "ardour7", "ardour6" })
            if (const auto scanner = juce::File ("/usr/lib").getChildFile (version).getChildFile ("ardour-vst3-scanner"); scanner.existsAsFile())
                return scanner;

        return {};
    }

    /** How many of the installed LV2 plug-ins the spread group times, evenly picked. */
    constexpr int spreadSize = 40;

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    struct Figures
    {
        std::vector<double> samples;

        double median() const
        {
            auto sorted = samples;
            std::sort (sorted.begin(), sorted.end());
            const auto n = sorted.size();
            return n == 0 ? 0.0 : (n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]));
        }

        double maximum() const { return samples.empty() ? 0.0 : *std::max_element (samples.begin(), samples.end()); }
    };

    void print (const char* label, const Figures& figures)
    {
        std::printf ("  %-44s median %8.1f ms   max %8.1f ms   (%zu runs)\n",
                     label, figures.median(), figures.maximum(), figures.samples.size());
    }

    /** Start-to-exit time of a process run to its end, with the environment changes given. */
    double timeProcess (const juce::StringArray& arguments, const juce::StringPairArray& environment = {})
    {
        QuelvoraWorkerProcess process;
        const auto start = nowMs();

        if (! process.start (arguments, environment))
        {
            std::fprintf (stderr, "could not start %s\n", arguments[0].toRawUTF8());
            std::exit (1);
        }

        while (! process.waitForEnd (1000))
        {
        }

        return nowMs() - start;
    }

    juce::File isolateUserFolders()
    {
        const auto root = juce::File::createTempFile ("quelvora-bench");
        root.createDirectory();

        for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        {
            const auto folder = root.getChildFile (juce::String (name).toLowerCase());
            folder.createDirectory();
            setenv (name, folder.getFullPathName().toRawUTF8(), 1);
        }

        unsetenv ("LV2_PATH");
        return root;
    }

    struct Group
    {
        const char* name;
        juce::AudioPluginFormat& format;
        juce::StringArray files;
        bool withLv2Info;
        bool withArdour;
    };
}

int main (int argc, char** argv)
{
    const auto userRoot = isolateUserFolders();

    if (argc > 1)
    {
        const auto lv2Folder = userRoot.getChildFile ("home").getChildFile (".lv2");
        lv2Folder.createDirectory();

        for (const auto& bundle : juce::File (argv[1]).findChildFiles (juce::File::findDirectories, false, "*.lv2"))
            bundle.createSymbolicLink (lv2Folder.getChildFile (bundle.getFileName()), false);
    }

    const juce::File executable (QUELVORA_SCANNER_EXECUTABLE);
    const juce::File fixtures (QUELVORA_TEST_FIXTURES_DIR);
    const auto lv2Info = juce::File ("/usr/bin/lv2info");
    const auto ardourScanner = findArdourVst3Scanner();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::VST3PluginFormat vst3;
        juce::LV2PluginFormat lv2;

        juce::StringArray lv2Files;

        for (const auto& identifier : lv2.searchPathsForPlugins (juce::FileSearchPath ("/usr/lib/lv2"), true, false))
            if (identifier.startsWith ("http://lv2plug.in/plugins/eg-"))
                lv2Files.add (identifier);

        lv2Files.sort (false);

        // Every installed LV2 plug-in, as the scanner's own LV2 host lists the default folders.
        auto installed = lv2.searchPathsForPlugins (lv2.getDefaultLocationsToSearch(), true, false);
        installed.sort (false);
        juce::StringArray spread;

        for (int i = 0; i < spreadSize && installed.size() > 0; ++i)
            spread.addIfNotAlreadyThere (installed[(int) ((juce::int64) i * installed.size() / spreadSize)]);

        const juce::StringArray vst3Files { fixtures.getChildFile ("vst3/QuelvoraTestInstrument.vst3").getFullPathName(),
                                            fixtures.getChildFile ("vst3/QuelvoraTestEffect.vst3").getFullPathName() };

        QuelvoraUserDataPaths folders (userRoot.getChildFile ("scanner"));
        QuelvoraPluginScanner scanner (folders);
        QuelvoraIsolatedScanner isolated (scanner.isolatedScannerOwner(), { executable });

        std::printf ("Isolated scan benchmark: %d rounds per file, files scanned one after another\n", rounds);

        bool withinTargets = true;

        std::printf ("Installed LV2 plug-ins: %d\n", installed.size());

        const auto spreadName = juce::String (spread.size()) + " of the installed LV2 plug-ins";

        for (const auto& group : { Group { "LV2 examples", lv2, lv2Files, lv2Info.existsAsFile(), false },
                                   Group { spreadName.toRawUTF8(), lv2, spread, lv2Info.existsAsFile(), false },
                                   Group { "VST3 test plug-ins", vst3, vst3Files, false, ardourScanner.existsAsFile() } })
        {
            if (group.files.isEmpty())
            {
                std::printf ("%s: none installed\n", group.name);
                result = 1;
                continue;
            }

            Figures isolatedTimes, workerTimes, inProcessTimes, lv2InfoTimes, ardourTimes, overheads;

            for (int round = 0; round < rounds; ++round)
            {
                for (const auto& file : group.files)
                {
                    juce::OwnedArray<juce::PluginDescription> found;
                    auto start = nowMs();
                    isolated.findPluginTypesFor (group.format, found, file);
                    const auto isolatedMs = nowMs() - start;

                    if (found.isEmpty())
                        std::printf ("  warning: nothing found in %s\n", file.toRawUTF8());

                    const auto output = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                            .getChildFile ("quelvora-bench-" + juce::Uuid().toString() + ".xml");
                    const auto workerMs = timeProcess ({ executable.getFullPathName(), "--plugin-scan-worker",
                                                         "--plugin=" + file, "--format=" + group.format.getName(),
                                                         "--output=" + output.getFullPathName() });
                    output.deleteFile();

                    juce::KnownPluginList inProcessList;
                    juce::OwnedArray<juce::PluginDescription> inProcessFound;
                    start = nowMs();
                    inProcessList.scanAndAddFile (file, false, inProcessFound, group.format);
                    inProcessTimes.samples.push_back (nowMs() - start);

                    isolatedTimes.samples.push_back (isolatedMs);
                    workerTimes.samples.push_back (workerMs);
                    overheads.samples.push_back (isolatedMs - workerMs);

                    if (group.withLv2Info)
                        lv2InfoTimes.samples.push_back (timeProcess ({ lv2Info.getFullPathName(), file }));

                    if (group.withArdour)
                    {
                        juce::StringPairArray environment;
                        environment.set ("LD_LIBRARY_PATH", ardourScanner.getParentDirectory().getFullPathName());
                        ardourTimes.samples.push_back (timeProcess ({ ardourScanner.getFullPathName(), "-f", "-q", file }, environment));
                    }
                }
            }

            std::printf ("%s (%d files)\n", group.name, group.files.size());
            print ("isolated scanner, per file", isolatedTimes);
            print ("worker alone, start to exit", workerTimes);
            print ("scanner overhead beyond the worker", overheads);
            print ("in-process KnownPluginList::scanAndAddFile", inProcessTimes);

            if (group.withLv2Info)
            {
                print ("lv2info, one process per plug-in", lv2InfoTimes);
                const auto ratio = isolatedTimes.median() / juce::jmax (0.001, lv2InfoTimes.median());
                std::printf ("  per-file median / lv2info median: %.2f (target at most %.1f)\n", ratio, targetOverLv2Info);
                withinTargets = withinTargets && ratio <= targetOverLv2Info;
            }

            if (group.withArdour)
            {
                print ("Ardour's ardour-vst3-scanner -f, per bundle", ardourTimes);
                const auto ratio = workerTimes.median() / juce::jmax (0.001, ardourTimes.median());
                std::printf ("  worker median / Ardour's scanner median: %.2f (target at most %.2f)\n", ratio, targetOverArdourScanner);
                withinTargets = withinTargets && ratio <= targetOverArdourScanner;
            }

            std::printf ("  overhead median %.1f ms (target under 30 ms)\n", overheads.median());
            withinTargets = withinTargets && overheads.median() < 30.0;
        }

        // The same description from a worker told the bundle as from one that loads every bundle.
        int same = 0, differing = 0;

        for (const auto& identifier : installed)
        {
            juce::String descriptions[2];

            for (const auto told : { false, true })
            {
                const auto output = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("quelvora-bench-" + juce::Uuid().toString() + ".xml");
                const auto environment = told ? isolated.workerEnvironment (lv2, identifier) : juce::StringPairArray();

                timeProcess ({ executable.getFullPathName(), "--plugin-scan-worker", "--plugin=" + identifier,
                               "--format=LV2", "--output=" + output.getFullPathName() }, environment);
                // When the description was made is not part of it.
                descriptions[told ? 1 : 0] = output.loadFileAsString().replace (" infoUpdateTime=\"", " made=\"").upToFirstOccurrenceOf (" made=\"", false, false)
                                           + output.loadFileAsString().fromFirstOccurrenceOf (" infoUpdateTime=\"", false, false).fromFirstOccurrenceOf ("\"", false, false);
                output.deleteFile();
            }

            if (descriptions[0] == descriptions[1] && descriptions[0].isNotEmpty())
            {
                ++same;
            }
            else
            {
                ++differing;
                std::printf ("  description differs when told the bundle: %s\n", identifier.toRawUTF8());
            }
        }

        std::printf ("LV2 descriptions told the bundle / loading every bundle: %d the same, %d differing\n", same, differing);
        withinTargets = withinTargets && differing == 0;

        Figures missingArguments;

        for (int round = 0; round < rounds * 3; ++round)
            missingArguments.samples.push_back (timeProcess ({ executable.getFullPathName(), "--plugin-scan-worker" }));

        Figures trueTimes;

        for (int round = 0; round < rounds * 3; ++round)
            trueTimes.samples.push_back (timeProcess ({ "/bin/true" }));

        std::printf ("Worker ending with 42 (no plug-in, no output), beside /bin/true started the same way\n");
        print ("start to exit", missingArguments);
        print ("/bin/true, start to exit", trueTimes);
        std::printf ("  worker median / /bin/true median: %.2f (target at most %.1f)\n",
                     missingArguments.median() / juce::jmax (0.001, trueTimes.median()), targetOverTrue);
        std::printf ("%s\n", withinTargets ? "All targets met." : "Some target was missed.");
    }

    userRoot.deleteRecursively();
    return result;
}
