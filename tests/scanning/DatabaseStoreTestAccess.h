/** The one door of the tests into the database store's own state: the text of the last commit, which
    decides whether the next commit writes, and the fault hook that runs on a commit's written file
    just before it is read back. Each goes through the store's lock, as the store's own use does.
*/
#pragma once

#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <functional>

struct QuelvoraPluginDatabaseStore::TestAccess
{
    /** The exact text last written or loaded unchanged; empty when the next commit must write. */
    static juce::String lastCommittedXml (const QuelvoraPluginDatabaseStore& store)
    {
        const juce::ScopedLock sl (store.lock);
        return store.lastCommittedXml;
    }

    /** Makes the next commit write, whatever the catalogue. */
    static void forgetLastCommit (QuelvoraPluginDatabaseStore& store)
    {
        const juce::ScopedLock sl (store.lock);
        store.lastCommittedXml = {};
    }

    /** Calls the hook with each commit's written temporary file just before it is verified; an empty
        hook takes it away. */
    static void beforeVerify (QuelvoraPluginDatabaseStore& store, std::function<void (const juce::File& temporaryFile)> hook)
    {
        const juce::ScopedLock sl (store.lock);
        store.beforeVerifyForTesting = std::move (hook);
    }
};
