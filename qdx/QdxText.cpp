/*
 * Encodes UTF-16 text to bytes for output and escapes a message only when its stream is a
 * terminal; QdxMisuse converts its problem to UTF-16 to reuse QdxSay.
 */
#include "QdxText.h"

#include "FolderLabel.h"
#include "NameCodec.h"
#include "TerminalText.h"

std::string QdxGrouped(uint64_t n) { return EncodeNativeName(FormatWithCommas(n)); }

void QdxSay(FILE* err, std::u16string_view text)
{
    const std::string bytes = EncodeNativeName(text);
    std::fprintf(err, "qdx: %s\n", (IsTerminal(err) ? TerminalBytes(bytes) : bytes).c_str());
}

int QdxMisuse(FILE* err, const std::string& problem, const char* helpHint)
{
    QdxSay(err, Utf8ToUtf16(problem));
    std::fputs(helpHint, err);
    return 2;
}
