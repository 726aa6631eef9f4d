// The generator-sound library file: names, writing, and reading with its validation.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"
#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using Sounds = quelvora::QuelvoraExternalGeneratorSounds;
using Sound = Sounds::Sound;
using quelvora::test::ScratchFolder;

namespace
{
    // The fixed plug-in behind these tests. The expected identifier and file hash in the first
    // test are built from its fields, so a change to the format, name, path or unique id breaks
    // them.
    juce::PluginDescription instrumentDescription()
    {
        juce::PluginDescription description;
        description.name = "Test Synth";
        description.pluginFormatName = "VST3";
        description.manufacturerName = "Quelvora Tests";
        description.fileOrIdentifier = "/usr/lib/vst3/Test Synth.vst3";
        description.uniqueId = 0x1234abcd;
        description.isInstrument = true;
        description.category = "Instrument";
        return description;
    }

    // effect gives the plug-in element with its instrument flag off; none leaves the element out.
    enum class PluginChild { instrument, effect, none };

    /** A library file holding one SOUND element with the given attributes. */
    juce::String fileWithSound (const juce::String& attributes, PluginChild child = PluginChild::instrument)
    {
        auto plugin = instrumentDescription();
        plugin.isInstrument = child == PluginChild::instrument;

        // The header is left off because the element lands inside another document, where a second
        // XML declaration would not parse.
        const auto pluginText = child == PluginChild::none
                                    ? juce::String()
                                    : plugin.createXml()->toString (juce::XmlElement::TextFormat().withoutHeader());

        // The attributes go in as they are, so a caller has to escape whatever XML reserves.
        return "<?xml version=\"1.0\"?>\n<GENERATOR_SOUNDS version=\"1\"><SOUND " + attributes + ">" + pluginText
             + "</SOUND></GENERATOR_SOUNDS>";
    }

    std::vector<Sound> readText (const ScratchFolder& folder, const juce::String& text)
    {
        // Each call overwrites the same file, so one folder serves a whole table of cases and
        // previews resolve beside sounds.xml.
        const auto file = folder.path.getChildFile ("sounds.xml");
        file.replaceWithText (text);
        return Sounds::readFile (file);
    }

    // One row of the validation table: what goes into the file, whether the sound survives, and
    // what it must look like if it does. check runs only for kept sounds.
    struct ReadCase
    {
        const char* label;
        const char* attributes;
        PluginChild plugin;
        bool kept;
        std::function<void (const Sound&)> check;
    };

    const auto noCheck = [] (const Sound&) {};

    /** An element's attributes in their order, as name=value joined by ",". */
    juce::String attributesOf (const juce::XmlElement& element)
    {
        // Joining in file order lets one comparison cover names, values, order and the absence of
        // further attributes. A comma inside a value is not escaped, as the audition notes show.
        juce::StringArray pairs;

        for (int index = 0; index < element.getNumAttributes(); ++index)
            pairs.add (element.getAttributeName (index) + "=" + element.getAttributeValue (index));

        return pairs.joinIntoString (",");
    }
}

