/** What an attacker or a mishap puts where the program expects one of its files: a document nested far
    deeper than any format needs (the framework's XML and JSON readers recurse once per level), a FIFO
    nobody writes to (a blocking open would wait for ever) or a link to the endless /dev/zero. */
#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace quelvora::test
{
    enum class Hostile { nested, fifo, linkToDevZero };

    inline const char* nameOf (Hostile kind)
    {
        return kind == Hostile::nested ? "nested" : kind == Hostile::fifo ? "FIFO" : "link to /dev/zero";
    }

    /** An XML document whose root holds child elements nested this many levels deep, left open. */
    inline juce::String deeplyNestedXml (const juce::String& rootTag, const juce::String& childTag, int levels)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + ">"
             + juce::String::repeatedString ("<" + childTag + ">", levels);
    }

    /** A JSON text of this many opening brackets. */
    inline juce::String deeplyNestedJson (int levels) { return juce::String::repeatedString ("[", levels); }

    /** Replaces the file, creating its folder, with the hostile thing; nestedText is what a nested file
        holds. False when it could not be planted. */
    inline bool plant (Hostile kind, const juce::File& file, const juce::String& nestedText)
    {
        file.deleteFile();

        if (! file.getParentDirectory().createDirectory())
            return false;

        if (kind == Hostile::nested)
            return file.replaceWithText (nestedText);

        if (kind == Hostile::fifo)
            return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;

        return juce::File ("/dev/zero").createSymbolicLink (file, false);
    }
}
