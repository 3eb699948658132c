// The command routing on its own: first taker wins, the first update handler decides, a
// command without one is enabled when someone handles it, a greyed command never runs.

#include "CmdTarget.h"
#include "CommandRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class CTarget : public CCmdTarget {
public:
    CTarget(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void Handle(uint32_t id)
    {
        OnCommand(id, [this, id] { m_log.push_back(m_name + ":" + std::to_string(id)); });
    }
    void Grey(uint32_t id, bool enabled)
    {
        OnUpdateCommand(id, [enabled](CCmdUI& ui) { ui.Enable(enabled); });
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};
}  // namespace

TEST(CommandRouter, OrderUpdatesAndGreyedCommands)
{
    std::vector<std::string> log;
    CTarget view("view", log), doc("doc", log), frame("frame", log);
    bool blocked = false;
    CCommandRouter router(
        [&] {
            return std::vector<CCmdTarget*>{&view, &doc, &frame};
        },
        [&](uint32_t id) { return blocked && id == 3; });
    view.Handle(1);
    doc.Handle(1);  // hidden behind the view
    frame.Handle(2);
    doc.Grey(2, false);  // the document's rule greys the frame's command
    frame.Handle(3);
    view.Grey(4, true);  // a rule without a handler: enabled, but nothing runs

    EXPECT_TRUE(router.Execute(1));
    EXPECT_FALSE(router.Execute(2));
    EXPECT_TRUE(router.IsEnabled(3));
    EXPECT_TRUE(router.Execute(3));
    EXPECT_TRUE(router.IsEnabled(4));
    EXPECT_FALSE(router.Execute(4));
    EXPECT_FALSE(router.IsEnabled(5));  // nobody handles it
    blocked = true;
    EXPECT_FALSE(router.IsEnabled(3));
    EXPECT_FALSE(router.Execute(3));
    EXPECT_EQ(log, (std::vector<std::string>{"view:1", "frame:3"}));
}
