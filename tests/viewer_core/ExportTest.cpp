/*
 * Checks the lists built from a folder tree in two stages: first the text the builders append to a
 * string, then the bytes that land on disk when that text is exported as UTF-16 LE or CP932.
 * Expected values are spelled out for small trees, and exported files are read back and compared
 * byte for byte. The later tests turn to names with broken surrogates, a target that cannot be
 * created, writes that fail half-way and trees 100,000 levels deep. The write-failure test changes
 * process-wide limits, so it must restore them before it checks anything.
 */
#include "ExportFile.h"
#include "FolderInfo.h"
#include "ListExport.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace testtree;

namespace {
// Starts from an empty string because BuildFileList appends to its argument and never clears it.
std::u16string FileList(const CFolderInfo& f)
{
    std::u16string text;
    BuildFileList(f, text);
    return text;
}
// Passes an empty prefix, so the lines begin with the listed folder's own name. A prefix such as
// "Top" would stand before it, as in "Top\Old".
std::u16string FolderList(const CFolderInfo& f, CountDisplayMode mode)
{
    std::u16string text;
    BuildFolderList(u"", f, mode, text);
    return text;
}

// Whether bytes are UTF-16 LE that a strict decoder takes: whole units, and every
// surrogate in a high-low pair.
bool IsStrictUtf16Le(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return false;
    // True while the unit just read was a high surrogate, so that the next one has to be a low
    // one.
    bool expectLow = false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        // The low byte comes first: 3D D8 gives 0xD83D. The uint8_t casts matter where char is
        // signed, since a byte such as 0xFF would otherwise widen to a negative number and set all
        // the upper bits.
        const char16_t u = char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        // One comparison catches both faults: a low surrogate that nothing announced, and a high
        // one followed by anything but a low one, another high included.
        if (low != expectLow)
            return false;
        expectLow = high;
    }
    // A high surrogate as the last unit never meets the test in the loop, so it is refused here.
    return !expectLow;
}
}  // namespace

TEST(BuildFileList, ReferenceExamples)
{
    CExampleTree t;
    t.tree.Finish();
    // A folder's own files come before those of its subfolders, and folders without files leave no
    // line. Paths run from the top folder even when the list starts lower down, as the next check
    // shows for Docs.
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
    // The top folder has an empty name and gets no line while counts are off. With counts on it
    // does get one, which then starts with " : ".
    EXPECT_EQ(FolderList(t.tree.Root(), COUNTS_OFF), u"Docs\r\nDocs\\Old\r\nMusic\r\n");
    EXPECT_EQ(FolderList(*t.docs, COUNTS_OFF), u"Docs\r\nDocs\\Old\r\n");
    // Docs holds b.doc and c.doc itself, hence 2. With subfolders the d.doc in Old is added, hence
    // 3.
    EXPECT_EQ(FolderList(*t.docs, COUNTS_WITHOUT_SUBFOLDERS), u"Docs : 2 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\n");
    EXPECT_EQ(FolderList(*t.docs, COUNTS_WITH_SUBFOLDERS), u"Docs : 3 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\n");
    EXPECT_EQ(FolderList(t.tree.Root(), COUNTS_WITH_SUBFOLDERS),
              u" : 4 / 0.0MB\r\nDocs : 3 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\nMusic : 0 / 0.0MB\r\n");
    std::u16string text;
    // The prefix replaces the real parent path: Old lies in Docs, yet Docs does not appear in the
    // line.
    BuildFolderList(u"Top", *t.old, COUNTS_OFF, text);
    EXPECT_EQ(text, u"Top\\Old\r\n");
}

TEST(BuildCurrentFolderFileList, RowsOfTheCurrentFolder)
{
    CExampleTree t;
    std::vector<const CFileInfo*> rows;
    // Has to bind by reference: the rows keep the address of each element in m_files, and the
    // address of a loop copy would dangle.
    for (const CFileInfo& f : t.docs->m_files)
        rows.push_back(&f);
    // Only the rows passed in are listed, so d.doc in the subfolder Old stays out.
    EXPECT_EQ(BuildCurrentFolderFileList(rows, *t.docs), u"\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n");
    EXPECT_EQ(BuildCurrentFolderFileList({}, *t.docs), u"");
}

