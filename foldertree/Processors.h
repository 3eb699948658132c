#pragma once
// How many processors this process may use: what a job sizes its threads by. Not the
// machine's count: a `taskset` pin, a container's CPU set or a cgroup's CPU quota leave it
// fewer, and threads beyond them only take turns.

#include <optional>
#include <string_view>

// The processors of this thread's affinity mask, bounded by the CPU quota of its cgroup and
// of every cgroup above it (cgroup v2's cpu.max); at least 1.
unsigned UsableProcessors();

// The processors a cgroup's cpu.max grants ("QUOTA PERIOD" in microseconds, or "max PERIOD"
// for none), rounded up; nothing when there is no quota or the text is not one.
std::optional<unsigned> CpuQuotaProcessors(std::string_view cpuMax);
