#pragma once
// What the library's tests write and show: small catalogs, and the list's texts as bytes
// for a failure message.

#include "NameCodec.h"
#include "TestTree.h"

#include <string>

// A catalog of folders folders (each with one file) written to path.
inline void WriteCatalog(const std::string& path, int folders)
{
    testtree::CTestTree tree;
    for (int i = 0; i < folders; ++i)
        tree.AddFile(tree.AddFolder(tree.Root(), u"d" + std::u16string(1, char16_t(u'a' + i % 26))), u"f.txt");
    tree.Store(path);
}

// A text of the library's in UTF-8, for a failure message.
inline std::string Utf8(const std::u16string& text) { return EncodeNativeName(text); }
