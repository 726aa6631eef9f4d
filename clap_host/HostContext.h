/** The host object that one CLAP plug-in sees: its clap_host record, the host extensions this system
    offers, and the receiver of the plug-in's callbacks.

    Callbacks may come on any thread. The context never calls into the plug-in from a foreign thread:
    requests are recorded in atomic flags that the hosted instance's housekeeping timer takes on the
    message thread; only callbacks already on the message thread act at once (timers, descriptors,
    preset-load notifications, an immediate GUI resize). It serves the scan of a CLAP file, which
    creates each plug-in briefly, and the hosted plug-in instance.
*/
#pragma once

#include "clap_host/ClapAbi.h"
#include "clap_host/PluginCalls.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quelvora::clap_host
{
    class PluginInstance;

    namespace detail
    {
        class HostContext
        {
        public:
            //==============================================================================
            /** A timer that a plug-in registered; ticks on the message thread. */
            class ClapTimer : public juce::Timer
            {
            public:
                ClapTimer (HostContext& owningContext, clap_id timerId) : context (owningContext), id (timerId) {}
                ~ClapTimer() override { stopTimer(); }

                void timerCallback() override;

                HostContext& context;
                const clap_id id;

                JUCE_DECLARE_NON_COPYABLE (ClapTimer)
            };

            //==============================================================================
            /** Fills the host record; make one only with std::make_shared, before create_plugin. */
            HostContext();

            /** Deletes remaining timers and removes the event-loop callbacks of remaining descriptors. */
            ~HostContext();

            /** The host's get_extension: the record for a known extension id, null otherwise. Any thread. */
            static const void* getExtension (const clap_host_t* host, const char* extensionId);

            /** Releases the plug-in: deletes every timer, removes every descriptor callback and destroys
                the plug-in. A hosted instance releases it on the message thread (or where there is no
                message loop); a scan where it probed it. */
            void releasePlugin();

            /** Shortest and longest timer period a plug-in gets, in milliseconds. */
            static constexpr juce::uint32 minimumTimerPeriodMs = 10;
            static constexpr juce::uint32 maximumTimerPeriodMs = 60000;

            //==============================================================================
            clap_host_t host {};
            std::string hostName { "QuelVORA" };
            std::string hostVendor { "QuelVORA" };
            std::string hostUrl { "https://quelvora.invalid" };
            std::string hostVersion { "1.0" };

            /** The hosted instance; written only by its constructor and destructor, read on any thread. */
            std::atomic<PluginInstance*> owner { nullptr };

            /** Held by the instance's destructor while it clears owner, and by work posted to the message
                thread for the whole time it uses the owner, so the owner cannot go in the middle. */
            std::recursive_mutex ownerLock;

            /** Calls use with the owner under ownerLock when there still is one; false when there is not. */
            template <typename Use>
            bool withOwner (Use&& use)
            {
                const std::lock_guard<std::recursive_mutex> guard (ownerLock);

                if (auto* instance = owner.load())
                {
                    use (*instance);
                    return true;
                }

                return false;
            }

            /** Every call into the plug-in; attached by whoever created it, before its init. */
            PluginCalls calls;

            // Request flags: set by the callbacks on any thread, exchanged to false by their consumer.
            std::atomic<bool> restartRequested { false };
            std::atomic<bool> callbackRequested { false };
            std::atomic<bool> paramsFlushRequested { false };
            std::atomic<bool> latencyChanged { false };
            std::atomic<bool> stateDirty { false };
            std::atomic<bool> guiResizeRequested { false };
            std::atomic<bool> guiClosed { false };

            /** The last deferred GUI resize request, in the plug-in's (physical) pixels. */
            std::atomic<juce::uint32> requestedGuiWidth { 0 };
            std::atomic<juce::uint32> requestedGuiHeight { 0 };

            /** Every clap_param_rescan_flags bit received since the consumer last took them. */
            std::atomic<juce::uint32> paramsRescanFlags { 0 };
            std::atomic<bool> notePortsRescanRequested { false };

            /** The plug-in's timers by id; message thread only. */
            std::map<clap_id, std::unique_ptr<ClapTimer>> timers;
            juce::uint32 nextTimerId = 1;

            /** Registered descriptors and the CLAP flags they were registered with; message thread only. */
            std::map<int, juce::uint32> fds;

        private:
            //==============================================================================
            void deleteTimersAndDescriptors();

            JUCE_DECLARE_NON_COPYABLE (HostContext)
        };
    }
}
