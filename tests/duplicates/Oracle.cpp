/*
 * Works out from the model which files match and renders that as text, then renders a finder's
 * result through the same Render functions so the two strings can be compared. COracle::Duplicates
 * runs CountedFiles, ExpectedGroups and a sort into an XDuplicates; COracle::Copies runs Resolve
 * and CCopiesModel into an XCopies. DuplicatesText and CopiesText fill the same X structs from the
 * real results. The model side refers to files by index or pointer, so the file lists must stay
 * unchanged once groups are formed, and their (catalog, record) order is relied on for counting
 * and sorting.
 */
#include "Oracle.h"

#include "CaseFold.h"
#include "NameCodec.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace dupestest {

namespace {

// Both results in one form.
struct XMember {
    uint32_t m_catalog = 0;
    std::u16string m_path;
    uint64_t m_time = 0;
    bool m_bHashed = false;
};
struct XGroup {
    MatchKind m_kind = MatchKind::certain;
    uint64_t m_size = 0;
    // Bytes that deleting the surplus copies would give back, not the total size of the group.
    uint64_t m_free = 0;
    uint32_t m_catalogs = 0;
    std::vector<XMember> m_members;
};
struct XTaken {
    // One entry for each listing: -1 when it is the first of its catalog, else the index of that
    // first listing.
    std::vector<int32_t> m_sameAs;
    std::vector<std::pair<uint32_t, bool>> m_problems;  // the catalog, and whether it has a message
    std::vector<std::pair<uint32_t, bool>> m_warnings;  // likewise, in catalog order
};
struct XDuplicates {
    XTaken m_taken;
    std::vector<XGroup> m_groups;
    uint64_t m_members = 0;
    uint64_t m_free = 0;
    bool m_bCancelled = false;
};
struct XFile {
    std::u16string m_path;
    uint64_t m_size = 0;
    uint64_t m_time = 0;
    bool m_bHashed = false;
    std::vector<std::pair<uint32_t, MatchKind>> m_holders;
};
struct XFolder {
    std::u16string m_path;
    // Index into XCopies::m_folders, or -1 for the folder the question starts from.
    int32_t m_parent = -1;
    std::vector<XFile> m_files;
    // The sums cover the subfolders too, while m_files holds this folder's own files only.
    uint64_t m_nFiles = 0;
    uint64_t m_nBytes = 0;
    // Bytes, not files: a file's size goes in once if at least one other catalog holds it, however
    // many do.
    uint64_t m_nElsewhere = 0;
    // Pairs of catalog and bytes held there, the largest first and at most three on the model's
    // side.
    std::vector<std::pair<uint32_t, uint64_t>> m_top;
};
struct XCopies {
    XTaken m_taken;
    bool m_bFound = false;
    bool m_bNamesAFile = false;
    bool m_bCancelled = false;
    std::vector<XFolder> m_folders;
    // Stays 0 on the model's side, so a result with stray files gets an extra line and the texts
    // differ.
    size_t m_unlisted = 0;  // files of the result that no folder lists
};

std::string Utf8(std::u16string_view text) { return EncodeNativeName(text); }

const char* KindName(MatchKind kind)
{
    switch (kind) {
    case MatchKind::certain:
        return "certain";
    case MatchKind::probable:
        return "probable";
    case MatchKind::candidate:
        break;
    }
    return "candidate";
}

bool ShowsHashes(MatchRules rules) { return rules == MatchRules::usual || rules == MatchRules::content; }

// Message texts are not compared, only whether there is one, because the model does not predict
// wording.
void RenderTaken(const XTaken& taken, std::string& out)
{
    out += "same as:";
    for (const int32_t s : taken.m_sameAs)
        out += " " + std::to_string(s);
    out += "\n";
    for (const auto& [catalog, message] : taken.m_problems)
        out += "problem " + std::to_string(catalog) + (message ? "" : " without a message") + "\n";
    for (const auto& [catalog, message] : taken.m_warnings)
        out += "warning " + std::to_string(catalog) + (message ? "" : " without a message") + "\n";
}

std::string Render(const XDuplicates& d, MatchRules rules)
{
    std::string out;
    RenderTaken(d.m_taken, out);
    if (d.m_bCancelled)
        out += "cancelled\n";
    for (const XGroup& g : d.m_groups) {
        out += std::string("group ") + KindName(g.m_kind) + " size " + std::to_string(g.m_size) + " frees " +
               std::to_string(g.m_free) + " on " + std::to_string(g.m_catalogs) + "\n";
        // Members are written in the order they are stored, so a result with the right members in
        // another order still differs from the expected text.
        for (const XMember& m : g.m_members)
            out += "  " + std::to_string(m.m_catalog) + " " + Utf8(m.m_path) + " time " + std::to_string(m.m_time) +
                   (ShowsHashes(rules) && m.m_bHashed ? " hashed" : "") + "\n";
    }
    out += "members " + std::to_string(d.m_members) + " frees " + std::to_string(d.m_free) + "\n";
    return out;
}

std::string Render(const XCopies& c, MatchRules rules)
{
    std::string out;
    RenderTaken(c.m_taken, out);
    out += std::string(c.m_bFound ? "found" : "not found") + (c.m_bNamesAFile ? ", a file" : "") +
           (c.m_bCancelled ? ", cancelled" : "") + "\n";
    for (const XFolder& f : c.m_folders) {
        // For a path naming a file, which folders below its own are listed, empty, is
        // not said.
        if (c.m_bNamesAFile && &f != &c.m_folders.front() && f.m_files.empty() && f.m_nFiles == 0)
            continue;
        out += "folder " + Utf8(f.m_path) + " parent " + std::to_string(f.m_parent) + " files " +
               std::to_string(f.m_nFiles) + " bytes " + std::to_string(f.m_nBytes) + " elsewhere " +
               std::to_string(f.m_nElsewhere) + " top";
        for (const auto& [catalog, bytes] : f.m_top)
            out += " " + std::to_string(catalog) + ":" + std::to_string(bytes);
        out += "\n";
        for (const XFile& file : f.m_files) {
            out += "  " + Utf8(file.m_path) + " size " + std::to_string(file.m_size) + " time " +
                   std::to_string(file.m_time) + (ShowsHashes(rules) && file.m_bHashed ? " hashed" : "") + " on";
            for (const auto& [catalog, kind] : file.m_holders)
                out += " " + std::to_string(catalog) + ":" + KindName(kind);
            out += "\n";
        }
    }
    if (c.m_unlisted)
        out += std::to_string(c.m_unlisted) + " files in no folder\n";
    return out;
}

XTaken TakenOf(const CCatalogTaken& taken)
{
    XTaken x;
    x.m_sameAs = taken.m_sameAs;
    for (const CKeyProblem& p : taken.m_problems)
        x.m_problems.emplace_back(p.m_catalog, !p.m_strMessage.empty());
    // Which catalog's warning comes first (the subject's, for the copies) is not said.
    for (const CKeyProblem& w : taken.m_warnings)
        x.m_warnings.emplace_back(w.m_catalog, !w.m_strMessage.empty());
    // Pairs sort by catalog first, which gives the ascending order that ExpectedTaken produces by
    // walking the listings.
    std::sort(x.m_warnings.begin(), x.m_warnings.end());
    return x;
}

// ---- The model's side.

std::u16string Join(std::u16string_view folder, std::u16string_view name)
{
    // The separator is added only where it is lacking: "\\" and "Photos" give "\\Photos", not two
    // backslashes. An empty name leaves a trailing backslash, which FolderText makes use of.
    std::u16string path(folder);
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    path += name;
    return path;
}

// A file of a catalog as the rules see it; a catalog's come in its order of file records.
struct EFile {
    uint32_t m_catalog = 0;
    std::u16string m_path;
    // Borrowed from the model's tree, which has to outlive this entry; Size() reads through it, so
    // it must be set first.
    const MFile* m_pFile = nullptr;
    bool m_bHashed = false;

