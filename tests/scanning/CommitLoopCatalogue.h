/** The catalogues that the commit loop helper writes, one per generation, so that the fault test can
    rebuild whichever one it finds on disk. */
#pragma once

#include "bench/SyntheticCatalogue.h"

namespace quelvora::test
{
    /** Sizes vary with the generation, so that a torn write could never pass for a whole file. */
    inline int commitLoopCount (int generation) { return 150 + generation % 60; }

    inline const juce::File commitLoopPluginFolder { "/opt/quelvora-test/plugins" };

    inline juce::String commitLoopText (int generation)
    {
        return quelvora::benchmarks::syntheticCatalogueText (commitLoopCount (generation), generation, commitLoopPluginFolder);
    }
}
