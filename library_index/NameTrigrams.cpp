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

bool AppendUnitsFromBytes(std::string_view bytes, std::u16string& out)
{
    const size_t before = out.size();
    out.resize(before + bytes.size());  // a unit takes at least one byte
    char16_t* o = out.data() + before;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    auto follow = [&](size_t k) {
        if (size_t(end - p) < k)
            return false;
        for (size_t i = 1; i < k; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        return true;
    };
    while (p < end) {
        // Four ASCII bytes at a time: most names are mostly ASCII.
        if (end - p >= 4 && (p[0] | p[1] | p[2] | p[3]) < 0x80) {
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o[3] = p[3];
            o += 4;
            p += 4;
            continue;
        }
        // A unit has one writing only: a longer form of a smaller unit is no writing of it
        // (its bytes would not hold the bytes a search looks for).
        const unsigned char b = *p;
        char16_t u = 0;
        if (b < 0x80) {
            *o++ = char16_t(b);
            p += 1;
        } else if ((b & 0xE0) == 0xC0 && follow(2) && (u = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F))) >= 0x80) {
            *o++ = u;
            p += 2;
        } else if ((b & 0xF0) == 0xE0 && follow(3) &&
                   (u = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F))) >= 0x800) {
            *o++ = u;
            p += 3;
        } else {
            out.resize(before);
            return false;
        }
    }
    out.resize(size_t(o - out.data()));
    return true;
}

void AppendTrigrams(std::string_view bytes, std::vector<uint32_t>& out)
{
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
