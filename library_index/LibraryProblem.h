#pragma once
// A catalog of the library that could not be read (by a search or an index update), with
// the text for the user.

#include <cstdint>
#include <string>

struct CLibraryProblem {
    int64_t m_catalogId = 0;
    std::u16string m_strMessage;
};