TEST(ExportToFile, BothEncodingsByteForByte)
{
    CExampleTree t;
    t.tree.Finish();
    CTempFolder dir;
    CExportReport r = ExportFileListToFile(dir / "u.txt", *t.docs, EXPORT_UTF16LE);
    EXPECT_TRUE(r.m_bSucceeded);
    EXPECT_EQ(r.m_strMessage, u"エクスポートしました");
    // FF FE is the little-endian byte order mark. The ANSI file further down has no mark and
    // starts straight with the text.
    EXPECT_EQ(ReadBytes(dir / "u.txt"), "\xFF\xFE" + Utf16Bytes(u"\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n"));
    r = ExportFileListToFile(dir / "a.txt", *t.docs, EXPORT_ANSI);
    EXPECT_TRUE(r.m_bSucceeded);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n");
    for (CountDisplayMode mode : {COUNTS_OFF, COUNTS_WITH_SUBFOLDERS, COUNTS_WITHOUT_SUBFOLDERS}) {
        ASSERT_TRUE(ExportFolderListToFile(dir / "fu.txt", t.tree.Root(), mode, EXPORT_UTF16LE).m_bSucceeded);
        EXPECT_EQ(ReadBytes(dir / "fu.txt"), "\xFF\xFE" + Utf16Bytes(FolderList(t.tree.Root(), mode)));
        ASSERT_TRUE(ExportFolderListToFile(dir / "fa.txt", t.tree.Root(), mode, EXPORT_ANSI).m_bSucceeded);
        const std::u16string text = FolderList(t.tree.Root(), mode);
        EXPECT_EQ(ReadBytes(dir / "fa.txt"), std::string(text.begin(), text.end()));  // all ASCII
    }
}

TEST(ExportToFile, EmptyListsAndReplacement)
{
    CExampleTree t;
    CTempFolder dir;
    // The old contents are longer than anything written next, so bytes left over from them would
    // show up in the comparison.
    WriteBytes(dir / "old.txt", "previous contents that are longer");
    ASSERT_TRUE(ExportFileListToFile(dir / "old.txt", *t.music, EXPORT_ANSI).m_bSucceeded);
    EXPECT_EQ(ReadBytes(dir / "old.txt"), "");
    ASSERT_TRUE(ExportFileListToFile(dir / "old.txt", *t.music, EXPORT_UTF16LE).m_bSucceeded);
    // An empty UTF-16 list still carries its byte order mark, two bytes, while the empty ANSI list
    // is a file of zero bytes.
    EXPECT_EQ(ReadBytes(dir / "old.txt"), "\xFF\xFE");
}

TEST(ExportToFile, AnsiIsCp932WithQuestionMarks)
{
    CTestTree tree;
    tree.AddFile(tree.Root(), u"写真.jpg");
    tree.AddFile(tree.Root(), u"Ω\u00E9\U0001F600x");  // CP932 has Ω, lacks é and the emoji
    tree.AddFile(tree.Root(), u"bad\xDCE9name");          // an escaped name byte
    tree.AddFile(tree.Root(), u"ｶﾅ～");                   // half-width kana, full-width tilde
    CTempFolder dir;
    ASSERT_TRUE(ExportFileListToFile(dir / "a.txt", tree.Root(), EXPORT_ANSI).m_bSucceeded);
    // The two question marks stand for é and the emoji: the emoji takes two UTF-16 units but gives
    // one mark. The kana are single bytes, B6 and C5, whereas 写, 真, Ω and the tilde take two bytes
    // each.
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "\\\x8e\xca\x90\x5e.jpg\r\n"
                                        "\\\x83\xb6??x\r\n"
                                        "\\bad?name\r\n"
                                        "\\\xb6\xc5\x81\x60\r\n");
    ASSERT_TRUE(ExportFileListToFile(dir / "u.txt", tree.Root(), EXPORT_UTF16LE).m_bSucceeded);
    // UTF-16 can hold é and the emoji, so only the lone surrogate is replaced here.
    EXPECT_EQ(ReadBytes(dir / "u.txt"),
              "\xFF\xFE" + Utf16Bytes(u"\\写真.jpg\r\n\\Ω\u00E9\U0001F600x\r\n\\bad\uFFFDname\r\n\\ｶﾅ～\r\n"));
}

