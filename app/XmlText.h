/** Whether a text can stand in an XML 1.0 document this program writes. The framework's writer escapes
    what it must, but a control character comes out as a reference such as "&#1;", which XML 1.0 does
    not admit either, and bytes that are not UTF-8 (a file name from a disk of another encoding) come
    out as they are: the document no XML 1.0 reader takes. The workstation and other tools read the
    program's files with such readers, so a text that fails here is kept out of every file, never
    written in a form that reads back as something else.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::xmltext
{
    /** True when the string is strict UTF-8 and every character is one XML 1.0 admits: tab, line feed,
        carriage return, U+0020..U+D7FF, U+E000..U+FFFD and U+10000..U+10FFFF. */
    bool canBeWritten (const juce::String& text);
}
