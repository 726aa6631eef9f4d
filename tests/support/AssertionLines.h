/** The framework's assertion and leak lines in what a child process wrote to its standard error.

    The tests fail on every such line, whichever process wrote it (ctest's FAIL_REGULAR_EXPRESSION,
    tests/CMakeLists.txt, reads a test program's own output). A child's standard error that a test keeps
    for itself is passed through here, so that the lines reach the test program's own and fail the test
    there too. They are written only by a build with the framework's assertions (QUELVORA_ASSERTIONS). */
#pragma once

#include <string>

namespace quelvora::test
{
    /** The marks that begin the framework's assertion lines (jassert, JUCE_ASSERT_MESSAGE_THREAD, the
        leak detector's report); tests/CMakeLists.txt fails a test whose output holds one of them. */
    inline constexpr const char* assertionMarks[] = { "JUCE Assertion failure", "Leaked objects detected" };

    /** The lines of the text that hold an assertion mark, each ending with a newline. */
    std::string assertionLinesIn (const std::string& text);

    /** Copies the assertion lines of a child's output to this program's standard error and fails the
        running test with them; does nothing when there are none. */
    void failOnAssertionLines (const std::string& childOutput, const std::string& childName);
}
