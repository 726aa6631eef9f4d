/*
 * Tests how a plug-in catalogue is kept on disk as a main XML file, a backup and a set-aside file,
 * and how damage, failed writes and outside changes are survived. The fixture gives each test its
 * own temporary root, a store on a folder inside it, and a commit helper that saves a list through
 * that store. Most tests save or plant files, often load them through a second store that
 * remembers nothing, and then compare the files with the framework's own XML text. Whether a save
 * wrote at all is mostly read from the inode of the database. One test leaves the disk aside and
 * compares bulk adding to a plug-in list with adding one by one.
 */
#include "scanning/QuelvoraPluginDatabaseStore.h"

#include "tests/scanning/DatabaseStoreTestAccess.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/StrictXmlText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
    using Access = QuelvoraPluginDatabaseStore::TestAccess;

    // The list treats two descriptions as the same plug-in when file and ids agree, so tests that
    // want separate entries must vary the file or the uid; the default uid of 1 is shared by many
    // of them.
    juce::PluginDescription description (const juce::String& name, const juce::String& format, const juce::String& file, int uid = 1)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.fileOrIdentifier = file;
        d.manufacturerName = "Kestrel DSP";
        d.uniqueId = uid;
        return d;
    }

    // The expected file content in many tests: the store has to produce exactly what the framework
    // would print for the same list, line ends included.
    juce::String catalogueText (const juce::KnownPluginList& list) { return list.createXml()->toString(); }

    // A commit that replaces the file through a temporary one leaves a new inode, even when the
    // bytes are equal, so an unchanged inode shows that nothing was written. A failed stat gives
    // 0, so two missing files would compare as equal; callers therefore make sure first that the
    // database exists.
    ino_t inodeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    /** A store on a fresh PluginDatabase folder that does not exist yet. */
    class DatabaseStore : public ::testing::Test
    {
    protected:
        // Only the root is created. The database folder is left out on purpose, so a first commit
        // also has to create it, and a test that plants files must create it itself.
        void SetUp() override { ASSERT_TRUE (root.createDirectory()); }

        void TearDown() override { root.deleteRecursively(); }

        /** Commits a catalogue of these descriptions and checks that it worked. */
        void commit (std::initializer_list<juce::PluginDescription> descriptions)
        {
            juce::KnownPluginList list;

            for (const auto& d : descriptions)
                list.addType (d);

            // A fatal assertion ends only this helper, not the test that called it; the test goes
            // on with its next line and is still reported as failed.
            ASSERT_TRUE (store.save (list));
        }

        /** The names of every file in the folder, hidden ones included. */
        juce::StringArray folderContent() const
        {
            juce::StringArray names;

            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (f.getFileName());

            // Directory listings come in no fixed order, so the names are sorted before tests
            // compare them with a fixed list.
            names.sort (false);
            return names;
        }

        // These four members are initialised in the order they are declared, and each later one
        // builds its path from an earlier one, so they must not be reordered.
        const juce::File root = juce::File::createTempFile ("store");
        const juce::File folder = root.getChildFile ("PluginDatabase");
        const juce::File backup = folder.getChildFile ("plugin_database.xml.backup");
        QuelvoraPluginDatabaseStore store { folder.getChildFile ("plugin_database.xml") };
    };

    // The three share uid 1 and differ in file and format, so a list keeps them apart. The LV2 one
    // is identified by a URN instead of a path.
    const auto alphaVst3 = description ("Alpha", "VST3", "/plugins/Alpha.vst3");
    const auto betaLv2 = description ("Beta", "LV2", "urn:quelvora:betaLv2");
    const auto gammaClap = description ("Gamma", "CLAP", "/plugins/Gamma.clap");
}

