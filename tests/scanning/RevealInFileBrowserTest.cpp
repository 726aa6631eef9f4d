// Showing a plug-in's folder: the opener gets the folder as one argument, and no shell ever reads it.
#include "scanning/QuelvoraRevealInFileBrowser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST (RevealInFileBrowser, AHostileBundleNameReachesTheOpenerAsPlainText)
{
    juce::TemporaryFile temp;
    const auto root = temp.getFile();
    const auto bin = root.getChildFile ("bin");
    const auto calls = root.getChildFile ("calls.txt");
    const auto pwned = root.getChildFile ("pwned");
    ASSERT_TRUE (bin.createDirectory());

    // A stand-in opener that writes down each argument it was given, one per line.
    const auto opener = bin.getChildFile (quelvora::folderOpenerProgram);
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + calls.getFullPathName() + "'; done\n", false, false, "\n"));
    ASSERT_EQ (chmod (opener.getFullPathName().toRawUTF8(), 0755), 0);

    quelvora::test::ScopedEnvironment environment;
    environment.set ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toStdString());

    const auto folder = root.getChildFile ("plugins");
    // A shell that read these names would make "pwned" in the working folder.
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (root.setAsCurrentWorkingDirectory());
    const auto bundle = folder.getChildFile ("x$(touch pwned).vst3");
    const auto file = folder.getChildFile ("y`touch pwned`\".clap");
    ASSERT_TRUE (bundle.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case { juce::File revealed; juce::File opened; };
    for (const auto& c : { Case { bundle, bundle }, Case { file, folder }, Case { folder, folder } })
    {
        calls.deleteFile();
        ASSERT_TRUE (quelvora::revealInFileBrowser (c.revealed));

        // The opener makes the file before it writes the line: wait for the whole line.
        quelvora::test::waitUntil ([&] { return calls.loadFileAsString().endsWithChar ('\n'); });

        EXPECT_EQ (calls.loadFileAsString(), c.opened.getFullPathName() + "\n") << c.revealed.getFullPathName();
    }

    EXPECT_FALSE (pwned.exists()) << "a shell ran the name";
    previousFolder.setAsCurrentWorkingDirectory();
    root.deleteRecursively();
}

TEST (RevealInFileBrowser, AMissingOpenerIsAFailure)
{
    quelvora::test::ScopedEnvironment environment;
    environment.set ("PATH", "/nonexistent-folder");
    EXPECT_FALSE (quelvora::revealInFileBrowser (juce::File ("/tmp")));
}
