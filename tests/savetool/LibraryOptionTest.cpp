// Brindlet's /library and /label on a terminal: the saved catalog goes into the library with
// its folder and time, a second save of the same disk keeps the label and the note, and a
// library that cannot be used leaves a saved catalog, a warning and exit status 3.

#include "RunProgram.h"

#include "CatalogLibrary.h"
#include "CatalogReader.h"
#include "LibraryAdd.h"
#include "FolderInfo.h"
#include "CatalogFormat.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// A folder to save (two files), a catalog path, and a private library folder: the programs
// find it through XDG_DATA_HOME, which is put back afterwards.
struct LibraryOption : testing::Test {
    CTempDir dir;
    std::string target = dir / "disk", out = dir / "disk.qdx", data = dir / "data";
    std::optional<std::string> savedXdg;

    void SetUp() override
    {
        ::mkdir(target.c_str(), 0755);
        WriteFileBytes(target + "/one", "1");
        WriteFileBytes(target + "/two", "22");
        if (const char* xdg = std::getenv("XDG_DATA_HOME"))
            savedXdg = xdg;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    void TearDown() override
    {
        if (savedXdg)
            ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    CProgramRun Save(std::vector<std::string> extra, const std::string& saveTo = "") const
    {
        std::vector<std::string> args{"/target", target, "/saveto", saveTo.empty() ? out : saveTo};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(BRINDLET_PATH, args);
    }
    std::unique_ptr<CCatalogLibrary> Library() const
    {
        std::u16string error;
        auto library = CCatalogLibrary::Open(data + "/quorrin", error);
        EXPECT_TRUE(library) << Narrow(error);
        return library;
    }
    std::vector<CLibraryCatalog> Catalogs() const
    {
        std::u16string error;
        return Library()->Catalogs(error);
    }
};

TEST_F(LibraryOption, AddsTheSavedCatalogWithItsFolderAndTime)
{
    for (const char* flag : {"/library", "-library"}) {
        const int64_t before = int64_t(std::time(nullptr));
        const CProgramRun run = Save({flag});
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
        EXPECT_NE(run.m_strOut.find("完了しました\nライブラリに追加しました: disk\n"), std::string::npos)
            << run.m_strOut;
        const std::vector<CLibraryCatalog> catalogs = Catalogs();
        ASSERT_EQ(catalogs.size(), 1u) << flag;  // the second save replaced the first entry
        EXPECT_EQ(catalogs[0].m_strPath, out);
        EXPECT_EQ(catalogs[0].m_strLabel, u"disk");
        EXPECT_EQ(catalogs[0].m_strSavedFolder, target);
        EXPECT_GE(catalogs[0].m_savedTime, before);
        EXPECT_LE(catalogs[0].m_savedTime, int64_t(std::time(nullptr)));
        EXPECT_EQ(catalogs[0].m_fileCount, 2);
    }
}

TEST_F(LibraryOption, WithoutTheOptionTheLibraryIsNotTouched)
{
    const CProgramRun run = Save({});
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_EQ(run.m_strOut.find("ライブラリ"), std::string::npos);
    EXPECT_FALSE(FileExists(data + "/quorrin"));
}

TEST_F(LibraryOption, SavingADiskAgainKeepsItsLabelAndNote)
{
    ASSERT_EQ(Save({"-label", "Backup A"}).m_nExit, 0);
    std::u16string error;
    const int64_t id = Catalogs().at(0).m_id;
    ASSERT_TRUE(Library()->SetNote(id, u"棚の二段目", error));

    // The same file again: the label is kept without /label.
    WriteFileBytes(target + "/three", "333");
    CProgramRun run = Save({"-library"});
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_NE(run.m_strOut.find("ライブラリに追加しました: Backup A\n"), std::string::npos);
    std::vector<CLibraryCatalog> catalogs = Catalogs();
    ASSERT_EQ(catalogs.size(), 1u);
    EXPECT_EQ(catalogs[0].m_id, id);
    EXPECT_EQ(catalogs[0].m_strLabel, u"Backup A");
    EXPECT_EQ(catalogs[0].m_strNote, u"棚の二段目");
    EXPECT_EQ(catalogs[0].m_fileCount, 3);

    // A new file under the same label replaces the entry: the disk was cataloged anew.
    const std::string renamed = dir / "disk-2.qdx";
    run = Save({"/label", "Backup A"}, renamed);
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    catalogs = Catalogs();
    ASSERT_EQ(catalogs.size(), 1u);
    EXPECT_EQ(catalogs[0].m_id, id);
    EXPECT_EQ(catalogs[0].m_strPath, renamed);
    EXPECT_EQ(catalogs[0].m_strNote, u"棚の二段目");
}

TEST_F(LibraryOption, ALibraryThatCannotBeUsedIsAWarningAfterAGoodSave)
{
    const struct {
        const char* m_name;
        void (*m_break)(const std::string& data);
    } cases[] = {
        // The data folder is a file: the library folder cannot be made.
        {"folder is a file", [](const std::string& data) { WriteFileBytes(data, "not a folder"); }},
        // The database is not one.
        {"damaged database",
         [](const std::string& data) {
             ::mkdir(data.c_str(), 0755);
             ::mkdir((data + "/quorrin").c_str(), 0755);
             WriteFileBytes(data + "/quorrin/library.sqlite", std::string(8192, 'x'));
         }},
    };
    for (const auto& c : cases) {
        CTempDir scratch;
        const std::string broken = scratch / "data";
        c.m_break(broken);
        ::setenv("XDG_DATA_HOME", broken.c_str(), 1);
        ::unlink(out.c_str());
        const CProgramRun run = Save({"-library"});
        EXPECT_EQ(run.m_nExit, 3) << c.m_name;
        EXPECT_NE(run.m_strOut.find("完了しました\n"), std::string::npos) << c.m_name;
        EXPECT_EQ(run.m_strErr.rfind("警告: カタログは保存しましたが、ライブラリに追加できませんでした: ", 0), 0u)
            << c.m_name << ": " << run.m_strErr;
        ASSERT_TRUE(FileExists(out)) << c.m_name;
        EXPECT_EQ(LoadCatalog(out).m_header.m_fileTotal, 2) << c.m_name;
    }
}

TEST_F(LibraryOption, ALabelMustBeText)
{
    for (const std::string& label : {std::string(), std::string("\xff\xfe")}) {
        const CProgramRun run = Save({"-label", label});
        EXPECT_EQ(run.m_nExit, 1);
        EXPECT_EQ(run.m_strErr.rfind("ラベルには空でない文字列 (UTF-8) を指定してください。\n", 0), 0u) << run.m_strErr;
        EXPECT_FALSE(FileExists(out));
    }
}

TEST(LibraryAdd, RecordsTheSavedFolderAsAnAbsolutePath)
{
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    const std::string here = cwd;
    const struct {
        std::string m_target, m_recorded;
    } cases[] = {
        {"/mnt/usb/", "/mnt/usb"},
        {"/mnt/./usb/../dvd", "/mnt/dvd"},
        {"//mnt//usb", "/mnt/usb"},
        {"/", "/"},
        {"/..", "/"},
        {".", here},
        {"disk/", here + "/disk"},
        {"./a/../disk", here + "/disk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteTargetFolder(c.m_target), c.m_recorded) << c.m_target;
}

}  // namespace
