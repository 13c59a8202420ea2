/*
 * Tests of the base file layer. The first group checks that readFile throws with the absolute path
 * and the system's error text, reads only regular files, checks a size limit and copes with a file
 * that changes while it is read. The second group checks that AtomicFile's open, write and commit
 * replace a file while keeping its links, mode and owner, leave the old file whole when a step
 * fails, and remove temporaries left by dead saves. The fixture gives each test a scratch folder,
 * and replace() runs the three steps in that order.
 */
#include "base/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs of this binary apart; every test in one run gets
        // the same name, so TearDown must empty it.
        dir_ = fs::temp_directory_path() / ("base-file-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Restores the folder's own owner permissions first, so remove_all can still list and
        // delete its entries.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static void put(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string get(const std::string& p) { return base::readFile(p); }
    // Reduces a save to one comparable string: "ok", or the failing step plus the system text for
    // open and commit, which return 0 on success; write only reports success or failure.
    static std::string replace(const std::string& p, const std::string& bytes)
    {
        base::AtomicFile file(p);
        if (int e = file.open())
            return "open " + base::systemErrorText(e);
        if (!file.write(bytes))
            return "write";
        if (int e = file.commit())
            return "commit " + base::systemErrorText(e);
        return "ok";
    }
    fs::path dir_;
};

TEST_F(FileTest, ReadFailuresCarryTheExpandedPathAndSystemText)
{
    // Relative paths make the message show the expanded form: "missing.txt" becomes
    // dir_/missing.txt, and "./." collapses to dir_ itself.
    fs::current_path(dir_);
    try {
        base::readFile("missing.txt");
        // Reached only if readFile returns instead of throwing.
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path("missing.txt") + "\". No such file or directory");
    }
    try {
        base::readFile("./.");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir_.string() + "\". Is a directory");
    }
}

