#pragma once
// Whether a folder can be saved, with a text that says why not. The save button and the
// terminal mode check before a job starts; the job says the same when the folder turns
// out unreadable only while it is scanned.

#include <string>

// Empty when path (bytes, as the system takes them) is a folder that can be opened and
// listed; otherwise the message to show: one text each for a target that is missing, not
// a folder, a loop of symbolic links, or not readable.
std::string CheckTargetFolder(const std::string& path);

// The message for a target folder that could not be read, error being the system's errno.
std::string UnreadableTargetText(const std::string& path, int error);
