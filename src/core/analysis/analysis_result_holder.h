#pragma once
// Whichever analysis ran, held without the dispatcher listing every result type: the holder keeps
// the result and reaches its two views (`report(result, settings)` and `json_tables(result)`,
// found beside the result type) through one small interface. A result whose JSON has keys of its
// own beyond the shared tables also declares `write_json_extras(JsonWriter&, const Result&)`.

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/analysis/analysis_tables.h"
#include "core/report/json_writer.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

class AnalysisResultHolder {
public:
    AnalysisResultHolder() = default;

    // `Result` derives from AnalysisOutput; `report(const Result&, const ReportSettings&)` and
    // `json_tables(const Result&)` must be declared where this is called.
    template <class Result>
    static AnalysisResultHolder hold(Result result) {
        static_assert(std::is_base_of_v<AnalysisOutput, Result>);
        AnalysisResultHolder holder;
        holder.impl_ = std::make_unique<Model<Result>>(std::move(result));
        return holder;
    }

    explicit operator bool() const { return impl_ != nullptr; }
    // The analysis's shared fields; null when no analysis ran.
    const AnalysisOutput* output() const { return impl_ ? &impl_->shared() : nullptr; }
    AnalysisOutput* output() { return impl_ ? &impl_->shared() : nullptr; }
    // The result as its own type; null when another analysis (or none) ran.
    template <class Result>
    const Result* get() const {
        const auto* model = dynamic_cast<const Model<Result>*>(impl_.get());
        return model ? &model->value : nullptr;
    }
    // The analysis's own report blocks (empty when none ran).
    std::vector<OutputBlock> report_blocks(const ReportSettings& settings) const {
        return impl_ ? impl_->blocks(settings) : std::vector<OutputBlock>{};
    }
    AnalysisTables tables() const { return impl_ ? impl_->tables() : AnalysisTables{}; }
    // The result's own JSON keys, if it has any.
    void write_extra_keys(JsonWriter& json) const {
        if (impl_) impl_->json_extras(json);
    }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual AnalysisOutput& shared() = 0;
        virtual std::vector<OutputBlock> blocks(const ReportSettings& settings) const = 0;
        virtual AnalysisTables tables() const = 0;
        virtual void json_extras(JsonWriter& json) const = 0;
    };
    template <class Result>
    struct Model final : Concept {
        explicit Model(Result r) : value(std::move(r)) {}
        AnalysisOutput& shared() override { return value; }
        std::vector<OutputBlock> blocks(const ReportSettings& settings) const override {
            return report(value, settings);
        }
        AnalysisTables tables() const override { return json_tables(value); }
        void json_extras(JsonWriter& json) const override {
            if constexpr (requires { write_json_extras(json, value); }) write_json_extras(json, value);
        }
        Result value;
    };
    std::unique_ptr<Concept> impl_;
};

}  // namespace vantric
