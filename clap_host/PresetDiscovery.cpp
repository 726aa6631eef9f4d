/*
 * Asks the providers of a module's preset-discovery factory, one after another, for the presets of
 * one plug-in. A provider first declares its file types and locations into an Indexer while it is
 * initialised; then its metadata function is called for a location inside the plug-in, or for each
 * file found at a path, and reports into a Receiver. The Receiver holds one pending preset until
 * the plug-in ids reported for it are known, and appends it to the result that the providers
 * share, so the preset cap counts across them. The order create, init, get_metadata, flush,
 * destroy has to be kept. The result is sorted by name at the end.
 */
#include "clap_host/PresetDiscovery.h"
#include "clap_host/PluginText.h"

#include "app/XmlText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace quelvora::clap_host::presets
{
    namespace detail
    {
        // A location as the provider declared it. Nothing is checked when it is stored;
        // readLocation turns down a path that is not absolute.
        struct Location
        {
            uint32_t kind = CLAP_PRESET_DISCOVERY_LOCATION_FILE;
            juce::String location;
        };

        /** What one provider declares while it is initialised. */
        struct Indexer
        {
            // Fills the C record that the factory's create function receives. The record points
            // back to this object, so the Indexer must stay at its address while the provider
            // lives, which is why it cannot be copied.
            Indexer()
            {
                record.clap_version = CLAP_VERSION_INIT;
                record.name = "Quelvora";
                record.vendor = "Quelvora";
                record.url = "";
                record.version = "1";
                record.indexer_data = this;
                record.declare_filetype = declareFiletype;
                record.declare_location = declareLocation;
                record.declare_soundpack = declareSoundpack;
                record.get_extension = getExtension;
            }

            // Finds the object behind the C record again. A null record gives null, and the
            // declare functions then answer false.
            static Indexer* of (const clap_preset_discovery_indexer_t* indexer)
            {
                return indexer != nullptr ? static_cast<Indexer*> (indexer->indexer_data) : nullptr;
            }

            static bool declareFiletype (const clap_preset_discovery_indexer_t* indexer, const clap_preset_discovery_filetype_t* filetype)
            {
                auto* self = of (indexer);

                if (self == nullptr || filetype == nullptr)
                    return false;

                // Brought to the form that admits() compares: " .fxp" is trimmed to ".fxp" and
                // then loses its dot, giving "fxp". A null or empty extension ends up as "", which
                // admits() takes as "every file".
                const auto extension = pluginText (filetype->file_extension)
                                           .trim().trimCharactersAtStart (".");
                self->extensions.addIfNotAlreadyThere (extension);
                return true;
            }

            static bool declareLocation (const clap_preset_discovery_indexer_t* indexer, const clap_preset_discovery_location_t* location)
            {
                auto* self = of (indexer);

                if (self == nullptr || location == nullptr)
                    return false;

                // A location beyond the limit is dropped without telling the provider: the answer
                // is still true, so its initialisation goes on and the locations kept so far are
                // used.
                if (self->locations.size() < maximumLocations)
                    self->locations.push_back ({ location->kind, pluginText (location->location) });

                return true;
            }

            // Sound packs are accepted and dropped, since PresetRef has no place for them; a
            // refusal could make a provider give up its initialisation.
            static bool declareSoundpack (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; }
            static const void* getExtension (const clap_preset_discovery_indexer_t*, const char*) { return nullptr; }

            juce::StringArray extensions;
            std::vector<Location> locations;
            clap_preset_discovery_indexer_t record {};

            JUCE_DECLARE_NON_COPYABLE (Indexer)
        };

        /** Receives what a provider says about the presets of one location. */
        struct Receiver
        {
            // Fills the C record passed to get_metadata. The metadata not kept here gets callbacks
            // that do nothing instead of null pointers, because a provider may call them without
            // testing. The result is held by reference and has to outlive the Receiver.
            Receiver (std::vector<PresetRef>& result, const juce::String& wantedPluginId) : out (result), pluginId (wantedPluginId)
            {
                record.receiver_data = this;
                record.on_error = [] (const clap_preset_discovery_metadata_receiver_t*, int32_t, const char*) {};
                record.begin_preset = beginPreset;
                record.add_plugin_id = addPluginId;
                record.set_soundpack_id = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
                record.set_flags = [] (const clap_preset_discovery_metadata_receiver_t*, uint32_t) {};
                record.add_creator = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
                record.set_description = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
                record.set_timestamps = [] (const clap_preset_discovery_metadata_receiver_t*, clap_timestamp, clap_timestamp) {};
                record.add_feature = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
                record.add_extra_info = [] (const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {};
            }

            // Requires a non-null record, unlike Indexer::of; the callbacks test the pointer
            // before they come here.
            static Receiver& of (const clap_preset_discovery_metadata_receiver_t* receiver)
            {
                return *static_cast<Receiver*> (receiver->receiver_data);
            }

            // Counts the presets of earlier providers too, because out is the result of the whole
            // discovery.
            bool full() const { return out.size() >= maximumPresets; }

            /** The pending preset belongs to this plug-in: it named no plug-in, or named this one. */
            bool pendingBelongs() const { return hasPending && (! sawPluginId || matchesPlugin); }

            // Completes the last preset of a get_metadata call. No further beginPreset follows
            // that one, so without this call after each get_metadata it would be lost, or be
            // judged only when the next file's first preset begins.
            void flush()
            {
                if (pendingBelongs() && ! full())
                    out.push_back (pending);

                hasPending = false;
            }

            // Starts a preset and first settles the one before it, whose plug-in ids arrived only
            // after its own begin. Returning false tells the provider to stop. With 4095 presets
            // in the result and a pending one that belongs, that one becomes number 4096, the
            // result is full, and the new preset is refused.
            static bool beginPreset (const clap_preset_discovery_metadata_receiver_t* receiver, const char* name, const char* loadKey)
            {
                if (receiver == nullptr)
                    return false;

                auto& self = of (receiver);

                if (self.pendingBelongs())
                {
                    if (self.full())
                    {
                        self.hasPending = false;
                        return false;
                    }

                    self.out.push_back (self.pending);
                }

                self.hasPending = false;

                if (self.full())
                    return false;

                // The provider does not repeat where a preset lies, so kind and location come from
                // what readLocation set before it called get_metadata.
                self.pending.kind = self.locationKind;
                self.pending.location = self.location;
                self.pending.loadKey = pluginText (loadKey);
                self.pending.name = pluginText (name).trim();

                // Without a name the preset is called after the last part of its load key, so
                // "Bass/Deep" gives "Deep" and a key without a slash is used whole. With no load
                // key either, the file's name serves, which is empty for a location inside the
                // plug-in.
                if (self.pending.name.isEmpty())
                    self.pending.name = self.pending.loadKey.isNotEmpty() ? self.pending.loadKey.fromLastOccurrenceOf ("/", false, false)
                                                                          : self.fallbackName;

                // A preset still nameless here, as with the load key "Bass/", is never pending and
                // so never stored, which keeps PresetRef::name from being empty. The answer stays
                // true so that the provider goes on to its next preset.
                self.hasPending = self.pending.name.isNotEmpty();
                self.sawPluginId = false;
                self.matchesPlugin = false;
                return true;
            }

            // May be called several times for one preset; a single match is enough. For the wanted
            // id "b", a preset naming "a" and "b" is kept and one naming only "a" is dropped.
            static void addPluginId (const clap_preset_discovery_metadata_receiver_t* receiver, const clap_universal_plugin_id_t* id)
            {
                if (receiver == nullptr || id == nullptr)
                    return;

                auto& self = of (receiver);
                // Set before the id is looked at, so a preset that names only plug-ins of another
                // ABI counts as belonging elsewhere, not as one that named no plug-in.
                self.sawPluginId = true;

                // The reported id passes through pluginText before the comparison, so the wanted
                // id must be text in that same form.
                if (id->abi != nullptr && id->id != nullptr && std::strcmp (id->abi, CLAP_PLUGIN_ID_ABI_CLAP) == 0
                    && pluginText (id->id) == self.pluginId)
                    self.matchesPlugin = true;
            }

            std::vector<PresetRef>& out;
            const juce::String pluginId;
            uint32_t locationKind = CLAP_PRESET_DISCOVERY_LOCATION_FILE;
            juce::String location, fallbackName;
            // Valid only while hasPending is true; the two flags after it describe this preset and
            // are reset when the next one begins.
            PresetRef pending;
            bool hasPending = false, sawPluginId = false, matchesPlugin = false;
            clap_preset_discovery_metadata_receiver_t record {};

            JUCE_DECLARE_NON_COPYABLE (Receiver)
        };

        namespace
        {
            // An empty function means that the discovery cannot be cancelled.
            bool cancelled (const std::function<bool()>& shouldCancel) { return shouldCancel != nullptr && shouldCancel(); }

            // Tells whether a file's last extension is among the declared ones, ignoring case:
            // "Lead.FXP" passes for "fxp", while "Lead.fxp.bak" is compared as "bak".
            bool admits (const juce::StringArray& extensions, const std::filesystem::path& file)
            {
                // A provider that declared no file type, or an empty one, gets every file.
                if (extensions.isEmpty() || extensions.contains (""))
                    return true;

                const auto extension = juce::String (file.extension().string()).trimCharactersAtStart (".");
                return extensions.contains (extension, true);
            }

            /** One folder location's walk: what it keeps, and what it has seen. */
            struct FolderWalk
            {
                // The first two members refer to the caller's objects, so a walk must not outlive
                // the call that made it.
                const juce::StringArray& extensions;
                const std::function<bool()>& shouldCancel;
                // Copied once per walk, so a change of the global bound does not reach a walk
                // under way and the log names the number that applied.
                const size_t entryBound;
                size_t entriesVisited = 0;
                bool entriesLeftUnvisited = false;
                std::set<std::pair<dev_t, ino_t>> walked;
                std::vector<juce::File> files;

                /** Asked before each entry: true when the walk ends before it. */
                bool endsBeforeNextEntry()
                {
                    // Asked only when another entry is at hand, so the flag means that something
                    // was left out. With a bound of 3, a folder of exactly 3 entries ends without
                    // it and one of 4 sets it.
                    entriesLeftUnvisited = entriesVisited >= entryBound;
                    return files.size() >= maximumFilesPerFolder || entriesLeftUnvisited || cancelled (shouldCancel);
                }
            };

            // Walks depth first and adds the admitted files to the walk, which the whole recursion
            // shares. When a nested call ends at a bound, its callers ask again before their own
            // next entry and end too, so no return value is needed. A folder that cannot be read
            // contributes nothing.
            void collect (const std::filesystem::path& folder, int depth, FolderWalk& walk)
            {
                struct stat info {};

                // A folder reached again through a link is not walked twice, so link loops end here.
                if (stat (folder.c_str(), &info) != 0 || ! walk.walked.insert ({ info.st_dev, info.st_ino }).second)
                    return;

                // The overloads taking an error code do not throw; a failure while listing ends
                // this folder's loop and keeps what was found.
                std::error_code error;

                for (std::filesystem::directory_iterator entries (folder, std::filesystem::directory_options::skip_permission_denied, error), end;
                     ! error && entries != end; entries.increment (error))
                {
                    if (walk.endsBeforeNextEntry())
                        return;

                    // Counted before the entry's kind is known, so folders and files of other
                    // types use up the bound as well.
                    ++walk.entriesVisited;
                    const auto& path = entries->path();
                    std::error_code ignored;

                    // Follows links, so a linked folder is entered like a real one and relies on
                    // the device and inode check above. If the query fails, the entry counts as
                    // neither folder nor file and is passed over.
                    if (std::filesystem::is_directory (path, ignored))
                    {
                        // The location itself has depth 0. A folder at depth 11 still leads to its
                        // subfolders at depth 12, whose files are collected but whose own
                        // subfolders are not entered.
                        if (depth < maximumFolderDepth)
                            collect (path, depth + 1, walk);
                    }
                    else if (std::filesystem::is_regular_file (path, ignored) && admits (walk.extensions, path))
                    {
                        // The name's bytes as they are: the framework's decoding of a std::string turns
                        // bytes that are not UTF-8 into other characters, a path that names no file.
                        const auto& bytes = path.native();
                        walk.files.emplace_back (juce::String (juce::CharPointer_UTF8 (bytes.data()),
                                                               juce::CharPointer_UTF8 (bytes.data() + bytes.size())));
                    }
                }
            }
        }

        // Atomic because it may be changed on one thread while a discovery on another reads it.
        std::atomic<size_t>& entriesPerFolderBound()
        {
            static std::atomic<size_t> bound { maximumEntriesPerFolder };
            return bound;
        }

        std::vector<juce::File> collectPresetFiles (const juce::File& folder, const juce::StringArray& extensions,
                                                    const std::function<bool()>& shouldCancel)
        {
            FolderWalk walk { extensions, shouldCancel, entriesPerFolderBound().load() };
            // The walk starts at depth 0. A bound or a cancel ends it early, and the files found
            // until then are still returned.
            collect (folder.getFullPathName().toStdString(), 0, walk);

            // Reaching the file cap or being cancelled does not by itself write this line; only
            // the entry bound does.
            if (walk.entriesLeftUnvisited)
                juce::Logger::writeToLog ("[CLAP] Preset location " + folder.getFullPathName() + " holds more than "
                                          + juce::String (walk.entryBound) + " entries; the rest is not searched");

            // The vector is a member of a local object, which a plain return would copy; the move
            // avoids copying up to 20000 files.
            return std::move (walk.files);
        }
    }

    namespace
    {
        // Returns a factory only when its three functions are present, so discover can call them
        // without further tests. The module has to be initialised before its entry may be asked
        // for a factory.
        const clap_preset_discovery_factory_t* discoveryFactory (const Module& module)
        {
            if (module.entry == nullptr || ! module.initialised)
                return nullptr;

            auto* factory = static_cast<const clap_preset_discovery_factory_t*> (module.entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID));

            // Older plug-ins offer the same interface under the compatibility id, so that is tried
            // second.
            if (factory == nullptr)
                factory = static_cast<const clap_preset_discovery_factory_t*> (module.entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));

            if (factory == nullptr || factory->count == nullptr || factory->get_descriptor == nullptr || factory->create == nullptr)
                return nullptr;

            return factory;
        }

        // Has the provider report the presets of one location. The receiver's kind, location and
        // fallback name are set before each get_metadata call, because beginPreset copies them,
        // and flush follows each call to settle the last preset.
        void readLocation (const clap_preset_discovery_provider_t& provider, const detail::Indexer& indexer,
                           const detail::Location& location, detail::Receiver& receiver, const std::function<bool()>& shouldCancel)
        {
            if (location.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            {
                receiver.locationKind = location.kind;
                // Cleared because the receiver serves the provider's other locations too, and a
                // file path left from an earlier one would end up in these presets.
                receiver.location = {};
                receiver.fallbackName = {};
                // Presets inside the plug-in have no path, so the location argument is null.
                provider.get_metadata (&provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver.record);
                receiver.flush();
                return;
            }

            // A location that is no absolute path names nothing on this machine.
            if (! juce::File::isAbsolutePath (location.location))
                return;

            const juce::File place (location.location);
            std::vector<juce::File> files;

            // A file declared by its own path is taken as it is; the file types filter only what a
            // folder walk finds. A path that does not exist leaves the list empty.
            if (place.existsAsFile())
                files.push_back (place);
            else if (place.isDirectory())
                files = detail::collectPresetFiles (place, indexer.extensions, shouldCancel);

            for (const auto& file : files)
            {
                // Asked again for each file, since one file can hold many presets and fill the
                // result. What has been stored so far stays.
                if (receiver.full() || detail::cancelled (shouldCancel))
                    return;

                // The preset cache keeps the file's path, and XML 1.0 cannot hold every path a disk can.
                if (! xmltext::canBeWritten (file.getFullPathName()))
                {
                    juce::Logger::writeToLog ("[CLAP] Skipped a preset file whose path the preset cache cannot hold: "
                                              + file.getFullPathName());
                    continue;
                }

                receiver.locationKind = location.kind;
                // Also owns the characters whose pointer get_metadata receives below, so it must
                // not change during that call.
                receiver.location = file.getFullPathName();
                // A file's name may hold what no text may, and it names the preset then.
                receiver.fallbackName = pluginText (file.getFileNameWithoutExtension().toRawUTF8());
                provider.get_metadata (&provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, receiver.location.toRawUTF8(), &receiver.record);
                receiver.flush();
            }
        }
    }

    // Visits the providers in factory order. One that cannot be created or initialised is passed
    // over, so it does not cost the presets of the others.
    std::vector<PresetRef> discover (const Module& module, const juce::String& pluginId, const std::function<bool()>& shouldCancel)
    {
        std::vector<PresetRef> result;
        const auto* factory = discoveryFactory (module);

        if (factory == nullptr)
            return result;

        const auto count = factory->count (factory);

        for (uint32_t index = 0; index < count; ++index)
        {
            if (result.size() >= maximumPresets || detail::cancelled (shouldCancel))
                break;

            const auto* descriptor = factory->get_descriptor (factory, index);

            if (descriptor == nullptr || descriptor->id == nullptr)
                continue;

            // One per provider, so the file types of one do not filter the files of another. It
            // has to outlive the provider, which was given a pointer to its record.
            detail::Indexer indexer;
            const auto* provider = factory->create (factory, &indexer.record, descriptor->id);

            if (provider == nullptr)
                continue;

            // Needed on each way out once create has succeeded. The provider must not be used
            // after it.
            const auto destroy = [provider] { if (provider->destroy != nullptr) provider->destroy (provider); };

            // The provider declares its file types and locations during init, so indexer.locations
            // is filled only after this line. A provider without a metadata function has nothing
            // to report and is destroyed at once.
            if (provider->init == nullptr || ! provider->init (provider) || provider->get_metadata == nullptr)
            {
                destroy();
                continue;
            }

            // The pending state is new for each provider, while result carries on, so the cap
            // covers them together.
            detail::Receiver receiver (result, pluginId);

            for (const auto& location : indexer.locations)
            {
                if (receiver.full() || detail::cancelled (shouldCancel))
                    break;

                readLocation (*provider, indexer, location, receiver, shouldCancel);
            }

            // Comes while indexer and receiver still exist, as the provider may hold pointers to
            // their records until it is destroyed.
            destroy();
        }

        // Natural order puts "Pad 2" before "Pad 10". The stable sort leaves presets whose names
        // compare equal in the order they were discovered.
        std::stable_sort (result.begin(), result.end(), [] (const PresetRef& a, const PresetRef& b)
        {
            return a.name.compareNatural (b.name, false) < 0;
        });

        return result;
    }
}
