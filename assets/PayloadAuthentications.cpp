// The tag table beside the mounted cache and the worker pool that the tag pass and the mount share.
#include "assets/QuelvoraProtectedAssets.h"

#include <cstring>
#include <set>
#include <thread>

namespace quelvora::QuelvoraProtectedAssets
{
    namespace
    {
        // The upper bounds on threads that workerCountFor applies; on machines with few hardware
        // threads, half of their number is the smaller figure and decides instead.
        constexpr size_t maxWorkers = 6;
        constexpr size_t maxDeferredWorkers = 2;
        /** Rows of packs outside the current library that the table keeps for when they come back. */
        constexpr size_t maxForeignRows = 32768;

        // The tag last read from a pack, with the file size and modification time the pack had
        // then. The tag is reused only while both still match.
        struct TableRow
        {
            juce::String tag;
            juce::int64 size = 0;
            juce::int64 time = 0;
        };

        /** Splits at every tab, keeping empty fields. */
        juce::StringArray tabFields (const juce::String& line)
        {
            // A line without tabs gives one field, and "a", two tabs and "b" give three, the
            // middle one empty. Keeping empty fields means the caller's count of four tells a
            // complete row from a damaged one.
            juce::StringArray fields;
            int start = 0;

            for (;;)
            {
                const auto tab = line.indexOfChar (start, '\t');
                if (tab < 0)
                {
                    fields.add (line.substring (start));
                    return fields;
                }

                fields.add (line.substring (start, tab));
                start = tab + 1;
            }
        }

        /** The table's rows by pack path, and the paths in the order of the file. */
        struct Table
        {
            std::unordered_map<std::string, TableRow> rows;
            std::vector<std::string> order;
        };

        Table readTable (const juce::File& file)
        {
            // One row of a few hundred bytes for each pack of the library and for up to maxForeignRows
            // others; the table lives in the cache folder, which only this program writes.
            constexpr files::ReadLimit tableFileLimit { 64 * 1024 * 1024, files::Links::refuse };
            const auto read = files::readTextFile (file, tableFileLimit);
            Table table;

            if (read.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[ASSETS] Refused " + read.refusal);

            for (const auto& line : juce::StringArray::fromLines (read.text))
            {
                const auto fields = tabFields (line);
                // A row is size, time, tag and path, and the tag must be 64 characters, the hex
                // form of a 32 byte digest. A path that itself holds a tab splits into more than
                // four fields, so its row is skipped here and that pack's header is read on each
                // pass.
                if (fields.size() != 4 || fields[2].length() != 64)
                    continue;

                const auto path = fields[3].toStdString();
                // When a path appears twice, the later row's values win but the path keeps its
                // first place, so the order holds each path once.
                if (table.rows.count (path) == 0)
                    table.order.push_back (path);

                table.rows[path] = { fields[2], fields[0].getLargeIntValue(), fields[1].getLargeIntValue() };
            }

            return table;
        }

        // Must write the fields in the order readTable expects, with the path last.
        juce::String tableRow (juce::int64 size, juce::int64 time, const juce::String& tag, const juce::String& path)
        {
            return juce::String (size) + "\t" + juce::String (time) + "\t" + tag + "\t" + path + "\n";
        }
    }

    //==============================================================================
    std::atomic<bool>& deferredFlag()
    {
        // Read once at the start of each runParallel call, so a change affects the next call and
        // not the threads already running.
        static std::atomic<bool> flag { false };
        return flag;
    }

    size_t workerCountFor (unsigned int hardwareThreads, bool deferred)
    {
        // The hardware count may be reported as 0 when it is unknown, and that is treated as 1.
        // With 8 threads the result is 4, or 2 when deferred; with 16 the half is 8 and the cap
        // makes it 6.
        const auto h = (size_t) juce::jmax (1u, hardwareThreads);
        if (h <= 1)
            return 1;

        return juce::jmin (h / 2, deferred ? maxDeferredWorkers : maxWorkers);
    }

