#pragma once
// Why a file that could not be read as a catalog is not one, for the line below the
// load's report ("予期しないファイル形式です。"): the reader only knows that the data ended
// too early, which a cut file and a file that never was a catalog both do. The file's
// first bytes tell them apart: a catalog's header counts and its top folder's reserved
// words hold zero bytes where text or other data holds none. Used by the viewer's load
// and comparison; a terminal report can use the same words.

#include <string>

// "途中で切れています (5,000 バイト)" or "カタログではありません"; a file that is not a
// regular one (a pipe, a device: read as a stream) is "カタログではありません" too, since
// its bytes cannot be looked at again. Empty when the file cannot be opened now.
std::u16string DamagedCatalogReason(const std::string& path);

// The whole report: the reader's line, then the file and the reason
// ("予期しないファイル形式です。\n/media/a.qdx: 途中で切れています (5,000 バイト)").
// shownPath: the name the user gave, when path is a copy of a stream read aside.
std::u16string DamagedCatalogMessage(const std::string& path, const std::string& shownPath = {});
