#pragma once
// What the duplicates and the copies of a catalog set must be, worked out by brute force
// from the model alone: every pair of files compared by the rules of DuplicateRules.h, the
// groups, their bytes and their order, each file's copies and the folders' sums. Expected
// and actual results are written as text of one form, so a failure shows the difference.

#include "CatalogSet.h"
#include "CopyFinder.h"
#include "DuplicateFinder.h"

#include <string>

namespace dupestest {

class COracle {
public:
    explicit COracle(const MCatalogSet& set) : m_set(set) {}

    std::string Duplicates(const CDuplicateOptions& options) const;
    std::string Copies(const CCopiesQuestion& question) const;

    // What is wrong with the result's groups by the model, whatever the other groups: a
    // certain group with a member that is not hashed, a member of another size than its
    // group, a pair weaker than its group's kind. Empty when nothing is.
    std::string GroupFaults(const CDuplicateResult& result, const CMatchSettings& match) const;

private:
    const MCatalogSet& m_set;
};

// The results as text; hashes are shown only under the rules that look at them.
std::string DuplicatesText(const CDuplicateResult& result, MatchRules rules);
std::string CopiesText(const CCopiesResult& result, MatchRules rules);

// The question as text, for a failure's message.
std::string DescribeMatch(const CMatchSettings& match);

}  // namespace dupestest
