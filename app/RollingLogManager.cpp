#include "app/RollingLogManager.h"

#include "app/QuelvoraUserDataPaths.h"
#include "app/PrivacyRedaction.h"
#include "app/Utf8Decoding.h"

#include <cstdio>

namespace
{
    constexpr const char* writerThreadName = "Quelvora log writer";
    constexpr const char* welcomeText = "Quelvora Session / Crash Log";
    constexpr int writerWakeIntervalMs = 1000;
    constexpr int writerStopTimeoutMs = 5000;
}

std::unique_ptr<RollingLogManager::RedactingFileLogger> RollingLogManager::logger;

//==============================================================================
void RollingLogManager::initialise()
{
    const auto started = juce::Time::getCurrentTime();
    const auto logFile = QuelvoraUserDataPaths().logs.getChildFile ("log.txt");

    auto created = std::make_unique<RedactingFileLogger> (logFile);
    juce::Logger::setCurrentLogger (created.get());

    // A log opened before is stopped and flushed only once the new one receives the lines.
    auto previous = std::exchange (logger, std::move (created));
    previous.reset();

    juce::Logger::writeToLog ("=== Quelvora App Started ===");
    juce::Logger::writeToLog ("Time: " + started.toString (true, true, true, true));
}

void RollingLogManager::shutdown()
{
    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

//==============================================================================
RollingLogManager::RedactingFileLogger::RedactingFileLogger (const juce::File& logFile)
    : juce::Thread (writerThreadName),
      fileWriter (logFile, welcomeText, maximumInitialFileSize)
{
    startThread (juce::Thread::Priority::low);
}

RollingLogManager::RedactingFileLogger::~RedactingFileLogger()
{
    signalThreadShouldExit();
    wakeUp.signal();

    // Lines queued after the writer's last pass. A writer that did not stop in time (a write that
    // never returns) was killed by the framework, perhaps while it held the write lock, which then
    // never comes free.
    stopThread (writerStopTimeoutMs);

    if (! writePendingWithin (finalFlushLockWaitMs))
        std::fputs ("[LOG] The log writer was stopped while writing; the last lines were not written.\n", stderr);
}

void RollingLogManager::RedactingFileLogger::logMessage (const juce::String& message)
{
    {
        const juce::ScopedLock lock (queueLock);
        queue.add (message);
    }

    wakeUp.signal();
}

void RollingLogManager::RedactingFileLogger::run()
{
    // The writer never waits for the write lock for ever: while another holds it, the writer still
    // notices that it should stop, so stopping it does not take a kill.
    while (! threadShouldExit())
    {
        wakeUp.wait (writerWakeIntervalMs);
        writePendingWithin (writerWakeIntervalMs);
    }
}

bool RollingLogManager::RedactingFileLogger::writePendingWithin (int lockWaitMs)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) lockWaitMs;

    while (! writeLock.tryEnter())
    {
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return false;

        juce::Thread::sleep (5);
    }

    // Entered once here and once more inside; the lock is recursive.
    writePending();
    writeLock.exit();
    return true;
}

void RollingLogManager::RedactingFileLogger::writePending()
{
    // The write lock comes first: a batch taken from the queue is always written before the next batch
    // is taken, so two writers can never put later lines ahead of earlier ones. The queue lock is held
    // only for the swap, so callers go on queuing while the batch is redacted and written.
    const juce::ScopedLock writing (writeLock);
    juce::StringArray taken;

    {
        const juce::ScopedLock lock (queueLock);
        taken.swapWith (queue);
    }

    // A line may carry outside bytes (a plug-in's file name): the log holds UTF-8 only, so its redaction
    // and its readers see the same characters.
    for (const auto& line : taken)
        fileWriter.logMessage (quelvora::privacy::redactLogLine (quelvora::utf8::withoutFaults (line)));
}
