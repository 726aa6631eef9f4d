/*
 * Picks the marked lines out of a child's captured text by plain substring search, and turns a
 * non-empty result into a failure of the running test.
 */
#include "tests/support/AssertionLines.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace quelvora::test
{
    std::string assertionLinesIn (const std::string& text)
    {
        std::istringstream lines (text);
        std::string line, found;

        while (std::getline (lines, line))
            for (const auto* mark : assertionMarks)
                if (line.find (mark) != std::string::npos)
                {
                    // getline strips the newline, so it is put back, even after an unterminated
                    // last line.
                    found += line + "\n";
                    // A line holding both marks is kept once.
                    break;
                }

        return found;
    }

    void failOnAssertionLines (const std::string& childOutput, const std::string& childName)
    {
        const auto lines = assertionLinesIn (childOutput);

        if (lines.empty())
            return;

        std::cerr << childName << " reported:\n" << lines << std::flush;
        // Records a non-fatal failure, so the calling test carries on.
        ADD_FAILURE() << childName << " hit the framework's assertions:\n" << lines;
    }
}
