#include "core/analysis/cumulative.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include <Eigen/Core>

#include "core/analysis/between_study.h"
#include "core/analysis/forest_chart.h"
#include "core/analysis/resampling.h"
#include "core/analysis/study_data.h"
#include "core/analysis/study_summary.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

bool is_text(const CellContent& c) {
    return std::holds_alternative<std::string>(c);
}

double as_double(const CellContent& c) {
    if (const auto* i = std::get_if<long long>(&c)) return static_cast<double>(*i);
    return std::get<double>(c);
}

// Fenwick tree over the studies' ranks by effect: running weights and counts of the studies that
// have joined, so each step's weighted median costs a logarithmic search instead of a sort.
class JoinedStudies {
public:
    explicit JoinedStudies(std::size_t n) : weight_(n + 1, 0.0), count_(n + 1, 0), size_(n) {
        while (top_ * 2 <= n) top_ *= 2;
    }
    void add(std::size_t rank, double w) {
        for (std::size_t i = rank + 1; i <= size_; i += i & (~i + 1)) {
            weight_[i] += w;
            count_[i] += 1;
        }
    }
    double total() const { return prefix_weight(size_); }
    // Smallest rank whose running weight reaches half of `total` in the weighted median's sense
    // (ranks with nothing joined add 0).
    std::size_t first_reaching_half(double total) const {
        std::size_t pos = 0;
        double acc = 0.0;
        for (std::size_t step = top_; step > 0; step /= 2) {
            if (pos + step <= size_ && !weight_reaches_half(acc + weight_[pos + step], total)) {
                pos += step;
                acc += weight_[pos];
            }
        }
        return std::min(pos, size_ - 1);
    }
    double prefix_weight(std::size_t end) const {  // ranks [0, end)
        double s = 0.0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) s += weight_[i];
        return s;
    }
    std::size_t prefix_count(std::size_t end) const {
        std::size_t c = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) c += count_[i];
        return c;
    }
    // Rank of the (c+1)-th joined study in effect order.
    std::size_t nth(std::size_t c) const {
        std::size_t pos = 0, acc = 0;
        for (std::size_t step = top_; step > 0; step /= 2) {
            if (pos + step <= size_ && acc + count_[pos + step] <= c) {
                pos += step;
                acc += count_[pos];
            }
        }
        return pos;
    }

private:
    std::vector<double> weight_;
    std::vector<std::size_t> count_;
    std::size_t size_;
    std::size_t top_ = 1;
};

// Random-effects mean, its variance and Q over the first `count` studies, weights 1/(v + tau2).
// Each step of a random-effects run re-weights every joined study, so these passes are the whole
// cost of a large run. Eigen's packet operations divide two weights at a time and keep several
// independent partial sums; the weights go to the caller's buffer `w` (no allocation per step)
// so the divisions are done once. Q is summed about the finished mean rather than taken as a
// difference of large sums, which would cancel.
struct RandomStep {
    double mean = 0.0;
    double var = 0.0;
    double q = 0.0;
};

RandomStep random_effects_step(const double* e, const double* v, double* w, std::size_t count, double tau2) {
    const auto n = static_cast<Eigen::Index>(count);
    const Eigen::Map<const Eigen::ArrayXd> effects(e, n);
    Eigen::Map<Eigen::ArrayXd> weights(w, n);
    weights = (Eigen::Map<const Eigen::ArrayXd>(v, n) + tau2).inverse();
    const double total_w = weights.sum();
    RandomStep step;
    step.mean = (weights * effects).sum() / total_w;
    step.var = 1.0 / total_w;
    step.q = (weights * (effects - step.mean).square()).sum();
    return step;
}

}  // namespace

bool order_value_less(const CellContent& a, const CellContent& b) {
    if (is_text(a) != is_text(b)) return !is_text(a);
    if (is_text(a)) return std::get<std::string>(a) < std::get<std::string>(b);
    const auto* ia = std::get_if<long long>(&a);
    const auto* ib = std::get_if<long long>(&b);
    if (ia && ib) return *ia < *ib;
    return as_double(a) < as_double(b);
}

