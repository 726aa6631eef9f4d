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

    // A worker's record is an unnamed file until its crash path links it into the store under its
    // name, after writing its metadata from memory (initialiseForWorker).
    constexpr size_t metadataCapacity = 4096;
    bool unnamedRecord = false;
    char recordPath[executableCapacity] = {};
    char recordSource[64] = {};
    char metadataPath[executableCapacity] = {};
    char metadataTemporaryPath[executableCapacity] = {};
    char metadataText[metadataCapacity] = {};
    size_t metadataLength = 0;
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

        // Nor may it share the crashed process's standard streams: its standard error may be a pipe
        // that nobody reads any more, and the review's first line there would block it for ever.
        if (const auto nowhere = open ("/dev/null", O_RDWR); nowhere >= 0)
            for (const auto stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
                dup2 (nowhere, stream);

        execl (reviewerExecutable, reviewerExecutable, quelvora::crashReviewOption, static_cast<char*> (nullptr));
        _exit (1);
    }

    /** Gives an unnamed record its name, after its metadata: whoever finds the record finds it
        complete, with its metadata beside it. */
    void nameRecord (int record) noexcept
    {
        const auto metadata = ::open (metadataTemporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (metadata >= 0)
        {
            quelvora::crashfiles::writeAll (metadata, metadataText, metadataLength);
            fsync (metadata);
            close (metadata);
            rename (metadataTemporaryPath, metadataPath);
        }

        fsync (record);
        linkat (AT_FDCWD, recordSource, AT_FDCWD, recordPath, AT_SYMLINK_FOLLOW);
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

            if (unnamedRecord)
                nameRecord (record);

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

    /** Copies a text the crash path reads into its static buffer; false when it does not fit, since a
        text cut to fit would name another file. */
    template <size_t size>
    bool copyWhole (char (&target)[size], const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        const auto length = std::strlen (bytes);

        if (length >= size)
            return false;

        std::memcpy (target, bytes, length + 1);
        return true;
    }

    /** Everything but the record: the header, the review process to start, and the handlers. */
    void installCapture (const char* processName)
    {
        handling.clear();
        std::snprintf (header, sizeof (header), "QUELVORA CRASH REPORT\nApp: %s\nProcess: %s\n",
                       quelvora::build::buildText().toRawUTF8(), processName);

        automated = automatedRun();
        reviewerExecutable[0] = 0;

        if (! automated)
            copyWhole (reviewerExecutable, quelvora::runningExecutable().getFullPathName());

        juce::SystemStats::setApplicationCrashHandler (onSignal);
        oldTerminate = std::set_terminate (terminated);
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

    installCapture (processName);
}

void CrashHandler::initialiseForWorker (const char* processName)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    if (crashFile != juce::File())
        return;

    const auto report = quelvora::CrashReports::prepareUnwrittenReport (processName);
    const auto metadataFile = quelvora::CrashReports::sibling (report.record, "meta.json").getFullPathName();

    if (report.record != juce::File()
        && copyWhole (recordPath, report.record.getFullPathName())
        && copyWhole (metadataPath, metadataFile)
        && copyWhole (metadataTemporaryPath, metadataFile + ".part")
        && copyWhole (metadataText, report.metadataText))
    {
        // Unnamed until the crash path links it: a worker that ends normally writes nothing at all.
        output = ::open (report.record.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }

    if (output < 0)
    {
        // A store the scanner has not made yet, or a file system without unnamed files.
        initialise (processName, {});
        return;
    }

    metadataLength = std::strlen (metadataText);
    std::snprintf (recordSource, sizeof (recordSource), "/proc/self/fd/%d", output);
    unnamedRecord = true;
    crashFile = report.record;
    installCapture (processName);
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

    if (! unnamedRecord && crashFile.existsAsFile() && crashFile.getSize() == 0)
    {
        crashFile.deleteFile();
        quelvora::CrashReports::sibling (crashFile, "meta.json").deleteFile();
    }

    unnamedRecord = false;
    crashFile = juce::File();
}
