#pragma once
// Long loops (bootstrap, randomization) report how far they are through this interface. The
// desktop program shows a modal progress dialog; the command line shows nothing or a terminal bar.

#include <string>

namespace vantric {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // A new loop of `maximum` steps begins; `title` and `label` are already looked-up texts.
    virtual void start(const std::string& title, const std::string& label, int maximum) = 0;
    // `value` steps are done (0..maximum). Called once per replicate; must be cheap.
    virtual void advance(int value) = 0;
    // The loop is over (also called when it ends early).
    virtual void finish() = 0;
};

// A sink that shows nothing, for tests and headless runs.
class NullProgressSink final : public ProgressSink {
public:
    void start(const std::string&, const std::string&, int) override {}
    void advance(int) override {}
    void finish() override {}
};

}  // namespace vantric
