#pragma once

#include <functional>

// The blocking hand-over: runs the call on the interface thread (the thread of the
// QCoreApplication) and waits until it has returned. On the interface thread itself, or without
// an application object, it calls at once. An exception thrown by the call reaches the caller.
void RunOnInterfaceThread(const std::function<void()>& call);

// True on the interface thread, or when there is no application object.
bool IsInterfaceThread();
