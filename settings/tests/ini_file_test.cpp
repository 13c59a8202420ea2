/*
 * Tests TIniFile and the setting-key helpers against a real Settings.ini in a temporary folder for
 * each process. Each test either builds the file with put or lets writeSettings create it. It then
 * checks the bytes with get and the values with readAll, which reads every key through its form's
 * reader. The tests cover defaults without a file, write order and rewrites in place, flag and
 * text conversion, and when outside changes become visible. They also cover refused values, and
 * failed writes in a read-only folder or on a full disk, which must leave the file whole with no
 * extra entry beside it.
 */
#include "settings/ini_file.h"
#include "settings/profile_service.h"
#include "settings/setting_keys.h"

#include "base/file.h"
#include "base/utf.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using settings::Setting;
using settings::TIniFile;

namespace {

// The exact bytes writeSettings gives for the thirteen defaults: each section opens at its first
// key, keys follow in write order, and the colour is stored as signed decimal.
constexpr const char* kDefaultFile = "[Text]\n"
                                     "AreaWidth=700\n"
                                     "AreaHeight=550\n"
                                     "FontColor=0\n"
                                     "LoadLastFile=1\n"
                                     "FontName=Tahoma\n"
                                     "FontSize=12\n"
                                     "LastWorkingFilePath=Untitled.txt\n"
                                     "[Background]\n"
                                     "BackgroundPicturePath=Backdrop.jpg\n"
                                     "BackgroundPictureVisible=1\n"
                                     "BackgroundColor=13429469\n"
                                     "[Sound]\n"
                                     "SoundEnabled=1\n"
                                     "SoundFilePath=ambience.mp3\n"
                                     "SoundVolume=900\n";

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing one settings file.
        dir_ = fs::temp_directory_path() / ("settings-ini-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = settings::settingsFilePath(dir_.string());
    }
    void TearDown() override
    {
        // Owner permissions are restored first, because ReadOnlyFolderRefusesTheFirstWrite leaves
        // the folder unwritable and remove_all could not delete its entries otherwise.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Binary mode writes the bytes exactly as given, with no newline translation, and replaces any
    // earlier file.
    void put(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string get() const { return base::readFile(path_); }
    // Counts every entry in the folder; 1 means only the settings file, with no temporary file
    // left behind by a failed write.
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    // Every refused write is expected to carry exactly this message, whatever the cause.
    std::string refusal() const { return "Unable to write to " + path_; }

    // Reads all thirteen keys, each through the reader its form calls for, so a whole file can be
    // compared with a SettingValues in one step.
    static settings::SettingValues readAll(const TIniFile& ini)
    {
        settings::SettingValues values;
        for (size_t i = 0; i < settings::kSettingCount; ++i) {
            const auto s = static_cast<Setting>(i);
            switch (settings::settingKey(s).form) {
            case settings::ValueForm::Integer:
            case settings::ValueForm::Colour: values[s] = settings::readNumber(ini, s); break;
            case settings::ValueForm::Boolean: values[s] = settings::readFlag(ini, s); break;
            case settings::ValueForm::String: values[s] = settings::readText(ini, s); break;
            }
        }
        return values;
    }
    // Comparing variants also fails when the held alternatives differ, for example int32_t 1
    // against bool true; the key index in the message tells which key.
    static void expectSame(const settings::SettingValues& a, const settings::SettingValues& b)
    {
        for (size_t i = 0; i < settings::kSettingCount; ++i)
            EXPECT_EQ(a[static_cast<Setting>(i)], b[static_cast<Setting>(i)]) << "key " << i;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(IniFileTest, WithoutAFileEveryReadIsItsDefaultAndNothingIsCreated)
{
    {
        TIniFile ini(path_);
        expectSame(readAll(ini), settings::SettingValues());
    }
    // The check comes after the TIniFile is destroyed, so a file created at destruction would also
    // be caught.
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, FirstWriteCreatesSectionsAndKeysInWriteOrderAndRewritesKeepThem)
{
    {
        TIniFile ini(path_);
        // A fresh SettingValues holds the thirteen defaults, so this first write must produce
        // exactly kDefaultFile.
        settings::writeSettings(ini, settings::SettingValues());
    }
    EXPECT_EQ(get(), kDefaultFile);

    settings::SettingValues changed;
    // The changed values must replace their existing lines in place; -20 checks that a negative
    // number is stored and read back.
    changed[Setting::AreaWidth] = -20;
    changed[Setting::LoadLastFile] = false;
    changed[Setting::FontName] = std::u16string(u"DejaVu Sans");
    changed[Setting::BackgroundColor] = 255;
    {
        TIniFile ini(path_);
        settings::writeSettings(ini, changed);
    }
    std::string expected = kDefaultFile;
    // Each pair swaps one value inside the default text, so the expected file keeps every section
    // and line in its place; each "from" text occurs once in kDefaultFile.
    for (const auto& [from, to] : {std::pair{"AreaWidth=700", "AreaWidth=-20"},
                                   {"LoadLastFile=1", "LoadLastFile=0"},
                                   {"=Tahoma", "=DejaVu Sans"},
                                   {"=13429469", "=255"}})
        expected.replace(expected.find(from), std::string_view(from).size(), to);
    EXPECT_EQ(get(), expected);
    TIniFile ini(path_);
    expectSame(readAll(ini), changed);
}

// Each stored text is read once with each default. A text that gives the same answer under both is
// parsed as a number (nonzero is true), while one that follows the default could not be parsed:
// "true" and "1.0" do, and " 0x10 " is hexadecimal 16 despite its spaces.
TEST_F(IniFileTest, FlagsFromStoredTexts)
{
    const struct {
        const char* stored;
        bool whenDefaultTrue, whenDefaultFalse;
    } cases[] = {
        {"1", true, true},      {"2", true, true},     {"-1", true, true},     {"0", false, false},
        {" 0x10 ", true, true}, {"true", true, false}, {"false", true, false}, {"yes", true, false},
        {"", true, false},      {"1.0", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        put(std::string("[Text]\nLoadLastFile=") + c.stored + "\n");
        TIniFile ini(path_);
        EXPECT_EQ(ini.ReadFlag(u"Text", u"LoadLastFile", true), c.whenDefaultTrue);
        EXPECT_EQ(ini.ReadFlag(u"Text", u"LoadLastFile", false), c.whenDefaultFalse);
    }
}

TEST_F(IniFileTest, StoredTextsReadBackUnchangedUpTo2047Characters)
{
    // Written whole but read back only as its first 2047 characters.
    const std::u16string long3000(3000, u'w');
    // A surrogate pair across the cut: half a character is no character.
    const std::u16string pairAtTheCut = std::u16string(2046, u'a') + u"\U0001F600";
    // Worked length: the mixed-script case is 5 letters, a space, one BMP mark, a space and a
    // surrogate pair, 10 UTF-16 units. For pairAtTheCut, a cut at 2047 would split the pair after
    // 2046 letters, so only the 2046 are read.
    const struct {
        std::u16string value;
        size_t readLength;
    } cases[] = {
        {u"", 0},
        {u" lead", 5},
        {u"trail\t", 6},
        {u"\"quoted\"", 8},
        {u"\"", 1},
        {u"a=b", 3},
        {u"[x]", 3},
        {u";c", 2},
        {u"Gr\u00F6\u00DFe \u2713 \U0001F600", 10},
        {pairAtTheCut, 2046},
        {long3000, 2047},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::utf16ToUtf8(c.value.substr(0, 40)));
        // A new TIniFile for each case; every write replaces the same FontName line.
        TIniFile ini(path_);
        ini.WriteText(u"Text", u"FontName", c.value);
        EXPECT_EQ(ini.ReadText(u"Text", u"FontName", u"Tahoma"), c.value.substr(0, c.readLength));
    }
    // The file keeps only the last value, in all 3000 characters, so the limit applies to reading
    // and not to writing.
    EXPECT_EQ(get(), "[Text]\nFontName=" + base::utf16ToUtf8(long3000) + "\n");
}

TEST_F(IniFileTest, ChangesOnDiskAreSeenByTheNextOperationOrOnceTheSharedReadEnds)
{
    put("[Sound]\nSoundVolume=100\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadNumber(u"Sound", u"SoundVolume", 900), 100);
    ini.WriteNumber(u"Sound", u"SoundVolume", 200);
    // The object's own write is seen at once.
    EXPECT_EQ(ini.ReadNumber(u"Sound", u"SoundVolume", 900), 200);
    put("[Sound]\nSoundVolume=300\n");
    // An outside change may be missed while the shared read lasts; once kSharedReadWindow plus a
    // 50 ms margin has passed, it must be seen.
    std::this_thread::sleep_for(settings::kSharedReadWindow + std::chrono::milliseconds(50));
    EXPECT_EQ(ini.ReadNumber(u"Sound", u"SoundVolume", 900), 300);
    put("[Sound]\nSoundVolume=400\n");
    // flushProfile ends the shared read at once, so the next read sees 400 without waiting.
    settings::flushProfile(path_);
    EXPECT_EQ(ini.ReadNumber(u"Sound", u"SoundVolume", 900), 400);
}

TEST_F(IniFileTest, ValuesANameOrTheFileCannotHoldAreRefused)
{
    put("[Text]\nFontName=Tahoma\n");
    // Values with a line break, CR, NUL or lone surrogate, and names holding '=' or ']', empty, or
    // starting with a space: each must be refused with the common message.
    const struct {
        std::u16string_view section, key, value;
    } cases[] = {
        {u"Text", u"FontName", u"two\nlines"},
        {u"Text", u"FontName", u"cr\r"},
        {u"Text", u"FontName", std::u16string_view(u"nul\0", 4)},
        {u"Text", u"FontName", u"\xD800"},
        {u"Text", u"Font=Name", u"x"},
        {u"Te]xt", u"FontName", u"x"},
        {u"Text", u"", u"x"},
        {u"Text", u" FontName", u"x"},
    };
    for (const auto& c : cases) {
        TIniFile ini(path_);
        try {
            ini.WriteText(c.section, c.key, c.value);
            ADD_FAILURE() << base::utf16ToUtf8(c.value) << " was written";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), refusal());
        }
    }
    // No refused write may have touched the file.
    EXPECT_EQ(get(), "[Text]\nFontName=Tahoma\n");

    // A settings file that cannot be read is not replaced by a new one.
    fs::remove(path_);
    // A folder in the file's place cannot be read: reads give their default, the write is refused,
    // and the folder must still be there afterwards.
    fs::create_directory(path_);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadText(u"Text", u"FontName", u"Tahoma"), u"Tahoma");
    EXPECT_THROW(ini.WriteText(u"Text", u"FontName", u"x"), EIniFileException);
    EXPECT_TRUE(fs::is_directory(path_));
}

// Root may write anywhere, so the refusal is tried as an unprivileged user.
TEST_F(IniFileTest, ReadOnlyFolderRefusesTheFirstWrite)
{
    put(kDefaultFile);
    // The folder loses write permission for everyone while the file itself stays as put made it.
    fs::permissions(dir_,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
                        | fs::perms::others_read | fs::perms::others_exec);
    // The body runs in a child process, so dropping privileges affects nothing else. Exit code 3
    // with the bracketed message shows the refusal came as EIniFileException with the right text;
    // 1 means privileges could not be dropped, and 0 means the write went through.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(1);
            try {
                TIniFile ini(path_);
                settings::SettingValues values;
                values[Setting::AreaWidth] = 1;
                settings::writeSettings(ini, values);
            } catch (const EIniFileException& e) {
                std::fprintf(stderr, "[%s]", e.what());
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "\\[Unable to write to " + path_ + "\\]");
    EXPECT_EQ(get(), kDefaultFile);
    // The refused write left neither a changed file nor a temporary file in the folder.
    EXPECT_EQ(entries(), 1u);
}

// The disk takes the first four keys and then no more: the fifth write stops
// part-way through its temporary file, the file keeps the four keys whole and
// the later keys are not tried.
TEST_F(IniFileTest, InterruptedWriteStopsAtThatKeyAndLeavesTheFileWhole)
{
    // Exactly the bytes of the first four keys; the file-size limit is set to their length, so a
    // file can grow to them and no further.
    const std::string fourKeys = "[Text]\nAreaWidth=700\nAreaHeight=550\nFontColor=0\nLoadLastFile=1\n";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so going past the limit makes the write fail instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = fourKeys.size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        TIniFile ini(path_);
        settings::writeSettings(ini, settings::SettingValues());
    } catch (const EIniFileException& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message, refusal());
    EXPECT_EQ(get(), fourKeys);
    EXPECT_EQ(entries(), 1u);
}

} // namespace
