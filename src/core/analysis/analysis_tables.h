#pragma once
// The records behind an analysis report's tables, in report order, as the JSON view lists them.
// Each result type has its `json_tables` beside its JSON view.

#include <optional>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/analysis/failsafe.h"
#include "core/stats/result_records.h"

namespace vantric {

struct AnalysisTables {
    const mean_data_tuple* global = nullptr;
    std::optional<double> pooled_var;
    std::vector<const mean_data_tuple*> means;
    std::vector<const heterogeneity_test_tuple*> heterogeneity;
    const model_f_values* model_f = nullptr;  // the model's F test, under Knapp-Hartung
    std::vector<const i2_values*> i2;
    const FailsafeResult* failsafe = nullptr;
    std::vector<const predictor_test_tuple*> predictors;
    // Under random effects: the rows beside the heterogeneity tables with weights 1 / v, in
    // report order, and the I² of those that have one.
    std::vector<const FixedWeightsRow*> fixed_weights;
    // The result writes its own "i2" key (an object of its terms) in place of the list of rows.
    bool own_i2 = false;

    void add_fixed_weights(const FixedWeightsTable& rows) {
        for (const FixedWeightsRow& r : rows) fixed_weights.push_back(&r);
    }
};

struct SimpleMetaAnalysisResult;
struct JackknifeMetaAnalysisResult;
struct CumulativeMetaAnalysisResult;
struct RegressionMetaAnalysisResult;
struct ComplexMetaAnalysisResult;
struct PhylogeneticMetaAnalysisResult;
struct GroupedMetaAnalysisResult;
struct NestedMetaAnalysisResult;
struct MultilevelMetaAnalysisResult;

AnalysisTables json_tables(const SimpleMetaAnalysisResult& result);
AnalysisTables json_tables(const JackknifeMetaAnalysisResult& result);
AnalysisTables json_tables(const CumulativeMetaAnalysisResult& result);
AnalysisTables json_tables(const RegressionMetaAnalysisResult& result);
AnalysisTables json_tables(const ComplexMetaAnalysisResult& result);
AnalysisTables json_tables(const PhylogeneticMetaAnalysisResult& result);
AnalysisTables json_tables(const GroupedMetaAnalysisResult& result);
AnalysisTables json_tables(const NestedMetaAnalysisResult& result);

}  // namespace vantric
