#pragma once
// Small texts every qdx command writes alike: numbers with thousands separators, and a
// message on standard error (escaped on a terminal, as every name qdx shows).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// 1234567 as "1,234,567" (FormatWithCommas, as the viewer shows numbers).
std::string QdxGrouped(uint64_t n);

// "qdx: TEXT" and a line end on err.
void QdxSay(FILE* err, std::u16string_view text);
// A misuse of the command line: "qdx: PROBLEM", then helpHint. Returns the exit status 2.
int QdxMisuse(FILE* err, const std::string& problem, const char* helpHint);
