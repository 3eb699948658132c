#include "AnsiEncoder.h"
#include "ArchiveException.h"
#include "ExportFile.h"
#include "FolderInfo.h"
#include "ListExport.h"
#include "NameCodec.h"
#include "TestTree.h"
#include "FileErrorMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testtree;

namespace {
std::u16string FileList(const CFolderInfo& f)
{
    std::u16string text;
    BuildFileList(f, text);
    return text;
}
std::u16string FolderList(const CFolderInfo& f, CountDisplayMode mode)
{
    std::u16string text;
    BuildFolderList(u"", f, mode, text);
    return text;
}

std::u16string U16(const std::string& path) { return std::u16string(path.begin(), path.end()); }  // ASCII paths
std::string Utf8(std::u16string_view text) { return EncodeNativeName(text); }

// Whether bytes are UTF-16 LE that a strict decoder takes: whole units, and every
// surrogate in a high-low pair.
bool IsStrictUtf16Le(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return false;
    bool expectLow = false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (low != expectLow)
            return false;
        expectLow = high;
    }
    return !expectLow;
}
}  // namespace

TEST(BuildFileList, ReferenceExamples)
{
    CExampleTree t;
    t.tree.Finish();
    EXPECT_EQ(FileList(t.tree.Root()), u"\\a.txt\r\n\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n");
    EXPECT_EQ(FileList(*t.docs), u"\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n");
    EXPECT_EQ(FileList(*t.music), u"");
    // Appends to what the text holds.
    std::u16string text = u"x";
    BuildFileList(*t.old, text);
    EXPECT_EQ(text, u"x\\Docs\\Old\\d.doc\r\n");
}

TEST(BuildFolderList, ReferenceExamples)
{
    CExampleTree t;
    t.tree.Finish();
    EXPECT_EQ(FolderList(t.tree.Root(), CountDisplayMode::off), u"Docs\r\nDocs\\Old\r\nMusic\r\n");
    EXPECT_EQ(FolderList(*t.docs, CountDisplayMode::off), u"Docs\r\nDocs\\Old\r\n");
    EXPECT_EQ(FolderList(*t.docs, CountDisplayMode::withoutSubfolders),
              u"Docs : 2 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\n");
    EXPECT_EQ(FolderList(*t.docs, CountDisplayMode::withSubfolders), u"Docs : 3 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\n");
    EXPECT_EQ(FolderList(t.tree.Root(), CountDisplayMode::withSubfolders),
              u" : 4 / 0.0MB\r\nDocs : 3 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\nMusic : 0 / 0.0MB\r\n");
    std::u16string text;
    BuildFolderList(u"Top", *t.old, CountDisplayMode::off, text);
    EXPECT_EQ(text, u"Top\\Old\r\n");
}

TEST(BuildCurrentFolderFileList, RowsOfTheCurrentFolder)
{
    CExampleTree t;
    std::vector<const CFileInfo*> rows;
    for (const CFileInfo& f : t.docs->m_files)
        rows.push_back(&f);
    EXPECT_EQ(BuildCurrentFolderFileList(rows, *t.docs), u"\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n");
    EXPECT_EQ(BuildCurrentFolderFileList({}, *t.docs), u"");
}

TEST(ExportToFile, BothEncodingsByteForByte)
{
    CExampleTree t;
    t.tree.Finish();
    CTempDir dir;
    CExportReport r = ExportFileListToFile(dir / "u.txt", *t.docs, ExportEncoding::utf16le);
    EXPECT_TRUE(r.m_bSucceeded);
    EXPECT_EQ(r.m_strMessage, u"エクスポートしました");
    EXPECT_EQ(ReadFileBytes(dir / "u.txt"),
              "\xFF\xFE" + Utf16Bytes(u"\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n"));
    r = ExportFileListToFile(dir / "a.txt", *t.docs, ExportEncoding::ansi);
    EXPECT_TRUE(r.m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n");
    for (CountDisplayMode mode :
         {CountDisplayMode::off, CountDisplayMode::withSubfolders, CountDisplayMode::withoutSubfolders}) {
        ASSERT_TRUE(ExportFolderListToFile(dir / "fu.txt", t.tree.Root(), mode, ExportEncoding::utf16le).m_bSucceeded);
        EXPECT_EQ(ReadFileBytes(dir / "fu.txt"), "\xFF\xFE" + Utf16Bytes(FolderList(t.tree.Root(), mode)));
        ASSERT_TRUE(ExportFolderListToFile(dir / "fa.txt", t.tree.Root(), mode, ExportEncoding::ansi).m_bSucceeded);
        const std::u16string text = FolderList(t.tree.Root(), mode);
        EXPECT_EQ(ReadFileBytes(dir / "fa.txt"), std::string(text.begin(), text.end()));  // all ASCII
    }
}

TEST(ExportToFile, EmptyListsAndReplacement)
{
    CExampleTree t;
    CTempDir dir;
    WriteFileBytes(dir / "old.txt", "previous contents that are longer");
    ASSERT_TRUE(ExportFileListToFile(dir / "old.txt", *t.music, ExportEncoding::ansi).m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "old.txt"), "");
    ASSERT_TRUE(ExportFileListToFile(dir / "old.txt", *t.music, ExportEncoding::utf16le).m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "old.txt"), "\xFF\xFE");
}