TEST_F (DatabaseStore, FirstCommitWritesTheFrameworkFormatWithoutBackupAndSkipsRepeats)
{
    commit ({ alphaVst3, betaLv2 });

    ASSERT_TRUE (store.databaseFile.existsAsFile());
    EXPECT_FALSE (backup.exists());
    EXPECT_EQ (folderContent(), juce::StringArray ("plugin_database.xml"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (store.databaseFile.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KNOWNPLUGINS>\r\n"));
    // Once the CR LF pairs are taken out, a lone CR or LF left over would be found here; -1 means
    // there is none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";
    // A UTF-8 byte-order mark begins with 0xef, so looking at the first raw byte is enough.
    EXPECT_NE ((juce::uint8) bytes[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("<PLUGIN name=\"Alpha\""));

    // The same catalogue again: nothing is written, not even a backup.
    const auto written = inodeOf (store.databaseFile);
    // The helper builds a new list object, so the store can recognise the repeat only by comparing
    // content.
    commit ({ alphaVst3, betaLv2 });
    EXPECT_EQ (inodeOf (store.databaseFile), written);
    EXPECT_FALSE (backup.exists());
}

TEST_F (DatabaseStore, TheBackupHoldsThePreviousDatabase)
{
    commit ({ alphaVst3 });
    const auto first = store.databaseFile.loadFileAsString();

    commit ({ alphaVst3, betaLv2 });
    EXPECT_EQ (backup.loadFileAsString(), first);
    const auto second = store.databaseFile.loadFileAsString();
    EXPECT_NE (second, first);

    // The third list is not an extension of the second, so the backup must come from the file on
    // disk and not from anything the lists have in common. After three commits it holds the second
    // state; the first is gone, as only one generation is kept.
    commit ({ gammaClap });
    EXPECT_EQ (backup.loadFileAsString(), second);
    EXPECT_EQ (folderContent(), juce::StringArray ("plugin_database.xml", "plugin_database.xml.backup"));
}

TEST_F (DatabaseStore, ABrokenDatabaseLoadsTheBackupAndNeverReplacesIt)
{
    commit ({ alphaVst3, betaLv2 });
    // A first commit leaves no backup, so one is made by hand.
    ASSERT_TRUE (store.databaseFile.copyFileTo (backup));
    const auto valid = backup.loadFileAsString();

    // These cover text that is not XML, a valid file cut in half, and well-formed XML with the
    // wrong root element. The last kind shows that parsing alone does not make a file a catalogue.
    const juce::String broken[] = { "not xml at all", valid.substring (0, valid.length() / 2), "<?xml version=\"1.0\"?><OTHER/>", "" };

    for (const auto& text : broken)
    {
        SCOPED_TRACE (text.substring (0, 30));
        ASSERT_TRUE (store.databaseFile.replaceWithText (text));

        // A new store per round starts without memory of a commit, as after a restart of the
        // program.
        QuelvoraPluginDatabaseStore reloaded { store.databaseFile };
        juce::KnownPluginList list;
        reloaded.load (list, {});

        EXPECT_TRUE (reloaded.recoveredFromBackup);
        EXPECT_EQ (list.getNumTypes(), 2);

        // The first commit rewrites the database even without changes, and keeps the backup as it was.
        ASSERT_TRUE (reloaded.save (list));
        EXPECT_FALSE (reloaded.recoveredFromBackup);
        EXPECT_EQ (store.databaseFile.loadFileAsString(), catalogueText (list));
        EXPECT_EQ (backup.loadFileAsString(), valid);

        // With the database restored and the recovery flag cleared, a further save of the same
        // list is an ordinary repeat and must leave the file alone.
        const auto rewritten = inodeOf (store.databaseFile);
        ASSERT_TRUE (reloaded.save (list));
        EXPECT_EQ (inodeOf (store.databaseFile), rewritten);
    }
}

//==============================================================================
namespace
{
    using quelvora::test::Hostile;

    // One row of the table below: which of the three files is replaced by something unreadable,
    // what the load should still find, and what the single log line should say.
    struct HostileCatalogueCase
    {
        const char* name;
        const char* planted;       // "database", "backup" or "set-aside"
        Hostile kind;
        bool validBackup;
        // Used when the database or the backup is planted. For a set-aside file the test expects
        // the two entries of the intact database instead.
        int typesLoaded;
        const char* reason;        // why the log line says the planted file was refused
        const char* fallBack;      // how the log line ends
        std::string bytes = {};    // planted as they are in place of the kind, when given
    };
}

TEST_F (DatabaseStore, HostileCatalogueFilesAreRefusedLikeUnparsableOnes)
{
    const HostileCatalogueCase cases[] = {
        { "nested database, valid backup", "database", Hostile::nested, true, 2, " nests elements deeper than 8 levels", "; the catalogue is loaded from the backup" },
        { "nested database, no backup", "database", Hostile::nested, false, 0, " nests elements deeper than 8 levels", "; the catalogue starts empty" },
        { "FIFO database, valid backup", "database", Hostile::fifo, true, 2, " is not a regular file", "; the catalogue is loaded from the backup" },
        { "database linked to /dev/zero", "database", Hostile::linkToDevZero, false, 0, " is a symbolic link", "; the catalogue starts empty" },
        { "nested backup", "backup", Hostile::nested, false, 0, " nests elements deeper than 8 levels", "" },
        { "FIFO backup", "backup", Hostile::fifo, false, 0, " is not a regular file", "" },
        { "nested set-aside file", "set-aside", Hostile::nested, false, 0, " nests elements deeper than 8 levels", "" },
        { "set-aside file linked to /dev/zero", "set-aside", Hostile::linkToDevZero, false, 0, " is a symbolic link", "" },
        { "overlong nested database, valid backup", "database", Hostile::nested, true, 2, " is not UTF-8 in its shortest form at byte 14",
          "; the catalogue is loaded from the backup", quelvora::test::overlongNestedXml ("KNOWNPLUGINS", "a", 30000) },
        { "looping database, no backup", "database", Hostile::nested, false, 0, " is not UTF-8 in its shortest form at byte 14",
          "; the catalogue starts empty", quelvora::test::loopingXml ("KNOWNPLUGINS") },
        { "looping backup", "backup", Hostile::nested, false, 0, " is not UTF-8 in its shortest form", "", quelvora::test::loopingXml ("KNOWNPLUGINS") },
        { "overlong nested set-aside file", "set-aside", Hostile::nested, false, 0, " is not UTF-8 in its shortest form", "",
          quelvora::test::overlongNestedXml ("KNOWNPLUGINS", "PLUGIN", 30000) },
    };

    // Each round rebuilds the folder with a good two-entry database, swaps one file for the
    // planted one, loads with a new store and then commits. The commit matters as much as the
    // load: opening a FIFO could block for good, and copying the old database blindly would spoil
    // the backup.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        juce::KnownPluginList written;
        written.addType (alphaVst3);
        written.addType (betaLv2);
        ASSERT_TRUE (store.databaseFile.replaceWithText (catalogueText (written)));

        if (c.validBackup)
        {
            ASSERT_TRUE (store.databaseFile.copyFileTo (backup));
        }

        const juce::String planted (c.planted);
        // The set-aside path is taken from the folder helper rather than spelled out, so the test
        // follows the store's own naming.
        const auto target = planted == "database" ? store.databaseFile
                          : planted == "backup"   ? backup
                                                  : QuelvoraDatabaseFolder::around (store.databaseFile).setAside;

        // The backup is read when the database gives no catalogue, so the good database has to go,
        // or the planted backup would not be reached by the load.
        if (planted == "backup")
        {
            ASSERT_TRUE (store.databaseFile.deleteFile());
        }

        ASSERT_TRUE (c.bytes.empty() ? quelvora::test::plant (c.kind, target, quelvora::test::deeplyNestedXml ("KNOWNPLUGINS", "PLUGIN", 30000))
                                     : quelvora::test::plantBytes (target, c.bytes));

        // Capturing starts after the planting, so the log holds only what the load and the
        // set-aside query report.
        quelvora::test::CapturedLog log;
        QuelvoraPluginDatabaseStore reloaded { store.databaseFile };
        juce::KnownPluginList list;
        reloaded.load (list, {});
        // The set-aside file is read by this separate call and not counted in the list, so it must
        // run before the log is examined.
        const auto setAside = reloaded.setAsideDescriptions();

        EXPECT_EQ (list.getNumTypes(), planted == "set-aside" ? 2 : c.typesLoaded);
        // Comparing with validBackup works because each row with a valid backup plants the
        // database; a row that has a valid backup and plants something else would need its own
        // expectation.
        EXPECT_EQ (reloaded.recoveredFromBackup, c.validBackup);
        EXPECT_TRUE (setAside.isEmpty());
        const auto refusals = log.lines().joinIntoString ("\n");
        EXPECT_EQ (refusals.indexOf ("[PLUGIN SCANNER] Refused " + target.getFullPathName()), 0) << refusals;
        // Exactly one refusal is allowed. A missing database or backup is an ordinary state and
        // must not add a line of its own.
        EXPECT_EQ (log.lines().size(), 1) << refusals;
        EXPECT_TRUE (refusals.contains (c.reason) && refusals.endsWith (c.fallBack)) << refusals;

        // The next commit neither blocks on the planted file nor copies it to the backup.
        list.addType (gammaClap);
        ASSERT_TRUE (reloaded.save (list));
        EXPECT_TRUE (QuelvoraPluginDatabaseStore::holdsCatalogue (store.databaseFile));
        // After the commit the backup may be absent or hold a catalogue. Only where the backup
        // itself was planted may it still be unreadable, since there was no database to refresh it
        // from.
        EXPECT_TRUE (! backup.exists() || QuelvoraPluginDatabaseStore::holdsCatalogue (backup) || planted == "backup");
    }
}

TEST_F (DatabaseStore, ABlacklistEntryXmlCannotHoldIsDroppedAndTheDatabaseRewritten)
{
    // An earlier version wrote a control character in a path as a character reference, which the
    // framework's reader takes and no XML 1.0 reader does.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (store.databaseFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KNOWNPLUGINS>\r\n"
                                                     "  <BLACKLISTED id=\"/plug-ins/ctl&#1;x.clap\"/>\r\n"
                                                     "  <BLACKLISTED id=\"/plug-ins/kept.clap\"/>\r\n</KNOWNPLUGINS>\r\n"));

    QuelvoraPluginDatabaseStore reloaded { store.databaseFile };
    juce::KnownPluginList list;
    reloaded.load (list, {});

    EXPECT_EQ (list.getBlacklistedFiles(), juce::StringArray ("/plug-ins/kept.clap"));
    // The list has not been touched since the load, so this save writes only because the load
    // dropped an entry and the file no longer matches the list.
    ASSERT_TRUE (reloaded.save (list));

    const auto onDisk = store.databaseFile.loadFileAsString().toStdString();
    // The checker returns a problem or nothing. Turning nothing into a fixed text makes a failure
    // print the problem itself.
    EXPECT_EQ (quelvora::test::strictXmlProblem (onDisk).value_or ("strict XML"), "strict XML");
    EXPECT_NE (onDisk.find ("/plug-ins/kept.clap"), std::string::npos);
}

TEST_F (DatabaseStore, ADatabaseRepairedAfterLoadingTheBackupIsNotRewritten)
{
    commit ({ alphaVst3 });
    ASSERT_TRUE (store.databaseFile.copyFileTo (backup));
    ASSERT_TRUE (store.databaseFile.replaceWithText ("garbage"));

    QuelvoraPluginDatabaseStore reloaded { store.databaseFile };
    juce::KnownPluginList list;
    reloaded.load (list, {});
    ASSERT_TRUE (reloaded.recoveredFromBackup);

    // The repair happens between load and save, behind the store's back. After a recovery a save
    // normally rewrites the database even without changes, so it has to look at the disk again to
    // see that the file is already right.
    ASSERT_TRUE (backup.copyFileTo (store.databaseFile));
    const auto repaired = inodeOf (store.databaseFile);

    // Success without a write: the inode stays the same, and the recovery flag is still cleared
    // because the database is valid again.
    EXPECT_TRUE (reloaded.save (list));
    EXPECT_FALSE (reloaded.recoveredFromBackup);
    EXPECT_EQ (inodeOf (store.databaseFile), repaired);
}

TEST_F (DatabaseStore, WithNeitherFileTheListIsEmptyAndAnEmptyCommitWritesNothing)
{
    // The list is filled beforehand to show that a load replaces both types and blacklist, even
    // when there is nothing to read.
    juce::KnownPluginList list;
    list.addType (alphaVst3);
    list.addToBlacklist ("/plugins/old.vst3");
    store.load (list, {});

    EXPECT_EQ (list.getNumTypes(), 0);
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
    EXPECT_FALSE (store.recoveredFromBackup);
    EXPECT_TRUE (store.save (list));
    // An empty catalogue with no file behind it counts as unchanged, so the save reports success
    // without even creating the folder.
    EXPECT_FALSE (folder.exists());
}

TEST_F (DatabaseStore, MalformedEntriesAreSkippedAndVanishAtTheNextWrite)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (store.databaseFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<KNOWNPLUGINS>\n"
        "  <PLUGIN name=\"Alpha\" format=\"VST3\" file=\"/plugins/Alpha.vst3\" uid=\"1\"/>\n"
        "  <STRANGER name=\"Nobody\"/>\n"
        "  <PLUGIN/>\n"
        "  <BLACKLISTED id=\"/plugins/Crash.vst3\"/>\n"
        "  <BLACKLISTED/>\n"
        "  <PLUGIN name=\"Beta\" format=\"LV2\" file=\"urn:quelvora:betaLv2\" uid=\"zz\"><NESTED/></PLUGIN>\n"
        "</KNOWNPLUGINS>\n"));

    juce::KnownPluginList list;
    // The function passed to load decides what stays: true keeps a description, false drops it.
    // Here it removes the PLUGIN element without attributes, while Beta survives its unreadable
    // uid and its unexpected child element.
    store.load (list, [] (const juce::PluginDescription& d) { return d.name.isNotEmpty(); });

    juce::StringArray names;

    for (const auto& d : list.getTypes())
        names.add (d.name);

    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("Alpha", "Beta"));
    EXPECT_EQ (list.getBlacklistedFiles(), juce::StringArray ("/plugins/Crash.vst3", ""));

    // The nameless entry was dropped, so the cleaned catalogue is written at once, without the stranger.
    EXPECT_TRUE (Access::lastCommittedXml (store).isEmpty());
    ASSERT_TRUE (store.save (list));
    // Unknown elements are not carried along: the file is written anew from the list, so whatever
    // the list cannot hold disappears. The old file was still a readable catalogue, so it becomes
    // the backup byte for byte.
    const auto text = store.databaseFile.loadFileAsString();
    EXPECT_FALSE (text.contains ("STRANGER"));
    EXPECT_TRUE (text.contains ("<BLACKLISTED id=\"\"/>"));
    EXPECT_TRUE (backup.loadFileAsString().contains ("STRANGER")) << "the backup holds the file as it was";
}