    uint64_t Size() const { return m_pFile->m_size; }
};

bool Counts(const MFile& file, const CMatchSettings& match)
{
    // The minimum is inclusive: with a minimum of 100, a file of 100 bytes counts and one of 99
    // does not. Reparse points are left out whatever their size.
    return !(file.m_attributes & FILE_ATTRIBUTE_REPARSE_POINT) && file.m_size >= match.m_minSize;
}

bool Hashed(const MFile& file, const MTree& tree)
{
    // A file's own state is not enough. When the tree's block is of another kind, such as
    // damagedHashes, all its files are treated as unhashed.
    return tree.m_block == BlockKind::hashes && file.m_state == HashState::hashed;
}

void AddRecords(const MTree& tree, uint32_t catalog, std::vector<EFile>& out)
{
    for (const MRecord& r : RecordOrder(tree.m_root))
        out.push_back({catalog, Join(r.m_folder, r.m_pFile->m_name), r.m_pFile, Hashed(*r.m_pFile, tree)});
}

bool SameContent(const EFile& a, const EFile& b)
{
    // Two unhashed files are never the same content, even if their stored hash fields are equal,
    // because both flags are tested first.
    return a.m_bHashed && b.m_bHashed && a.Size() == b.Size() && a.m_pFile->m_hash == b.m_pFile->m_hash;
}

bool SameNameSize(const EFile& a, const EFile& b, const CMatchSettings& match)
{
    // Names are compared with ==, unlike the path lookup in Resolve, which ignores case.
    return a.m_pFile->m_name == b.m_pFile->m_name && a.Size() == b.Size() &&
           (match.m_bAnyTime || a.m_pFile->m_time == b.m_pFile->m_time);
}

// How a pair matches under the settings' rules, if at all.
std::optional<MatchKind> PairKind(const EFile& a, const EFile& b, const CMatchSettings& match)
{
    switch (match.m_rules) {
    case MatchRules::usual:
        // With two hashes at hand they alone decide: files of one name, size and time but
        // different hashes do not match at all. Name and size are consulted only when at least one
        // side has no hash.
        if (a.m_bHashed && b.m_bHashed)
            return SameContent(a, b) ? std::optional(MatchKind::certain) : std::nullopt;
        return SameNameSize(a, b, match) ? std::optional(MatchKind::probable) : std::nullopt;
    case MatchRules::content:
        return SameContent(a, b) ? std::optional(MatchKind::certain) : std::nullopt;
    case MatchRules::nameSize:
        return SameNameSize(a, b, match) ? std::optional(MatchKind::probable) : std::nullopt;
    case MatchRules::size:
        break;
    }
    return a.Size() == b.Size() ? std::optional(MatchKind::candidate) : std::nullopt;
}

// The classes of an equivalence among the files that pass inDomain, by comparing pairs.
template <typename Domain, typename Same>
std::vector<std::vector<size_t>> Classes(const std::vector<EFile>& files, Domain inDomain, Same same)
{
    // Each file is compared with the first of its class only, so the relation must be transitive.
    // PairKind under the usual rules is not: an unhashed file can match two hashed files of the
    // same name whose hashes differ. That is why ExpectedGroups passes SameContent and
    // SameNameSize instead.
    std::vector<std::vector<size_t>> classes;
    std::vector<bool> taken(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i) {
        if (taken[i] || !inDomain(files[i]))
            continue;
        std::vector<size_t> members{i};
        for (size_t j = i + 1; j < files.size(); ++j)
            if (!taken[j] && inDomain(files[j]) && same(files[i], files[j])) {
                // Keeps a later start from opening a second class with this file. The start itself
                // needs no mark, since i only moves forward.
                taken[j] = true;
                members.push_back(j);
            }
        // A file without a partner forms no group, so a class has at least two members and its
        // first member can be read without a check.
        if (members.size() >= 2)
            classes.push_back(std::move(members));
    }
    return classes;
}

struct EGroup {
    MatchKind m_kind = MatchKind::certain;
    std::vector<size_t> m_members;  // into the files, in their order
    uint64_t m_free = 0;
};

std::vector<EGroup> ExpectedGroups(const std::vector<EFile>& files, const CMatchSettings& match)
{
    auto any = [](const EFile&) { return true; };
    auto hashed = [](const EFile& f) { return f.m_bHashed; };
    auto nameSize = [&match](const EFile& a, const EFile& b) { return SameNameSize(a, b, match); };
    auto size = [](const EFile& a, const EFile& b) { return a.Size() == b.Size(); };
    std::vector<EGroup> groups;
    // Turns classes into groups. needsUnhashed is set for the usual rules' probable groups, which
    // say something new only if they have a member that the certain groups could not judge.
    auto add = [&](MatchKind kind, const std::vector<std::vector<size_t>>& classes, bool needsUnhashed) {
        for (const auto& c : classes) {
            const uint64_t unhashed =
                uint64_t(std::count_if(c.begin(), c.end(), [&](size_t i) { return !files[i].m_bHashed; }));
            if (needsUnhashed && unhashed == 0)
                continue;
            // If hashed and unhashed members are mixed, only the unhashed ones count as surplus,
            // since a hashed one remains. Five files of 100 bytes with two unhashed free 200; with
            // all five unhashed, one must be kept and 400 are freed. In other groups it is again
            // all but one.
            const uint64_t beyondOne = needsUnhashed && unhashed < c.size() ? unhashed : c.size() - 1;
            groups.push_back({kind, c, files[c[0]].Size() * beyondOne});
        }
    };
    switch (match.m_rules) {
    case MatchRules::usual:
        // The two passes are independent, so a hashed file may stand in a certain group and also
        // in a probable group beside an unhashed namesake.
        add(MatchKind::certain, Classes(files, hashed, SameContent), false);
        add(MatchKind::probable, Classes(files, any, nameSize), true);
        break;
    case MatchRules::content:
        add(MatchKind::certain, Classes(files, hashed, SameContent), false);
        break;
    case MatchRules::nameSize:
        add(MatchKind::probable, Classes(files, any, nameSize), false);
        break;
    case MatchRules::size:
        add(MatchKind::candidate, Classes(files, any, size), false);
        break;
    }
    return groups;
}

// What the catalogs asked are taken as; read(i): whether the question reads listing i, so
// that a damaged block of it is warned of.
template <typename Read> XTaken ExpectedTaken(const MCatalogSet& set, Read read)
{
    XTaken taken;
    for (uint32_t i = 0; i < set.m_listings.size(); ++i) {
        const uint32_t first = set.FirstOf(i);
        // With three listings where the last repeats the first, this gives -1, -1, 0.
        taken.m_sameAs.push_back(first == i ? -1 : int32_t(first));
        // Tested before TreeOf is called, so the tree of a listing with a problem is not asked
        // for. Such a listing gets a problem and no warning.
        if (set.IsProblem(i))
            taken.m_problems.emplace_back(i, true);
        else if (read(i) && set.TreeOf(i).m_block == BlockKind::damagedHashes)
            taken.m_warnings.emplace_back(i, true);
    }
    return taken;
}

// The files the duplicates are formed of: those of each catalog's first listing.
std::vector<EFile> CountedFiles(const MCatalogSet& set, const CMatchSettings& match)
{
    std::vector<EFile> files;
    for (uint32_t i = 0; i < set.m_listings.size(); ++i) {
        // Without the second test a catalog listed twice would make each of its files a duplicate
        // of itself.
        if (set.IsProblem(i) || set.FirstOf(i) != i)
            continue;
        std::vector<EFile> all;
        AddRecords(set.TreeOf(i), i, all);
        // Goes through the files in order and appends, so the result is ascending by catalog and
        // then by record; Duplicates depends on that.
        for (EFile& f : all)
            if (Counts(*f.m_pFile, match))
                files.push_back(std::move(f));
    }
    return files;
}

}  // namespace

