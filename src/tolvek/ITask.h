#pragma once

// A unit of work for the task pool; the workers call InnerRunning.
class ITask {
public:
    virtual ~ITask() = default;
    virtual void InnerRunning() = 0;
    virtual void Run() = 0;
};
