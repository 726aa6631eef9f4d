/** The process log of the interactive scanner: "log.txt" in the Logs folder, installed as the framework's
    logger so that every subsystem's juce::Logger::writeToLog lands there, each line stripped of personal
    data first.

    Callers only queue their line; a low-priority writer thread redacts and writes it. The file is cut to
    its last 512 KiB when the log opens, so it holds the end of earlier runs followed by the current one.
    In every other role nothing installs the log and the framework writes lines to standard error.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class RollingLogManager
{
public:
    class RedactingFileLogger;

    /** Opens the log and installs it as the framework's logger; logs the start and the time. */
    static void initialise();

    /** Detaches the log from the framework, then deletes it, writing the lines still queued. */
    static void shutdown();

    /** The installed log; empty until initialise and again after shutdown. Set and cleared on the
        message thread. */
    static std::unique_ptr<RedactingFileLogger> logger;

    /** The size the log file is cut to when it is opened. */
    static constexpr juce::int64 maximumInitialFileSize = 524288;

    //==============================================================================
    /** The logger behind the framework's: queues lines from any thread and writes them, redacted, from
        its own thread "Quelvora log writer". Destroying it stops the thread and writes what is left. */
    class RedactingFileLogger final : public juce::Logger,
                                      public juce::Thread
    {
    public:
        /** Trims the file, appends the banner and starts the writer thread. */
        explicit RedactingFileLogger (const juce::File& logFile);
        ~RedactingFileLogger() override;

        /** Queues one line; never waits for the file. Called through juce::Logger::writeToLog. */
        void logMessage (const juce::String& message) override;

        /** Takes every queued line and writes it, redacted, in order. */
        void writePending();

        /** How long destruction waits for the write lock when the writer thread had to be killed. */
        static constexpr int finalFlushLockWaitMs = 1000;

        /** Fault tests only: the lock a batch is written under. */
        juce::CriticalSection& writeLockForTesting() noexcept { return writeLock; }

    private:
        void run() override;

        /** writePending, but giving up when the write lock stays taken for this long; false then. */
        bool writePendingWithin (int lockWaitMs);

        // Used by the writer thread and, at destruction, by the destroying thread, always under writeLock.
        juce::FileLogger fileWriter;

        juce::CriticalSection queueLock;
        juce::CriticalSection writeLock;

        // Filled by any logging thread, emptied by writePending; guarded by queueLock.
        juce::StringArray queue;

        juce::WaitableEvent wakeUp;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RedactingFileLogger)
    };
};