std::string COracle::Duplicates(const CDuplicateOptions& options) const
{
    const std::vector<EFile> files = CountedFiles(m_set, options.m_match);
    std::vector<EGroup> groups = ExpectedGroups(files, options.m_match);
    auto catalogs = [&](const EGroup& g) {
        std::vector<uint32_t> c;
        for (const size_t i : g.m_members)
            c.push_back(files[i].m_catalog);
        // unique drops only neighbouring repeats, and its return value marks the new end: 0, 0, 2,
        // 2, 2 gives 2. The leftover tail does not matter, as only the distance is used.
        return uint32_t(std::unique(c.begin(), c.end()) - c.begin());  // members are in catalog order
    };
    // Done before the totals are summed, so groups within one catalog add nothing to them.
    if (options.m_bAcross)
        std::erase_if(groups, [&](const EGroup& g) { return catalogs(g) < 2; });
    // Members are in (catalog, record) order already, so the first member's place is the
    // index of the first file.
    std::sort(groups.begin(), groups.end(), [&](const EGroup& a, const EGroup& b) {
        // The complement reverses the order of unsigned values, so more bytes to free come first,
        // then larger files. A certain and a probable group can share their first file, and then
        // the kind decides. Groups of one kind share no file, so no two groups tie and the
        // unstable sort gives one fixed order.
        const uint64_t sa = files[a.m_members[0]].Size();
        const uint64_t sb = files[b.m_members[0]].Size();
        return std::make_tuple(~a.m_free, ~sa, a.m_members[0], a.m_kind) <
               std::make_tuple(~b.m_free, ~sb, b.m_members[0], b.m_kind);
    });
    XDuplicates x;
    // A repeated listing is not read here, so a damaged block in it brings no warning of its own.
    x.m_taken = ExpectedTaken(m_set, [&](uint32_t i) { return m_set.FirstOf(i) == i; });
    for (const EGroup& g : groups) {
        XGroup& out = x.m_groups.emplace_back();
        out.m_kind = g.m_kind;
        out.m_size = files[g.m_members[0]].Size();
        out.m_free = g.m_free;
        out.m_catalogs = catalogs(g);
        for (const size_t i : g.m_members)
            out.m_members.push_back(
                {files[i].m_catalog, files[i].m_path, files[i].m_pFile->m_time, files[i].m_bHashed});
        // Counts memberships, not distinct files: a file in both a certain and a probable group is
        // counted twice.
        x.m_members += g.m_members.size();
        x.m_free += g.m_free;
    }
    return Render(x, options.m_match.m_rules);
}

