#pragma once
// What the main frame asks of the object that owns it (the application): whether the
// document is held by a load or a search, the close of the window, and files dropped on
// it. The frame knows its owner only through this, so the two do not include each other.

#include <string>
#include <vector>

class IFrameHost {
public:
    virtual ~IFrameHost() = default;

    // A load or a search holds the document: the commands that read the tree are greyed.
    virtual bool IsBusy() const = 0;
    // The main window is closing: posted commands are dropped, a search and a load stop.
    virtual void OnFrameClosing() = 0;
    // Local files (bytes) dropped on the main window, in drop order.
    virtual void OpenDroppedFiles(const std::vector<std::string>& paths) = 0;
};
