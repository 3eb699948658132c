#pragma once
// The duplicates across catalogs (qdx dupes, the viewer's 重複ファイル... window): groups of
// files believed to hold the same content, by the rules of DuplicateRules.h, without any
// disk mounted.
//
// The groups under the usual rules:
// - certain (確実): the hashed files of one size and one hash, two or more;
// - probable (推定): the files of one name, size (and write time), two or more, at least one
//   of them not hashed. Its hashed members stand for the content the others probably hold;
//   a hashed file may so belong to a certain group and to a probable one, but no group
//   mixes the rules and no probable member is ever in a certain group.
// With MatchRules::content only the certain groups are formed; with nameSize every file goes
// by name, size (and time), hashed or not, all groups probable; with size every file goes by
// size alone, all groups candidates (候補).
//
// The bytes a group would free: its size times the members beyond one - for a probable
// group with hashed members, times its unhashed members, since the hashed ones are counted
// by the certain groups. Groups come largest first by that, then by size, then by their
// first member's place, then certain before probable before candidates; members by catalog
// (in the order asked) and, in a catalog, in the order of its file records.
//
// Each catalog is read once from its file (the catalogs on as many threads as settings
// allow), its hashes from its extension block; a second pass reads the paths of the members
// only, in the catalogs that have any.

#include "DuplicateRules.h"
#include "KeyCatalog.h"
#include "MemberPaths.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CProgressCounters;

struct CDuplicateOptions {
    CMatchSettings m_match;
    bool m_bAcross = false;  // only groups whose members lie on two catalogs or more
};

struct CDuplicateGroup {
    MatchKind m_kind = MatchKind::certain;
    uint64_t m_size = 0;         // of each member
    uint64_t m_bytesToFree = 0;  // as above
    uint32_t m_firstMember = 0;  // into the result's members
    uint32_t m_members = 0;
    uint32_t m_catalogs = 0;  // distinct catalogs among the members
};

class CDuplicateResult {
public:
    std::vector<CDuplicateGroup> m_groups;
    CCatalogTaken m_taken;
    uint64_t m_nMembers = 0;  // summed over the groups
    uint64_t m_nBytesToFree = 0;
    bool m_bCancelled = false;  // the cancel request came: nothing else here is complete

    size_t MemberCount() const { return m_members.size(); }
    uint32_t MemberCatalog(size_t member) const { return m_members[member].m_catalog; }
    uint64_t MemberWriteTime(size_t member) const { return EntryOf(member).m_writeTime; }  // FILETIME's value
    bool MemberHashed(size_t member) const { return (m_members[member].m_entry & HASHED) != 0; }
    // The member's path as the one-catalog find prints it ("\Docs\a.txt"), and its name.
    std::u16string MemberPath(size_t member) const;
    std::u16string_view MemberName(size_t member) const;
    // The member's catalog's paths and its entry there: for a writer that goes through the
    // members of each catalog in its file order, where members of one folder come together.
    const CMemberPaths& PathsOf(size_t member) const { return m_paths[m_members[member].m_catalog]; }
    const CMemberPaths::Entry& MemberEntry(size_t member) const { return EntryOf(member); }
    // The path's parts, each to be put after a backslash (CMemberPaths::ForEachPart).
    template <typename Part> void ForEachMemberPathPart(size_t member, Part&& part) const
    {
        m_paths[m_members[member].m_catalog].ForEachPart(EntryOf(member), part);
    }

    // For the finder only: a member is an entry of its catalog's paths, which each file of
    // the groups has once however many groups it is in.
    static constexpr uint32_t HASHED = 0x80000000U;
    struct Member {
        uint32_t m_catalog = 0;
        uint32_t m_entry = 0;  // into m_paths[m_catalog].m_entries, and HASHED
    };
    std::vector<Member> m_members;
    std::vector<CMemberPaths> m_paths;  // by catalog

private:
    const CMemberPaths::Entry& EntryOf(size_t member) const
    {
        const Member& m = m_members[member];
        return m_paths[m.m_catalog].m_entries[m.m_entry & ~HASHED];
    }
};

// The groups over catalogs. progress: m_loadedFiles counts the file records read (both
// passes), m_found the groups once they are formed. A catalog that cannot be read is in
// m_taken.m_problems, and the groups are those of the others.
CDuplicateResult FindDuplicates(const std::vector<CKeyCatalog>& catalogs, const CDuplicateOptions& options,
                                const std::atomic<bool>& cancel, CProgressCounters& progress);
