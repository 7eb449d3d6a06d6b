// A run's texts come from its run context: the language and the warning sink travel with the run,
// and no thread's setting reaches another thread or a run that names its own. There is only the
// English table, so a run "in Klingon" shows itself by the keys it prints and by the missing-text
// warnings, naming the language, that reach its sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "analysis_test_data.h"
#include "core/analysis/basic.h"
#include "core/analysis/grouped.h"
#include "core/analysis/model_report.h"
#include "core/analysis/regression.h"
#include "core/charts/draw_plots.h"
#include "core/effects/effect_calculations.h"
#include "core/pubbias/pub_bias.h"
#include "core/text/text.h"
#include "pubbias_test_data.h"

namespace vantric {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::StartsWith;

struct CollectedWarnings final : WarningSink {
    std::vector<std::string> lines;
    void warning(std::string_view text) override { lines.emplace_back(text); }
};

// Runs `body` on a thread of its own, as a caller on another thread than the window's would.
void on_new_thread(const std::function<void()>& body) {
    std::thread(body).join();
}

const std::string KLINGON_MISSING = "(Internal Warning) Klingon Dictionary Missing Text: ";

// tests/data/README.md (cli_pub_bias.txt): without random effects the six studies' Q0 estimate is
// undefined, a message whose key is an identifier.
std::unique_ptr<VantricData> six_studies() {
    return testing::pub_bias_table({0.1, 0.3, 0.5, 0.9, 1.5, 2.2}, {0.1, 0.2, 0.1, 0.3, 0.5, 0.6});
}

TEST(RunText, ThreadLanguageBelongsToItsThread) {
    std::string inside, fresh;
    on_new_thread([&] {
        set_thread_language("Klingon");
        inside = current_language();
    });
    EXPECT_EQ(inside, "Klingon");
    EXPECT_EQ(current_language(), "English");  // what another thread set never reaches this one
    {
        ScopedLanguage here("Klingon");
        on_new_thread([&] { fresh = current_language(); });
    }
    EXPECT_EQ(fresh, "English");  // nor does this thread's reach a new one
}

TEST(RunText, ReportIsInItsSettingsLanguageWhateverTheThreadReads) {
    const auto data = six_studies();
    PubBiasOptions o = testing::pub_bias_options(*data, TRIM_FILL);
    o.k_estimator = TrimFillEstimator::Q0;
    const PubBiasResult result = do_pub_bias(*data, o);
    ASSERT_TRUE(result.output()->has(PubBiasMessage::trim_fill_q0_undefined));
    CollectedWarnings warnings;
    std::string klingon, english, language_after;
    on_new_thread([&] {
        klingon = testing::joined(report(result, ReportSettings{4, "Klingon", &warnings}));
        language_after = current_language();
        // The settings' language (by default English) wins over the thread's own.
        set_thread_language("Klingon");
        english = testing::joined(report(result, ReportSettings{4}));
    });
    EXPECT_NE(klingon.find("trim_fill_q0_undefined"), std::string::npos) << klingon;
    EXPECT_NE(english.find("The Q0 estimator is undefined"), std::string::npos) << english;
    EXPECT_EQ(english.find("trim_fill_q0_undefined"), std::string::npos) << english;
    EXPECT_EQ(language_after, "English");  // restored after the report
    EXPECT_THAT(warnings.lines, Contains(KLINGON_MISSING + "trim_fill_q0_undefined"));
    EXPECT_THAT(warnings.lines, Contains(KLINGON_MISSING + "Publication Bias"));  // the heading too
    EXPECT_THAT(warnings.lines, Each(StartsWith(KLINGON_MISSING)));
}

// Every report view writes in its settings' language: one view of each report file.
TEST(RunText, EveryReportViewTakesTheSettingsLanguage) {
    // Groups A, A, B, B in the third column, which is also the regression's predictor 1 .. 4.
    auto groups = testing::study_table({{"a", 0.1, 0.04, CellContent{std::string("A")}},
                                        {"b", 0.5, 0.04, CellContent{std::string("A")}},
                                        {"c", 0.9, 0.04, CellContent{std::string("B")}},
                                        {"d", 0.3, 0.04, CellContent{std::string("B")}}});
    auto models = testing::study_table({{"a", 0.1, 0.04, CellContent{1.0}},
                                        {"b", 0.5, 0.04, CellContent{2.0}},
                                        {"c", 0.9, 0.04, CellContent{3.0}},
                                        {"d", 0.3, 0.04, CellContent{4.0}}});
    MetaAnalysisOptions grouped = testing::options_for(*groups, GROUPED_MA);
    grouped.groups = groups->col(2);
    MetaAnalysisOptions regression = testing::options_for(*models, REGRESSION_MA);
    regression.independent_variable = models->col(2);
    const auto pub_bias_data = six_studies();

    const SimpleMetaAnalysisResult basic_result =
        simple_meta_analysis(*groups, testing::options_for(*groups, SIMPLE_MA));
    const GroupedMetaAnalysisResult grouped_result = grouped_meta_analysis(*groups, grouped);
    const RegressionMetaAnalysisResult regression_result = regression_meta_analysis(*models, regression);
    const TrimAndFillResult trim_fill =
        trim_and_fill_analysis(*pub_bias_data, testing::pub_bias_options(*pub_bias_data, TRIM_FILL));
    const EffectCalculationResult effects;
    struct Case {
        const char* view;
        std::function<void(const ReportSettings&)> write;
    };
    const std::vector<Case> cases{
        {"basic", [&](const ReportSettings& s) { report(basic_result, s); }},
        {"grouped", [&](const ReportSettings& s) { report(grouped_result, s); }},
        {"regression", [&](const ReportSettings& s) { report(regression_result, s); }},
        {"trim and fill", [&](const ReportSettings& s) { report(trim_fill, s); }},
        {"effect sizes", [&](const ReportSettings& s) { report(effects, s); }},
    };
    for (const Case& c : cases) {
        CollectedWarnings warnings;
        on_new_thread([&] { c.write(ReportSettings{4, "Klingon", &warnings}); });
        EXPECT_FALSE(warnings.lines.empty()) << c.view;
        EXPECT_THAT(warnings.lines, Each(StartsWith(KLINGON_MISSING))) << c.view;
    }
}

// The engines label their records in the run's language and warn its sink; a run without a sink
// of its own warns the calling thread's.
TEST(RunText, EnginesWriteInTheRunsLanguageToTheRunsSink) {
    const auto data = six_studies();
    const PubBiasOptions o = testing::pub_bias_options(*data, TRIM_FILL);
    CollectedWarnings run_sink, thread_sink;
    const ScopedWarningSink scoped(&thread_sink);
    AnalysisRun run;
    run.language = "Klingon";
    run.warnings = &run_sink;
    do_pub_bias(*data, o, run);
    EXPECT_THAT(run_sink.lines, Contains(KLINGON_MISSING + "Original Mean"));
    EXPECT_TRUE(thread_sink.lines.empty());
    EXPECT_EQ(current_language(), "English");

    run.warnings = nullptr;
    do_pub_bias(*data, o, run);
    EXPECT_THAT(thread_sink.lines, Contains(KLINGON_MISSING + "Original Mean"));

    CollectedWarnings draw_sink;
    draw_normal_quantile_plot(*data, data->col(0), data->col(1), 0.05, RunText{"Klingon", &draw_sink});
    EXPECT_THAT(draw_sink.lines, Contains(KLINGON_MISSING + "Normal Quantile"));
}

}  // namespace
}  // namespace vantric
