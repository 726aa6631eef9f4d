#include "crash/CrashHandler.h"

#include "app/ThreadContracts.h"
#include "app/BuildIdentity.h"
#include "app/RunningExecutable.h"
#include "crash/QuelvoraCrashReports.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace
{
    constexpr size_t headerCapacity = 512;
    constexpr size_t executableCapacity = 4096;
    constexpr size_t decimalCapacity = 24;
    constexpr int unhandledExceptionSignal = SIGABRT;
    constexpr char automatedNote[] = "Crash review: skipped (automated test run)\n";

    // initialise and shutdown write this state on the message thread; the crash path, on whichever
    // thread crashes, only reads it (and closes the record). Everything the crash path reads is in place
    // before the handlers are installed.
    juce::File crashFile;
    int output = -1;
    char header[headerCapacity] = {};
    char reviewerExecutable[executableCapacity] = {};
    bool automated = false;
    std::atomic_flag handling = ATOMIC_FLAG_INIT;
    std::terminate_handler oldTerminate = nullptr;

    //==============================================================================
    // The crash path runs in a process that may be corrupted, on any thread, inside a signal handler:
    // no allocation, no locks, no formatting library, no framework calls.

    /** Writes to the record while it is open; what the writes return changes nothing in a crash. */
    void writeBytes (const char* bytes, size_t count) noexcept
    {
        if (output >= 0)
            quelvora::crashfiles::writeAll (output, bytes, count);
    }

    template <size_t size>
    void writeText (const char (&text)[size]) noexcept
    {
        writeBytes (text, size - 1);
    }

    void writeDecimal (unsigned long long value) noexcept
    {
        char reversed[decimalCapacity];
        size_t count = 0;

        do
        {
            reversed[count++] = static_cast<char> ('0' + value % 10);
            value /= 10;
        }
        while (value != 0);

        char digits[decimalCapacity] = {};

        for (size_t i = 0; i < count; ++i)
            digits[i] = reversed[count - 1 - i];

        writeBytes (digits, count);
    }

    void startReviewProcess() noexcept
    {
        // glibc's fork() runs the atfork handlers and takes the allocator's locks, which another thread
        // of a crashing process may hold for ever: the crash would hang instead of ending. _Fork does
        // neither and is async-signal-safe.
        if (::_Fork() != 0)
            return;

        // The signal being handled is blocked while its handler runs, and exec keeps the mask: the
        // review process must not start with fatal signals blocked.
        sigset_t nothing;
        sigemptyset (&nothing);
        sigprocmask (SIG_SETMASK, &nothing, nullptr);

        execl (reviewerExecutable, reviewerExecutable, quelvora::crashReviewOption, static_cast<char*> (nullptr));
        _exit (1);
    }

    [[noreturn]] void onSignal (void* signalArgument)
    {
        // One crash per record: a second fatal signal, in this thread or another, ends the process at
        // once.
        if (handling.test_and_set())
            _exit (1);

        const auto signalNumber = static_cast<int> (reinterpret_cast<juce::pointer_sized_int> (signalArgument));

        writeBytes (header, std::strlen (header));

        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);

        writeText ("Occurred epoch: ");
        writeDecimal (static_cast<unsigned long long> (now.tv_sec));
        writeText ("\nException Code: Signal-");
        writeDecimal (static_cast<unsigned long long> (signalNumber));
        writeText ("\nFault Module: Unknown\n");

        if (automated)
            writeText (automatedNote);

        if (output >= 0)
        {
            const auto record = output;
            output = -1;
            fsync (record);
            close (record);
        }

        if (reviewerExecutable[0] != 0)
            startReviewProcess();

        _exit (1);
    }

    [[noreturn]] void terminated()
    {
        onSignal (reinterpret_cast<void*> (static_cast<juce::pointer_sized_int> (unhandledExceptionSignal)));
    }

    //==============================================================================
    bool isAutomatedArgument (const juce::String& argument)
    {
        const auto name = argument.unquoted().trim().upToFirstOccurrenceOf ("=", false, false);

        return name.startsWith ("--quelvora-capture-")
            || (name.startsWith ("--quelvora-")
                && (name.endsWith ("-test") || name.endsWith ("-tests") || name.endsWith ("-probe")));
    }

    bool automatedRun()
    {
        // The process's own arguments, whatever the application made of its command line; the file
        // reports no size, so it is read to its end.
        std::ifstream file ("/proc/self/cmdline", std::ios::binary);

        if (! file)
            return false;

        const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        return CrashHandler::isAutomatedCommandLine (juce::MemoryBlock (bytes.data(), bytes.size()));
    }
}

//==============================================================================
bool CrashHandler::isAutomatedCommandLine (const juce::MemoryBlock& argumentBytes)
{
    const auto* bytes = static_cast<const char*> (argumentBytes.getData());
    const auto size = argumentBytes.getSize();
    size_t start = 0;

    for (size_t end = 0; end <= size; ++end)
    {
        if (end < size && bytes[end] != 0)
            continue;

        if (end > start && isAutomatedArgument (juce::String::fromUTF8 (bytes + start, static_cast<int> (end - start))))
            return true;

        start = end + 1;
    }

    return false;
}

void CrashHandler::initialise (const char* processName, const juce::File& root)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    if (crashFile != juce::File())
        return;

    crashFile = quelvora::CrashReports::prepareSession (processName, root);

    if (crashFile == juce::File())
    {
        juce::Logger::writeToLog ("[CRASH] No crash report could be prepared; this process runs without crash capture.");
        return;
    }

    handling.clear();
    std::snprintf (header, sizeof (header), "QUELVORA CRASH REPORT\nApp: %s\nProcess: %s\n",
                   quelvora::build::buildText().toRawUTF8(), processName);

    const auto executable = quelvora::runningExecutable().getFullPathName();
    automated = automatedRun();

    output = ::open (crashFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (output < 0)
    {
        juce::Logger::writeToLog ("[CRASH] Could not create the crash record " + crashFile.getFullPathName()
                                  + ": " + juce::String (std::strerror (errno)) + "; this process runs without crash capture.");
        return;
    }

    // Pruning leaves an empty record alone while this process holds it.
    if (! quelvora::crashfiles::holdRecord (output))
        juce::Logger::writeToLog ("[CRASH] Could not lock the crash record " + crashFile.getFullPathName());

    // A path cut to fit would name another file, so a path that does not fit starts no review.
    const auto* path = executable.toRawUTF8();
    const auto pathLength = std::strlen (path);
    reviewerExecutable[0] = 0;

    if (! automated && pathLength < sizeof (reviewerExecutable))
        std::memcpy (reviewerExecutable, path, pathLength + 1);

    juce::SystemStats::setApplicationCrashHandler (onSignal);
    oldTerminate = std::set_terminate (terminated);
}

void CrashHandler::shutdown()
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    if (crashFile == juce::File())
        return;

    if (oldTerminate != nullptr)
        std::set_terminate (oldTerminate);

    oldTerminate = nullptr;

    if (output >= 0)
    {
        const auto record = output;
        output = -1;
        ::close (record);
    }

    if (crashFile.existsAsFile() && crashFile.getSize() == 0)
    {
        crashFile.deleteFile();
        quelvora::CrashReports::sibling (crashFile, "meta.json").deleteFile();
    }

    crashFile = juce::File();
}
