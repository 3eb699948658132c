#pragma once
// A thread's own table of descriptors. While threads share the process's table, every
// system call given a descriptor takes and drops a reference to it; a thread with a table
// of its own (a copy, made once) is spared that on each of a scan's million calls.

#include <sched.h>

// Gives the calling thread a copy of the table for its own. What it opens afterwards is
// not seen by other threads, so only threads that open and close their own descriptors
// call this. Not under the thread sanitizer, which follows descriptors by number across
// the whole process.
inline void UseOwnDescriptorTable()
{
#if !defined(__SANITIZE_THREAD__)
    ::unshare(CLONE_FILES);
#endif
}
