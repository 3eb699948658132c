#pragma once
// How qdx reads a catalog: info, find, files and folders (without -o) stream it record by
// record, holding no tree; ls and the exports to a file build it. QdxReading::tree builds it
// for every command (the reference the streaming output is compared with);
// QdxReading::secondPass streams as usual except that a search never finishes in its first
// pass (its hits held in memory overflow at once), so tests reach the second pass on small
// catalogs.
enum class QdxReading { streaming, tree, secondPass };