std::string DuplicatesText(const CDuplicateResult& result, MatchRules rules)
{
    XDuplicates x;
    x.m_taken = TakenOf(result.m_taken);
    x.m_bCancelled = result.m_bCancelled;
    // The totals are taken from the result, not summed from its groups, so a wrong total shows up
    // in the comparison.
    x.m_members = result.m_nMembers;
    x.m_free = result.m_nBytesToFree;
    for (const CDuplicateGroup& g : result.m_groups) {
        XGroup& out = x.m_groups.emplace_back();
        out.m_kind = g.m_kind;
        out.m_size = g.m_size;
        out.m_free = g.m_bytesToFree;
        out.m_catalogs = g.m_catalogs;
        // Members of all groups lie in one list and a group names a range of it. The range is cut
        // at the list's end, so a bad range shows as a short group instead of reading past the
        // list.
        for (size_t m = g.m_firstMember; m < size_t(g.m_firstMember) + g.m_members && m < result.MemberCount(); ++m)
            out.m_members.push_back(
                {result.MemberCatalog(m), result.MemberPath(m), result.MemberWriteTime(m), result.MemberHashed(m)});
    }
    return Render(x, rules);
}

std::string COracle::GroupFaults(const CDuplicateResult& result, const CMatchSettings& match) const
{
    CMatchSettings all = match;
    // Lets members below the minimum size be found too, so they are not reported as missing files.
    // Reparse points and repeated listings remain left out.
    all.m_minSize = 0;
    std::map<std::pair<uint32_t, std::u16string>, EFile> byPath;
    for (EFile& f : CountedFiles(m_set, all))
        byPath[{f.m_catalog, f.m_path}] = f;
    std::string faults;
    for (size_t g = 0; g < result.m_groups.size(); ++g) {
        const CDuplicateGroup& group = result.m_groups[g];
        std::vector<const EFile*> members;
        for (size_t m = group.m_firstMember; m < size_t(group.m_firstMember) + group.m_members; ++m) {
            // Looked up by catalog and exact path, so a path spelled in another case counts as no
            // such file.
            const auto it = byPath.find({result.MemberCatalog(m), result.MemberPath(m)});
            if (it == byPath.end()) {
                faults += "group " + std::to_string(g) + ": no such file " + Utf8(result.MemberPath(m)) + "\n";
                // An unknown member has no model file to compare, so it is left out of the pair
                // checks below.
                continue;
            }
            // Points into the map's nodes, which stay in place because nothing is inserted after
            // the map is filled.
            members.push_back(&it->second);
            // Both sides have to agree: the result must claim the hash and the model must have it.
            if (group.m_kind == MatchKind::certain && !(result.MemberHashed(m) && it->second.m_bHashed))
                faults += "group " + std::to_string(g) + ": an unhashed member in a certain group\n";
            if (it->second.Size() != group.m_size)
                faults += "group " + std::to_string(g) + ": a member of another size\n";
        }
        // The rule that made the group holds for every pair: its kind is never stronger
        // than the weakest pair (usual's veto of differing hashes aside, which only the
        // probable groups' hashed members meet).
        CMatchSettings rule = match;
        // The usual rules cannot be used for the check, as they would refuse two hashed files with
        // different hashes that rightly share a probable group with an unhashed one. nameSize
        // ignores hashes, and the time setting is kept from match.
        rule.m_rules = group.m_kind == MatchKind::certain    ? MatchRules::content
                       : group.m_kind == MatchKind::probable ? MatchRules::nameSize
                                                             : MatchRules::size;
        // Visits each pair once, so a group of four known members takes six comparisons.
        for (size_t a = 0; a < members.size(); ++a)
            for (size_t b = a + 1; b < members.size(); ++b)
                if (!PairKind(*members[a], *members[b], rule))
                    faults += "group " + std::to_string(g) + ": " + Utf8(members[a]->m_path) + " and " +
                              Utf8(members[b]->m_path) + " do not match as " + KindName(group.m_kind) + "\n";
    }
    return faults;
}