TEST (GeneratorSoundFile, FileNamesFollowTheIdentifierHashAndTheProgram)
{
    // The identifier and its 64-bit hash are worked out apart from the framework (its string hashes,
    // multipliers 31 and 101 over the code points): the workstation finds the file by this name.
    EXPECT_EQ (instrumentDescription().createIdentifierString(), "VST3-Test Synth-2e4a483d-1234abcd");
    EXPECT_EQ (Sounds::programsFileName (instrumentDescription()), "programs-9816f902fd097e1c.xml");

    // The preview keeps the library file's stem and adds the program: programs-1f3a and 12 give
    // programs-1f3a-12.wav, in the same folder.
    EXPECT_EQ (Sounds::programPreviewFile (juce::File ("/lib/programs-1f3a.xml"), 12).getFullPathName(), "/lib/programs-1f3a-12.wav");

    // The name is random, so only its pattern can be checked, and two further calls must differ.
    const auto saved = Sounds::newSavedSoundFileName().toStdString();
    EXPECT_TRUE (std::regex_match (saved, std::regex ("saved-[0-9a-f]{32}\\.xml"))) << saved;
    EXPECT_NE (Sounds::newSavedSoundFileName(), Sounds::newSavedSoundFileName());

    const auto input = Sounds::newWorkerInputFile();
    EXPECT_EQ (input.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (std::regex_match (input.getFileName().toStdString(), std::regex ("quelvora-generator-[0-9a-f]{32}\\.xml")));

    EXPECT_EQ (Sounds::folder().getFileName(), "GeneratorSounds");
    EXPECT_EQ (Sounds::folder().getParentDirectory().getFileName(), "PluginDatabase");
}

TEST (GeneratorSoundFile, ForeignOrMissingFilesReadAsNoSounds)
{
    ScratchFolder folder;
    const auto valid = fileWithSound ("name=\"Kick\" role=\"Kick\" program=\"0\"");
    // Proves that the fixture reads as one sound, so the empty results below come from the change
    // made and not from a broken fixture.
    ASSERT_EQ (readText (folder, valid).size(), 1u);

    // Replaces the opening and the closing tag alike, so the XML stays well formed and only the
    // root's name is wrong.
    auto otherRoot = valid.replace ("GENERATOR_SOUNDS", "SOUNDS");
    EXPECT_TRUE (readText (folder, otherRoot).empty());
    EXPECT_TRUE (readText (folder, "not xml at all <").empty());
    EXPECT_TRUE (Sounds::readFile (folder.path.getChildFile ("missing.xml")).empty());
}

TEST (GeneratorSoundFile, EachSoundElementIsValidatedOnItsOwn)
{
    // Rows that must be dropped come first, then those kept with defaults or corrections. In the
    // audition notes 200 and the overlong number become 127, while -5, C3 and the blank entry
    // vanish, which leaves 127, 127, 40. A space after the comma spoils an entry, so only 36 stays
    // of that pair. A state is a byte count, a point and the encoded bytes.
    const ReadCase cases[] = {
        { "no plug-in", "name=\"Kick\" role=\"Kick\" program=\"0\"", PluginChild::none, false, noCheck },
        { "not an instrument", "name=\"Kick\" role=\"Kick\" program=\"0\"", PluginChild::effect, false, noCheck },
        { "role outside the list", "name=\"Kick\" role=\"Drums\" program=\"0\"", PluginChild::instrument, false, noCheck },
        { "role in another case", "name=\"Kick\" role=\"kick\" program=\"0\"", PluginChild::instrument, false, noCheck },
        { "empty name", "name=\"\" role=\"Kick\" program=\"0\"", PluginChild::instrument, false, noCheck },
        { "no program, no state", "name=\"Kick\" role=\"Kick\"", PluginChild::instrument, false, noCheck },
        { "no program, empty state", "name=\"Kick\" role=\"Kick\" state=\"0.\"", PluginChild::instrument, false, noCheck },
        { "state that does not decode", "name=\"Kick\" role=\"Kick\" program=\"2\" state=\"x!\"", PluginChild::instrument, false, noCheck },
        { "no program, a state", "name=\"Kick\" role=\"Kick\" state=\"3.IFmL\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.program, -1); EXPECT_EQ (s.state.getSize(), 3u); } },
        { "empty state of a program", "name=\"Kick\" role=\"Kick\" program=\"1\" state=\"0.\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.program, 1); EXPECT_TRUE (s.state.isEmpty()); } },
        { "defaults", "name=\"Kick\" role=\"Kick\" program=\"0\"", PluginChild::instrument, true,
          [] (const Sound& s) {
              // None of these attributes is in the file, so the values are the reader's own.
              EXPECT_EQ (s.note, 60); EXPECT_EQ (s.auditionChannel, 1); EXPECT_TRUE (s.genre.isEmpty());
              EXPECT_TRUE (s.auditionNotes.empty()); EXPECT_EQ (s.preview, juce::File());
          } },
        { "808 named like a pad", "name=\"Sub Pad\" role=\"808\" program=\"0\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.role, "Pad"); } },
        { "808 named like an 808", "name=\"808 Sub\" role=\"808\" program=\"0\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.role, "808"); } },
        { "name not trimmed", "name=\" Kick \" role=\"Kick\" program=\"0\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.name, " Kick "); } },
        { "fourth audition note dropped", "name=\"Kick\" role=\"Kick\" program=\"0\" auditionNotes=\"36,38,42,45\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.auditionNotes, (std::vector<int> { 36, 38, 42 })); } },
        { "audition notes clamped and filtered", "name=\"Kick\" role=\"Kick\" program=\"0\" auditionNotes=\"200,-5,C3,,99999999999999999999,40\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.auditionNotes, (std::vector<int> { 127, 127, 40 })); } },
        { "audition note with a blank", "name=\"Kick\" role=\"Kick\" program=\"0\" auditionNotes=\"36, 38\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.auditionNotes, (std::vector<int> { 36 })); } },
        { "channel and note clamped low", "name=\"Kick\" role=\"Kick\" program=\"0\" auditionChannel=\"0\" note=\"-4\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.auditionChannel, 1); EXPECT_EQ (s.note, 0); } },
        { "channel and note clamped high", "name=\"Kick\" role=\"Kick\" program=\"0\" auditionChannel=\"40\" note=\"300\"", PluginChild::instrument, true,
          [] (const Sound& s) { EXPECT_EQ (s.auditionChannel, 16); EXPECT_EQ (s.note, 127); } },
    };

    ScratchFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto sounds = readText (folder, fileWithSound (c.attributes, c.plugin));
        // Ends the test at the first wrong count, which also keeps front() from running on an
        // empty list.
        ASSERT_EQ (sounds.size(), c.kept ? 1u : 0u);

        if (c.kept)
            c.check (sounds.front());
    }
}

TEST (GeneratorSoundFile, APreviewIsAPlainWavFileBesideTheLibraryFile)
{
    // The extension matches in capitals too; a path, a dot name, another extension or an empty
    // value is refused.
    const std::pair<const char*, bool> cases[] = {
        { "kick-1.wav", true },
        { "KICK.WAV", true },
        { "../x.wav", false },
        { "a/b.wav", false },
        { ".", false },
        { "..", false },
        { "kick.txt", false },
        { "", false },
    };

    ScratchFolder folder;

    for (const auto& [preview, expected] : cases)
    {
        SCOPED_TRACE (preview);
        const auto sounds = readText (folder, fileWithSound ("name=\"Kick\" role=\"Kick\" program=\"0\" preview=\"" + juce::String (preview) + "\""));
        // A refused preview costs the sound nothing but the preview. No such wav is written to the
        // folder, so the reader accepts a name without the file being there.
        ASSERT_EQ (sounds.size(), 1u);
        EXPECT_EQ (sounds[0].preview, expected ? folder.path.getChildFile (preview) : juce::File());
    }
}

// The trigger note stands in the name: D#1 is 39 when C1 is 36. A program stored with another note
// takes the one from its name and drops the preview, which was rendered at the old note.
TEST (GeneratorSoundFile, AProgramRenderedAtAnotherTriggerNoteLosesItsPreview)
{
    ScratchFolder folder;
    const juce::String codex = "name=\"Snare (D#1)\" role=\"Snare\" program=\"2\" preview=\"p.wav\" ";

    auto withCodex = [] (juce::String text)
    {
        // The first pattern includes the attribute name, so the plug-in's path, which also holds
        // Test Synth, stays as it is.
        return text.replace ("name=\"Test Synth\"", "name=\"CODEX\"").replace ("Quelvora Tests", "Waves Audio");
    };

    const auto stale = readText (folder, withCodex (fileWithSound (codex + "note=\"60\"")));
    ASSERT_EQ (stale.size(), 1u);
    EXPECT_EQ (stale[0].note, 39);
    EXPECT_EQ (stale[0].preview, juce::File());

    const auto current = readText (folder, withCodex (fileWithSound (codex + "note=\"39\"")));
    ASSERT_EQ (current.size(), 1u);
    EXPECT_EQ (current[0].preview, folder.path.getChildFile ("p.wav"));

    // A saved state keeps the note it was stored with.
    const auto saved = readText (folder, withCodex (fileWithSound (codex + "note=\"60\" state=\"3.IFmL\"")));
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].note, 60);
    EXPECT_EQ (saved[0].preview, folder.path.getChildFile ("p.wav"));
}

// Checks the file as XML first and then through readFile, because the reader clamps too: a note of
// 300 stands in the file and comes back as 127.
TEST (GeneratorSoundFile, WrittenSoundsReadBackAsTheyWere)
{
    ScratchFolder folder;
    const auto file = folder.path.getChildFile ("library").getChildFile ("programs-1.xml");
    const auto preview = Sounds::programPreviewFile (file, 4);

    Sound program;
    program.plugin = instrumentDescription();
    program.name = "Deep Kick";
    program.role = "Kick";
    program.genre = "House";
    program.program = 4;
    program.note = 36;
    program.auditionChannel = 10;
    program.preview = preview;

    Sound saved;
    saved.plugin = instrumentDescription();
    saved.name = "My Lead";
    saved.role = "Lead";
    saved.note = 300;                      // written as stored, read back clamped
    saved.auditionChannel = 20;            // written clamped
    saved.auditionNotes = { 40, 52, 200 };
    // A leading zero and a byte of 0xff would be lost or changed if the state were handled as
    // text.
    const char bytes[] = { 0, 1, 2, (char) 0xff, 'x' };
    saved.state.append (bytes, sizeof (bytes));

    Sound withMissingPreview = program;
    withMissingPreview.program = 5;
    withMissingPreview.preview = Sounds::programPreviewFile (file, 5);

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The preview has to exist before writeFile runs, as the writer leaves out one that is
    // missing.
    ASSERT_TRUE (preview.replaceWithText ("RIFF"));

    const auto source = instrumentDescription();
    ASSERT_TRUE (Sounds::writeFile (file, { program, saved, withMissingPreview }, &source));

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (attributesOf (*root), "version=1");
    // The source comes first, then the three sounds, so sound 0 is child 1.
    ASSERT_EQ (root->getNumChildElements(), 4);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "CATALOGUE_SOURCE");
    // An empty list of audition notes writes no attribute, while an empty state is written as 0.
    // and an empty genre, as in the next sound, stays as an empty value.
    EXPECT_EQ (attributesOf (*root->getChildElement (1)),
               "name=Deep Kick,role=Kick,genre=House,program=4,note=36,auditionChannel=10,state=0.,preview=programs-1-4.wav");
    // The channel 20 and the audition note 200 are already clamped in the file, to 16 and 127; the
    // note 300 is not.
    EXPECT_EQ (attributesOf (*root->getChildElement (2)),
               "name=My Lead,role=Lead,genre=,program=-1,note=300,auditionChannel=16,auditionNotes=40,52,127,state="
                   + saved.state.toBase64Encoding());
    // The number before the point is the size in bytes, here the five appended above.
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("state").upToFirstOccurrenceOf (".", true, false), "5.");
    EXPECT_FALSE (root->getChildElement (3)->hasAttribute ("preview")) << "a preview that does not exist is not written";
    EXPECT_NE (root->getChildElement (3)->getChildByName ("PLUGIN"), nullptr);

    const auto sounds = Sounds::readFile (file);
    // Three, as the source element is not read as a sound.
    ASSERT_EQ (sounds.size(), 3u);

    EXPECT_EQ (sounds[0].name, "Deep Kick");
    EXPECT_EQ (sounds[0].genre, "House");
    EXPECT_EQ (sounds[0].program, 4);
    EXPECT_EQ (sounds[0].note, 36);
    EXPECT_EQ (sounds[0].auditionChannel, 10);
    EXPECT_TRUE (sounds[0].state.isEmpty());
    EXPECT_EQ (sounds[0].preview, preview);
    EXPECT_EQ (sounds[0].plugin.createIdentifierString(), source.createIdentifierString());

    EXPECT_EQ (sounds[1].program, -1);
    EXPECT_EQ (sounds[1].note, 127);
    EXPECT_EQ (sounds[1].auditionChannel, 16);
    EXPECT_EQ (sounds[1].auditionNotes, (std::vector<int> { 40, 52, 127 }));
    EXPECT_EQ (sounds[1].state, saved.state);

    EXPECT_EQ (sounds[2].preview, juce::File());
    EXPECT_EQ (folder.path.getChildFile ("library").getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file is left";
}

// Separates a written list that holds no sounds from no file at all: both read as empty, but the
// source element remains in the first.
TEST (GeneratorSoundFile, AnEmptyListStillNamesItsSource)
{
    ScratchFolder folder;
    const auto file = folder.path.getChildFile ("empty.xml");
    const auto source = instrumentDescription();

    ASSERT_TRUE (Sounds::writeFile (file, {}, &source));
    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "GENERATOR_SOUNDS");
    EXPECT_EQ (root->getIntAttribute ("version"), 1);
    ASSERT_EQ (root->getNumChildElements(), 1);
    ASSERT_NE (root->getChildByName ("CATALOGUE_SOURCE"), nullptr);
    EXPECT_NE (root->getChildByName ("CATALOGUE_SOURCE")->getChildByName ("PLUGIN"), nullptr);
    EXPECT_TRUE (Sounds::readFile (file).empty());

    // Written over the earlier file, so no child elements also means that the old content is gone.
    ASSERT_TRUE (Sounds::writeFile (file, {}, nullptr));
    root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 0);
}

TEST (GeneratorSoundFile, AFailedWriteReportsFalseAndLeavesNothingBehind)
{
    ScratchFolder folder;

    // The target's folder cannot be made: its parent is a file.
    const auto blocker = folder.path.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (Sounds::writeFile (blocker.getChildFile ("sounds.xml"), {}, nullptr));

    // The target is a folder with content, which the move cannot replace.
    const auto occupied = folder.path.getChildFile ("occupied.xml");
    ASSERT_TRUE (occupied.createDirectory());
    ASSERT_TRUE (occupied.getChildFile ("inside").replaceWithText ("keep"));
    // The folder's content has to survive the refused move, so it is read back.
    EXPECT_FALSE (Sounds::writeFile (occupied, {}, nullptr));
    EXPECT_EQ (occupied.getChildFile ("inside").loadFileAsString(), "keep");
    // The count takes files directly in the folder and no subfolders, so occupied.xml and its
    // content do not add to it.
    EXPECT_EQ (folder.path.getNumberOfChildFiles (juce::File::findFiles), 1) << "only the blocker is left";
}