bool order_value_equal(const CellContent& a, const CellContent& b) {
    return !order_value_less(a, b) && !order_value_less(b, a);
}

CumulativeMetaAnalysisResult cumulative_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                      const AnalysisRun& run) {
    CumulativeMetaAnalysisResult result;
    set_run_choices(result, options, run);
    if (!options.cumulative_order) {
        // Without an order there is nothing to accumulate along; say so instead of guessing one.
        result.stop(AnalysisMessage::cumulative_no_order);
        return result;
    }
    StudyData studies = read_study_data(data, options.effect_data, options.effect_vars, options.cumulative_order);
    if (!open_study_result(result, studies)) return result;
    const int n = result.n;

    const bool norm_ci = run.interval == IntervalDistribution::normal;
    const auto count = static_cast<std::size_t>(n);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const CellContent& oa = studies.order[a];
        const CellContent& ob = studies.order[b];
        if (!order_value_equal(oa, ob)) return order_value_less(oa, ob);
        if (studies.e[a] != studies.e[b]) return studies.e[a] < studies.e[b];
        return studies.v[a] < studies.v[b];
    });
    const bool has_text = std::any_of(studies.order.begin(), studies.order.end(), is_text);
    const bool has_number = !std::all_of(studies.order.begin(), studies.order.end(), is_text);
    // A number and a text have no natural order; put numbers first and say so.
    if (has_text && has_number) result.messages.push_back(AnalysisMessage::cumulative_mixed_order);
    std::vector<double> e(count), v(count);
    for (std::size_t k = 0; k < count; ++k) {
        e[k] = studies.e[order[k]];
        v[k] = studies.v[order[k]];
    }

    // Effect ranks for the running weighted median, ties by weight as the median's own sort.
    std::vector<std::size_t> by_effect(count), rank(count);
    std::iota(by_effect.begin(), by_effect.end(), std::size_t{0});
    std::sort(by_effect.begin(), by_effect.end(),
              [&](std::size_t a, std::size_t b) { return e[a] != e[b] ? e[a] < e[b] : v[a] > v[b]; });
    std::vector<double> effect_at_rank(count);
    for (std::size_t r = 0; r < count; ++r) {
        rank[by_effect[r]] = r;
        effect_at_rank[r] = e[by_effect[r]];
    }

    const std::optional<int> boot = options.bootstrap_mean;
    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    BootstrapWorkspace workspace;
    if (boot) start_bootstrap_progress(counter, *boot, n - 1);  // steps 2 to n

    // A large random-effects run spends its time re-weighting every prefix; with bootstrap the
    // replicates already report progress.
    const bool step_progress =
        options.random_effects && !boot && run.progress != nullptr && n >= STEP_PROGRESS_MIN_STUDIES;
    if (step_progress)
        counter.start(get_text("Cumulative Meta-Analysis"), get_text("Conducting Cumulative Analysis"), n - 1);
    std::vector<double> random_w(options.random_effects ? count : 0);
    const RandomEffectsModel model = random_effects_model(options);

    JoinedStudies joined(count);
    // Weighted running mean and sum of squares (West's update), so each step adds one study.
    double sum_w = 0.0, sum_w2 = 0.0, sum_ew = 0.0, sum_v = 0.0, mean = 0.0, ss = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double w = 1.0 / v[k];
        const double old_mean = mean;
        sum_w += w;
        sum_w2 += w * w;
        sum_ew += w * e[k];
        sum_v += v[k];
        mean = old_mean + (w / sum_w) * (e[k] - old_mean);
        ss += w * (e[k] - old_mean) * (e[k] - mean);
        joined.add(rank[k], w);
        if (k == 0) continue;

        const int studies_in = static_cast<int>(k) + 1;
        StudySummary s;
        s.n = studies_in;
        s.df = studies_in - 1;
        s.avg_var = sum_v / studies_in;
        // Rounding can leave ss a hair below 0; an overflowed one stays NaN rather than becoming 0.
        s.fixed = {sum_ew / sum_w, 1.0 / sum_w, std::isnan(ss) ? ss : std::max(0.0, ss), sum_w, sum_w2, sum_ew};
        s.pooled_var = pooled_var_no_structure(s.fixed.q, sum_w, sum_w2, s.df);
        s.mean = s.fixed.mean;
        s.var = s.fixed.var;
        s.q = s.fixed.q;
        // Another estimator: the step's own estimate from its own studies.
        if (model.other_estimator() && std::isfinite(s.pooled_var)) {
            const ChosenTau2 chosen = chosen_tau2(model, s.pooled_var, std::span<const double>(e.data(), k + 1),
                                                  std::span<const double>(v.data(), k + 1));
            s.pooled_var = chosen.tau2;
            s.tau2_converged = chosen.converged;
            if (!chosen.converged && !result.has(AnalysisMessage::tau2_not_converged))
                result.messages.push_back(AnalysisMessage::tau2_not_converged);
        }
        // With no between-study variance the random-effects weights are the fixed ones, and the
        // running sums above already hold the step; otherwise every weight changes.
        if (options.random_effects && s.pooled_var > 0.0) {
            const RandomStep r = random_effects_step(e.data(), v.data(), random_w.data(), k + 1, s.pooled_var);
            s.mean = r.mean;
            s.var = r.var;
            s.q = r.q;
        }
        // The median keeps the fixed weights under either model.
        const double total = joined.total();
        const std::size_t stop = joined.first_reaching_half(total);
        s.median = effect_at_rank[stop];
        const std::size_t before = joined.prefix_count(stop + 1);
        if (weight_at_half(joined.prefix_weight(stop + 1), total) && before < count && before <= k)
            s.median = (effect_at_rank[stop] + effect_at_rank[joined.nth(before)]) / 2.0;
        if (!s.heterogeneity_defined() && !result.has(AnalysisMessage::heterogeneity_undefined))
            result.messages.push_back(AnalysisMessage::heterogeneity_undefined);
        s.p = q_probability(s.q, s.df);
        const MeanInterval interval =
            set_mean_interval(s.mean, s.var, s.q, s.n, run.alpha, norm_ci, model.knapp_hartung);
        s.var = interval.var;
        s.ci = interval.ci;
        if (k + 1 == count && heterogeneity_extras(options))
            set_tau2_summary(
                result,
                summarize_tau2(options, {s.pooled_var, s.tau2_converged}, std::span<const double>(e.data(), count),
                               std::span<const double>(v.data(), count), run.alpha, norm_ci, s.mean, s.var, s.df));

        BootstrapLimits limits;
        if (boot)
            limits = bootstrap_means(boot, std::span<const double>(e.data(), k + 1),
                                     std::span<const double>(v.data(), k + 1), s.mean, s.pooled_var,
                                     options.random_effects, run.alpha, rng, counter, workspace);
        std::string name = format_text(get_text("{} studies"), {studies_in});
        result.step_heterogeneity.push_back({name + " Qtotal", s.q, s.df, s.p, std::nullopt});
        if (options.random_effects)
            result.fixed_weights_steps.push_back(fixed_weights_row(name + " Qtotal", s.fixed.q, s.df, run.alpha));
        result.step_means.push_back({std::move(name), studies_in - 2, studies_in, s.mean, s.median, s.var, s.avg_var,
                                     s.ci.lower, s.ci.upper, limits.lower_bs_ci, limits.upper_bs_ci,
                                     limits.lower_bias_ci, limits.upper_bias_ci});
        if (step_progress) counter.step();
    }
    counter.finish();

    if (options.create_graph)
        result.chart =
            analysis_forest_chart("cumulative analysis", result.effect_label, result.step_means, run.alpha, boot,
                                  normal_mean_intervals(options, norm_ci), options.cumulative_order->label());
    return result;
}

}  // namespace vantric