namespace {

// Where a path leads in a catalog by the path bar's rules.
struct EScope {
    // False means nothing else here is to be used. When a file is named, m_pFolder and m_strPath
    // still describe the folder that holds it.
    bool m_bFound = false;
    const MFolder* m_pFolder = nullptr;
    std::u16string m_strPath = u"\\";  // the folder's, by the stored names
    const MFile* m_pFile = nullptr;    // when the path named a file
};

EScope Resolve(const MFolder& root, std::u16string_view path)
{
    // Empty parts are dropped, so leading, doubled and trailing backslashes make no difference:
    // "\\Photos\\\\2019\\" gives Photos and 2019. An empty path gives no parts and leads to the
    // root.
    std::vector<std::u16string_view> parts;
    for (size_t pos = 0; pos < path.size();) {
        // Without a further backslash find returns npos, which min cuts to the path's length; pos
        // then passes the end and the loop stops.
        const size_t end = std::min(path.find(u'\\', pos), path.size());
        if (end > pos)
            parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    EScope scope{true, &root, u"\\", nullptr};
    for (size_t k = 0; k < parts.size(); ++k) {
        const auto& subs = scope.m_pFolder->m_folders;
        const auto sub =
            std::find_if(subs.begin(), subs.end(), [&](const MFolder& f) { return EqualsNoCase(f.m_name, parts[k]); });
        // Folders are tried first, so one wins over a file of the same name.
        if (sub != subs.end()) {
            scope.m_pFolder = &*sub;
            // Built from the stored name, not the typed one, so the path has the catalog's own
            // spelling even when the question used another case.
            scope.m_strPath = Join(scope.m_strPath, sub->m_name);
            continue;
        }
        const auto& files = scope.m_pFolder->m_files;
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const MFile& f) { return EqualsNoCase(f.m_name, parts[k]); });
        // A file can only end a path; one met earlier, with parts still to follow, makes the path
        // not found.
        if (k + 1 == parts.size() && file != files.end()) {
            scope.m_pFile = &*file;
            return scope;
        }
        return {};
    }
    return scope;
}

