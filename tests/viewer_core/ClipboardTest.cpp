/*
 * Runs CopyTextToClipboard against fakes that log each clipboard call, so the tests pin the order
 * of calls as well as the resulting text. The full path is open, empty, allocate, set, close; a
 * failure test sets one flag and checks where that path stops and what still gets released. Among
 * the failures, only a failed allocation is expected to show a message.
 */
#include "CopyTextToClipboard.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

using namespace testtree;

TEST(CopyTextToClipboard, PutsTheTextWithItsNul)
{
    CFakeClipboard clipboard;
    CFakeMessages messages;
    EXPECT_TRUE(CopyTextToClipboard(clipboard, messages, u"\\a.txt\r\n\\b.txt\r\n"));
    EXPECT_EQ(clipboard.m_text, std::u16string(u"\\a.txt\r\n\\b.txt\r\n") + u'\0');
    // Each line is 6 units plus CR LF, so 8 + 8 + 1 for the NUL makes 17.
    EXPECT_EQ(clipboard.m_log, (std::vector<std::string>{"open", "empty", "alloc 17", "set", "close"}));
    EXPECT_TRUE(messages.m_texts.empty());
}

// Lone surrogates (escaped name bytes among them) would make the clipboard's text invalid
// UTF-16 for every program that pastes it; valid pairs are left as they are.
TEST(CopyTextToClipboard, LoneSurrogatesBecomeReplacementCharacters)
{
    CFakeClipboard clipboard;
    CFakeMessages messages;
    EXPECT_TRUE(CopyTextToClipboard(clipboard, messages, u"\\caf\xDCE9.mp3\r\n\\\U0001F600\xD800\r\n\xDE00"));
    EXPECT_EQ(clipboard.m_text, std::u16string(u"\\caf\uFFFD.mp3\r\n\\\U0001F600\uFFFD\r\n\uFFFD") + u'\0');
}

TEST(CopyTextToClipboard, EmptyText)
{
    CFakeClipboard clipboard;
    CFakeMessages messages;
    EXPECT_TRUE(CopyTextToClipboard(clipboard, messages, u""));
    // Even empty text takes a block of one unit, for the NUL.
    EXPECT_EQ(clipboard.m_text, std::u16string(1, u'\0'));
}

TEST(CopyTextToClipboard, CannotOpen)
{
    CFakeClipboard clipboard;
    clipboard.m_bFailOpen = true;
    CFakeMessages messages;
    EXPECT_FALSE(CopyTextToClipboard(clipboard, messages, u"x"));
    EXPECT_EQ(clipboard.m_log, (std::vector<std::string>{"open"}));
    // A failed open must stop before emptying, so the old text survives.
    EXPECT_EQ(clipboard.m_text, u"before");
    EXPECT_TRUE(messages.m_texts.empty());
}

TEST(CopyTextToClipboard, CannotEmpty)
{
    CFakeClipboard clipboard;
    clipboard.m_bFailEmpty = true;
    CFakeMessages messages;
    EXPECT_FALSE(CopyTextToClipboard(clipboard, messages, u"x"));
    // Once opened, the clipboard must be closed on the failure paths too.
    EXPECT_EQ(clipboard.m_log, (std::vector<std::string>{"open", "empty", "close"}));
    EXPECT_TRUE(messages.m_texts.empty());
}

TEST(CopyTextToClipboard, OutOfMemory)
{
    CFakeClipboard clipboard;
    clipboard.m_bFailAlloc = true;
    CFakeMessages messages;
    EXPECT_FALSE(CopyTextToClipboard(clipboard, messages, u"x"));
    // The text "x" needs 2 units, its NUL included.
    EXPECT_EQ(clipboard.m_log, (std::vector<std::string>{"open", "empty", "alloc 2", "close"}));
    EXPECT_EQ(messages.m_texts, (std::vector<std::u16string>{u"メモリが足りません"}));
}

TEST(CopyTextToClipboard, RefusedBlockIsFreed)
{
    CFakeClipboard clipboard;
    clipboard.m_bFailSet = true;
    CFakeMessages messages;
    EXPECT_FALSE(CopyTextToClipboard(clipboard, messages, u"x"));
    // A refused block still belongs to the caller, which has to free it.
    EXPECT_EQ(clipboard.m_log, (std::vector<std::string>{"open", "empty", "alloc 2", "set", "close", "free"}));
    EXPECT_TRUE(messages.m_texts.empty());
}
