// The library folder, its file names and the file format.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include "app/BoundedFileReading.h"
#include "app/QuelvoraUserDataPaths.h"

namespace quelvora
{
    namespace
    {
        using Sounds = QuelvoraExternalGeneratorSounds;

        constexpr const char* rootTag = "GENERATOR_SOUNDS";
        constexpr const char* catalogueSourceTag = "CATALOGUE_SOURCE";
        constexpr const char* soundTag = "SOUND";
        constexpr const char* pluginTag = "PLUGIN";

        /** Library files sit in the plug-in database folder, which only this program writes, and a
            worker's result comes from whatever instrument it loaded. A file needs three levels (the
            root, a sound, its plug-in); saved states make a sound large, but not megabytes by the
            dozen. */
        constexpr files::DocumentLimit libraryFileLimit { { 64 * 1024 * 1024, files::Links::refuse }, 8 };

        bool isRole (const juce::String& role)
        {
            for (const auto* known : Sounds::roles)
                if (role == known)
                    return true;

            return false;
        }

        /** The audition notes of the attribute: pieces made of digits alone, at most three, clamped. */
        std::vector<int> parseAuditionNotes (const juce::String& text)
        {
            std::vector<int> notes;

            if (text.isEmpty())
                return notes;

            for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
            {
                if ((int) notes.size() >= Sounds::maximumAuditionNotes)
                    break;

                // A long run of digits is above 127 whatever it holds; it is not parsed, so it cannot overflow.
                if (piece.isNotEmpty() && piece.containsOnly ("0123456789"))
                    notes.push_back (piece.length() > 3 ? 127 : juce::jmin (127, piece.getIntValue()));
            }

            return notes;
        }

        /** A preview attribute names a plain WAV file beside the library file. A legal file name alone
            would let "." and ".." through, which name folders; the extension rules them out. */
        bool isPreviewFileName (const juce::String& name)
        {
            return name == juce::File::createLegalFileName (name) && name.endsWithIgnoreCase (".wav");
        }

        std::unique_ptr<juce::XmlElement> soundElement (const Sounds::Sound& sound)
        {
            auto element = std::make_unique<juce::XmlElement> (soundTag);
            element->setAttribute ("name", sound.name);
            element->setAttribute ("role", sound.role);
            element->setAttribute ("genre", sound.genre);
            element->setAttribute ("program", sound.program);
            element->setAttribute ("note", sound.note);
            element->setAttribute ("auditionChannel", juce::jlimit (1, 16, sound.auditionChannel));

            if (! sound.auditionNotes.empty())
            {
                juce::StringArray notes;

                for (auto note : sound.auditionNotes)
                    notes.add (juce::String (juce::jlimit (0, 127, note)));

                element->setAttribute ("auditionNotes", notes.joinIntoString (","));
            }

            element->setAttribute ("state", sound.state.toBase64Encoding());

            if (sound.preview.existsAsFile())
                element->setAttribute ("preview", sound.preview.getFileName());

            element->addChildElement (sound.plugin.createXml().release());
            return element;
        }

        /** The sound of one element, or nothing when the element is not a valid sound. */
        std::optional<Sounds::Sound> readSound (const juce::XmlElement& element, const juce::File& file)
        {
            Sounds::Sound sound;

            const auto* pluginElement = element.getChildByName (pluginTag);

            if (pluginElement == nullptr || ! sound.plugin.loadFromXml (*pluginElement) || ! sound.plugin.isInstrument)
                return std::nullopt;

            sound.name = element.getStringAttribute ("name");
            sound.role = element.getStringAttribute ("role");

            // Older files filed every sub-bass word under "808"; names that classify as a pad or a lead
            // take that role now.
            if (sound.role == "808")
            {
                const auto reclassified = Sounds::classify (sound.name);

                if (reclassified == "Lead" || reclassified == "Pad")
                    sound.role = reclassified;
            }

            if (! isRole (sound.role) || sound.name.isEmpty())
                return std::nullopt;

            sound.genre = element.getStringAttribute ("genre");
            sound.program = element.getIntAttribute ("program", -1);
            sound.note = juce::jlimit (0, 127, element.getIntAttribute ("note", 60));
            sound.auditionNotes = parseAuditionNotes (element.getStringAttribute ("auditionNotes"));
            sound.auditionChannel = juce::jlimit (1, 16, element.getIntAttribute ("auditionChannel", 1));

            const auto state = element.getStringAttribute ("state");

            if (state.isNotEmpty() && ! sound.state.fromBase64Encoding (state))
                return std::nullopt;

            const auto preview = element.getStringAttribute ("preview");

            if (isPreviewFileName (preview))
                sound.preview = file.getSiblingFile (preview);

            if (sound.program < 0)
                return sound.state.isEmpty() ? std::nullopt : std::optional<Sounds::Sound> (sound);

            if (sound.state.isEmpty())
            {
                // A preview rendered at another note than the one that plays the program now is stale.
                const auto note = Sounds::programTriggerNote (sound);

                if (note != sound.note)
                    sound.preview = juce::File();

                sound.note = note;
            }

            return sound;
        }
    }

    //==============================================================================
    juce::File QuelvoraExternalGeneratorSounds::folder()
    {
        static const juce::File libraryFolder = QuelvoraUserDataPaths().pluginDatabase.getChildFile ("GeneratorSounds");
        return libraryFolder;
    }

    juce::String QuelvoraExternalGeneratorSounds::programsFileName (const juce::PluginDescription& instrument)
    {
        return "programs-" + juce::String::toHexString (instrument.createIdentifierString().hashCode64()) + ".xml";
    }

    juce::String QuelvoraExternalGeneratorSounds::newSavedSoundFileName()
    {
        return "saved-" + juce::Uuid().toString() + ".xml";
    }

    juce::File QuelvoraExternalGeneratorSounds::programPreviewFile (const juce::File& resultFile, int program)
    {
        return resultFile.getSiblingFile (resultFile.getFileNameWithoutExtension() + "-" + juce::String (program) + ".wav");
    }

    juce::File QuelvoraExternalGeneratorSounds::newWorkerInputFile()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("quelvora-generator-" + juce::Uuid().toString() + ".xml");
    }

    //==============================================================================
    bool QuelvoraExternalGeneratorSounds::writeFile (const juce::File& file, const std::vector<Sound>& sounds,
                                                     const juce::PluginDescription* catalogueSource)
    {
        juce::XmlElement root (rootTag);
        root.setAttribute ("version", 1);

        if (catalogueSource != nullptr)
            root.createNewChildElement (catalogueSourceTag)->addChildElement (catalogueSource->createXml().release());

        for (const auto& sound : sounds)
            root.addChildElement (soundElement (sound).release());

        file.getParentDirectory().createDirectory();

        juce::TemporaryFile temporary (file);

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return false;

            root.writeTo (out);
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }

    std::unique_ptr<juce::XmlElement> QuelvoraExternalGeneratorSounds::parseFile (const juce::File& file)
    {
        auto parsed = files::parseXmlFile (file, libraryFileLimit);

        if (parsed.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[GENERATOR SOUNDS] Refused " + parsed.refusal);

        return std::move (parsed.root);
    }

    std::vector<QuelvoraExternalGeneratorSounds::Sound> QuelvoraExternalGeneratorSounds::readFile (const juce::File& file)
    {
        std::vector<Sound> sounds;

        const auto root = parseFile (file);

        if (root == nullptr || ! root->hasTagName (rootTag))
            return sounds;

        for (const auto* element : root->getChildIterator())
            if (auto sound = readSound (*element, file))
                sounds.push_back (std::move (*sound));

        return sounds;
    }
}