    // Calls work for the indices below count, in no fixed order, and blocks until the threads have
    // ended. Both work and shouldStop run on several threads at once, so they must tolerate that.
    // Nothing is returned, so a caller that must know whether every index was handled has to
    // record it itself.
    void runParallel (size_t count, const std::function<bool (size_t)>& work, const StopCheck& shouldStop)
    {
        const auto workers = workerCountFor (std::thread::hardware_concurrency(), deferredFlag().load());
        std::atomic<juce::uint64> next { 0 };
        std::atomic<bool> carryOn { true };

        std::vector<std::thread> threads;
        threads.reserve (workers);

        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back ([&]
            {
                while (carryOn.load())
                {
                    // Asked before an index is claimed, so a claimed index is always worked on and
                    // a stop never interrupts an item halfway.
                    if (shouldStop && shouldStop())
                        return;

                    // The atomic increment hands each index to one thread. The counter runs past
                    // count by up to one step per worker, which is how each of them finds out that
                    // the work is done.
                    const auto i = (size_t) next.fetch_add (1);
                    if (i >= count)
                        return;

                    if (! work (i))
                    {
                        // The other threads finish the item they hold and leave at their next loop
                        // check.
                        carryOn = false;
                        return;
                    }
                }
            });

        // The threads refer to this function's local variables, so they must be joined before it
        // returns.
        for (auto& thread : threads)
            thread.join();
    }

    //==============================================================================
    juce::String readPayloadTag (const juce::File& pack)
    {
        // Takes the tag as the header states it, without hashing the payload; the comparison with
        // the content happens in extractProtectedFile. Any failure gives an empty string.
        const auto opened = openAssetFile (pack, files::Links::follow);
        char magic[magicLength];

        if (opened == nullptr || opened->read (magic, magicLength) != magicLength
            || (std::memcmp (magic, rawMagic, magicLength) != 0 && std::memcmp (magic, gzipMagic, magicLength) != 0))
            return {};

        auto& in = *opened;
        const auto pathLength = in.readInt();
        // Skips the path and the 8 byte size that follows it, so that the next read starts at the
        // tag.
        if (pathLength < 1 || pathLength > maxPathLength || ! in.setPosition (in.getPosition() + pathLength + 8))
            return {};

        juce::uint8 tag[tagLength];
        if (in.read (tag, tagLength) != tagLength)
            return {};

        // The last argument, 0, keeps spaces out of the hex text, which the length check in
        // readTable relies on.
        return juce::String::toHexString (tag, tagLength, 0);
    }

    // Returns one tag for each entry, at the same index. A tag stays empty when the header could
    // not be read or when shouldStop ended the pass first.
    std::vector<juce::String> payloadAuthentications (const std::vector<MountEntry>& entries, const juce::File& cacheFolder,
                                                      const StopCheck& shouldStop)
    {
        const auto tableFile = cacheFolder.getChildFile (authenticationTableName);
        const auto table = readTable (tableFile);

        std::vector<juce::String> tags (entries.size());
        std::vector<size_t> pending;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];
            const auto row = table.rows.find (entry.pack.getFullPathName().toStdString());

            // An entry with a negative size never matches and is never written below, so its
            // header is read each time.
            if (entry.packFileSize >= 0 && row != table.rows.end() && row->second.size == entry.packFileSize
                && row->second.time == entry.packModTime)
                tags[i] = row->second.tag;
            else
                pending.push_back (i);
        }

        // With nothing changed the table file is left as it is.
        if (pending.empty())
            return tags;

        juce::Logger::writeToLog ("[ASSETS] Authenticating " + juce::String ((juce::int64) pending.size()) + " changed payload headers");

        runParallel (pending.size(), [&] (size_t k)
        {
            // The indices in pending are distinct and tags is not resized, so each call writes its
            // own element and no lock is needed.
            tags[pending[k]] = readPayloadTag (entries[pending[k]].pack);
            return true;
        }, shouldStop);

        juce::String text;
        std::set<std::string> written;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];
            const auto path = entry.pack.getFullPathName();

            // Only the first entry with a given path is written. One with an empty tag is left out
            // and may keep its old row below, whose size or time no longer matches, so it is tried
            // again next time.
            if (tags[i].isNotEmpty() && entry.packFileSize >= 0 && written.insert (path.toStdString()).second)
                text << tableRow (entry.packFileSize, entry.packModTime, tags[i], path);
        }

        // The remaining old rows follow in their previous order. Packs that just left the library
        // stood near the front of the old file, so the cap drops the rows that have been foreign
        // longest.
        size_t foreignRows = 0;
        for (const auto& path : table.order)
        {
            if (written.count (path) > 0)
                continue;

            // The counter is compared before it is incremented, so exactly maxForeignRows rows are
            // kept and the next one ends the loop.
            if (foreignRows++ == maxForeignRows)
                break;

            const auto& row = table.rows.at (path);
            text << tableRow (row.size, row.time, row.tag, juce::String (path));
        }

        // The tags returned do not depend on this write; if it fails, the next pass reads the
        // changed headers again.
        tableFile.replaceWithText (text);
        return tags;
    }
}