TEST_F (DatabaseStore, FillSharesOneStringPerFileAndReportsDrops)
{
    juce::KnownPluginList source;
    source.addType (description ("Shell A", "VST3", "/plugins/Shell.vst3", 1));
    source.addType (description ("Shell B", "VST3", "/plugins/Shell.vst3", 2));
    source.addType (description ("Other", "VST3", "/plugins/Other.vst3", 3));
    const auto root = source.createXml();

    juce::KnownPluginList list;
    EXPECT_FALSE (QuelvoraPluginDatabaseStore::fill (list, *root, {}));
    EXPECT_EQ (list.getNumTypes(), 3);

    const auto types = list.getTypes();
    const auto shellA = std::find_if (types.begin(), types.end(), [] (auto& d) { return d.name == "Shell A"; });
    const auto shellB = std::find_if (types.begin(), types.end(), [] (auto& d) { return d.name == "Shell B"; });
    ASSERT_TRUE (shellA != types.end() && shellB != types.end());
    // JUCE strings share reference-counted storage, so equal addresses mean one allocation. The
    // two source strings were built separately, so the sharing must come from fill; equal text
    // alone would not prove it.
    EXPECT_EQ (shellA->fileOrIdentifier.getCharPointer().getAddress(), shellB->fileOrIdentifier.getCharPointer().getAddress());

    // The result is true when the filter dropped something. Filling the same list again ends at 2
    // entries and not 3, so fill replaces the earlier content instead of adding to it.
    EXPECT_TRUE (QuelvoraPluginDatabaseStore::fill (list, *root, [] (auto& d) { return d.name != "Other"; }));
    EXPECT_EQ (list.getNumTypes(), 2);
}

