// A helper for the commit fault test: commits one changing catalogue after another to the database
// given on the command line, until it is killed.
//
//     quelvora_database_commit_loop <database file> <first generation>
#include "scanning/QuelvoraPluginDatabaseStore.h"
#include "tests/scanning/CommitLoopCatalogue.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <database file> <first generation>\n", argv[0]);
        return 2;
    }

    QuelvoraPluginDatabaseStore store { juce::File (juce::String::fromUTF8 (argv[1])) };

    for (int generation = juce::String (argv[2]).getIntValue();; ++generation)
    {
        juce::KnownPluginList list;
        quelvora::benchmarks::addSyntheticCatalogue (list, quelvora::test::commitLoopCount (generation), generation,
                                                     quelvora::test::commitLoopPluginFolder);

        if (! store.save (list))
        {
            std::fprintf (stderr, "commit of generation %d failed\n", generation);
            return 1;
        }
    }
}
