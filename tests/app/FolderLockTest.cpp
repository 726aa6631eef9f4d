// The folder lock as another process, a planted link or a stray file in its place would meet it.
#include "app/FolderLock.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quelvora;
using namespace quelvora::test;
namespace fs = std::filesystem;

namespace
{
    constexpr auto lockName = ".test.lock";

    juce::File asFile (const fs::path& path) { return juce::File (juce::String (path.string())); }

    class FolderLockTest : public ::testing::Test
    {
    protected:
        ~FolderLockTest() override { fs::remove_all (root); }

        const fs::path root = makeTemporaryFolder ("quelvora-folder-lock");
        const fs::path folder = [this] { fs::create_directories (root / "store"); return root / "store"; }();
        const fs::path lockPath = folder / lockName;
    };
}

TEST_F (FolderLockTest, OneHolderAtATimeAndTheLockGoesWithItsHolder)
{
    auto first = std::make_unique<FolderLock> (asFile (folder), lockName);
    ASSERT_EQ (first->state(), FolderLock::State::held);
    EXPECT_TRUE (FolderLock::isHeldElsewhere (asFile (folder), lockName));

    FolderLock second (asFile (folder), lockName);
    EXPECT_EQ (second.state(), FolderLock::State::heldElsewhere);
    EXPECT_TRUE (second.problem().isEmpty());

    // A child started while the lock is held does not keep it once the holder lets go.
    // (It says so once it runs the new program, whose start closed what is close-on-exec.)
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { "sh", "-c", "echo started; exec sleep 30" }));
    char started[8] {};
    ASSERT_EQ (child.readProcessOutput (started, 7), 7);
    first.reset();

    EXPECT_FALSE (FolderLock::isHeldElsewhere (asFile (folder), lockName));
    EXPECT_EQ (FolderLock (asFile (folder), lockName).state(), FolderLock::State::held);
    child.kill();

    struct stat status {};
    ASSERT_EQ (::lstat (lockPath.c_str(), &status), 0);
    EXPECT_TRUE (S_ISREG (status.st_mode));
    EXPECT_EQ (status.st_mode & 0777, 0600u);
}

TEST_F (FolderLockTest, WhatIsPlantedUnderItsNameIsNeverFollowedNorBlocks)
{
    const auto outside = root / "outside";
    fs::create_directories (outside);
    writeFile (outside / "private.txt", "mine");
    fs::permissions (outside / "private.txt", fs::perms::owner_read | fs::perms::owner_write);

    struct Case
    {
        const char* name;
        std::function<void()> plant;
        FolderLock::State expected;
    };

    const Case cases[] = {
        { "dangling link", [&] { fs::create_symlink (outside / "created-by-the-lock", lockPath); }, FolderLock::State::held },
        { "link to a private file", [&] { fs::create_symlink (outside / "private.txt", lockPath); }, FolderLock::State::held },
        { "link to a folder", [&] { fs::create_directory_symlink (outside, lockPath); }, FolderLock::State::held },
        { "FIFO", [&] { ASSERT_EQ (::mkfifo (lockPath.c_str(), 0600), 0); }, FolderLock::State::held },
        { "folder", [&] { fs::create_directories (lockPath / "inside"); }, FolderLock::State::unusable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (lockPath);
        c.plant();

        FolderLock lock (asFile (folder), lockName);
        EXPECT_EQ (lock.state(), c.expected);
        EXPECT_EQ (lock.problem().isEmpty(), c.expected != FolderLock::State::unusable) << lock.problem();
        EXPECT_FALSE (FolderLock::isHeldElsewhere (asFile (folder), lockName) && ! lock.isHeld());

        // Nothing outside the folder was made, opened for writing or changed.
        EXPECT_FALSE (fs::exists (outside / "created-by-the-lock"));
        EXPECT_EQ (readFile (outside / "private.txt"), "mine");
        EXPECT_EQ (fs::status (outside / "private.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

        if (lock.isHeld())
        {
            EXPECT_TRUE (fs::is_regular_file (fs::symlink_status (lockPath))) << "what stood there gave way to a lock file";
        }
    }
}

// Another account's file under the lock's name in the user's own folder is of no use to anyone of this
// system: it is replaced, unless somebody holds it, and then the reason says so.
TEST_F (FolderLockTest, ALockFileOfAnotherAccountIsReplacedUnlessSomebodyHoldsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another account needs root";

    writeFile (lockPath, "");
    ASSERT_EQ (::chown (lockPath.c_str(), 65534, 65534), 0);

    {
        FolderLock lock (asFile (folder), lockName);
        EXPECT_EQ (lock.state(), FolderLock::State::held) << lock.problem();
        struct stat status {};
        ASSERT_EQ (::lstat (lockPath.c_str(), &status), 0);
        EXPECT_EQ (status.st_uid, ::geteuid());
        EXPECT_EQ (status.st_mode & 0777, 0600u);
    }

    ASSERT_EQ (::chown (lockPath.c_str(), 65534, 65534), 0);
    const auto foreignHolder = ::open (lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (foreignHolder, 0);
    ASSERT_EQ (::flock (foreignHolder, LOCK_EX), 0);

    FolderLock lock (asFile (folder), lockName);
    EXPECT_EQ (lock.state(), FolderLock::State::unusable);
    EXPECT_TRUE (lock.problem().contains ("belongs to another account and is held")) << lock.problem();
    EXPECT_FALSE (FolderLock::isHeldElsewhere (asFile (folder), lockName)) << "nobody of this system holds it";
    ::close (foreignHolder);
}

// The holder's note tells the others what it works on; it goes when the holder lets go.
TEST_F (FolderLockTest, TheHoldersNoteIsReadWithoutTheLockAndClearedWhenItIsReleased)
{
    EXPECT_TRUE (FolderLock::noteOf (asFile (folder), lockName).isEmpty()) << "no lock file yet";

    {
        FolderLock lock (asFile (folder), lockName);
        ASSERT_TRUE (lock.isHeld());
        EXPECT_TRUE (FolderLock::noteOf (asFile (folder), lockName).isEmpty()) << "no note yet";

        ASSERT_TRUE (lock.setNote ("a longer first note"));
        ASSERT_TRUE (lock.setNote ("second"));
        EXPECT_EQ (FolderLock::noteOf (asFile (folder), lockName), "second") << "a note replaces the one before";
        EXPECT_FALSE (lock.setNote (juce::String::repeatedString ("x", (int) FolderLock::maxNoteBytes + 1)));

        FolderLock other (asFile (folder), lockName);
        EXPECT_FALSE (other.setNote ("not mine"));
        EXPECT_EQ (FolderLock::noteOf (asFile (folder), lockName), "second");
        EXPECT_TRUE (FolderLock::isHeldElsewhere (asFile (folder), lockName)) << "reading the note took no lock";
    }

    EXPECT_TRUE (FolderLock::noteOf (asFile (folder), lockName).isEmpty()) << "cleared as the holder let go";
    EXPECT_EQ (FolderLock (asFile (folder), lockName).state(), FolderLock::State::held);

    // A holder killed with its note in place leaves it to the next holder, which writes its own.
    writeFile (lockPath, "left by a killed holder");
    EXPECT_EQ (FolderLock::noteOf (asFile (folder), lockName), "left by a killed holder");
}
