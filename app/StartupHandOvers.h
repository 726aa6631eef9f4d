/** Process-wide hand-overs between a host's start-up and the objects it creates later.

    PluginDatabaseFacts lets a start-up task that has already examined the files of a plug-in database
    (which paths can be hosted, which are multi-plug-in containers) pass its verdicts to the plug-in
    scanner once, so the scanner need not repeat the work. This program has no such task, so nothing
    announces facts and the scanner's one take returns at once with nothing.

    The three global key hooks let dialog windows pass keys that belong to the host application (the
    transport keys of a workstation). This program defines them and leaves them empty.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quelvora::startup
{
    class PluginDatabaseFacts
    {
    public:
        //==============================================================================
        /** The verdicts a producer worked out, by plug-in path (case-sensitive). */
        struct Facts
        {
            std::map<juce::String, bool> hostable;               ///< whether the path's format can host it
            std::map<juce::String, bool> multiPluginContainers;  ///< whether it is a likely multi-plug-in VST3 container
        };

        /** The process-wide hand-over. Every field is read and written under mutex only.

            A producer, under mutex: sets databaseFile and pending before the scanner may ask; later
            stores facts, sets ready and notifies condition. */
        struct State
        {
            std::mutex mutex;
            std::condition_variable condition;
            bool pending = false;
            bool ready = false;
            juce::File databaseFile;
            std::shared_ptr<Facts> facts;
        };

        /** The one state, created on first use. */
        static State& state();

        /** The facts announced for this database file, handed over once: waits (without a time limit)
            until the producer has them ready, calling keepAliveListener between 15 ms slices when
            called on the message thread. Empty at once when nothing was announced for this file, or
            when the facts were already taken. */
        static std::shared_ptr<Facts> take (const juce::File& databaseFile);

        /** A wait from this long on is worth a log line. */
        static constexpr double waitWorthLoggingMs = 50.0;

        /** How long one wait lasts before the keep-alive gets its turn. */
        static constexpr int waitSliceMs = 15;
    };

    /** Called on the message thread while take waits, so a host can keep a splash screen alive; empty
        unless a host sets it. */
    std::function<void()>& keepAliveListener();
}

namespace quelvora
{
    /** Keys a dialog passes on to the host; true when the host handled the key. */
    extern std::function<bool (const juce::KeyPress&)> globalShortcutKeyHandler;

    /** Key-state changes (true: a key went down) passed to the host; true when handled. */
    extern std::function<bool (bool)> globalKeyStateChangedHandler;

    /** Key releases (by key code) passed to the host. */
    extern std::function<void (int)> globalKeyReleasedHandler;

    /** Offers a key to globalShortcutKeyHandler; an empty hook leaves the key unhandled, so it goes on
        through the framework's own key handling. */
    bool passShortcutKeyToHost (const juce::KeyPress& key);
}
