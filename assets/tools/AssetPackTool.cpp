// quelvora-asset-pack: writes protected asset packs (with faults for negative cases), decodes one,
// lists the asset roots and mount entries, mounts a library into a cache folder, and holds a cache's
// lock for a while, for another process to find busy. A tool for tests and people, not part of the program.
#include "assets/QuelvoraProtectedAssets.h"
#include "assets/tools/ProtectedPackWriter.h"

#include <iostream>

namespace
{
    namespace pa = quelvora::QuelvoraProtectedAssets;

    // Success is 0. Busy has a code of its own, so that a calling script can tell a lock held
    // elsewhere from a real failure.
    constexpr int exitFailed = 1;
    constexpr int exitUsage = 2;
    constexpr int exitBusy = 3;

    const char* usage =
        "usage: quelvora-asset-pack write [--gzip] [--key TEXT] [--magic TEXT] [--path-length N] [--declared-size N]\n"
        "                                 [--tag-bytes N] [--truncate N] [--trailing N] [--flip OFFSET]\n"
        "                                 <pack> <asset path> <content file>\n"
        "       quelvora-asset-pack extract [--key TEXT] <pack> <output folder> <asset path> <size>\n"
        "       quelvora-asset-pack header <pack>\n"
        "       quelvora-asset-pack roots <executable> <user root>\n"
        "       quelvora-asset-pack entries <root>...\n"
        "       quelvora-asset-pack mount [--key TEXT] [--timeout MS] <cache folder> <root>...\n"
        "       quelvora-asset-pack hold-lock <cache folder> <seconds>   (prints \"locked\", holds the lock, then ends)\n";

