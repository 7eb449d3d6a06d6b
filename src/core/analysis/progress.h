#pragma once
// Long loops (bootstrap, randomization) report how far they are through this interface. The
// desktop program shows a modal progress dialog; the command line shows nothing or a terminal bar.

#include <cstdint>
#include <limits>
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
    // True once the user asked to stop; long computations that can end early look between steps.
    virtual bool stop_requested() const { return false; }
};

// A sink that shows nothing, for tests and headless runs.
class NullProgressSink final : public ProgressSink {
public:
    void start(const std::string&, const std::string&, int) override {}
    void advance(int) override {}
    void finish() override {}
};

// Analyses whose every step re-weights all the studies (random-effects cumulative and jackknife
// runs) show progress per step from this many studies on; smaller runs end before a progress
// dialog could matter.
constexpr int STEP_PROGRESS_MIN_STUDIES = 5000;

// How a loop of `total` steps, counted in 64 bits, is shown on a sink that counts in int: every
// `divisor` steps move the bar by one, up to `maximum`. The divisor is the smallest whole number
// that fits the total into `limit`, so total / divisor is exactly the maximum and the bar ends full.
struct ProgressScale {
    std::int64_t divisor = 1;
    int maximum = 0;
};
ProgressScale progress_scale(std::int64_t total, int limit = std::numeric_limits<int>::max());

// Counts the steps of one analysis's loops (every bootstrap replicate, every randomization
// replicate, every leave-one-out set) and advances the sink. Totals are 64-bit: 999,999
// replicates for each of a few thousand means pass 2^31.
class ProgressCounter {
public:
    explicit ProgressCounter(ProgressSink* sink = nullptr, int sink_limit = std::numeric_limits<int>::max())
        : sink_(sink), sink_limit_(sink_limit) {}
    // Starts the sink (when there is one) for `total` steps.
    void start(const std::string& title, const std::string& label, std::int64_t total);
    void step() {
        ++value_;
        if (--until_advance_ == 0) {
            until_advance_ = scale_.divisor;
            if (sink_) sink_->advance(static_cast<int>(value_ / scale_.divisor));
        }
    }
    // `value` steps of the current loop are done, counted from where this loop's counting began
    // (several loops of one analysis share a counter: a loop passes its own done count).
    void advance_to(std::int64_t loop_done);
    // Marks where the next loop's `advance_to` counts from.
    void begin_loop() { loop_start_ = value_; }
    // Closes the sink when one was started.
    void finish();
    std::int64_t value() const { return value_; }

private:
    ProgressSink* sink_;
    int sink_limit_;
    ProgressScale scale_;
    std::int64_t value_ = 0;
    std::int64_t loop_start_ = 0;
    std::int64_t until_advance_ = 1;
    bool started_ = false;
};

}  // namespace vantric
