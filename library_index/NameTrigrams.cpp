/*
 * Turns text into numeric index keys. RequiredTrigrams cuts a pattern at its wildcards and sends
 * each literal run through both key makers, bytes and units, into one list.
 */
#include "NameTrigrams.h"

#include <algorithm>

void AppendUnitBytes(std::u16string_view text, std::string& out)
{
    for (const char16_t u : text) {
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
}

void AppendTrigrams(std::string_view bytes, std::vector<uint32_t>& out)
{
    // Written as i + 3 because size() - 3 would wrap for fewer than three bytes.
    for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
        if (StartsKey(uint8_t(bytes[i])))
            out.push_back(TrigramKey(bytes.data() + i));
    }
}

void AppendUnitTrigrams(std::u16string_view text, std::vector<uint32_t>& out)
{
    for (size_t i = 0; i + 3 <= text.size(); ++i) {
        if (NeedsUnitTrigram(text.data() + i))
            out.push_back(UnitTrigramKey(text.data() + i));
    }
}

std::vector<uint32_t> RequiredTrigrams(std::u16string_view pattern)
{
    std::vector<uint32_t> keys;
    std::string run;
    size_t start = 0;
    // Goes one step past the end to close the last run too: ab*cdef gives nothing for ab, then the
    // keys of cde and def.
    for (size_t i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size() && pattern[i] != u'*' && pattern[i] != u'?')
            continue;
        run.clear();
        AppendUnitBytes(pattern.substr(start, i - start), run);
        AppendTrigrams(run, keys);
        AppendUnitTrigrams(pattern.substr(start, i - start), keys);
        start = i + 1;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}