// Names that are not valid UTF-16 on their own: bytes of a disk name that were not UTF-8
// (kept as lone surrogates U+DC80 + byte) and lone surrogates from elsewhere. Every export
// is valid text all the same: U+FFFD in UTF-16, "?" in CP932; valid pairs stay.
TEST(ExportToFile, NamesWithLoneSurrogatesGiveValidText)
{
    CTestTree tree;
    CFolderInfo& folder = tree.AddFolder(tree.Root(), u"d\xD800");  // a high one at the name's end
    // Two lone units in a row give two replacements, one for each, in either encoding.
    tree.AddFile(folder, u"caf\xDCE9\xDCE9.mp3");
    tree.AddFile(folder, u"\xDC80lead");
    tree.AddFile(folder, u"x\xD83Dy\xDE00z");   // high and low, each alone
    tree.AddFile(folder, u"\xD83D\xDE00\xDBFF");  // an emoji, then a high one alone
    // D800 followed by DCE9 is the pair for U+100E9, so UTF-16 output keeps it and CP932 output
    // shows one "?" for both units.
    tree.AddFile(tree.Root(), u"\xD800\xDCE9");    // high before an escape: a valid pair
    // The top folder's file comes first although it was added last, because files precede
    // subfolders.
    const std::u16string files = u"\\\xD800\xDCE9\r\n"
                                 u"\\d\uFFFD\\caf\uFFFD\uFFFD.mp3\r\n"
                                 u"\\d\uFFFD\\\uFFFDlead\r\n"
                                 u"\\d\uFFFD\\x\uFFFDy\uFFFDz\r\n"
                                 u"\\d\uFFFD\\\U0001F600\uFFFD\r\n";
    CTempFolder dir;
    ASSERT_TRUE(ExportFileListToFile(dir / "u.txt", tree.Root(), EXPORT_UTF16LE).m_bSucceeded);
    const std::string utf16 = ReadBytes(dir / "u.txt");
    // The byte order mark passes as an ordinary unit, U+FEFF, so the whole file can be checked
    // without cutting it off.
    EXPECT_TRUE(IsStrictUtf16Le(utf16));
    EXPECT_EQ(utf16, "\xFF\xFE" + Utf16Bytes(files));
    ASSERT_TRUE(ExportFolderListToFile(dir / "f.txt", tree.Root(), COUNTS_OFF, EXPORT_UTF16LE).m_bSucceeded);
    EXPECT_EQ(ReadBytes(dir / "f.txt"), "\xFF\xFE" + Utf16Bytes(u"d\uFFFD\r\n"));
    ASSERT_TRUE(ExportFileListToFile(dir / "a.txt", tree.Root(), EXPORT_ANSI).m_bSucceeded);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "\\?\r\n"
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

TEST(ExportToFile, CannotCreate)
{
    CExampleTree t;
    CTempFolder dir;
    // The folder "missing" does not exist and the export does not make it, so creating the file
    // fails.
    const std::string path = dir / "missing/x.txt";
    const CExportReport r = ExportFileListToFile(path, *t.docs, EXPORT_ANSI);
    EXPECT_FALSE(r.m_bSucceeded);
    EXPECT_EQ(r.m_strMessage, u"ファイルの生成に失敗しました: " + std::u16string(path.begin(), path.end()));
}

TEST(ExportToFile, WriteErrorKeepsTheOldFileAndSaysNoSuccess)
{
    // A file size limit makes the writes fail (EFBIG) part-way through a long list.
    CTestTree tree;
    // Each line is a backslash, 40 units of name and CR LF: 43 units or 86 bytes. The 20,000 lines
    // need about 1.7 MB, far beyond the limit of 100,000 bytes set below.
    for (int i = 0; i < 20000; ++i)
        tree.AddFile(tree.Root(), u"a-rather-long-file-name-for-the-list.txt");
    CTempFolder dir;
    WriteBytes(dir / "keep.txt", "old");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. It has to be ignored before the limit can be
    // hit, so that the write returns an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the saved limits keeps the hard limit as it was. Only the soft one is lowered, which
    // a process without privileges may raise again afterwards.
    struct rlimit limit = saved;
    limit.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // No assertion may return between setting the limit and restoring it, or the rest of the test
    // program would run with it.
    const CExportReport r = ExportFileListToFile(dir / "keep.txt", tree.Root(), EXPORT_UTF16LE);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored before the checks, since anything the process writes to a file, test output
    // included, is subject to the limit.
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(r.m_bSucceeded);
    EXPECT_NE(r.m_strMessage, u"エクスポートしました");
    EXPECT_NE(r.m_strMessage.find(u"keep.txt"), std::u16string::npos);
    EXPECT_EQ(ReadBytes(dir / "keep.txt"), "old");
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
        // At i = 98000 the folder is at depth 98,001. From there down to depth 100,000 are 2,000
        // folders, itself included.
        if (i == 98000)
            near = f;
    }
    tree.AddFile(*f, u"x");
    std::u16string files, folders;
    BuildFileList(tree.Root(), files);
    // 100,000 times "\d", then "\x" and CR LF: 200,004 units.
    EXPECT_EQ(files.size(), 100000u * 2 + 2 + 2);
    // Starts at near because the text grows with the square of the depth. From the top it would be
    // about 10,000,000,000 units, some 20 GB.
    BuildFolderList(u"", *near, COUNTS_OFF, folders);
    // Lines "d", "d\d", ... of 2i - 1 units plus CR LF, for i = 1 .. 2,000.
    const size_t n = 2000;
    // The odd numbers 2i - 1 add up to n squared, 4,000,000, and the line ends add 4,000.
    EXPECT_EQ(folders.size(), n * (n + 1) - n + 2 * n);
}
