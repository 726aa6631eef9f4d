// How long the Ogg Opus reader takes to open a 10-minute stereo file, and how much memory it holds at its
// peak, beside opusdec decoding the same file to a float WAV on a pipe. Each decoder runs in a child
// process of its own, so that the kernel's account of that child (wait4) gives its peak resident size
// alone; the reader's child is this program again, started with --decode, and an idle start of it gives
// the resident size that the program has before it decodes anything. Then two crafted files whose packets
// announce far more audio than their bytes can carry: 10,000 packets FF 06 (six zero-length frames,
// 120 ms each, 20 minutes in 31 KB) and 1,000 packets of 255 streams of such frames (768 KB); the
// reader's time and peak memory for each, which should be next to nothing.
//
//     build/bench/quelvora-opus-decode-bench [folder]      (default: the system's temporary folder)
#include "audio_codecs/OggOpusFormat.h"
#include "audio_codecs/OggPageWriter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    constexpr int fileSeconds = 600;
    constexpr int fileChannels = 2;
    constexpr int opusRate = 48000;
    constexpr double decodedAudioBytes = (double) fileSeconds * opusRate * fileChannels * sizeof (float);

    /** The reader's peak, above the program's own resident size, within this factor of the decoded audio. */
    constexpr double targetPeakOverAudio = 1.2;

    /** The frames a caller reads at a time from the opened reader. */
    constexpr int readBlockFrames = 65536;

    constexpr const char* decodeArgument = "--decode";
    constexpr const char* idleArgument = "--idle";

    using Clock = std::chrono::steady_clock;

    struct ChildRun
    {
        int exitCode = -1;
        double wallSeconds = 0.0;
        double peakResidentMiB = 0.0;
        std::string output;
    };

    /** Runs a program without a shell, its standard output captured (or thrown away), and reports its
        exit code, wall time and peak resident size. */
    ChildRun runChild (const std::vector<std::string>& arguments, bool captureOutput)
    {
        ChildRun run;
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        int pipeEnds[2] = { -1, -1 };
        if (captureOutput && pipe (pipeEnds) != 0)
            return run;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);

        if (captureOutput)
        {
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
        }
        else
        {
            posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }

        const auto start = Clock::now();
        pid_t child = -1;
        const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);

        if (captureOutput)
        {
            close (pipeEnds[1]);
            char buffer[4096];
            for (ssize_t got; spawned && (got = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
                run.output.append (buffer, (size_t) got);
            close (pipeEnds[0]);
        }

        if (! spawned)
            return run;

        int status = 0;
        rusage usage {};
        if (wait4 (child, &status, 0, &usage) != child)
            return run;

        run.wallSeconds = std::chrono::duration<double> (Clock::now() - start).count();
        run.peakResidentMiB = (double) usage.ru_maxrss / 1024.0; // ru_maxrss is in KiB on Linux
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return run;
    }

    /** The child side: opens the file through the reader, reads it all in blocks as a caller would, and
        prints the frame count, the opening time and the reading time. */
    int decodeInThisProcess (const char* path)
    {
        const auto start = Clock::now();
        quelvora::audio::OggOpusFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (juce::File (path).createInputStream().release(), true));

        if (reader == nullptr)
            return 1;

        const auto opened = Clock::now();
        juce::AudioBuffer<float> block ((int) reader->numChannels, readBlockFrames);
        double sum = 0.0;

        for (juce::int64 position = 0; position < reader->lengthInSamples; position += readBlockFrames)
        {
            reader->read (&block, 0, readBlockFrames, position, true, true);
            sum += block.getSample (0, 0);
        }

        const auto read = Clock::now();
        std::printf ("%lld %.3f %.3f %g\n", (long long) reader->lengthInSamples,
                     std::chrono::duration<double> (opened - start).count(),
                     std::chrono::duration<double> (read - opened).count(), sum);
        return 0;
    }

    /** An Ogg Opus file of one audio packet repeated, after the headers: an identification header of
        the given channels (family 0 up to 2, else 255 with a stream per channel) and empty tags. */
    bool writeCraftedFile (const juce::File& file, int channels, const std::vector<uint8_t>& packet, int packets)
    {
        std::vector<uint8_t> head { 'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, (uint8_t) channels, 0x38, 0x01,
                                    0x80, 0xBB, 0x00, 0x00, 0, 0, (uint8_t) (channels > 2 ? 255 : 0) };

        if (channels > 2)
        {
            head.push_back ((uint8_t) channels);
            head.push_back (0);
            for (int c = 0; c < channels; ++c)
                head.push_back ((uint8_t) c);
        }

        const std::vector<uint8_t> tags { 'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 0, 0, 0, 0, 0, 0, 0, 0 };
        file.deleteFile();
        juce::FileOutputStream out (file);
        quelvora::audio::OggPageWriter writer (out);
        writer.queuePacket (head.data(), head.size());
        auto ok = writer.flush (0, 2, true);
        writer.queuePacket (tags.data(), tags.size());
        ok = ok && writer.flush (0, 0, true);

        const auto perPage = std::max (1, 255 / ((int) packet.size() / 255 + 1));

        for (int done = 0; done < packets && ok;)
        {
            int onPage = 0;
            for (; done < packets && onPage < perPage; ++done, ++onPage)
                writer.queuePacket (packet.data(), packet.size());
            ok = writer.flush ((int64_t) done * 5760, done == packets ? 4 : 0, true);
        }

        return ok && out.getStatus().wasOk();
    }

    /** Six frames of no bytes for each of the streams, all but the last framed by their own length. */
    std::vector<uint8_t> emptyFramesOfStreams (int streams, uint8_t tableOfContents)
    {
        std::vector<uint8_t> packet;
        for (int s = 0; s < streams; ++s)
        {
            packet.push_back (tableOfContents);
            packet.push_back (0x06);
            if (s < streams - 1)
                packet.push_back (0x00);
        }
        return packet;
    }

    bool makeTestFile (const juce::File& wav, const juce::File& opus)
    {
        const std::vector<std::string> synth { "/usr/bin/sox", "-r", std::to_string (opusRate), "-n", "-c",
                                               std::to_string (fileChannels), "-b", "16", wav.getFullPathName().toStdString(),
                                               "synth", std::to_string (fileSeconds), "sine", "200-4000", "sine", "3000-300",
                                               "gain", "-6" };
        const std::vector<std::string> encode { "/usr/bin/opusenc", "--quiet", wav.getFullPathName().toStdString(),
                                                opus.getFullPathName().toStdString() };
        return runChild (synth, false).exitCode == 0 && runChild (encode, false).exitCode == 0;
    }
}

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], decodeArgument) == 0)
        return decodeInThisProcess (argv[2]);

    if (argc == 2 && std::strcmp (argv[1], idleArgument) == 0)
        return 0;

    const auto base = argc > 1 ? juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]))
                               : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto folder = base.getNonexistentChildFile ("quelvora-opus-bench", {});
    folder.createDirectory();
    const auto wav = folder.getChildFile ("source.wav");
    const auto opus = folder.getChildFile ("ten-minutes.opus");

    std::printf ("Ogg Opus: opening a %d-minute stereo file (opusenc defaults) beside opusdec, in %s\n\n", fileSeconds / 60,
                 folder.getFullPathName().toRawUTF8());

    if (! makeTestFile (wav, opus))
    {
        std::printf ("could not make the test file with sox and opusenc\n");
        folder.deleteRecursively();
        return 1;
    }

    wav.deleteFile();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto idle = runChild ({ self, idleArgument }, true);
    const auto ours = runChild ({ self, decodeArgument, opus.getFullPathName().toStdString() }, true);
    const auto opusdec = runChild ({ "/usr/bin/opusdec", "--quiet", "--float", opus.getFullPathName().toStdString(), "-" }, false);
    folder.deleteRecursively();

    long long frames = 0;
    double openSeconds = 0.0, readSeconds = 0.0, sum = 0.0;

    if (ours.exitCode != 0 || opusdec.exitCode != 0
        || std::sscanf (ours.output.c_str(), "%lld %lf %lf %lf", &frames, &openSeconds, &readSeconds, &sum) != 4)
    {
        std::printf ("a decoder failed (reader exit %d, opusdec exit %d)\n", ours.exitCode, opusdec.exitCode);
        return 1;
    }

    const auto audioMiB = decodedAudioBytes / (1024.0 * 1024.0);
    const auto oursAboveIdle = ours.peakResidentMiB - idle.peakResidentMiB;

    std::printf ("%-28s %10s %10s %14s %14s\n", "", "open s", "process s", "peak RSS MiB", "above idle MiB");
    std::printf ("%-28s %10.2f %10.2f %14.1f %14.1f\n", "reader (open, read in blocks)", openSeconds, ours.wallSeconds,
                 ours.peakResidentMiB, oursAboveIdle);
    std::printf ("%-28s %10s %10.2f %14.1f %14s\n", "opusdec --float to a pipe", "", opusdec.wallSeconds, opusdec.peakResidentMiB, "");
    std::printf ("%-28s %10s %10s %14.1f\n", "this program, idle", "", "", idle.peakResidentMiB);
    std::printf ("\n%lld frames a channel; the decoded audio is %.1f MiB; reading it back took %.2f s\n", frames, audioMiB, readSeconds);

    const auto ratio = oursAboveIdle / audioMiB;
    std::printf ("Targets: the reader's peak above idle within %.1fx the decoded audio (%.2fx): %s\n", targetPeakOverAudio, ratio,
                 ratio <= targetPeakOverAudio ? "met" : "NOT met");

    struct Crafted { const char* name; int channels; std::vector<uint8_t> packet; int packets; };
    const Crafted craftedFiles[] = {
        { "FF 06 x 10,000, stereo", 2, emptyFramesOfStreams (1, 0xFF), 10'000 },
        { "255 streams x 1,000", 255, emptyFramesOfStreams (255, 0xFB), 1'000 },
    };

    std::printf ("\nCrafted files (packets that announce more than their bytes carry)\n\n");
    std::printf ("%-28s %10s %10s %10s %14s\n", "", "KB", "opened", "process s", "above idle MiB");
    folder.createDirectory();

    for (const auto& crafted : craftedFiles)
    {
        const auto file = folder.getChildFile ("crafted.opus");

        if (! writeCraftedFile (file, crafted.channels, crafted.packet, crafted.packets))
        {
            std::printf ("could not write the crafted file %s\n", crafted.name);
            folder.deleteRecursively();
            return 1;
        }

        const auto run = runChild ({ self, decodeArgument, file.getFullPathName().toStdString() }, true);
        std::printf ("%-28s %10.1f %10s %10.3f %14.1f\n", crafted.name, (double) file.getSize() / 1000.0,
                     run.exitCode == 0 ? "yes" : "refused", run.wallSeconds, run.peakResidentMiB - idle.peakResidentMiB);
    }

    folder.deleteRecursively();
    return 0;
}