TEST(ExportToFile, AnsiIsCp932WithQuestionMarks)
{
    CTestTree tree;
    tree.AddFile(tree.Root(), u"写真.jpg");
    tree.AddFile(tree.Root(), u"Ω\u00E9\U0001F600x");  // CP932 has Ω, lacks é and the emoji
    tree.AddFile(tree.Root(), u"bad\xDCE9name");       // an escaped name byte
    tree.AddFile(tree.Root(), u"ｶﾅ～");                // half-width kana, full-width tilde
    CTempDir dir;
    ASSERT_TRUE(ExportFileListToFile(dir / "a.txt", tree.Root(), ExportEncoding::ansi).m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"),
              "\\\x8e\xca\x90\x5e.jpg\r\n"
              "\\\x83\xb6??x\r\n"
              "\\bad?name\r\n"
              "\\\xb6\xc5\x81\x60\r\n");
    ASSERT_TRUE(ExportFileListToFile(dir / "u.txt", tree.Root(), ExportEncoding::utf16le).m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "u.txt"),
              "\xFF\xFE" + Utf16Bytes(u"\\写真.jpg\r\n\\Ω\u00E9\U0001F600x\r\n\\bad\uFFFDname\r\n\\ｶﾅ～\r\n"));
}

// Names that are not valid UTF-16 on their own: bytes of a disk name that were not UTF-8
// (kept as lone surrogates U+DC80 + byte) and lone surrogates from elsewhere. Every export
// is valid text all the same: U+FFFD in UTF-16, "?" in CP932; valid pairs stay.
TEST(ExportToFile, NamesWithLoneSurrogatesGiveValidText)
{
    CTestTree tree;
    CFolderInfo& folder = tree.AddFolder(tree.Root(), u"d\xD800");  // a high one at the name's end
    tree.AddFile(folder, u"caf\xDCE9\xDCE9.mp3");
    tree.AddFile(folder, u"\xDC80lead");
    tree.AddFile(folder, u"x\xD83Dy\xDE00z");     // high and low, each alone
    tree.AddFile(folder, u"\xD83D\xDE00\xDBFF");  // an emoji, then a high one alone
    tree.AddFile(tree.Root(), u"\xD800\xDCE9");   // high before an escape: a valid pair
    const std::u16string files =
        u"\\\xD800\xDCE9\r\n"
        u"\\d\uFFFD\\caf\uFFFD\uFFFD.mp3\r\n"
        u"\\d\uFFFD\\\uFFFDlead\r\n"
        u"\\d\uFFFD\\x\uFFFDy\uFFFDz\r\n"
        u"\\d\uFFFD\\\U0001F600\uFFFD\r\n";
    CTempDir dir;
    ASSERT_TRUE(ExportFileListToFile(dir / "u.txt", tree.Root(), ExportEncoding::utf16le).m_bSucceeded);
    const std::string utf16 = ReadFileBytes(dir / "u.txt");
    EXPECT_TRUE(IsStrictUtf16Le(utf16));
    EXPECT_EQ(utf16, "\xFF\xFE" + Utf16Bytes(files));
    ASSERT_TRUE(ExportFolderListToFile(dir / "f.txt", tree.Root(), CountDisplayMode::off, ExportEncoding::utf16le)
                    .m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "\xFF\xFE" + Utf16Bytes(u"d\uFFFD\r\n"));
    ASSERT_TRUE(ExportFileListToFile(dir / "a.txt", tree.Root(), ExportEncoding::ansi).m_bSucceeded);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"),
              "\\?\r\n"
              "\\d?\\caf??.mp3\r\n"
              "\\d?\\?lead\r\n"
              "\\d?\\x?y?z\r\n"
              "\\d?\\??\r\n");
    // The strict check itself: it refuses what the exports used to hold.
    EXPECT_FALSE(IsStrictUtf16Le(Utf16Bytes(u"caf\xDCE9")));
    EXPECT_FALSE(IsStrictUtf16Le(Utf16Bytes(u"\xD800x")));
    EXPECT_FALSE(IsStrictUtf16Le(Utf16Bytes(u"x\xD800")));
    EXPECT_TRUE(IsStrictUtf16Le(Utf16Bytes(u"\U0001F600")));
}

