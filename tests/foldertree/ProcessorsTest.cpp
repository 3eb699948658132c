// The processors a job sizes its threads by: a pin or a quota leaves fewer than the machine
// has, and a default that counts the machine starts threads that only take turns.

#include "InChild.h"
#include "Processors.h"
#include "ScanFolder.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(Processors, CpuQuotaIsReadAsTheCgroupWritesIt)
{
    struct Case {
        const char* text;
        std::optional<unsigned> processors;
    } cases[] = {
        {"max 100000", std::nullopt},  // no quota
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2u},
        {"150000 100000", 2u},  // one and a half: the half still runs
        {"50000 100000", 1u},           {"1 100000", 1u},
        {"0 100000", std::nullopt},     {"", std::nullopt},
        {"200000", std::nullopt},       {"x 100000", std::nullopt},
        {"200000 0", std::nullopt},     {"200000 100000 7", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CpuQuotaProcessors(c.text), c.processors) << '"' << c.text << '"';
}

TEST(Processors, ThreadDefaultFollowsAPin)
{
    if (std::thread::hardware_concurrency() < 3)
        GTEST_SKIP() << "needs a machine of three processors or more to pin to fewer";
    // In a child, so that the pin stays there.
    const std::optional<std::string> seen = inchild::Run([] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        CPU_SET(1, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0)
            return std::string("no pin");
        return std::to_string(UsableProcessors()) + " " + std::to_string(DefaultScanThreads());
    });
    ASSERT_TRUE(seen);
    ASSERT_NE(*seen, "no pin");
    const unsigned usable = std::stoul(seen->substr(0, seen->find(' ')));
    const int threads = std::stoi(seen->substr(seen->find(' ') + 1));
    EXPECT_EQ(usable, 2u);
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 2);
}

TEST(Processors, UnpinnedProcessIsGivenAtLeastOne)
{
    EXPECT_GE(UsableProcessors(), 1u);
    EXPECT_LE(UsableProcessors(), std::max(std::thread::hardware_concurrency(), 1u));
    const int threads = DefaultScanThreads();
    EXPECT_GE(threads, 1);
    EXPECT_LE(unsigned(threads), UsableProcessors());
}

}  // namespace
