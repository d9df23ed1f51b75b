// The stack of recording doubles that tests install in place of a part of
// the desktop (message boxes, file dialogs, the shell).
//
// A double derives from RecorderStack<itself>. While one lives, the platform
// function it stands in for hands its work to the innermost one alive (the
// one made last) instead of to the desktop, so a test can nest a double of
// its own inside a fixture's and still see only what happened inside it.
#pragma once

#include <algorithm>
#include <vector>

namespace orvelle::platform {

template <class Double>
class RecorderStack {
public:
    RecorderStack(const RecorderStack&) = delete;
    RecorderStack& operator=(const RecorderStack&) = delete;

    // The innermost double alive, or nullptr when there is none.
    static Double* Innermost()
    {
        auto& stack = Stack();
        return stack.empty() ? nullptr : static_cast<Double*>(stack.back());
    }

protected:
    RecorderStack() { Stack().push_back(this); }
    ~RecorderStack()
    {
        auto& stack = Stack();
        stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    }

private:
    static std::vector<RecorderStack*>& Stack()
    {
        static std::vector<RecorderStack*> stack;
        return stack;
    }
};

}  // namespace orvelle::platform