// Every refusal names the cause the system gave, after the text that was shown before,
// and leaves nothing behind in the folder.
// An export over a file reached through a link replaces that file, keeps the link and the
// file's mode; a name at the file system's limit exports.
TEST(ExportToFile, LinksModesAndLongNamesSurvive)
{
    CExampleTree t;
    t.tree.Finish();
    CTempDir dir;
    WriteFileBytes(dir / "list.txt", "old");
    ASSERT_EQ(::chmod((dir / "list.txt").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("list.txt", (dir / "link.txt").c_str()), 0);
    const std::string longName = dir / (std::string(250, 'l') + ".txt");
    for (const std::string& path : {dir / "link.txt", longName})
        ASSERT_TRUE(ExportFileListToFile(path, *t.docs, ExportEncoding::ansi).m_bSucceeded) << path;

    const std::string expected = "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n";
    EXPECT_EQ(ReadFileBytes(dir / "list.txt"), expected);
    EXPECT_EQ(ReadFileBytes(longName), expected);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    struct stat st;
    ASSERT_EQ(::stat((dir / "list.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ExportToFile, RefusalsNameTheirCause)
{
    CExampleTree t;
    CTempDir dir;
    WriteFileBytes(dir / "file.txt", "x");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::permissions(dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::u16string created = u"ファイルの生成に失敗しました: ";
    const struct {
        std::string path;
        std::u16string reason;  // the message is created + path + " (" + reason + ")"
        std::u16string says;    // or, where the reason is not pinned down, holds the path and this
        bool needsNoRoot = false;
    } cases[] = {
        {dir / "missing/x.txt", u"ファイルまたはフォルダが見つかりません", u""},
        {dir / "file.txt/x.txt", u"パスの途中にフォルダでないものがあります", u""},
        {dir / "locked/x.txt", u"アクセスが拒否されました", u"", true},
        // Refused on creation or when put in place, depending on how the file is written:
        // either way the message says what is wrong, not "access denied".
        {dir / "sub", u"", u"フォルダです"},
        {dir / std::string(300, 'n'), u"", u"長すぎます"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.needsNoRoot && ::geteuid() == 0)
            continue;  // root writes anywhere
        for (ExportEncoding encoding : {ExportEncoding::ansi, ExportEncoding::utf16le}) {
            const CExportReport r = ExportFileListToFile(c.path, *t.docs, encoding);
            EXPECT_FALSE(r.m_bSucceeded);
            if (!c.reason.empty()) {
                EXPECT_EQ(r.m_strMessage, created + U16(c.path) + u" (" + c.reason + u")");
            } else {
                const std::string shown = Utf8(r.m_strMessage);
                EXPECT_NE(r.m_strMessage.find(U16(c.path)), std::u16string::npos) << shown;
                EXPECT_NE(r.m_strMessage.find(c.says), std::u16string::npos) << shown;
                EXPECT_EQ(r.m_strMessage.find(u"アクセスは拒否"), std::u16string::npos) << shown;
            }
        }
    }
    // Nothing left behind, nothing else touched.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "locked", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
    EXPECT_EQ(ReadFileBytes(dir / "file.txt"), "x");
}

// Beyond the file's own refusals: an empty path, and a result that is the catalog the list
// is made from (by any name), get a sentence that says so; a FIFO is not a regular file.
// Each is refused before a byte is written, and the catalog and the FIFO stay as they were.
TEST(ExportToFile, ResultsThatMustNotBeReplacedAreRefusedInTheirOwnWords)
{
    CExampleTree t;
    t.tree.Finish();
    CTempDir dir;
    WriteFileBytes(dir / "disk.qdx", "catalog");
    std::filesystem::create_symlink("disk.qdx", dir / "link.qdx");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    const std::vector<std::string> sources{dir / "disk.qdx"};
    const std::u16string same = u"出力先が読み込むカタログと同じファイルです: ";
    const struct {
        std::string path;
        std::u16string message;
    } cases[] = {
        {"", u"出力先が指定されていません"},
        {dir / "disk.qdx", same + U16(dir / "disk.qdx")},
        {dir / "link.qdx", same + U16(dir / "link.qdx")},
        {dir / "fifo", u"ファイルの生成に失敗しました: " + U16(dir / "fifo") + u" (通常のファイルではありません)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CExportReport files = ExportFileListToFile(c.path, *t.docs, ExportEncoding::utf16le, sources);
        const CExportReport folders =
            ExportFolderListToFile(c.path, t.tree.Root(), CountDisplayMode::off, ExportEncoding::ansi, sources);
        for (const CExportReport& r : {files, folders}) {
            EXPECT_FALSE(r.m_bSucceeded);
            EXPECT_EQ(r.m_strMessage, c.message) << Utf8(r.m_strMessage);
        }
    }
    EXPECT_EQ(ReadFileBytes(dir / "disk.qdx"), "catalog");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"disk.qdx", "fifo", "link.qdx"}));
}

// The CP932 converter on its own: one "?" for each lone surrogate wherever it stands, the
// end of the text included, and the converter goes on after it.
TEST(AnsiEncoder, LoneSurrogatesBecomeOneQuestionMarkEach)
{
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"a\xD800", "a?"},  // a high one that ends the text
        {u"\xDCE9"
         u"b",
         "?b"},  // an escaped name byte
        {u"\xD800\xD800\xDC00"
         u"c",
         "??c"},  // lone, then a pair CP932 lacks
        {u"\xDE00\xD83D写", "??\x8e\xca"},
    };
    CAnsiEncoder encoder;
    for (const auto& c : cases) {
        std::string out = "<";
        encoder.Append(c.text, out);
        EXPECT_EQ(out, "<" + c.bytes);
    }
}

// Failures after creation keep the file-error sentence and add the system's reason where
// the sentence does not already say it.
TEST(ExportWriteFailedMessage, SentenceThenTheReasonItLacks)
{
    const struct {
        int error;
        std::u16string text;
    } cases[] = {
        {EACCES, u"/x/l.txt へのアクセスは拒否されました。"},
        {EROFS, u"/x/l.txt へのアクセスは拒否されました。 (読み取り専用のファイルシステムです)"},
        {EISDIR, u"/x/l.txt はフォルダです。"},
        {ENAMETOOLONG, u"/x/l.txt の名前またはパスが長すぎます。"},
        {ENOSPC, u"/x/l.txt へのアクセス中にディスクがいっぱいになりました。"},
        {EDQUOT, u"/x/l.txt へのアクセス中にディスクがいっぱいになりました。 (ディスク クォータを超えました)"},
        {EFBIG, u"/x/l.txt へのアクセス中に予期しないエラーが発生しました。 (ファイルサイズの上限を超えました)"},
        {ENOENT, u"/x/l.txt が見つかりませんでした。"},
        {ENOTDIR, u"/x/l.txt が見つかりませんでした。 (パスの途中にフォルダでないものがあります)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ExportWriteFailedMessage(CFileException(CFileException::write, c.error, "/x/l.txt")), c.text);
    }
    EXPECT_EQ(ExportCreateFailedMessage("/x/l.txt", EISDIR), u"ファイルの生成に失敗しました: /x/l.txt (フォルダです)");
}

TEST(ExportToFile, WriteErrorKeepsTheOldFileAndSaysNoSuccess)
{
    // A file size limit makes the writes fail (EFBIG) part-way through a long list.
    CTestTree tree;
    for (int i = 0; i < 20000; ++i)
        tree.AddFile(tree.Root(), u"a-rather-long-file-name-for-the-list.txt");
    CTempDir dir;
    WriteFileBytes(dir / "keep.txt", "old");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const CExportReport r = ExportFileListToFile(dir / "keep.txt", tree.Root(), ExportEncoding::utf16le);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(r.m_bSucceeded);
    EXPECT_NE(r.m_strMessage.find(u"keep.txt"), std::u16string::npos);
    EXPECT_TRUE(r.m_strMessage.ends_with(u" (ファイルサイズの上限を超えました)")) << Utf8(r.m_strMessage);
    EXPECT_EQ(ReadFileBytes(dir / "keep.txt"), "old");
    // No temporary is left behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ExportToFile, DeepTreesDoNotExhaustTheStack)
{
    CTestTree tree;
    CFolderInfo* f = &tree.Root();
    CFolderInfo* near = nullptr;  // 2,000 levels above the bottom
    for (int i = 0; i < 100000; ++i) {
        f = &tree.AddFolder(*f, u"d", false);
        if (i == 98000)
            near = f;
    }
    tree.AddFile(*f, u"x");
    std::u16string files, folders;
    BuildFileList(tree.Root(), files);
    EXPECT_EQ(files.size(), 100000u * 2 + 2 + 2);
    BuildFolderList(u"", *near, CountDisplayMode::off, folders);
    // Lines "d", "d\d", ... of 2i - 1 units plus CR LF, for i = 1 .. 2,000.
    const size_t n = 2000;
    EXPECT_EQ(folders.size(), n * (n + 1) - n + 2 * n);
}
