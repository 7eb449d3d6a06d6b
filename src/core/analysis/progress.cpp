/*
 * Maps 64-bit step counts onto a sink's int range and forwards a jump in the count only when the
 * visible bar moves.
 */
#include "core/analysis/progress.h"

namespace vantric {

ProgressScale progress_scale(std::int64_t total, int limit) {
    if (total <= 0 || limit <= 0) return {1, 0};
    // Rounds up so the maximum stays within the limit: total 10 and limit 4 give divisor 3 and
    // maximum 3.
    const std::int64_t divisor = (total + limit - 1) / limit;
    return {divisor, static_cast<int>(total / divisor)};
}

void ProgressCounter::start(const std::string& title, const std::string& label, std::int64_t total) {
    scale_ = progress_scale(total, sink_limit_);
    until_advance_ = scale_.divisor;
    if (sink_) {
        sink_->start(title, label, scale_.maximum);
        started_ = true;
    }
}

void ProgressCounter::advance_to(std::int64_t loop_done) {
    const std::int64_t value = loop_start_ + loop_done;
    if (value <= value_) return;
    const std::int64_t before = value_ / scale_.divisor;
    value_ = value;
    // Realigns the countdown so that step() can follow a jump: at value 7 with divisor 3, two more
    // steps move the bar.
    until_advance_ = scale_.divisor - value_ % scale_.divisor;
    if (sink_ && value_ / scale_.divisor != before) sink_->advance(static_cast<int>(value_ / scale_.divisor));
}

void ProgressCounter::finish() {
    // started_ is set only when a sink exists, so no null test is needed, and a second call does
    // nothing.
    if (started_) sink_->finish();
    started_ = false;
}

}  // namespace vantric