//==============================================================================
namespace
{
    /** Keeps the process's file-size limit low for one test, so that writes past it fail (EFBIG) as
        they would on a full disk, whoever runs the test. */
    class ScopedFileSizeLimit
    {
    public:
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            // By default this signal ends the process when a write passes the limit. Ignored, it
            // lets the write return an error that the store can handle.
            std::signal (SIGXFSZ, SIG_IGN);
            getrlimit (RLIMIT_FSIZE, &saved);
            auto limited = saved;
            // Only the soft limit is lowered. The hard limit stays as it was, so the destructor
            // can raise the soft one again without special rights.
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~ScopedFileSizeLimit() { setrlimit (RLIMIT_FSIZE, &saved); }

    private:
        rlimit saved {};
    };
}

// Each round makes two good commits, breaks one step, expects a larger save to fail without harm,
// mends the step and saves the same list again. The same store serves the failure and the retry,
// so a wrongly remembered commit would show.
TEST_F (DatabaseStore, EveryFailedStepLeavesThePreviousFilesAndTheNextCommitRetries)
{
    struct Case
    {
        const char* step;
        // Either may be empty, as in the row that fails through the file-size limit, so both are
        // tested before they are called.
        std::function<void()> breakIt, mendIt;
        bool duringWrite = false;
    };

    // Same size, different content: only the comparison of the text can notice.
    const auto flipLastByte = [] (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        bytes[bytes.getSize() - 1] ^= 1;
        f.replaceWithData (bytes.getData(), bytes.getSize());
    };

    const auto blockWith = [] (const juce::File& path)
    {
        path.deleteFile();
        // Creating the child also creates the path as its parent folder. A folder that is not
        // empty can be neither overwritten by a rename nor removed by a plain delete, which makes
        // the step fail reliably.
        path.getChildFile ("occupied").create();
    };

    const Case cases[] = {
        { "the database is a folder", [&] { blockWith (store.databaseFile); }, [&] { store.databaseFile.deleteRecursively(); } },
        { "the backup is a folder", [&] { blockWith (backup); }, [&] { backup.deleteRecursively(); } },
        { "the temporary file cannot be written", {}, {}, true },
        { "the read-back differs", [&] { Access::beforeVerify (store, flipLastByte); }, [&] { Access::beforeVerify (store, nullptr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        folder.deleteRecursively();
        // Deleting the folder does not clear the store's memory of the last commit, which the
        // previous round left behind in this shared store.
        Access::forgetLastCommit (store);

        commit ({ alphaVst3 });
        // The second commit is needed to get a backup that differs from the database: the backup
        // holds Alpha, the database Alpha and Beta. The checks below can then tell the two apart.
        commit ({ alphaVst3, betaLv2 });
        const auto database = store.databaseFile.existsAsFile() ? store.databaseFile.loadFileAsString() : juce::String();
        const auto previousBackup = backup.existsAsFile() ? backup.loadFileAsString() : juce::String();
        const auto committed = Access::lastCommittedXml (store);

        if (c.breakIt)
            c.breakIt();

        juce::KnownPluginList bigger;

        for (int i = 0; i < 200; ++i)
            bigger.addType (description ("Plugin " + juce::String (i), "VST3", "/plugins/P" + juce::String (i) + ".vst3", i));

        {
            std::unique_ptr<ScopedFileSizeLimit> limit;

            // The limit is the old database's size plus 512 bytes. Copying that database to the
            // backup still fits, but the text of 200 entries does not, so the failure falls on
            // writing the new database.
            if (c.duringWrite)
                limit = std::make_unique<ScopedFileSizeLimit> ((rlim_t) database.getNumBytesAsUTF8() + 512);

            EXPECT_FALSE (store.save (bigger));
        }

        // In the round where a folder stands in place of the database there is no file to compare.
        if (store.databaseFile.existsAsFile())
        {
            EXPECT_EQ (store.databaseFile.loadFileAsString(), database);
        }

        // A failure after the backup was refreshed leaves a backup equal to the database.
        if (backup.existsAsFile())
        {
            EXPECT_TRUE (backup.loadFileAsString() == previousBackup || backup.loadFileAsString() == database);
        }

        // Were the failed text remembered as committed, the retry below would take the catalogue
        // for unchanged and write nothing.
        EXPECT_EQ (Access::lastCommittedXml (store), committed);

        // The store's temporary files start with a dot, so a hidden name here means that a failed
        // commit did not clean up.
        for (const auto& name : folderContent())
            EXPECT_FALSE (name.startsWithChar ('.')) << name << " left behind";

        if (c.mendIt)
            c.mendIt();

        EXPECT_TRUE (store.save (bigger));
        EXPECT_EQ (store.databaseFile.loadFileAsString(), catalogueText (bigger));
    }
}

TEST_F (DatabaseStore, AFolderThatIsAFileOrNoPathFailsTheCommit)
{
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder belongs"));
    juce::KnownPluginList list;
    list.addType (alphaVst3);

    // The folder cannot be created where a file already stands. The save must fail and leave that
    // file's content untouched.
    EXPECT_FALSE (store.save (list));
    EXPECT_EQ (folder.loadFileAsString(), "a file where the folder belongs");

    QuelvoraPluginDatabaseStore nowhere { juce::File() };
    EXPECT_FALSE (nowhere.save (list));
}

TEST_F (DatabaseStore, AChangeOfAnyStoredFieldIsWritten)
{
    using Change = std::function<void (juce::PluginDescription&)>;
    // Each row changes one field to a value that differs from its current one, so a comparison
    // that overlooked the field would skip the write and leave the old text on disk.
    const std::pair<const char*, Change> changes[] = {
        { "name", [] (auto& d) { d.name = "Renamed"; } },
        { "descriptive name", [] (auto& d) { d.descriptiveName = "Longer name"; } },
        { "format", [] (auto& d) { d.pluginFormatName = "CLAP"; } },
        { "category", [] (auto& d) { d.category = "Fx|Delay"; } },
        { "manufacturer", [] (auto& d) { d.manufacturerName = "Umbra Labs"; } },
        { "version", [] (auto& d) { d.version = "2.0.1"; } },
        { "file", [] (auto& d) { d.fileOrIdentifier = "/plugins/Moved.vst3"; } },
        { "unique id", [] (auto& d) { d.uniqueId = 77; } },
        { "deprecated uid", [] (auto& d) { d.deprecatedUid = 78; } },
        { "instrument", [] (auto& d) { d.isInstrument = true; } },
        { "inputs", [] (auto& d) { d.numInputChannels = 6; } },
        { "outputs", [] (auto& d) { d.numOutputChannels = 8; } },
        { "shell", [] (auto& d) { d.hasSharedContainer = true; } },
        { "ARA", [] (auto& d) { d.hasARAExtension = true; } },
        { "file time", [] (auto& d) { d.lastFileModTime = juce::Time (2030, 1, 1, 0, 0); } },
        { "info time", [] (auto& d) { d.lastInfoUpdateTime = juce::Time (2031, 1, 1, 0, 0); } },
    };

    // One description, so that only the changed field tells the catalogues apart.
    juce::KnownPluginList list;
    list.addType (alphaVst3);
    ASSERT_TRUE (store.save (list));

    for (const auto& [field, change] : changes)
    {
        SCOPED_TRACE (field);
        // The copy comes from the list as last saved, so changes pile up: the "format" round still
        // carries the new name. Each round thus differs from the file on disk in one field only.
        auto changed = list.getTypes().getFirst();
        // Without this, changing the file or an id would make addType add a second entry instead
        // of replacing the first.
        list.clear();
        change (changed);
        list.addType (changed);

        ASSERT_TRUE (store.save (list));
        EXPECT_EQ (store.databaseFile.loadFileAsString(), catalogueText (list));
    }

    list.addToBlacklist ("/plugins/Crash.vst3");
    ASSERT_TRUE (store.save (list));
    EXPECT_TRUE (store.databaseFile.loadFileAsString().contains ("/plugins/Crash.vst3"));
}

TEST_F (DatabaseStore, EveryCommitWritesExactlyTheFrameworksTextAsTheCatalogueChanges)
{
    // Texts that wrap long attribute lists, need escaping or leave ASCII, and a catalogue that grows,
    // changes one description and drops another between commits, as a scan does.
    juce::KnownPluginList list;
    auto odd = description (juce::String::fromUTF8 ("Gr\xc3\xbcn & <Co> \"Quoted\" 'name'"), "VST3",
                            juce::String::fromUTF8 ("/plugins/Gr\xc3\xbcn Suite/a&b.vst3"), 7);
    odd.descriptiveName = "A descriptive name long enough to push the attribute list over several wrapped lines";
    odd.category = "Fx|Reverb";
    odd.version = "1.2.3";
    odd.numInputChannels = 2;
    odd.numOutputChannels = 64;
    odd.hasSharedContainer = true;
    odd.lastFileModTime = juce::Time (1700000000123);

    const auto expectFrameworkText = [&]
    {
        ASSERT_TRUE (store.save (list));
        EXPECT_EQ (store.databaseFile.loadFileAsString(), catalogueText (list));
    };

    list.addType (odd);
    expectFrameworkText();

    for (int i = 0; i < 20; ++i)
    {
        // Even numbers become VST3 files and odd ones LV2 URNs, so i = 3 gives "urn:quelvora:p3"
        // with uid 103. A commit after each addition checks the text at every size from 2 to 21
        // entries.
        list.addType (description ("Plug " + juce::String (i), i % 2 == 0 ? "VST3" : "LV2",
                                   i % 2 == 0 ? "/plugins/p" + juce::String (i) + ".vst3" : "urn:quelvora:p" + juce::String (i), 100 + i));
        expectFrameworkText();
    }

    auto changed = odd;
    changed.version = "2.0";
    // Adding the changed copy alone would replace the old one in place, as file and ids agree.
    // Removing it first moves the entry too, so the order in the text changes along with the
    // version.
    list.removeType (odd);
    list.addType (changed);
    list.addToBlacklist (juce::String::fromUTF8 ("/plugins/\xc3\xa9vil \"one\".vst3"));
    expectFrameworkText();

    list.removeType (list.getTypes()[3]);
    list.addToBlacklist ("urn:quelvora:crashed");
    expectFrameworkText();

    // This empties the types but not the blacklist, so the next commit writes blacklist entries
    // alone. Clearing those as well then writes an empty catalogue, because this time a database
    // exists.
    list.clear();
    expectFrameworkText();

    list.clearBlacklistedFiles();
    expectFrameworkText();
}

TEST_F (DatabaseStore, ADatabaseRewrittenInPlaceSinceTheLastCommitIsCheckedBeforeItBecomesTheBackup)
{
    commit ({ alphaVst3 });
    const auto written = store.databaseFile.loadFileAsString();

    // Someone else overwrites the file in place, same size, with something that is not a catalogue.
    {
        juce::FileOutputStream out (store.databaseFile);
        ASSERT_TRUE (out.openedOk());
        // JUCE opens an existing file for writing at its end, so without this step the bytes would
        // be appended. Overwriting from the start keeps size and inode the same, so neither can
        // give the change away.
        out.setPosition (0);
        out.writeRepeatedByte ('x', (size_t) written.getNumBytesAsUTF8());
    }

    ASSERT_EQ (store.databaseFile.getSize(), (juce::int64) written.getNumBytesAsUTF8());
    commit ({ alphaVst3, betaLv2 });

    EXPECT_FALSE (backup.existsAsFile()) << "a broken database must never replace the backup";

    // A database the store wrote itself is a valid backup at the next commit.
    commit ({ alphaVst3, betaLv2, gammaClap });
    ASSERT_TRUE (backup.existsAsFile());
    EXPECT_TRUE (QuelvoraPluginDatabaseStore::holdsCatalogue (backup));
}

//==============================================================================
// The framework edit's bulk add against the framework's own one-by-one add: the same list, in the same
// order, for lists that hold duplicates of the new types, new types that duplicate each other, and
// types that share a file but not their ids.
TEST (KnownPluginListBulkAdd, GivesTheListThatAddingOneByOneGives)
{
    // A duplicate tells itself apart by what a new build of the same plug-in changes (the framework takes
    // one with another name or kind for a fault of the list).
    const auto rebuilt = [] (juce::PluginDescription d, const juce::String& version) { d.version = version; d.descriptiveName = version; return d; };
    // The same file with another uniqueId or deprecatedUid is a different plug-in to the list, as
    // with several plug-ins in one shell.
    const auto withIds = [] (juce::PluginDescription d, int uid, int deprecatedUid)
    {
        d.uniqueId = uid;
        d.deprecatedUid = deprecatedUid;
        return d;
    };

    struct Case
    {
        const char* description;
        std::vector<juce::PluginDescription> listed, added;
    };

    const auto alphaAgain = rebuilt (alphaVst3, "2.0");

    // In the third row gammaClap is new and alphaAgain replaces Alpha, so 1 is counted. The fourth
    // counts 2 and ends with Alpha at version 3.0. In the last, ids 2/0 and 1/5 are new while 1/0
    // matches the listed Alpha, which again gives 2.
    for (const auto& c : std::vector<Case> {
             { "into an empty list", {}, { alphaVst3, betaLv2, gammaClap } },
             { "nothing", { alphaVst3 }, {} },
             { "a duplicate of a listed type replaces it in place", { alphaVst3, betaLv2 }, { gammaClap, alphaAgain } },
             { "a later duplicate among the new types replaces the earlier", {}, { alphaVst3, betaLv2, alphaAgain, rebuilt (alphaVst3, "3.0") } },
             { "one file, other ids: not duplicates", { alphaVst3 }, { withIds (alphaVst3, 2, 0), withIds (alphaVst3, 1, 5), withIds (alphaVst3, 1, 0) } } })
    {
        SCOPED_TRACE (c.description);
        juce::KnownPluginList oneByOne, bulk;

        for (auto* list : { &oneByOne, &bulk })
            for (const auto& d : c.listed)
                list->addType (d);

        int added = 0;

        // addType returns false when it replaces a duplicate, so this counts the entries that are
        // really new, which the bulk add must report as well.
        for (const auto& d : c.added)
            added += oneByOne.addType (d) ? 1 : 0;

        juce::Array<juce::PluginDescription> newTypes;

        for (const auto& d : c.added)
            newTypes.add (d);

        EXPECT_EQ (bulk.addTypes (newTypes), added);
        // The text lists entries in order, so this also catches the right entries in the wrong
        // places.
        EXPECT_EQ (catalogueText (bulk), catalogueText (oneByOne));
    }
}

// After a load, the text remembered as committed is the framework's text of the list as loaded, whatever
// the layout of the file it came from, so the next commit writes exactly when the catalogue changed.
TEST_F (DatabaseStore, TheLoadedTextIsTheFrameworksTextOfTheLoadedList)
{
    juce::KnownPluginList written;

    for (int i = 0; i < 40; ++i)
        written.addType (description ("Plug-in " + juce::String (i), "VST3", "/plugins/P" + juce::String (i) + ".vst3", i));

    written.addToBlacklist ("/plugins/Crash.vst3");
    written.addToBlacklist ("urn:quelvora:crash&\"<>");

    auto withDuplicate = written.createXml();
    // The same file and uid 3 as an entry already present, under another name, so the file has 41
    // PLUGIN elements but the list keeps 40. The XML parent takes ownership of the child, hence
    // the release.
    withDuplicate->prependChildElement (description ("Plug-in 3 again", "VST3", "/plugins/P3.vst3", 3).createXml().release());

    struct Case { const char* description; juce::String text; };

    for (const auto& c : { Case { "the framework's layout", written.createXml()->toString() },
                           Case { "one line", written.createXml()->toString (juce::XmlElement::TextFormat().singleLine()) },
                           Case { "a duplicate the list merges", withDuplicate->toString() } })
    {
        SCOPED_TRACE (c.description);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (store.databaseFile.replaceWithText (c.text));

        QuelvoraPluginDatabaseStore loader { store.databaseFile };
        juce::KnownPluginList loaded;
        loader.load (loaded, {});

        EXPECT_EQ (Access::lastCommittedXml (loader), catalogueText (loaded));

        // An unchanged catalogue writes nothing; a changed one writes its own text.
        const auto before = store.databaseFile.loadFileAsString();
        EXPECT_TRUE (loader.save (loaded));
        // The file keeps its own layout, such as the single line, because the save compares
        // catalogues and not the bytes on disk.
        EXPECT_EQ (store.databaseFile.loadFileAsString(), before);

        loaded.removeType (loaded.getTypes()[5]);
        EXPECT_TRUE (loader.save (loaded));
        EXPECT_EQ (store.databaseFile.loadFileAsString(), catalogueText (loaded));
    }
}

// Temporary files that killed commits left behind are removed at the next load, once they are older
// than any commit takes; a commit in progress and other files are left alone.
TEST_F (DatabaseStore, ALoadSweepsStaleTemporaryFilesOfItsOwnCommits)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);

    struct Case { const char* name; bool stale; bool swept; };

    // The swept names have a leading dot, the database's name, "_temp", hexadecimal digits and a
    // known ending. The rows that stay each break one condition: too recent, digits that are not
    // hexadecimal, another base name, no dot, or no such pattern.
    const Case cases[] = {
        { ".plugin_database_temp1a2b3c4d.xml", true, true },
        { ".plugin_database.xml_temp9f.backup", true, true },
        { ".plugin_database.xml_temp0.rescan", true, true },
        { ".plugin_database_temp5e6f.xml", false, false },       // a commit of another scanner, now
        { ".plugin_database_tempnothex.xml", true, false },
        { ".plugin_scan_report_temp12.log", true, false },
        { "plugin_database_temp12.xml", true, false },
        { ".hidden-notes.txt", true, false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText ("partial"));

        if (c.stale)
        {
            // Writing the file sets its time to now, so the old time has to be set afterwards.
            ASSERT_TRUE (file.setLastModificationTime (old));
        }
    }

    juce::KnownPluginList list;
    store.load (list, {});

    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.swept) << c.name;
}