// A folder's path as the one-catalog find prints it: "\\Photos\\2019\\", "\\" for the top.
std::u16string FolderText(const std::u16string& path) { return Join(path, u""); }

// Holds the other catalogs' counted files and answers for the subject's folders or for one named
// file. It keeps pointers into the set, so it must not outlive it. The subject must not be a
// problem listing, as the constructor takes its tree.
class CCopiesModel {
public:
    CCopiesModel(const MCatalogSet& set, const CCopiesQuestion& q) : m_match(q.m_match)
    {
        // Reduced to the first listing, so that the subject's own catalog is not searched under
        // another index when the question names a repeat.
        const uint32_t subject = set.FirstOf(q.m_subject);
        for (uint32_t c = 0; c < set.m_listings.size(); ++c) {
            if (c == subject || set.IsProblem(c) || set.FirstOf(c) != c)
                continue;
            std::vector<EFile> all;
            AddRecords(set.TreeOf(c), c, all);
            std::erase_if(all, [&](const EFile& f) { return !Counts(*f.m_pFile, m_match); });
            m_others.emplace_back(c, std::move(all));
        }
        // The tree of the listing that was asked about, even if it is a repeat; its block decides
        // whether the subject's files count as hashed.
        m_pTree = &set.TreeOf(q.m_subject);
    }

