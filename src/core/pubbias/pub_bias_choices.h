#pragma once
// The values of the publication-bias tests' own choices: trim and fill's estimator of the missing
// studies, the rank correlation's method and the funnel plot's vertical axis. One table per
// choice names every value as the command line (and the JSON) writes it, as the dialog's radio
// button shows it and as the report prints it, and says which value a new record holds. The
// dialogs, the command line, its help, the reports and the charts all read these tables.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vantric {

// Duval and Tweedie's estimators of the number of missing studies.
enum class TrimFillEstimator { R0, L0, Q0 };
// The rank correlation's statistic: Kendall's tau-b or Spearman's rho.
enum class RankCorrelationMethod { kendall_tau, spearman_rho };
// What the funnel plot's vertical axis shows for each study.
enum class FunnelAxis { sample_size, variance, inverse_variance, standard_error, precision };

// How one value is named. Not a template, so that code choosing among any table's values by
// position (a dialog's radio buttons, the command line) can hold them alike.
struct ChoiceText {
    std::string_view name;         // the command line's and the JSON's: "R0", "tau", "standard-error"
    std::string_view button;       // the dialog's radio button: a text key, or a fixed text
    bool button_looked_up = true;  // false: `button` is shown as it stands, in every language
    std::string_view report;       // the report's (HTML) or the chart's text: "R<sub>0</sub>", "standard error"
    std::string_view citation{};   // the key the report of choices cites for this value, if any
};

template <class Value>
struct ChoiceValue : ChoiceText {
    Value value;
};

template <class Value, std::size_t N>
struct ChoiceTable {
    std::array<ChoiceValue<Value>, N> values;  // in the dialog's order
    Value default_value;                       // what a new record holds (the dialog's preset)

    static constexpr std::size_t size() { return N; }
    constexpr std::size_t index(Value value) const {
        for (std::size_t i = 0; i < N; ++i)
            if (values[i].value == value) return i;
        return N;
    }
    constexpr const ChoiceValue<Value>& operator[](Value value) const { return values[index(value)]; }
    constexpr std::optional<Value> from_name(std::string_view name) const {
        for (const ChoiceValue<Value>& v : values)
            if (v.name == name) return v.value;
        return std::nullopt;
    }
};

template <class Value>
constexpr ChoiceValue<Value> choice_value(Value value, std::string_view name, std::string_view button,
                                          bool button_looked_up, std::string_view report,
                                          std::string_view citation = {}) {
    ChoiceValue<Value> v{};
    v.name = name;
    v.button = button;
    v.button_looked_up = button_looked_up;
    v.report = report;
    v.citation = citation;
    v.value = value;
    return v;
}

// The estimators' names are the published ones in every language.
inline constexpr ChoiceTable<TrimFillEstimator, 3> TRIM_FILL_ESTIMATORS{
    {{
        choice_value(TrimFillEstimator::R0, "R0", "R0", false, "R<sub>0</sub>"),
        choice_value(TrimFillEstimator::L0, "L0", "L0", false, "L<sub>0</sub>"),
        choice_value(TrimFillEstimator::Q0, "Q0", "Q0", false, "Q<sub>0</sub>"),
    }},
    TrimFillEstimator::L0};

// So are the statistics' names, with their Greek letters.
inline constexpr ChoiceTable<RankCorrelationMethod, 2> RANK_CORRELATION_METHODS{
    {{
        choice_value(RankCorrelationMethod::kendall_tau, "tau", "Kendall's \u03c4", false, "Kendall's &tau;",
                     "Kendall_1938"),
        choice_value(RankCorrelationMethod::spearman_rho, "rho", "Spearman's \u03c1", false, "Spearman's &rho;",
                     "Spearman_1904"),
    }},
    RankCorrelationMethod::kendall_tau};

// The report text is the chart's vertical-axis title.
inline constexpr ChoiceTable<FunnelAxis, 5> FUNNEL_AXES{
    {{
        choice_value(FunnelAxis::sample_size, "sample-size", "Sample Size", true, "sample size"),
        choice_value(FunnelAxis::variance, "variance", "Variance", true, "variance"),
        choice_value(FunnelAxis::inverse_variance, "inverse-variance", "Inverse Variance", true, "inverse variance"),
        choice_value(FunnelAxis::standard_error, "standard-error", "Standard Error", true, "standard error"),
        choice_value(FunnelAxis::precision, "precision", "Precision", true, "precision"),
    }},
    FunnelAxis::standard_error};

}  // namespace vantric
