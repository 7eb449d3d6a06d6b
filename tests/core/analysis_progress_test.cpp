#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/jackknife.h"
#include "core/analysis/progress.h"

namespace vantric {
namespace {

TEST(AnalysisProgress, totals_past_the_int_range_are_scaled_to_end_full) {
    struct Case {
        std::int64_t total;
        std::int64_t divisor;
        int maximum;
    };
    // hand-derived: divisor = ceil(total / (2^31 - 1)), maximum = floor(total / divisor)
    const Case cases[] = {
        {0, 1, 0},
        {999, 1, 999},
        {2147483647, 1, 2147483647},
        {2147483648, 2, 1073741824},
        {999999LL * 2148, 2, 1073998926},     // cumulative of 2,149 studies, B = 999,999
        {999999LL * 100001, 47, 2127678723},  // jackknife of 100,000 studies, B = 999,999
    };
    for (const Case& c : cases) {
        const ProgressScale s = progress_scale(c.total);
        EXPECT_EQ(s.divisor, c.divisor) << c.total;
        EXPECT_EQ(s.maximum, c.maximum) << c.total;
    }
}

struct RecordingSink : ProgressSink {
    int maximum = -1, finishes = 0;
    std::vector<int> values;
    bool stop_at_start = false;
    void start(const std::string&, const std::string&, int m) override {
        maximum = m;
        if (stop_at_start) throw std::runtime_error("stopped at start");
    }
    void advance(int v) override { values.push_back(v); }
    void finish() override { ++finishes; }
};

TEST(AnalysisProgress, scaled_counter_moves_once_per_divisor_steps) {
    // 10 steps on a sink that counts to 4: divisor 3, maximum 3, moves after steps 3, 6 and 9
    RecordingSink sink;
    ProgressCounter counter(&sink, 4);
    counter.start("t", "l", 10);
    for (int i = 0; i < 10; ++i) counter.step();
    counter.finish();
    EXPECT_EQ(sink.maximum, 3);
    EXPECT_EQ(sink.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(counter.value(), 10);
    EXPECT_EQ(sink.finishes, 1);
}

TEST(AnalysisProgress, bootstrap_totals_of_many_studies_do_not_overflow) {
    // B = 999,999 with 2,148 or more studies passes 2^31 replicates. The sink stops each run as it
    // starts, so only the maximum it was given is seen.
    std::vector<testing::StudyRow> rows;
    for (int i = 0; i < 2149; ++i)
        rows.push_back({"s" + std::to_string(i), 0.1 * (i % 7), 0.05 + 0.01 * (i % 3), static_cast<long long>(i)});
    auto data = testing::study_table(rows);
    RecordingSink sink;
    sink.stop_at_start = true;

    MetaAnalysisOptions cumulative = testing::options_for(*data, CUMULATIVE_MA);
    cumulative.bootstrap_mean = 999999;
    EXPECT_THROW(cumulative_meta_analysis(*data, cumulative, {0.05, IntervalDistribution::normal, &sink, 1}),
                 std::runtime_error);
    EXPECT_EQ(sink.maximum, 1073998926);  // 999,999 x 2,148 steps, two per bar unit

    MetaAnalysisOptions jackknife = testing::options_for(*data, JACKKNIFE);
    jackknife.bootstrap_mean = 999999;
    EXPECT_THROW(jackknife_meta_analysis(*data, jackknife, {0.05, IntervalDistribution::normal, &sink, 1}),
                 std::runtime_error);
    EXPECT_EQ(sink.maximum, 1074998925);  // 999,999 x 2,150 steps, two per bar unit
}

}  // namespace
}  // namespace vantric
