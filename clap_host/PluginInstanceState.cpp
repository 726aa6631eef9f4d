// PluginInstance's state and programs. CLAP allows state and preset calls only on the main thread, so
// other threads get the cached state, and restores and preset loads from them are posted.
#include "clap_host/PluginInstance.h"

#include "app/BoundedFileReading.h"

namespace quelvora::clap_host
{
    namespace
    {
        bool onMessageThread() { return PluginCalls::onMessageThread(); }

        /** Copies a state block. The framework's assignment hands memcpy the null data of an empty
            block, which the sanitizers stop at. */
        void copyBlock (juce::MemoryBlock& destination, const juce::MemoryBlock& source)
        {
            if (source.isEmpty())
                destination.reset();
            else
                destination = source;
        }

        /** A state block read as the host's parameter document: the root and one element per parameter.
            The block may come from anywhere a state is kept (a preset, a saved sound), so it is checked
            like any file before the framework parses it. */
        std::unique_ptr<juce::XmlElement> parameterDocumentOf (const juce::MemoryBlock& block, const juce::String& pluginName)
        {
            // saveState writes two levels, a root and its P elements, so this limit does not turn
            // away a document made there.
            constexpr int parameterDocumentMaxDepth = 8;
            const auto decoded = files::decodeText (block.getData(), block.getSize());
            // A decoding fault skips the parser and is carried on as the refusal, so both kinds of
            // failure end in the same log line and a null root.
            auto parsed = decoded.fault.isEmpty() ? files::parseXmlText (decoded.text, parameterDocumentMaxDepth)
                                                  : files::ParsedXml { {}, decoded.fault };

            if (parsed.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[CLAP] Refused the saved state of " + pluginName + ": it " + parsed.refusal);

            return std::move (parsed.root);
        }

        /** The output stream a plug-in saves into: every write appends to the block. */
        struct BlockWriter
        {
            // Refers to the caller's block, which must outlive the writer. The stream's ctx holds
            // this object's address, so the writer must stay where it is while the plug-in uses
            // it.
            juce::MemoryBlock& block;
            clap_ostream_t stream { this, write };

            static int64_t write (const clap_ostream_t* stream, const void* buffer, uint64_t size)
            {
                if (stream == nullptr || (buffer == nullptr && size > 0))
                    return -1;

                // Running out of memory becomes a failed write, because an exception must not
                // travel through the plug-in's C code.
                try
                {
                    static_cast<BlockWriter*> (stream->ctx)->block.append (buffer, (size_t) size);
                }
                catch (const std::bad_alloc&)
                {
                    return -1;
                }

                return (int64_t) size;
            }
        };

        /** The input stream a plug-in loads from: reads go through the block once. */
        struct BlockReader
        {
            const juce::MemoryBlock& block;
            size_t position = 0;
            clap_istream_t stream { this, read };

            static int64_t read (const clap_istream_t* stream, void* buffer, uint64_t size)
            {
                if (stream == nullptr || buffer == nullptr)
                    return -1;

                auto& self = *static_cast<BlockReader*> (stream->ctx);
                // Gives what is left when more is asked for: with 100 bytes in the block and 80
                // already read, a request for 64 returns 20. After that reads return 0, which CLAP
                // defines as the end of the stream.
                const auto count = (size_t) juce::jmin ((uint64_t) (self.block.getSize() - self.position), size);
                self.block.copyTo (buffer, (int) self.position, count);
                self.position += count;
                return (int64_t) count;
            }
        };
    }

    //==============================================================================
    void PluginInstance::getStateInformation (juce::MemoryBlock& destData)
    {
        if (! onMessageThread())
        {
            const juce::ScopedLock sl (stateLock);
            // This copy can lag behind the plug-in: it is renewed by saves on the message thread,
            // the timer's snapshots among them, and by loadState.
            copyBlock (destData, cachedState);
            return;
        }

        saveState (destData);

        // Taken only after the plug-in has finished saving, so another thread waits at most for a
        // copy and not for the plug-in.
        const juce::ScopedLock sl (stateLock);
        copyBlock (cachedState, destData);
    }

    void PluginInstance::saveState (juce::MemoryBlock& block)
    {
        // BlockWriter appends, so whatever the caller left in the block has to go first.
        block.reset();

        if (calls.hasState())
        {
            BlockWriter writer { block };

            if (! calls.saveState (writer.stream))
            {
                // Some bytes may have been written before the failure; a partial state must not be
                // handed out or cached.
                block.reset();
                juce::Logger::writeToLog ("[CLAP] " + getName() + " could not save its state");
            }

            return;
        }

        juce::XmlElement document (parameterDocumentTag);

        for (const auto* parameter : parameters)
        {
            if (! parameter->present)
                continue;

            auto* element = document.createNewChildElement ("P");
            element->setAttribute ("id", parameter->getParameterID());
            // Plain values are stored, not normalised ones; loadState normalises them again with
            // the parameter info it has at that time.
            element->setAttribute ("v", parameter->plainFor (parameter->value.load()));
        }

        const auto text = document.toString();
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    void PluginInstance::setStateInformation (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 0)
            return;

        // Copied because data belongs to the caller and may be gone by the time a posted restore
        // runs.
        juce::MemoryBlock block (data, (size_t) sizeInBytes);

        if (onMessageThread())
        {
            loadState (block);
            return;
        }

        // The lambda carries the host context instead of this, since the instance may be gone when
        // it runs; withOwner leads back to the instance.
        juce::MessageManager::callAsync ([context = hostContext, block]
        {
            context->withOwner ([&block] (PluginInstance& owner) { owner.loadState (block); });
        });
    }

