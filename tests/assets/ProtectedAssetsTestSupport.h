/** Shared pieces of the protected asset library's tests: scratch folders, packs and manifests written
    into asset roots, the asset-pack tool and the independent Python pack writer run as child processes. */
#pragma once

#include "assets/QuelvoraProtectedAssets.h"
#include "assets/tools/ProtectedPackWriter.h"
#include "tests/support/AssertionLines.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quelvora::test::assets
{
    namespace pa = quelvora::QuelvoraProtectedAssets;

    /** A key of the tests' own, so that no test depends on the build's key. */
    inline const juce::String testKey ("test-asset-key-0123456789abcdefghi");

    /** A new folder, removed with everything in it when the object goes. */
    class ScratchFolder
    {
    public:
        ScratchFolder() : folder (makeTemporaryFolder ("quelvora-assets").string()) {}
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }
        const juce::File& file() const { return folder; }

    private:
        juce::File folder;
    };

    /** A file below a folder, by a relative path with "/" separators. */
    inline juce::File operator/ (const juce::File& folder, const juce::String& relative) { return folder.getChildFile (relative); }

    /** Writes a text file, creating its folders. */
    inline bool writeText (const juce::File& file, const juce::String& text)
    {
        return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (text);
    }

    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** Content that does not repeat with the keystream's period and compresses a little. */
    inline juce::MemoryBlock sampleContent (size_t size, int seed = 1)
    {
        juce::MemoryBlock block (size);
        juce::Random random (seed);
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (juce::uint8) (i % 7 == 0 ? random.nextInt (256) : (i / 1000) & 0xff);
        return block;
    }

    /** Packs written into a root and listed by one manifest. */
    struct LibraryFile
    {
        juce::String packPath;  ///< relative to the root
        juce::String assetPath;
        juce::MemoryBlock content;
        bool gzip = false;
    };

    inline void writeLibraryPack (const juce::File& root, const LibraryFile& file, pa::MountEntry* entry = nullptr)
    {
        quelvora::assetpack::PackOptions options;
        options.key = testKey;
        options.gzip = file.gzip;
        ASSERT_TRUE (quelvora::assetpack::writePack (root.getChildFile (file.packPath), file.assetPath, file.content, options));
        if (entry != nullptr)
            *entry = { root.getChildFile (file.packPath), file.assetPath, (juce::int64) file.content.getSize(), -1, 0 };
    }

    inline juce::var manifestOf (const juce::String& format, const std::vector<LibraryFile>& files)
    {
        juce::Array<juce::var> entries;
        for (const auto& file : files)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("protected", file.packPath);
            entry->setProperty ("original", file.assetPath);
            entry->setProperty ("size", (juce::int64) file.content.getSize());
            entries.add (juce::var (entry));
        }

        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("format", format);
        manifest->setProperty ("entries", entries);
        return juce::var (manifest);
    }

    inline void writeJsonFile (const juce::File& file, const juce::var& value)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (value)));
    }

    /** Writes the packs and the root's single manifest listing them. */
    inline void writeLibrary (const juce::File& root, const std::vector<LibraryFile>& files,
                              const juce::String& format = "QPAK-FILES-2",
                              const juce::String& manifestName = ".quelvora_asset_manifest.json")
    {
        for (const auto& file : files)
            writeLibraryPack (root, file);
        writeJsonFile (root.getChildFile (manifestName), manifestOf (format, files));
    }

    inline std::vector<juce::String> pathsOf (const std::vector<pa::MountEntry>& entries)
    {
        std::vector<juce::String> paths;
        for (const auto& entry : entries)
            paths.push_back (entry.path);
        return paths;
    }

    inline std::vector<juce::String> pathsOf (const std::vector<juce::File>& files)
    {
        std::vector<juce::String> paths;
        for (const auto& file : files)
            paths.push_back (file.getFullPathName());
        return paths;
    }

    inline struct stat statOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info;
    }

    inline bool hasWriteBits (const juce::File& file)
    {
        return (statOf (file).st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    }

    //==============================================================================
    struct ToolResult
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs a program to its end and returns its exit code and output (standard output and error). */
    inline ToolResult runProgram (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};

        ToolResult result;
        result.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        result.exitCode = (int) child.getExitCode();
        failOnAssertionLines (result.output.toStdString(), command.joinIntoString (" ").toStdString());
        return result;
    }

    inline juce::String toolPath() { return QUELVORA_ASSET_PACK_TOOL; }

    inline ToolResult runTool (juce::StringArray args)
    {
        args.insert (0, toolPath());
        return runProgram (args);
    }

    /** The Python standard-library writer and reader beside the tests. */
    inline ToolResult runPythonPack (juce::StringArray args)
    {
        args.insert (0, juce::String (QUELVORA_TEST_SOURCE_DIR) + "/assets/protected_pack.py");
        args.insert (0, "python3");
        return runProgram (args);
    }

    /** Another process holding a cache folder's lock until it is destroyed. */
    class LockHolder
    {
    public:
        explicit LockHolder (const juce::File& cacheFolder)
        {
            constexpr int holdSeconds = 60;
            if (child.start (juce::StringArray { toolPath(), "hold-lock", cacheFolder.getFullPathName(), juce::String (holdSeconds) }))
            {
                // Byte by byte up to the answer: the tool keeps running, and a debug build of the
                // framework prints its version first.
                juce::String output;
                char byte = 0;

                while (! output.endsWith ("locked") && output.length() < 256 && child.readProcessOutput (&byte, 1) == 1)
                    output += juce::String::charToString ((juce::juce_wchar) (unsigned char) byte);

                locked = output.endsWith ("locked");
            }
        }

        ~LockHolder() { release(); }

        void release()
        {
            if (child.isRunning())
            {
                child.kill();
                child.waitForProcessToFinish (10000);
            }
        }

        bool holdsLock() const { return locked; }

    private:
        juce::ChildProcess child;
        bool locked = false;
    };
}