    // The folder's entry and those below it, in list order; its sums include theirs. Returns
    // the bytes each other catalog holds of its subtree.
    std::map<uint32_t, uint64_t> AddFolder(const MFolder& folder, const std::u16string& path, int32_t parent,
                                           std::vector<XFolder>& out) const
    {
        // An index, not a reference, because the recursion appends to out and may move its
        // elements.
        const size_t at = out.size();
        out.push_back({FolderText(path), parent, {}, 0, 0, 0, {}});
        std::map<uint32_t, uint64_t> top;
        for (const MFile& file : folder.m_files)
            AddFile(file, path, out[at], top);
        for (const MFolder& sub : folder.m_folders) {
            // The subfolder's entry is the next one appended, so its index is known before the
            // call.
            const size_t child = out.size();
            for (const auto& [catalog, bytes] : AddFolder(sub, Join(path, sub.m_name), int32_t(at), out))
                top[catalog] += bytes;
            // The child's sums already include everything below it, so adding direct children is
            // enough.
            out[at].m_nFiles += out[child].m_nFiles;
            out[at].m_nBytes += out[child].m_nBytes;
            out[at].m_nElsewhere += out[child].m_nElsewhere;
        }
        Finish(out[at], top);
        // Returns the full map, not the shortened m_top. A catalog with 10 bytes in each of two
        // subfolders may be fourth in both, behind different catalogs with 12 each, and yet lead
        // the parent with 20.
        return top;
    }

    // The folder of a named file, holding that file alone.
    void AddNamedFile(const MFile& file, const std::u16string& folderPath, std::vector<XFolder>& out) const
    {
        // The entry is then reached as out[0], so out must be empty on the call.
        out.push_back({FolderText(folderPath), -1, {}, 0, 0, 0, {}});
        std::map<uint32_t, uint64_t> top;
        AddFile(file, folderPath, out[0], top);
        Finish(out[0], top);
    }

private:
    void AddFile(const MFile& file, const std::u16string& folderPath, XFolder& folder,
                 std::map<uint32_t, uint64_t>& top) const
    {
        if (!Counts(file, m_match))
            return;
        // The catalog number 0 is only a filler, as PairKind does not look at it.
        const EFile subject{0, Join(folderPath, file.m_name), &file, Hashed(file, *m_pTree)};
        XFile x{subject.m_path, file.m_size, file.m_time, subject.m_bHashed, {}};
        for (const auto& [catalog, files] : m_others) {
            std::optional<MatchKind> best;
            for (const EFile& other : files) {
                const std::optional<MatchKind> kind = PairKind(subject, other, m_match);
                // The lower value of MatchKind is taken as the better match, so all files of the
                // catalog are tried and the best kind is kept.
                if (kind && (!best || *kind < *best))
                    best = kind;
            }
            if (best) {
                x.m_holders.emplace_back(catalog, *best);
                // Adds the subject file's size once for each catalog, not for each copy. A file of
                // 100 bytes with three copies in one catalog and one in another adds 100 to both,
                // and 100 to m_nElsewhere.
                top[catalog] += file.m_size;
            }
        }
        folder.m_nFiles += 1;
        folder.m_nBytes += file.m_size;
        if (!x.m_holders.empty())
            folder.m_nElsewhere += file.m_size;
        folder.m_files.push_back(std::move(x));
    }

    // The top catalogs: most bytes first, then in the order asked; at most three.
    static void Finish(XFolder& folder, const std::map<uint32_t, uint64_t>& top)
    {
        // The map yields ascending catalogs and the stable sort keeps that order for ties: 1:50,
        // 2:80, 3:50, 4:20 becomes 2:80, 1:50, 3:50.
        std::vector<std::pair<uint32_t, uint64_t>> sorted(top.begin(), top.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        if (sorted.size() > 3)
            sorted.resize(3);
        folder.m_top = std::move(sorted);
    }

    const CMatchSettings m_match;
    const MTree* m_pTree = nullptr;
    // Ascending by catalog, which is also the order in which a file's holders are listed.
    std::vector<std::pair<uint32_t, std::vector<EFile>>> m_others;
};

}  // namespace

