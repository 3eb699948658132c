// viewer_make_catalog FILE [ENTRIES]: the generated catalog the viewer benchmarks use.
#include "SyntheticTree.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_make_catalog FILE [ENTRIES]\n");
        return 2;
    }
    CTreeShape shape;
    shape.m_entries = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const long long made = (long long)WriteSyntheticCatalog(argv[1], shape);
    std::printf("%lld entries in %s\n", made, argv[1]);
    return 0;
}
