#pragma once
// Work spread over threads for a while: the items of a count, each taken by the next free
// thread. For work that ends before its caller goes on (not a job: no result handed over
// later, nothing to cancel but what work itself checks).

#include <cstddef>
#include <functional>

// Runs work(i) for each i in [0, count) on up to threads threads (0: the processors the
// process may use), the calling thread among them, and returns when all are done. The first
// exception work throws is thrown again then; the items not yet taken are left.
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work);