std::string COracle::Copies(const CCopiesQuestion& question) const
{
    XCopies x;
    // A problem listing resolves to an empty scope, so that its tree is not asked for.
    const EScope scope = m_set.IsProblem(question.m_subject)
                             ? EScope{}
                             : Resolve(m_set.TreeOf(question.m_subject).m_root, question.m_strPath);
    // The subject and the others are read for their warnings when the path is found.
    const uint32_t subject = m_set.FirstOf(question.m_subject);
    x.m_taken = ExpectedTaken(m_set, [&](uint32_t i) {
        // Of the subject's catalog only the listing asked about is read. If listing 2 repeats 0
        // and is the subject, damage in 2 and in 1 is warned of, but not damage in 0.
        return scope.m_bFound && (i == question.m_subject || (m_set.FirstOf(i) == i && i != subject));
    });
    // Returns before the model is built, because its constructor needs the subject's tree. The
    // problems stay in the text here, unlike for a path that is not found.
    if (m_set.IsProblem(question.m_subject))
        return Render(x, question.m_match.m_rules);
    x.m_bFound = scope.m_bFound;
    x.m_bNamesAFile = scope.m_pFile != nullptr;
    // Nothing to look for elsewhere: the others are not read, so none of them is named.
    if (!scope.m_bFound)
        x.m_taken.m_problems.clear();
    const CCopiesModel model(m_set, question);
    if (scope.m_pFile)
        model.AddNamedFile(*scope.m_pFile, scope.m_strPath, x.m_folders);
    else if (scope.m_bFound)
        model.AddFolder(*scope.m_pFolder, scope.m_strPath, -1, x.m_folders);
    return Render(x, question.m_match.m_rules);
}

std::string CopiesText(const CCopiesResult& result, MatchRules rules)
{
    XCopies x;
    x.m_taken = TakenOf(result.m_taken);
    x.m_bFound = result.m_bFound;
    x.m_bNamesAFile = result.m_bNamesAFile;
    x.m_bCancelled = result.m_bCancelled;
    size_t listed = 0;
    for (const CCopiesResult::Folder& f : result.m_folders) {
        XFolder& out = x.m_folders.emplace_back();
        out = {f.m_strPath, f.m_parent, {}, f.m_nFiles, f.m_nBytes, f.m_nBytesElsewhere, f.m_top};
        // As with the groups' members, a folder names a range of one shared list, and each file a
        // range of the holders; both are cut at the list's end.
        for (size_t i = f.m_firstFile; i < size_t(f.m_firstFile) + f.m_fileCount && i < result.m_files.size(); ++i) {
            const CCopiesResult::File& file = result.m_files[i];
            XFile& xf = out.m_files.emplace_back();
            xf = {result.FilePath(file), file.m_size, file.m_writeTime, file.m_bHashed, {}};
            for (size_t h = file.m_firstHolder;
                 h < size_t(file.m_firstHolder) + file.m_holderCount && h < result.m_holders.size(); ++h)
                xf.m_holders.emplace_back(result.m_holders[h].m_catalog, result.m_holders[h].m_kind);
            ++listed;
        }
    }
    // The min keeps the unsigned subtraction from wrapping when overlapping ranges list a file
    // twice. Of five files, four listed leave 1, and six listed give 0.
    x.m_unlisted = result.m_files.size() - std::min(listed, result.m_files.size());
    return Render(x, rules);
}

std::string DescribeMatch(const CMatchSettings& match)
{
    // Indexed by the value of MatchRules, so the names must be in the enum's order and a new rule
    // needs an entry here.
    const char* rules[] = {"usual", "content", "nameSize", "size"};
    return std::string("rules ") + rules[size_t(match.m_rules)] + (match.m_bAnyTime ? ", any time" : "") +
           ", min size " + std::to_string(match.m_minSize) + ", threads " + std::to_string(match.m_nThreads);
}

}  // namespace dupestest
