#pragma once
// A saved catalog's two parts for tests that compare saves: the tree, which a save writes
// the same for the same folders, and the extension block after it, which holds the save's
// own facts (its times) and so differs from save to save.

#include "ExtensionBlock.h"

#include <cstdint>
#include <string>

inline CMemoryBlockSource BlockSourceOf(const std::string& bytes)
{
    return CMemoryBlockSource({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// The bytes without their extension block; all of them when they end in none.
inline std::string TreePart(const std::string& bytes)
{
    CMemoryBlockSource source = BlockSourceOf(bytes);
    const std::optional<uint64_t> end = TreeEndBeforeBlock(source);
    return end ? bytes.substr(0, size_t(*end)) : bytes;
}

// Whether the bytes end in an intact block that holds volume facts.
inline bool HasIntactFacts(const std::string& bytes)
{
    CMemoryBlockSource source = BlockSourceOf(bytes);
    const CBlockContents block = ReadExtensionBlockFromEnd(source, ExtrasWanted::coverage);
    return block.m_verdict == BlockVerdict::intact && block.m_extras.m_facts.has_value();
}