    // A relative path is resolved against the working directory; an absolute one is taken as it
    // stands.
    juce::File fileArgument (const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    /** The options before the positional arguments; false on an unknown or incomplete option. */
    bool parseOptions (juce::StringArray& args, quelvora::assetpack::PackOptions& pack, int& timeoutMs)
    {
        // Stops at the first argument without a leading "--", so options must come before the
        // positional arguments. What is left in args afterwards is positional only, which the
        // argument counts in run rely on.
        while (! args.isEmpty() && args[0].startsWith ("--"))
        {
            const auto option = args[0];
            args.remove (0);

            // The only option without a value, so it is handled before the next argument is taken
            // as one.
            if (option == "--gzip")
            {
                pack.gzip = true;
                continue;
            }

            if (args.isEmpty())
                return false;

            // Whatever follows the option is its value, even a text starting with "--": "--key
            // --gzip" sets the key to "--gzip" and leaves gzip off.
            const auto value = args[0];
            args.remove (0);

            // An option that is not given leaves its optional field empty, and the writer then
            // uses the real value. So "--path-length 0" writes a zero, while leaving it out writes
            // the path's true length. Numbers are read leniently: a text without digits gives 0.
            if (option == "--key")                pack.key = value;
            else if (option == "--magic")         pack.magic = value;
            else if (option == "--path-length")   pack.pathLength = value.getIntValue();
            else if (option == "--declared-size") pack.declaredSize = value.getLargeIntValue();
            else if (option == "--tag-bytes")     pack.tagBytes = value.getIntValue();
            else if (option == "--truncate")      pack.truncateBy = value.getLargeIntValue();
            else if (option == "--trailing")      pack.trailingBytes = value.getLargeIntValue();
            else if (option == "--flip")          pack.flipPayloadByte = value.getLargeIntValue();
            else if (option == "--timeout")       timeoutMs = value.getIntValue();
            else return false;
        }

        return true;
    }

    // Takes the arguments from index from to the end; the list is empty when from is past the last
    // one.
    std::vector<juce::File> folderArguments (const juce::StringArray& args, int from)
    {
        std::vector<juce::File> folders;
        for (int i = from; i < args.size(); ++i)
            folders.push_back (fileArgument (args[i]));
        return folders;
    }

    // Picks the command by its name and its number of positional arguments together, so a known
    // command with a wrong count falls through to the usage exit. args is a copy, because
    // parseOptions removes the options from it.
    int run (const juce::String& command, juce::StringArray args)
    {
        // The key starts as the program's own, so extract and mount use that one unless --key is
        // given. Options that a command has no use for are accepted and ignored.
        quelvora::assetpack::PackOptions options;
        int timeoutMs = 0;

        if (! parseOptions (args, options, timeoutMs))
            return exitUsage;

        if (command == "write" && args.size() == 3)
        {
            juce::MemoryBlock content;
            if (! fileArgument (args[2]).loadFileAsData (content))
            {
                std::cerr << "cannot read " << args[2] << "\n";
                return exitFailed;
            }
            return quelvora::assetpack::writePack (fileArgument (args[0]), args[1], content, options) ? 0 : exitFailed;
        }

        if (command == "extract" && args.size() == 4)
            return pa::extractProtectedFile (fileArgument (args[0]), fileArgument (args[1]), args[2], args[3].getLargeIntValue(),
                                             {}, options.key) ? 0 : exitFailed;

        if (command == "header" && args.size() == 1)
        {
            pa::MountEntry entry;
            // The entry is printed even when the header is not valid, so a caller must go by the
            // exit code and not by the output.
            const bool valid = pa::readProtectedHeader (fileArgument (args[0]), entry);
            std::cout << entry.path << "\t" << entry.size << "\n";
            return valid ? 0 : exitFailed;
        }

        if (command == "roots" && args.size() == 2)
        {
            for (const auto& root : pa::deploymentAssetRootsFor (fileArgument (args[0]), fileArgument (args[1])))
                std::cout << root.getFullPathName() << "\n";
            return 0;
        }

        if (command == "entries" && ! args.isEmpty())
        {
            std::vector<pa::MountEntry> entries;
            juce::File metadata;
            const bool valid = pa::collectMountEntries (folderArguments (args, 0), entries, metadata, {});
            for (const auto& entry : entries)
                std::cout << entry.path << "\t" << entry.size << "\t" << entry.pack.getFullPathName() << "\n";
            return valid ? 0 : exitFailed;
        }

        // The cache folder alone is enough to get here; the list of roots is then empty.
        if (command == "mount" && args.size() >= 1)
        {
            bool busy = false;
            const auto cacheFolder = fileArgument (args[0]);
            // Without --timeout the wait passed on is 0 ms. The busy flag is read only when the
            // mount did not succeed.
            const bool mounted = pa::mountFilesAt (folderArguments (args, 1), cacheFolder, timeoutMs, &busy, false, options.key);
            std::cout << (mounted ? "mounted" : busy ? "busy" : "failed") << "\n";
            return mounted ? 0 : busy ? exitBusy : exitFailed;
        }

        if (command == "hold-lock" && args.size() == 2)
        {
            const auto cacheFolder = fileArgument (args[0]);
            pa::createCacheFolder (cacheFolder);
            pa::ProtectedCacheLock lock (cacheFolder);
            // Tried once, without a retry: a lock held by another process is reported at once as
            // busy.
            const auto attempt = lock.tryEnter();

            if (attempt == pa::ProtectedCacheLock::Attempt::heldElsewhere)
            {
                std::cout << "busy" << std::endl;
                return exitBusy;
            }

            if (attempt == pa::ProtectedCacheLock::Attempt::unusable)
            {
                std::cout << "unusable: " << lock.problem() << std::endl;
                return exitFailed;
            }

            // std::endl flushes, so a process reading this output through a pipe sees "locked"
            // before the sleep starts. With a plain newline the word could stay in the buffer
            // until the lock is gone.
            std::cout << "locked" << std::endl;
            // The lock object lives until the return, so sleeping here is what holds it: an
            // argument of 5 keeps it for 5000 ms.
            juce::Thread::sleep (args[1].getIntValue() * 1000);
            return 0;
        }

        // Reached by an unknown command or a wrong number of arguments; main prints the usage text
        // for this code.
        return exitUsage;
    }
}

int main (int argc, char* argv[])
{
    // The command is argv[1], so the options and positional arguments start at index 2.
    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The count is tested first, so argv[1] is read only when there is one.
    const auto result = argc < 2 ? exitUsage : run (juce::String::fromUTF8 (argv[1]), args);
    if (result == exitUsage)
        std::cerr << usage;

    return result;
}