    void PluginInstance::loadState (const juce::MemoryBlock& block)
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (calls.hasState())
        {
            BlockReader reader { block };

            if (! calls.loadState (reader.stream))
                juce::Logger::writeToLog ("[CLAP] " + getName() + " rejected the saved state");
        }
        else if (const auto document = parameterDocumentOf (block, getName()); document != nullptr && document->hasTagName (parameterDocumentTag))
        {
            // Saved IDs that match no parameter are passed over, and parameters the document does
            // not name keep their values. An element without a value attribute counts as a plain
            // 0.
            for (const auto* child : document->getChildIterator())
                for (auto* parameter : parameters)
                    if (parameter->getParameterID() == child->getStringAttribute ("id"))
                        parameter->setValueNotifyingHost ((float) detail::normalisedValue (parameter->info, child->getDoubleAttribute ("v", 0.0)));
        }

        {
            // Renewed here so that other threads asking before the next snapshot get this block
            // and not the earlier state.
            const juce::ScopedLock sl (stateLock);
            copyBlock (cachedState, block);
        }

        // A state of the plug-in's own changes its values; the parameter document's values stand and
        // reach the plug-in with the next block.
        if (calls.hasState())
            refreshParameterValues();

        // A different state can come with a different latency, so it is read again.
        updateLatency();
    }

    //==============================================================================
    presets::PresetList PluginInstance::presetRefs()
    {
        // Returns the list when it is there; otherwise asks the store once and returns whatever it
        // has, which is null while the list is still being made. The callback then clears
        // presetsRequested and calls this method again to collect the result.
        const auto pluginId = calls.descriptorId();

        if (! calls.hasPresetLoad() || ! pluginId.has_value())
            return {};

        const std::lock_guard<std::mutex> guard (presetMutex);

        if (presetList != nullptr || presetsRequested)
            return presetList;

        presetsRequested = true;

        // Weak, so a callback held by the store does not keep the host context alive.
        const std::weak_ptr<detail::HostContext> weakContext = hostContext;
        presetList = presets::Store::get().request (module, *pluginId, [weakContext]
        {
            if (const auto context = weakContext.lock())
                context->withOwner ([] (PluginInstance& owner)
                {
                    {
                        // The inner scope releases presetMutex before presetRefs locks it again;
                        // one thread must not lock a std::mutex twice.
                        const std::lock_guard<std::mutex> innerGuard (owner.presetMutex);
                        owner.presetsRequested = false;
                    }

                    if (owner.presetRefs() != nullptr)
                        owner.announceProgramChange();
                });
        });

        // Stays true only while the list is awaited, which keeps later calls from asking the store
        // again.
        presetsRequested = presetList == nullptr;
        return presetList;
    }

    void PluginInstance::announceProgramChange()
    {
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    }

    int PluginInstance::getNumPrograms()
    {
        const auto list = presetRefs();
        // Reports 1 even without presets, since some hosts cope badly with a plug-in that has no
        // programs.
        return list != nullptr && ! list->empty() ? (int) list->size() : 1;
    }

    int PluginInstance::getCurrentProgram()
    {
        return juce::jmax (0, currentProgram.load());
    }

    void PluginInstance::setCurrentProgram (int index)
    {
        loadPreset (index);
    }

    const juce::String PluginInstance::getProgramName (int index)
    {
        const auto list = presetRefs();
        // The cast to unsigned turns -1 into 4294967295, so one comparison rules out negative
        // indexes as well as those past the end.
        return list != nullptr && (size_t) (unsigned) index < list->size() ? (*list)[(size_t) index].name : juce::String();
    }

    void PluginInstance::changeProgramName (int, const juce::String&) {}

    bool PluginInstance::loadPreset (int index)
    {
        if (! calls.canLoadPresets())
            return false;

        const auto list = presetRefs();

        if (list == nullptr || (size_t) (unsigned) index >= list->size())
            return false;

        if (! onMessageThread())
        {
            const std::weak_ptr<detail::HostContext> weakContext = hostContext;
            juce::MessageManager::callAsync ([weakContext, index]
            {
                if (const auto context = weakContext.lock())
                    context->withOwner ([index] (PluginInstance& owner) { owner.loadPreset (index); });
            });

            // True means here that the load was posted, not that it succeeded. The index is
            // checked again when loadPreset runs on the message thread.
            return true;
        }

        const auto& preset = (*list)[(size_t) index];
        // CLAP expects a null location for presets held inside the plug-in, and an empty load key
        // is passed as null too. The pointers lead into the preset's own strings, which must last
        // through the call.
        const auto* location = preset.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? nullptr : preset.location.toRawUTF8();
        const auto* loadKey = preset.loadKey.isEmpty() ? nullptr : preset.loadKey.toRawUTF8();

        if (! calls.loadPreset (preset.kind, location, loadKey))
            return false;

        // Set only after the plug-in has accepted the preset, so a failed load leaves the current
        // program as it was.
        currentProgram.exchange (index);
        announceProgramChange();
        return true;
    }

    // Finds the program that matches a reported preset and makes it current without loading
    // anything. Kind, location and load key must all agree, since one file can hold several
    // presets told apart by their keys. With no list yet or no match, currentProgram keeps its
    // value.
    void PluginInstance::presetReportedLoaded (uint32_t kind, const juce::String& location, const juce::String& loadKey)
    {
        const auto list = presetRefs();

        if (list == nullptr)
            return;

        for (size_t index = 0; index < list->size(); ++index)
        {
            const auto& preset = (*list)[index];

            if (preset.kind == kind && preset.location == location && preset.loadKey == loadKey)
            {
                currentProgram = (int32_t) index;
                return;
            }
        }
    }
}
