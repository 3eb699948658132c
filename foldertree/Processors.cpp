/*
 * Takes the processor count from the calling thread's affinity mask and lowers it to the tightest
 * cgroup quota. That quota is found by walking the process's cgroup path upwards and parsing
 * cpu.max at each level. A level whose cpu.max cannot be read or parsed sets no bound, and the
 * walk goes on above it.
 */
#include "Processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {
// The cgroup v2 path of this process ("0::/user.slice/..."), empty when it has none.
std::string OwnCgroup()
{
    std::ifstream file("/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("0::", 0) == 0)
            return line.substr(3);
    return {};
}

std::optional<unsigned> QuotaOf(const std::string& cgroup)
{
    std::ifstream file("/sys/fs/cgroup" + cgroup + "/cpu.max");
    std::string text;
    if (!std::getline(file, text))
        return std::nullopt;
    return CpuQuotaProcessors(text);
}

// The smallest quota on the way from this process's cgroup up to the root.
std::optional<unsigned> CgroupQuota()
{
    std::string cgroup = OwnCgroup();
    std::optional<unsigned> least;
    while (!cgroup.empty() && cgroup != "/") {
        if (const std::optional<unsigned> quota = QuotaOf(cgroup))
            least = least ? std::min(*least, *quota) : *quota;
        // Drops the last path part: /a/b becomes /a, then the empty string, which ends the loop
        // before the root's own cpu.max is looked for.
        cgroup.resize(cgroup.rfind('/'));
    }
    return least;
}

unsigned AffinityProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return unsigned(n);
    }
    // Reached when the mask cannot be read, as when the kernel's mask is larger than cpu_set_t.
    // hardware_concurrency may return 0 for unknown, hence the floor of 1.
    return std::max(std::thread::hardware_concurrency(), 1u);
}
}  // namespace

std::optional<unsigned> CpuQuotaProcessors(std::string_view cpuMax)
{
    const size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, space);
    std::string_view periodText = cpuMax.substr(space + 1);
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
        periodText.remove_suffix(1);
    uint64_t quota = 0;
    uint64_t period = 0;
    const auto q = std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
    const auto p = std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
    if (q.ec != std::errc() || q.ptr != quotaText.data() + quotaText.size() || p.ec != std::errc() ||
        p.ptr != periodText.data() + periodText.size() || quota == 0 || period == 0)
        return std::nullopt;  // "max" (no quota) and anything that is not two numbers
    // "150000 100000" gives (150000 + 99999) / 100000 = 2. The upper bound of 65536 keeps the cast
    // to unsigned from cutting off high bits.
    return unsigned(std::clamp<uint64_t>((quota + period - 1) / period, 1, 1u << 16));
}

unsigned UsableProcessors()
{
    unsigned n = AffinityProcessors();
    if (const std::optional<unsigned> quota = CgroupQuota())
        n = std::min(n, *quota);
    return std::max(n, 1u);
}