TEST_F(FileTest, AtomicReplaceKeepsModeLinkAndNoTemporary)
{
    put(path("doc.rtf"), "old");
    fs::permissions(path("doc.rtf"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(path("doc.rtf"), path("link.rtf"));
    EXPECT_EQ(replace(path("link.rtf"), "new"), "ok");
    EXPECT_TRUE(fs::is_symlink(path("link.rtf")));
    EXPECT_EQ(get(path("doc.rtf")), "new");
    EXPECT_EQ(fs::status(path("doc.rtf")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Two entries, doc.rtf and link.rtf, mean no temporary file was left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(FileTest, AFixedModeIsTheNewFilesWhateverTheOldOnes)
{
    // A private copy stays private even where an older file was readable
    // by everyone.
    put(path("copy.rtf"), "old");
    fs::permissions(path("copy.rtf"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // The second argument fixes the new file's mode at 0600, so the old others_read bit is
    // dropped.
    base::AtomicFile file(path("copy.rtf"), 0600);
    ASSERT_EQ(file.open(), 0);
    ASSERT_TRUE(file.write("new"));
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(get(path("copy.rtf")), "new");
    EXPECT_EQ(fs::status(path("copy.rtf")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileTest, FailuresLeaveTheOldFileWhole)
{
    put(path("doc.rtf"), "old");
    {
        // Destroying an AtomicFile without commit must discard its temporary: the old text stays,
        // and the folder again holds one entry.
        base::AtomicFile abandoned(path("doc.rtf"));
        ASSERT_EQ(abandoned.open(), 0);
        ASSERT_TRUE(abandoned.write("half"));
    }
    EXPECT_EQ(get(path("doc.rtf")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Each failure surfaces at open: a missing parent folder, a folder as target, then a read-only
    // file. The last case is skipped as root, whose access ignores permission bits.
    EXPECT_EQ(replace(path("nofolder/doc.rtf"), "x"), "open No such file or directory");
    EXPECT_EQ(replace(dir_.string(), "x"), "open Is a directory");
    if (::geteuid() != 0) {
        fs::permissions(path("doc.rtf"), fs::perms::owner_read);
        EXPECT_EQ(replace(path("doc.rtf"), "x"), "open Permission denied");
    }
}

// The message readFile gives for the path, or "ok".
std::string readFailure(const std::string& p)
{
    // Catches the common base class, so open and read failures are both compared by message.
    try {
        base::readFile(p);
        return "ok";
    } catch (const base::Exception& e) {
        return e.what();
    }
}

// None of these may block or be read: a FIFO without a writer would hang an
// ordinary open, a device never ends.
TEST_F(FileTest, OnlyRegularFilesAreRead)
{
    // Each make callback creates its special file at the given path (the device case ignores it)
    // and returns the path to read; reason is the expected system text.
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> make; // the path to read
        const char* reason;
    } cases[] = {
        {"fifo",
         [](const std::string& p) {
             EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
             return p;
         },
         "Invalid argument"},
        {"folder",
         [](const std::string& p) {
             fs::create_directory(p);
             return p;
         },
         "Is a directory"},
        {"device", [](const std::string&) { return std::string("/dev/zero"); }, "Invalid argument"},
        {"socket",
         [](const std::string& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The zeroed address and the size minus one keep sun_path NUL-terminated; a longer
             // path would be cut short.
             p.copy(address.sun_path, sizeof address.sun_path - 1);
             EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
             return p;
         },
         "No such device or address"},
        {"loop",
         [](const std::string& p) {
             // Two links naming each other, so resolving either ends in a loop error.
             fs::create_symlink(p + "2", p);
             fs::create_symlink(p, p + "2");
             return p;
         },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        const std::string p = c.make(path(c.name));
        EXPECT_EQ(readFailure(p), "Cannot open file \"" + p + "\". " + c.reason) << c.name;
    }
}

TEST_F(FileTest, AFileAboveTheLimitFailsBeforeItIsReadAndOneOfSizeZeroIsReadWhole)
{
    const std::string p = path("huge.rtf");
    put(p, "");
    // A size one past the limit must fail before any byte is read; shrinking the file to 10 bytes
    // makes the same read succeed.
    fs::resize_file(p, base::fileSizeLimit() + 1); // sparse: nothing is written
    EXPECT_EQ(readFailure(p), "Out of memory");
    fs::resize_file(p, 10);
    EXPECT_EQ(readFailure(p), "ok");
    // A file made up as it is read says its size is 0, and still reads.
    EXPECT_NE(base::readFile("/proc/self/status").find("Name:"), std::string::npos);
}

TEST_F(FileTest, AFileChangingWhileReadIsReadAgainOrFails)
{
    const std::string p = path("doc.txt");
    const std::string big(200000, 'a');
    const struct {
        const char* name;
        int times;
        std::function<void()> change;
        const char* outcome;
    } cases[] = {
        {"shrinks once", 1, [&] { fs::resize_file(p, 5); }, "aaaaa"},
        {"grows once", 1, [&] { std::ofstream(p, std::ios::app) << "b"; }, "grown"},
        {"keeps growing", 1000, [&] { std::ofstream(p, std::ios::app) << "c"; }, "Stream read error"},
    };
    for (const auto& c : cases) {
        put(p, big);
        // Counts how many readings may still meet a change.
        int left = c.times;
        // Only after the first chunk of each reading, so that every new
        // reading meets a new change until the count runs out.
        base::fileReadHook = [&](int fd) {
            // The hook receives the descriptor after each chunk, and only a position of at most
            // 65536 counts as the first chunk. The post-decrement lets exactly c.times calls
            // change the file; with a count of 1, the first call sees 1 and every later call sees
            // 0.
            if (::lseek(fd, 0, SEEK_CUR) <= 65536 && left-- > 0)
                c.change();
        };
        std::string outcome;
        try {
            const std::string bytes = base::readFile(p);
            // Growing once must yield the full 200,000 bytes plus "b", the single shrink yields
            // the 5-byte text, and any other size is reported by its count.
            outcome = bytes == big + "b" ? "grown"
                : bytes.size() < 100     ? bytes
                                         : std::to_string(bytes.size()) + " bytes";
        } catch (const EReadError& e) {
            outcome = e.what();
        }
        // The hook captures this iteration's locals by reference, so it is cleared before they go
        // and before later reads.
        base::fileReadHook = nullptr;
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}

TEST_F(FileTest, SavesKeepHardLinksOwnerAndLinks)
{
    put(path("doc.rtf"), "old text");
    fs::create_hard_link(path("doc.rtf"), path("other-name.rtf"));
    EXPECT_EQ(replace(path("doc.rtf"), "new"), "ok");
    EXPECT_EQ(get(path("other-name.rtf")), "new");
    // A link count of 2, with the other name reading "new", shows the save rewrote the shared file
    // instead of replacing one name.
    EXPECT_EQ(fs::hard_link_count(path("doc.rtf")), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

    // A dangling link is followed, as a direct write would: its target is
    // created and the link stays.
    fs::create_symlink("sub/target.ini", path("Settings.ini"));
    // The parent folder exists but the link's target does not, so the save must create it through
    // the link.
    fs::create_directory(path("sub"));
    EXPECT_EQ(replace(path("Settings.ini"), "[Text]"), "ok");
    EXPECT_TRUE(fs::is_symlink(path("Settings.ini")));
    EXPECT_EQ(get(path("sub/target.ini")), "[Text]");

    fs::create_symlink(path("loop-b"), path("loop-a"));
    fs::create_symlink(path("loop-a"), path("loop-b"));
    EXPECT_EQ(replace(path("loop-a"), "x"), "open Too many levels of symbolic links");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // The FIFO is refused at open and left in place as a FIFO.
    EXPECT_EQ(replace(path("fifo"), "x"), "open Invalid argument");
    EXPECT_TRUE(fs::is_fifo(path("fifo")));

    if (::geteuid() != 0)
        GTEST_SKIP() << "the owner case needs root";
    put(path("theirs.rtf"), "old");
    // 65534 is an owner different from the test's root user; the save must keep that owner and
    // group.
    ASSERT_EQ(::chown(path("theirs.rtf").c_str(), 65534, 65534), 0);
    EXPECT_EQ(replace(path("theirs.rtf"), "new"), "ok");
    struct stat st {};
    ASSERT_EQ(::stat(path("theirs.rtf").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// A save killed mid-way leaves its temporary; the next save of the same
// file removes it, but not one of a save still running elsewhere.
TEST_F(FileTest, TheNextSaveRemovesTheTemporaryOfAKilledSave)
{
    // The child exits at once and is reaped, leaving a process id that no running process holds.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string killed = path((".doc.rtf.quelmar-" + std::to_string(child) + "-a1b2c3").c_str());
    const std::string running = path((".doc.rtf.quelmar-" + std::to_string(::getppid()) + "-d4e5f6").c_str());
    const std::string otherDocument = path((".notes.rtf.quelmar-" + std::to_string(child) + "-a1b2c3").c_str());
    for (const std::string& p : {killed, running, otherDocument})
        put(p, std::string(1000, 'x'));
    // Saving doc.rtf may remove only its own dead temporary.
    EXPECT_EQ(replace(path("doc.rtf"), "new"), "ok");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(otherDocument));
}

} // namespace
