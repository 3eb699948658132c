#pragma once
// Moved files: among the removed and added files of a difference list in path order, one
// removed and one added with the same name, size and write time are one file that moved.
// Where several could pair, they pair in path order (the first removed with the first
// added); what is left over stays removed or added. The move takes the added file's place
// in the list, so the list stays in path order of the new paths.

#include "DiffEntry.h"

#include <vector>

void PairMoves(std::vector<CDiffEntry>& entries);
