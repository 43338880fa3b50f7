// The ground floor every reader stands on: paths taken apart as Windows reads them, and files
// read whole with their problems in the shell's words.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_reading.h"
#include "files/panel_error.h"
#include "files/paths.h"

using namespace panel::files;

namespace {

TEST(Paths, BaseNameFolderAndJoinAgreeOnSeparatorsAndDrives) {
    const struct {
        const char* path;
        const char* base;
        const char* folder;
    } cases[] = {
        {"Verrack.gau", "Verrack.gau", ""},
        {"Gauges/Verrack.gau", "Verrack.gau", "Gauges"},
        {"C:\\FS98\\Gauges\\Verrack.gau", "Verrack.gau", "C:\\FS98\\Gauges"},
        {"Aircraft\\Twin/panel\\panel.cfg", "panel.cfg", "Aircraft\\Twin/panel"},
        {"C:Verrack.gau", "Verrack.gau", "C:"},
        {"C:\\panel.cfg", "panel.cfg", "C:\\"},
        {"/panel.cfg", "panel.cfg", "/"},
        {"Gauges//Verrack.gau", "Verrack.gau", "Gauges"},
        {"Gauges/", "", "Gauges"},
        {"odd:name.gau", "odd:name.gau", ""},  // a colon past the first two letters names no drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BaseName(c.path), c.base);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        // Folder and name joined again name the same file.
        const std::string joined = JoinPath(FolderOf(c.path), BaseName(c.path));
        // Compared in normal form, since the join may use another separator or fewer of them than
        // the original. That form keeps a trailing separator, so for "Gauges/" joining an empty
        // name must still end in one.
        EXPECT_EQ(std::filesystem::path(joined).lexically_normal(), std::filesystem::path(c.path).lexically_normal())
            << joined;
    }
    // No separator is put after an empty folder; one there would name the root of the drive.
    EXPECT_EQ(JoinPath("", "Verrack.gau"), "Verrack.gau");
    // Absolute here means naming a drive or a root. \FS98 and c:panel.cfg count too, although
    // Windows completes them from the current drive or folder and std::filesystem calls them
    // relative.
    for (const char* absolute : {"/tmp/panel.cfg", "\\FS98\\Gauges", "C:\\FS98", "c:panel.cfg"}) EXPECT_TRUE(IsAbsolutePath(absolute)) << absolute;
    for (const char* relative : {"", "panel.cfg", "..\\Gauges", "odd:name.gau"}) EXPECT_FALSE(IsAbsolutePath(relative)) << relative;
    EXPECT_EQ(JoinPath("Gauges\\", "Verrack.gau"), "Gauges\\Verrack.gau");
}

class FileReading : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // The temporary path already ends in a backslash. The process id keeps test processes
        // running side by side out of each other's folder, which TearDown deletes with all its
        // contents.
        folder_ = std::string(temp) + "file_reading_" + std::to_string(GetCurrentProcessId());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const char* name) const { return folder_ + "\\" + name; }
    std::string write(const char* name, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anyone reads it.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    std::string folder_;
};

TEST_F(FileReading, BytesComeBackExactly) {
    // The length is given because the text holds a zero byte, where a plain literal would end.
    // Reading in text mode would show: 0x1A ends the input there and each CR LF shrinks to one LF.
    const std::string bytes("MZ\0\r\n\x1a\xff line\r\nend", 17);
    EXPECT_EQ(ReadWholeFile(write("bytes.gau", bytes)), bytes);
    EXPECT_EQ(ReadWholeFile(write("empty.gau", "")), "");
    EXPECT_NO_THROW(RequireReadable(path("bytes.gau")));
}

// A file of `size` bytes, made by the system's own call: the C run-time's resize first asks every
// volume of the machine for its free space (under Wine, through another process) and refuses a
// size larger than what it hears.
void MakeFileOfSize(const std::string& path, std::uintmax_t size) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // The end of the file is set at the pointer's position, so the size is reached without writing
    // a byte.
    const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // Taken before CloseHandle, which may replace it; the assertion waits until the handle is
    // closed.
    const DWORD error = GetLastError();
    CloseHandle(file);
    ASSERT_TRUE(made) << path << ": error " << error;
}

TEST_F(FileReading, EachProblemIsThePathAndTheUsualWords) {
    // One byte past the limit of 67108864. A fatal assertion leaves only the helper it stands in,
    // so this wrapper is needed to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(MakeFileOfSize(path("huge.gau"), LargestFileRead + 1));
    const struct {
        std::string path;
        std::string message;
        ErrorKind kind;
    } cases[] = {
        {path("missing.gau"), path("missing.gau") + ": No such file or directory", ErrorKind::NoSuchFile},
        {path("no\\such\\folder.gau"), path("no\\such\\folder.gau") + ": No such file or directory", ErrorKind::NoSuchFile},
        {folder_, folder_ + ": Is a directory", ErrorKind::IsAFolder},
        {path("huge.gau"), path("huge.gau") + ": File too large (more than 67108864 bytes)", ErrorKind::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The plus turns each lambda into a plain function pointer; without it the two would have
        // different types and could not share a list. Both functions have to give the same message
        // and kind.
        for (const auto& read : {+[](const std::string& p) { RequireReadable(p); },
                                 +[](const std::string& p) { ReadWholeFile(p); }}) {
            try {
                read(c.path);
                ADD_FAILURE() << "read";
            } catch (const UsageError& error) {
                ADD_FAILURE() << "a usage error: " << error.what();
            } catch (const PanelError& error) {
                EXPECT_EQ(std::string(error.what()), c.message);
                EXPECT_EQ(error.kind(), c.kind);
            }
        }
    }
    // An empty path is reported as the caller's mistake, not as a missing file.
    EXPECT_THROW(ReadWholeFile(""), UsageError);
}

}  // namespace
