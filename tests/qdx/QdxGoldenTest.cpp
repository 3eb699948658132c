// qdx's whole face, byte for byte: every command and option, and every mistake of a
// command line, run on small catalogs made here with fixed names, sizes, times and
// attributes; standard output, standard error and the exit status of each run must equal
// the stored transcript in golden/NAME.txt. The test's folder stands as $DIR in arguments
// and transcripts; times are shown in a fixed zone (TZ=JST-9); the romaji dictionary is
// pointed at a path that does not exist, so its notice is the same everywhere.
//
// Each run is made three times: streaming (as the program reads), building the tree, and
// streaming with the search's second pass (QdxReading); a transcript that differs from the
// streaming one follows it in the same file, under its title. (The romaji case falls back
// on the kana tables where the system holds them, as the build's cmigemo package does.)
//
// After a deliberate change of the output, write the transcripts anew with
//   QDX_GOLDEN_UPDATE=1 build/dev/tests/qdx/qdx_tests --gtest_filter='QdxGolden.*'
// and read the change in `git diff tests/qdx/golden` before committing it.
#include "ExtensionBlock.h"
#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

using namespace testtree;

namespace {

// These bits are set by hand on single files below and are what the --attr cases look for: system
// on archive.tar.gz, archive on a.txt.
constexpr uint32_t ATTRIBUTE_SYSTEM = 0x04, ATTRIBUTE_ARCHIVE = 0x20;  // as a scan stores them
// Times are counts of 100 ns since the start of 1601: 132000000000000000 of them are
// 13,200,000,000 seconds, a little over 418 years, which lands in 2019.
constexpr uint64_t T0 = 132000000000000000ull;                         // 2019
constexpr uint64_t T1 = PAIR_T1;                                       // 2022
// 864000000000 ticks of 100 ns make 86,400 seconds, one day, so T2 is exactly 30 days after T1 and
// not a calendar month.
constexpr uint64_t T2 = PAIR_T1 + 864000000000ull * 30;                // a month later

// This replaces the whole attribute word, which suits a file here. Folders are changed with |=
// instead, so that the bits they were made with stay.
void SetAttributes(CFileInfo& file, uint32_t attributes) { file.m_findData.dwFileAttributes = attributes; }

// The main catalog: names for each kind of matching, sizes for each unit, three times and
// each attribute, a name that begins with "-", and an empty folder.
void StoreMainCatalog(const std::string& path)
{
    // The ten files made below add up to 5,001,629,621 bytes, of which 5,001,504,000 are under
    // Docs. Adding, removing or resizing one changes many transcripts at once, and the number of
    // files must stay in step with the ten hash states that StoreCatalogWithFacts writes.
    CTestTree t;
    CFolderInfo& root = t.Root();
    SetAttributes(t.AddFile(root, u"a.txt", 10, T1), ATTRIBUTE_ARCHIVE);
    SetAttributes(t.AddFile(root, u"README.md", 2048, T2), FILE_ATTRIBUTE_READONLY);
    // The leading dash makes the name look like an option, so the case find-dashes has to put "--"
    // before its pattern "-dash*" to reach it.
    t.AddFile(root, u"-dash.txt", 1, T0);
    CFolderInfo& docs = t.AddFolder(root, u"Docs");
    // OR-ing keeps the bits AddFolder gave the entry. A plain assignment of the hidden bit would
    // drop them.
    docs.m_findData.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    // AddFolder takes no time, so a folder that is to pass or fail --newer and --older gets its
    // write time set by hand.
    docs.m_findData.ftLastWriteTime = FILETIME::FromValue(T1);
    // This is the one file of exactly 1000 bytes, which is what find-size-exact asks for.
    t.AddFile(docs, u"b.doc", 1000, T1);
    // The size lies above 1M whether that is read as 1,000,000 or 1,048,576. The upper-case
    // extension is there for find-ext, which asks for "pdf" in lower case.
    SetAttributes(t.AddFile(docs, u"Report.PDF", 1500000, T2), FILE_ATTRIBUTE_HIDDEN);
    CFolderInfo& old = t.AddFolder(docs, u"Old");
    old.m_findData.ftLastWriteTime = FILETIME::FromValue(T0);
    // Of the two .doc files, this one passes "--size +2000" in find-filter-text with its 3000
    // bytes, and b.doc with 1000 does not.
    t.AddFile(old, u"d.doc", 3000, T0);
    // 5,000,000,000 is more than 4,294,967,295, the largest 32-bit number, so a size cut to 32
    // bits anywhere on the way would show in the transcripts. It is also over 1 GiB
    // (1,073,741,824), the upper bound in find-size-range.
    SetAttributes(t.AddFile(old, u"archive.tar.gz", 5000000000ull, T2), ATTRIBUTE_SYSTEM);
    CFolderInfo& photos = t.AddFolder(root, u"写真");
    photos.m_findData.ftLastWriteTime = FILETIME::FromValue(T2);
    // This name and the next spell the same word in hiragana and in katakana, and their extensions
    // differ in case. Matching both with "しゃしん.jpg" therefore takes --kana and -i together, as
    // find-kana-i does; --kana by itself leaves the .JPG apart.
    t.AddFile(photos, u"しゃしん.jpg", 123456, T2);
    // At 99 bytes this is just under the limit of find-filter-match, "--size -100", while the
    // other .jpg with 123456 bytes is well over it.
    t.AddFile(photos, u"シャシン.JPG", 99, T1);
    // The letters are the full-width forms, so the plain "ABC*" of find-width has to be matched
    // with --width.
    t.AddFile(photos, u"ＡＢＣ.png", 7, T1);
    // No write time is given here, unlike the other folders, so the time filters also meet a
    // folder whose time was not set.
    t.AddFolder(root, u"Music");
    t.Store(path);
}

// The main catalog with an extension block after it: a save's volume facts (a label with a
// control character, which qdx shows escaped) and hashes for its ten files. damaged: one
// byte of the block changed, so that none of it is used.
void StoreCatalogWithFacts(const std::string& mainPath, const std::string& path, bool damaged)
{
    // The saved file is taken as bytes and copied unchanged, so StoreMainCatalog must have written
    // mainPath before this is called. The new catalog differs from it only by what follows these
    // bytes.
    const std::string tree = ReadFileBytes(mainPath);
    CCatalogExtras extras;
    // emplace() makes the facts inside extras and returns a reference to them, so what is set
    // through it below is what WriteExtensionBlock later receives.
    CVolumeFacts& facts = extras.m_facts.emplace();
    // The values are constants because info-facts prints from them into a stored transcript;
    // nothing is asked of the machine the test runs on. Started and finished lie 65 seconds apart,
    // more than a minute, so a duration made from them has both minutes and seconds. In the label,
    // the hex escape ends at "[", which is not a hex digit, so the string holds the escape byte
    // followed by "[2J".
    const std::pair<std::string_view, const char*> fields[] = {
        {VOLUME_TARGET, "/media/usb/photos"},
        {VOLUME_TYPE, "ext4"},
        {VOLUME_SOURCE, "/dev/sdb1"},
        {VOLUME_MOUNT, "/media/usb"},
        {VOLUME_PATH, "/photos"},
        {VOLUME_UUID, "0b7c5a3e-1f2d-4c6b-9a8e-5d4c3b2a1f0e"},
        {VOLUME_LABEL, "写真\x1b[2J"},
        {VOLUME_MODEL, "Example_Disk"},
        {VOLUME_SERIAL, "SN0001"},
        {VOLUME_CAPACITY, "1000204886016"},
        {VOLUME_FREE, "250051221504"},
        {VOLUME_HOST, "studio"},
        {VOLUME_STARTED, "2024-01-01T00:00:00Z"},
        {VOLUME_FINISHED, "2024-01-01T00:01:05Z"},
        {VOLUME_PROGRAM, "Brindlet 1.3"},
        {VOLUME_OPTIONS, "/threads 4"},
    };
    // The keys are string views and are copied into strings for Set, while the values are plain C
    // strings.
    for (const auto& [key, value] : fields)
        facts.Set(std::string(key), value);
    // The hashes are two lists of different length: a state for each file of the catalog, and a
    // hash just for those files whose state is hashed. This loop gives ten states and six hashes.
    CContentHashes& hashes = extras.m_hashes.emplace();
    // The bound is the number of files StoreMainCatalog adds. If a file is added there, this loop
    // needs one more turn to keep one state to each file.
    for (int i = 0; i < 10; ++i) {
        // Read from the top, the first test that holds decides: 0 to 5 are hashed, 6 and 7 have
        // none, 8 is unreadable and 9 is changed. With i = 7, the first test fails, 7 < 8 holds,
        // and the state is none.
        const HashState state = i < 6   ? HashState::hashed
                                : i < 8 ? HashState::none
                                : i < 9 ? HashState::unreadable
                                        : HashState::changed;
        hashes.m_states.push_back(state);
        // The index goes in as the hash's first byte, so the six hashes differ from one another
        // and no two files of this one catalog count as the same content. Equal hashes come about
        // between facts.qdx and its copy.
        if (state == HashState::hashed)
            hashes.m_hashes.push_back({uint8_t(i)});
    }
    // Filled through the archive in the block below and read again after it.
    std::vector<uint8_t> bytes;
    {
        // The archive lives in a scope of its own, so it is flushed and gone before the bytes are
        // changed or saved further down.
        CArchive ar(bytes);
        // The tree's bytes go first and without change, so the extension block begins at offset
        // tree.size(). The damage below relies on that offset.
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    // XOR with 1 flips the lowest bit, so the byte is sure to differ whatever it was; writing a
    // fixed value could happen to leave it as it is. The place is counted from the end of the
    // tree, so the tree itself stays whole and the catalog can still be listed. The block has to
    // be longer than 40 bytes for this.
    if (damaged)
        bytes[tree.size() + 40] ^= 1;
    // Building the string from two iterators keeps zero bytes, where building it from a C string
    // would stop at the first.
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// The library's list shows each file's time: the same on every run.
void FixTime(const std::string& path)
{
    // The first entry is the access time and the second the modification time, both in whole
    // seconds. AT_FDCWD only matters for a relative path; those given here lie in the test's
    // folder.
    const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// One run of qdx and where its result is kept. The order of the fields matters, since the list in
// Cases() fills them by position and mostly leaves out the last.
struct Case {
    // Becomes the transcript's file name, so it has to be usable as one and must not occur twice:
    // two cases of the same name would share a file, an update would keep the later one, and the
    // earlier would then fail its check.
    const char* name;
    std::vector<std::string> args;  // $DIR stands for the test's folder
    // A bare name, without $DIR, which RunCases joins to the folder itself. The case's own
    // arguments must send the output to the same file, as files-output-file does with
    // "$DIR/files.txt" and "files.txt". Null means that no file is looked for.
    const char* written = nullptr;  // a file of the test's folder the run writes, shown too
};

// Replaces every occurrence of one text by another. RunCases uses it both ways: $DIR to the real
// folder in the arguments, and the real folder back to $DIR in the transcript.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // After a replacement the search goes on behind the inserted text, so a "to" that contains
    // "from" does not loop. "$DIR/a.qdx" with "/tmp/x" for "$DIR" is found at 0, becomes
    // "/tmp/x/a.qdx", and the next search starts at 6 and finds nothing. An empty "from" would be
    // found at each position without end, so the loop is not entered and the text comes back as it
    // was.
    for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Puts the parts of a run into one text that can be compared in one step. A run that prints
// nothing and ends with 1 gives "exit 1", "--- stdout, 0 bytes" and "--- stderr, 0 bytes" on three
// lines.
std::string Transcript(const Outcome& o, const std::string& written)
{
    std::string t = "exit " + std::to_string(o.status) + "\n";
    // The output is added as it came, with no line end supplied. Output that lacks a final newline
    // runs straight into the next heading, and the byte count shows where it really stopped. The
    // count also covers bytes that a viewer may not show, such as the zeros of UTF-16.
    t += "--- stdout, " + std::to_string(o.out.size()) + " bytes\n" + o.out;
    t += "--- stderr, " + std::to_string(o.err.size()) + " bytes\n" + o.err;
    // An empty text leaves the section out, so a run that wrote no file and one that wrote an
    // empty file give the same transcript.
    if (!written.empty())
        t += "--- written, " + std::to_string(written.size()) + " bytes\n" + written;
    return t;
}

// The cases, run in this order (the library's follow one another on the same list).
std::vector<Case> Cases()
{
    // Short names for the catalogs that RunCases makes. They hold $DIR literally, as the real
    // folder is known only when the cases are run.
    const std::string M = "$DIR/main.qdx", E = "$DIR/empty.qdx", OLD = "$DIR/old.qdx", NEW = "$DIR/new.qdx";
    // The main catalog hashed (six of its files), and a copy of that file: another catalog.
    const std::string H = "$DIR/facts.qdx", H2 = "$DIR/hashed-copy.qdx";
    // The cases share one folder and one library, so their places matter. library-find-empty and
    // library-list-empty must stay ahead of library-add; the note, label and remove cases use the
    // labels "main", "old" and "new" that the adding gives; library-label renames "old" before
    // library-list-after shows the list. A new case that changes the list changes what later ones
    // print, so it goes where that is meant. Those that read a catalog likewise count on earlier
    // ones having left it alone.
    return {
        // The usage.
        {"help", {"--help"}},
        {"help-h", {"-h"}},
        {"help-word", {"help"}},
        {"help-after-command", {"find", M, "x", "--help"}},
        {"help-after-dashes", {"info", M, "--", "--help"}},
        {"bare", {}},
        // info
        {"info", {"info", M}},
        {"info-empty", {"info", E}},
        {"info-missing", {"info", "$DIR/missing.qdx"}},
        {"info-folder", {"info", "$DIR"}},
        {"info-extra", {"info", M, "extra"}},
        {"info-no-file", {"info"}},
        {"info-facts", {"info", "$DIR/facts.qdx"}},
        {"info-damaged-block", {"info", "$DIR/damaged.qdx"}},
        // ls
        {"ls", {"ls", M}},
        {"ls-path", {"ls", M, "\\Docs"}},
        {"ls-path-case", {"ls", M, "\\docs\\OLD"}},
        {"ls-path-file", {"ls", M, "\\Docs\\b.doc"}},
        {"ls-path-missing", {"ls", M, "\\nowhere"}},
        {"ls-empty", {"ls", E}},
        {"ls-empty-path", {"ls", E, "\\Docs"}},
        {"ls-extra", {"ls", M, "\\Docs", "more"}},
        {"ls-no-file", {"ls"}},
        // find: the text and matching
        {"find", {"find", M, "*.doc"}},
        {"find-substring", {"find", M, "o"}},
        {"find-case", {"find", M, "*.DOC"}},
        {"find-i", {"find", M, "*.DOC", "-i"}},
        {"find-ignore-case", {"find", M, "*.jpg", "--ignore-case"}},
        {"find-width", {"find", M, "ABC*", "--width"}},
        {"find-kana", {"find", M, "しゃしん*", "--kana"}},
        {"find-kana-i", {"find", M, "しゃしん.jpg", "--kana", "-i"}},
        {"find-romaji", {"find", M, "shashin", "--romaji"}},
        {"find-regex", {"find", M, "^[a-c]\\.", "--regex"}},
        {"find-regex-bad", {"find", M, "(", "--regex"}},
        {"find-romaji-regex", {"find", M, "x", "--romaji", "--regex"}},
        {"find-no-hits", {"find", M, "nothing-like-this"}},
        {"find-dashes", {"find", M, "--", "-dash*"}},
        {"find-no-text", {"find", M}},
        {"find-empty-text", {"find", M, ""}},
        {"find-no-file", {"find"}},
        {"find-empty", {"find", E, "*"}},
        {"find-missing", {"find", "$DIR/missing.qdx", "*"}},
        {"find-missing-bad-type", {"find", "$DIR/missing.qdx", "*", "--type", "bad"}},
        // find: --type and --from
        {"find-type-files", {"find", M, "*o*", "--type", "files"}},
        {"find-type-folders", {"find", M, "*o*", "--type", "folders"}},
        {"find-type-both", {"find", M, "*o*", "--type=both"}},
        {"find-type-bad", {"find", M, "*o*", "--type", "all"}},
        {"find-from", {"find", M, "*", "--from", "\\Docs"}},
        {"find-from-equals", {"find", M, "*", "--from=\\docs\\old"}},
        {"find-from-file", {"find", M, "*", "--from", "\\Docs\\b.doc"}},
        {"find-from-missing", {"find", M, "*", "--from", "\\nowhere"}},
        {"find-from-empty", {"find", E, "*", "--from", "\\Docs"}},
        // find: the filters
        {"find-size-more", {"find", M, "--size", "+1M"}},
        {"find-size-less", {"find", M, "*", "--size", "-1k"}},
        {"find-size-exact", {"find", M, "--size", "1000"}},
        {"find-size-range", {"find", M, "--size", "+1kB", "--size", "-1GiB"}},
        {"find-size-bad", {"find", M, "--size", "big"}},
        {"find-newer", {"find", M, "--newer", "2022-02-01"}},
        {"find-older", {"find", M, "--older", "2021/01/01 12:00"}},
        {"find-newer-older", {"find", M, "*", "--newer", "2020-01-01", "--older", "2022-02-01 00:00:00"}},
        {"find-newer-bad", {"find", M, "--newer", "2022-02-30"}},
        {"find-older-bad", {"find", M, "--older", "yesterday"}},
        {"find-attr", {"find", M, "--attr", "hidden"}},
        {"find-attr-without", {"find", M, "*", "--attr", "-hidden,no-archive"}},
        {"find-attr-each", {"find", M, "--attr", "readonly"}},
        {"find-attr-system", {"find", M, "--attr=system"}},
        {"find-attr-bad", {"find", M, "--attr", "secret"}},
        {"find-attr-twice", {"find", M, "--attr", "hidden,-hidden"}},
        {"find-ext", {"find", M, "--ext", "pdf,JPG"}},
        {"find-ext-forms", {"find", M, "--ext", ".doc", "--ext", "*.gz"}},
        {"find-ext-compound", {"find", M, "--ext", "tar.gz"}},
        {"find-ext-none", {"find", M, "--ext", ","}},
        {"find-ext-bad", {"find", M, "--ext", "a/b"}},
        {"find-filter-text", {"find", M, "*.doc", "--size", "+2000", "--type", "files"}},
        {"find-filter-folders", {"find", M, "--newer", "2022-02-01", "--type", "folders"}},
        {"find-filter-from", {"find", M, "--attr", "-hidden", "--from", "\\写真"}},
        {"find-filter-match", {"find", M, "*.JPG", "-i", "--size", "-100"}},
        {"find-filter-empty", {"find", E, "--size", "+1"}},
        {"find-filter-missing", {"find", "$DIR/missing.qdx", "--size", "+1"}},
        {"find-filter-bad-missing", {"find", "$DIR/missing.qdx", "--size", "big"}},
        {"find-too-many-filtered", {"find", M, "a", "--size", "+1", "$DIR/extra.qdx"}},
        // files
        {"files", {"files", M}},
        {"files-path", {"files", M, "\\Docs"}},
        {"files-path-file", {"files", M, "\\Docs\\Old\\d.doc"}},
        {"files-path-missing", {"files", M, "\\nowhere"}},
        {"files-empty", {"files", E}},
        {"files-stdout", {"files", M, "-o", "-"}},
        {"files-utf16le", {"files", M, "\\Docs", "--encoding", "utf16le", "-o", "-"}},
        {"files-ansi", {"files", M, "--encoding=ansi", "--output", "-"}},
        {"files-ansi-lines", {"files", M, "--encoding", "ansi"}},
        {"files-output-file", {"files", M, "-o", "$DIR/files.txt"}, "files.txt"},
        {"files-output-catalog", {"files", M, "-o", M}},
        {"files-output-folder", {"files", M, "-o", "$DIR"}},
        {"files-output-missing", {"files", "$DIR/missing.qdx", "-o", "$DIR/unwritten.txt"}},
        {"files-empty-stdout", {"files", E, "-o", "-"}},
        {"files-encoding-bad", {"files", M, "--encoding", "utf8"}},
        {"files-encoding-bad-output", {"files", M, "--encoding", "utf8", "-o", "-"}},
        {"files-counts", {"files", M, "--counts", "with"}},
        {"files-extra", {"files", M, "\\Docs", "more"}},
        // folders
        {"folders", {"folders", M}},
        {"folders-off", {"folders", M, "--counts", "off"}},
        {"folders-with", {"folders", M, "--counts", "with"}},
        {"folders-without", {"folders", M, "--counts=without"}},
        {"folders-path", {"folders", M, "\\Docs", "--counts", "with"}},
        {"folders-path-file", {"folders", M, "\\a.txt", "--counts", "without"}},
        {"folders-empty", {"folders", E, "--counts", "with"}},
        {"folders-off-stdout", {"folders", M, "-o", "-"}},
        {"folders-with-utf16le", {"folders", M, "--counts", "with", "--encoding", "utf16le", "-o", "-"}},
        {"folders-without-ansi", {"folders", M, "--counts", "without", "--encoding", "ansi", "-o", "-"}},
        {"folders-with-ansi", {"folders", M, "--counts", "with", "--encoding", "ansi", "-o", "-"}},
        {"folders-output-file", {"folders", M, "--counts", "with", "-o", "$DIR/folders.txt"}, "folders.txt"},
        {"folders-counts-bad", {"folders", M, "--counts", "all"}},
        {"folders-counts-bad-output", {"folders", M, "--counts", "all", "-o", "-"}},
        {"folders-encoding-bad", {"folders", M, "--encoding", "latin1"}},
        // du
        {"du", {"du", M}},
        {"du-depth-0", {"du", M, "--depth", "0"}},
        {"du-depth-2-h", {"du", M, "--depth", "2", "-h"}},
        {"du-top", {"du", M, "--depth=2", "--top", "2"}},
        {"du-sort-name", {"du", M, "--depth", "2", "--sort", "name"}},
        {"du-sort-count", {"du", M, "--depth", "2", "--sort", "count"}},
        {"du-path", {"du", M, "\\docs"}},
        {"du-path-file", {"du", M, "\\Docs\\b.doc", "--human-readable"}},
        {"du-path-missing", {"du", M, "\\Nothing"}},
        {"du-empty", {"du", E}},
        {"du-empty-path", {"du", E, "\\Docs"}},
        {"du-missing", {"du", "$DIR/missing.qdx"}},
        {"du-depth-bad", {"du", M, "--depth", "-1"}},
        {"du-top-bad", {"du", M, "--top", "0"}},
        {"du-sort-bad", {"du", M, "--sort", "date"}},
        {"du-extra", {"du", M, "\\Docs", "more"}},
        {"du-counts", {"du", M, "--counts", "with"}},
        {"du-type", {"du", M, "--type", "files"}},
        {"other-depth", {"ls", M, "--depth", "2"}},
        {"other-h", {"files", M, "-h"}},
        // diff
        {"diff", {"diff", OLD, NEW}},
        {"diff-same", {"diff", OLD, OLD}},
        {"diff-moved", {"diff", OLD, NEW, "--moved"}},
        {"diff-totals", {"diff", OLD, NEW, "--totals"}},
        {"diff-attrs", {"diff", OLD, NEW, "--attrs"}},
        {"diff-summary", {"diff", OLD, NEW, "--summary"}},
        {"diff-text", {"diff", OLD, NEW, "--format", "text"}},
        {"diff-tsv", {"diff", OLD, NEW, "--format=tsv"}},
        {"diff-tsv-all", {"diff", OLD, NEW, "--moved", "--totals", "--attrs", "--format", "tsv", "--summary"}},
        {"diff-text-all", {"diff", "--moved", "--totals", "--attrs", "--summary", OLD, NEW}},
        {"diff-format-bad", {"diff", OLD, NEW, "--format", "csv"}},
        {"diff-format-missing", {"diff", OLD, NEW, "--format"}},
        {"diff-unknown", {"diff", OLD, NEW, "--type", "files"}},
        {"diff-one", {"diff", OLD}},
        {"diff-three", {"diff", OLD, NEW, M}},
        {"diff-missing", {"diff", OLD, "$DIR/missing.qdx"}},
        // duplicates and copies over catalog files
        {"dupes", {"dupes", M, H, OLD, NEW}},
        {"dupes-tsv", {"dupes", M, H, "--format", "tsv", "--summary"}},
        {"dupes-content", {"dupes", H, H2, "--by", "content", "--min-size", "1M"}},
        {"dupes-usual-hashed", {"dupes", H, H2, M}},
        {"dupes-name-size", {"dupes", H, H2, "--by=name-size", "--across", "--min-size", "100"}},
        {"dupes-size", {"dupes", OLD, NEW, "--by", "size", "--min-size", "0"}},
        {"dupes-one-catalog-twice", {"dupes", M, "$DIR/./main.qdx", "--summary"}},
        {"dupes-missing", {"dupes", M, "$DIR/missing.qdx", H, "--min-size", "1M"}},
        {"dupes-damaged-block", {"dupes", "$DIR/damaged.qdx", H2, "--min-size", "1M"}},
        {"dupes-nothing", {"dupes"}},
        {"dupes-both", {"dupes", "--library", M}},
        {"dupes-by-bad", {"dupes", M, H, "--by", "hash"}},
        {"dupes-min-size-bad", {"dupes", M, H, "--min-size", "+1k"}},
        {"dupes-unknown", {"dupes", M, H, "--moved"}},
        {"copies", {"copies", M, "--with", H, OLD}},
        {"copies-only-here", {"copies", H, "--only-here", "--with", M, "--min-size", "0"}},
        {"copies-path", {"copies", H, "\\docs", "--with", H2, M, "--summary"}},
        {"copies-file", {"copies", M, "\\Docs\\b.doc", "--with", H}},
        {"copies-tsv", {"copies", H, "--with", H2, M, "--format", "tsv", "--fewer-than", "3"}},
        {"copies-path-missing", {"copies", M, "\\nowhere", "--with", H}},
        {"copies-missing", {"copies", "$DIR/missing.qdx", "--with", H}},
        {"copies-elsewhere-missing", {"copies", M, "--with", "$DIR/missing.qdx", H}},
        {"copies-no-file", {"copies"}},
        {"copies-with-nothing", {"copies", M, "--with"}},
        {"copies-fewer-bad", {"copies", M, "--with", H, "--fewer-than", "-1"}},
        // several catalogs and the library
        {"find-several", {"find", M, "*.doc", OLD, NEW}},
        {"find-several-type", {"find", M, "*o*", NEW, "--type", "folders"}},
        {"find-several-type-bad", {"find", M, "*o*", NEW, "--type", "bad"}},
        {"find-several-from", {"find", M, "*", NEW, "--from", "\\Docs"}},
        {"find-several-filter", {"find", M, "*", NEW, "--size", "+1"}},
        {"find-several-match", {"find", M, "*", NEW, "-i"}},
        {"find-several-long", {"find", M, "*.doc", NEW, "--long", "--type", "files"}},
        {"find-long-one-file", {"find", M, "a", "--long"}},
        {"ls-long", {"ls", M, "--long"}},
        {"find-several-missing", {"find", M, "*.doc", "$DIR/missing.qdx"}},
        {"library-find-empty", {"find", "--library", "*.doc"}},
        {"library-list-empty", {"library", "list"}},
        {"library-add", {"library", "add", M, OLD, NEW}},
        {"library-add-label", {"library", "add", E, "--label", "Blank"}},
        {"library-note", {"library", "note", "main", "黒いディスク"}},
        {"library-list", {"library", "list"}},
        {"library-find", {"find", "--library", "*.doc"}},
        {"library-find-type", {"find", "--library", "*o*", "--type", "folders"}},
        {"library-find-type-equals", {"find", "--library", "*o*", "--type=files"}},
        {"library-find-no-hits", {"find", "--library", "nothing-like-this"}},
        {"library-find-no-text", {"find", "--library"}},
        {"library-find-too-many", {"find", "--library", "a", "b"}},
        {"library-find-from", {"find", "--library", "a", "--from", "\\Docs"}},
        {"library-find-filter", {"find", "--library", "a", "--ext", "doc"}},
        {"library-find-match", {"find", "--library", "a", "--regex"}},
        {"library-find-case", {"find", "--library", "readme", "-i", "--width"}},
        {"library-find-romaji", {"find", "--library", "shashin", "--romaji", "--type", "files"}},
        {"library-find-filter-only", {"find", "--library", "--ext", "doc", "--newer", "1601-01-01"}},
        {"library-find-long", {"find", "--library", "*o*", "--long"}},
        {"library-find-tsv", {"find", "--library", "*.doc", "--format", "tsv"}},
        {"library-find-format-bad", {"find", "--library", "*.doc", "--format=csv"}},
        {"find-format-one-file", {"find", M, "a", "--format", "tsv"}},
        {"other-format", {"ls", M, "--format", "tsv"}},
        {"library-find-from-nowhere", {"find", "--library", "a", "--from", "\\NoSuchFolder"}},
        {"library-find-regex-bad", {"find", "--library", "(", "--regex"}},
        {"library-find-bad-size", {"find", "--library", "a", "--size", "10X"}},
        {"library-label", {"library", "label", "old", "Before"}},
        {"library-remove", {"library", "remove", "new"}},
        {"library-list-after", {"library", "list"}},
        {"library-watched", {"library", "watched"}},
        {"library-bare", {"library"}},
        {"library-unknown", {"library", "frobnicate"}},
        {"library-remove-missing", {"library", "remove", "no such label"}},
        {"library-list-extra", {"library", "list", "--all"}},
        {"library-add-nothing", {"library", "add"}},
        {"library-add-missing", {"library", "add", "$DIR/missing.qdx"}},
        {"library-add-label-two", {"library", "add", M, OLD, "--label", "X"}},
        {"library-add-label-missing", {"library", "add", M, "--label"}},
        {"library-add-saved-folder", {"library", "add", OLD, "--saved-folder", "/backup/old", "--label", "old"}},
        {"library-label-elsewhere", {"library", "remove", "main", "--label", "X"}},
        {"library-saved-folder-elsewhere", {"library", "list", "--saved-folder", "/x"}},
        {"library-all-elsewhere", {"library", "list", "--all"}},
        {"library-unknown-option", {"library", "list", "--bogus"}},
        {"library-note-one", {"library", "note", "main"}},
        {"library-label-missing", {"library", "label", "nobody", "somebody"}},
        {"library-dashes", {"library", "note", "main", "--", "--all"}},
        {"library-watch", {"library", "watch", "$DIR/shelf"}},
        {"library-watched-after", {"library", "watched"}},
        {"library-unwatch", {"library", "unwatch", "$DIR/shelf"}},
        {"library-watch-two", {"library", "watch", "$DIR/a", "$DIR/b"}},
        {"library-reindex", {"library", "reindex"}},
        {"library-reindex-all", {"library", "reindex", "--all"}},
        {"library-reindex-extra", {"library", "reindex", "now"}},
        {"library-list-last", {"library", "list"}},
        {"library-dupes", {"dupes", "--library", "--min-size", "0"}},
        {"library-copies", {"copies", OLD, "--min-size", "0"}},
        {"library-option-elsewhere", {"info", "--library", M}},
        {"library-option-ls", {"ls", M, "--library"}},
        // a bad command line
        {"unknown-command", {"frob", M}},
        {"unknown-command-dash", {"--frob"}},
        {"unknown-option", {"info", M, "--bogus"}},
        {"unknown-option-short", {"ls", M, "-x"}},
        {"unknown-option-value", {"find", M, "x", "--bogus=1"}},
        {"unknown-option-diff-flag", {"find", M, "x", "--moved"}},
        {"other-type", {"info", M, "--type", "files"}},
        {"other-from", {"ls", M, "--from", "\\Docs"}},
        {"other-from-files", {"files", M, "--from", "\\Docs"}},
        {"other-size", {"info", M, "--size", "+1"}},
        {"other-newer", {"ls", M, "--newer", "2022-01-01"}},
        {"other-older", {"files", M, "--older", "2022-01-01"}},
        {"other-attr", {"folders", M, "--attr", "hidden"}},
        {"other-ext", {"ls", M, "--ext", "doc"}},
        {"other-i", {"ls", M, "-i"}},
        {"other-ignore-case", {"info", M, "--ignore-case"}},
        {"other-width", {"files", M, "--width"}},
        {"other-kana", {"folders", M, "--kana"}},
        {"other-romaji", {"ls", M, "--romaji"}},
        {"other-regex", {"info", M, "--regex"}},
        {"other-encoding", {"find", M, "x", "--encoding", "ansi"}},
        {"other-encoding-ls", {"ls", M, "--encoding", "ansi"}},
        {"other-output", {"find", M, "x", "-o", "-"}},
        {"other-output-info", {"info", M, "--output", "$DIR/out.txt"}},
        {"other-counts-ls", {"ls", M, "--counts", "with"}},
        {"other-counts-find", {"find", M, "x", "--counts", "with"}},
        {"other-several", {"info", M, "--type", "files", "--size", "1", "-i", "--encoding", "ansi"}},
        {"other-missing-file", {"ls", "--type", "files"}},
        {"missing-type", {"find", M, "x", "--type"}},
        {"missing-from", {"find", M, "x", "--from"}},
        {"missing-encoding", {"files", M, "--encoding"}},
        {"missing-counts", {"folders", M, "--counts"}},
        {"missing-o", {"files", M, "-o"}},
        {"missing-output", {"files", M, "--output"}},
        {"missing-size", {"find", M, "--size"}},
        {"missing-newer", {"find", M, "--newer"}},
        {"missing-older", {"find", M, "--older"}},
        {"missing-attr", {"find", M, "--attr"}},
        {"missing-ext", {"find", M, "--ext"}},
        {"missing-value-elsewhere", {"info", M, "--counts"}},
        {"missing-before-unknown", {"find", M, "--bogus", "--type"}},
        {"empty-value-type", {"find", M, "x", "--type="}},
        {"empty-value-size", {"find", M, "--size="}},
        {"value-dash", {"find", M, "--size", "-1", "--type", "files"}},
        {"single-dash", {"find", M, "-"}},
    };
}

// The readings each case is run with, and the title of a transcript that differs from the
// streaming one.
constexpr std::pair<QdxReading, const char*> READINGS[] = {
    {QdxReading::streaming, "streaming"},
    {QdxReading::tree, "building the tree"},
    {QdxReading::secondPass, "streaming, the search in a second pass"},
};

// Used for writing in an update and for reading in a check, so both meet at the same file:
// "help-h" gives help-h.txt in the folder QDX_GOLDEN_DIR names.
std::string Golden(const std::string& name) { return std::string(QDX_GOLDEN_DIR) + "/" + name + ".txt"; }

// Prepares the folder, then runs the cases one after another. It is a function apart from the test
// because a failed ASSERT returns from the function it stands in: the caller still gets to put the
// time zone back.
void RunCases()
{
    // Declared first and so destroyed last, after the two environment variables below have their
    // former values again.
    CTempDir dir;
    // The library is kept under this path, so the cases begin with an empty one in the fresh
    // folder and do not touch the library of whoever runs the test.
    CScopedEnvironment data("XDG_DATA_HOME", dir / "data");
    CScopedEnvironment dictionary("QUORRIN_MIGEMO_DICT", "/nonexistent/migemo-dict");
    // Must come before facts.qdx and damaged.qdx, which are built from this file's bytes.
    StoreMainCatalog(dir / "main.qdx");
    // A file of zero bytes is the empty catalog of the "-empty" cases. It exists and can be
    // opened, unlike missing.qdx, which is not made at all.
    WriteFileBytes(dir / "empty.qdx", "");
    StoreComparedPair(dir / "old.qdx", dir / "new.qdx", u"IMG_0001.JPG");
    StoreCatalogWithFacts(dir / "main.qdx", dir / "facts.qdx", false);
    // The same content as facts.qdx but for one bit in the block, so a difference between
    // info-facts and info-damaged-block comes from the damage alone.
    StoreCatalogWithFacts(dir / "main.qdx", dir / "damaged.qdx", true);
    // A byte-for-byte copy under another name gives the dupes and copies cases two catalogs whose
    // hashes agree. It has to follow the writing of facts.qdx.
    std::filesystem::copy_file(dir / "facts.qdx", dir / "hashed-copy.qdx");
    // These four are the catalogs that the library cases add. The times are fixed once the files
    // are complete, since writing to one afterwards would set its time anew. The hashed catalogs
    // do not enter the library's list and are left as they are.
    for (const char* name : {"main.qdx", "empty.qdx", "old.qdx", "new.qdx"})
        FixTime(dir / name);
    // The folder that library-watch and library-unwatch name. It stays empty, so watching it
    // brings no catalog into the list.
    std::filesystem::create_directory(dir / "shelf");
    // Being set is what counts, not the value: QDX_GOLDEN_UPDATE=0 writes the transcripts anew as
    // well.
    const bool update = std::getenv("QDX_GOLDEN_UPDATE") != nullptr;
    for (const Case& c : Cases()) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(Replaced(a, "$DIR", dir.Path()));
        // The library's commands that change the list run once.
        const bool changes = !c.args.empty() && c.args[0] == "library" && c.args.size() > 1 && c.args[1] != "list" &&
                             c.args[1] != "watched" && c.args[1] != "reindex";
        // "first" keeps the streaming transcript for comparison, while "expected" grows into the
        // whole text of the stored file.
        std::string expected, first;
        // Relies on streaming standing first in READINGS: that turn sets "first", which the later
        // ones are compared with.
        for (const auto& [reading, title] : READINGS) {
            // A second "library remove new" would find the label already gone and print something
            // else, so such a case stops after the streaming run. The test goes by the second
            // word: list, watched and reindex are run three times, as is a bare "library", and any
            // other word counts as a change, even the unknown "frobnicate".
            if (changes && reading != QdxReading::streaming)
                break;
            const Outcome o = Qdx(args, reading);
            std::string written;
            // The file is removed once read, so that the next reading has to write it itself. Left
            // in place, it would be shown again for a reading that wrote nothing.
            if (c.written && FileExists(dir / c.written)) {
                written = ReadFileBytes(dir / c.written);
                std::remove((dir / c.written).c_str());
            }
            // The folder's name differs from run to run, so it is turned back into $DIR before
            // anything is compared or stored. The byte counts were taken earlier, from the output
            // with the real path in it, and so need not match the length of the text as stored.
            const std::string transcript = Replaced(Transcript(o, written), dir.Path(), "$DIR");
            // Each later reading is compared with "first" and not with "expected", which may have
            // grown by then. If the tree reading agrees and the second pass differs, the file
            // holds the streaming transcript, the line "=== streaming, the search in a second
            // pass" and then the differing one. If the three agree, it holds one transcript
            // without a title.
            if (reading == QdxReading::streaming)
                expected = first = transcript;
            else if (transcript != first)
                expected += std::string("=== ") + title + "\n" + transcript;
        }
        // An update writes each case's file and skips both checks, so it passes whatever qdx
        // printed. Files of cases that have left the list are not removed.
        if (update) {
            WriteFileBytes(Golden(c.name), expected);
            continue;
        }
        // A missing transcript ends the whole run here, and the cases after it are not tried.
        ASSERT_TRUE(FileExists(Golden(c.name))) << c.name << ": no stored transcript; see the file's opening comment";
        // A difference is noted and the loop goes on, so one run reports the cases that differ
        // together.
        EXPECT_EQ(expected, ReadFileBytes(Golden(c.name))) << c.name;
    }
}

}  // namespace

// The inner block sets how long the fixed zone holds. TZ gets its former value at the closing
// brace, and the tzset() after it makes the C library take that value up again for the tests that
// follow in this process.
TEST(QdxGolden, EveryCommandAndMistakeGivesItsStoredTranscript)
{
    {
        // In this notation the sign counts westward, so JST-9 is nine hours ahead of UTC: 04:26 in
        // UTC is shown as 13:26.
        CScopedEnvironment zone("TZ", "JST-9");
        ::tzset();
        // The zone has to be in force before this call, since times are both printed and read from
        // options such as --newer while the cases run.
        RunCases();
    }
    ::tzset();
}
