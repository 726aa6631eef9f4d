/** What an attacker or a mishap puts where the program expects one of its files: a document nested far
    deeper than any format needs (the framework's XML and JSON readers recurse once per level), also
    behind overlong UTF-8, a FIFO nobody writes to (a blocking open would wait for ever) or a link to
    the endless /dev/zero. */
#pragma once

#include <juce_core/juce_core.h>

#include <string>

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

    /** An XML document whose root holds child elements nested this many levels deep, left open, with
        each child's '<' written as the overlong UTF-8 sequence C0 BC: plain text to a reader of bytes, a
        tag to the framework's decoding. */
    inline std::string overlongNestedXml (const std::string& rootTag, const std::string& childTag, int levels)
    {
        std::string text ("<" + rootTag + ">");

        for (int i = 0; i < levels; ++i)
            text += "\xc0\xbc" + childTag + ">";

        return text + "</" + rootTag + ">";
    }

    /** An element hidden in overlong UTF-8 that closes the root early, then a processing instruction
        followed by text inside what the framework's reader still takes for the root, on which that
        reader never ends. */
    inline std::string loopingXml (const std::string& rootTag)
    {
        return "<" + rootTag + ">\xc0\xbcx></" + rootTag + "><?p?>t";
    }

    /** A JSON array holding this many opening brackets written as the overlong UTF-8 sequence C1 9B. */
    inline std::string overlongNestedJson (int levels)
    {
        std::string text ("[");

        for (int i = 0; i < levels; ++i)
            text += "\xc1\x9b";

        return text + "]";
    }

    /** Replaces the file, creating its folder, with exactly these bytes. */
    inline bool plantBytes (const juce::File& file, const std::string& bytes)
    {
        return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.data(), bytes.size());
    }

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
