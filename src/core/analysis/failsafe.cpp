/*
 * Estimates how many unpublished studies with no effect it would take to overturn a result: until
 * the mean is no longer significant (Dovrin, Rosenthal) or until it shrinks to a given minimal
 * effect (Orwin). failsafe_numbers computes the numbers whose options are set, each option
 * carrying its alpha or minimal effect, and append_failsafe_blocks prints them. Negative solutions
 * mean no added study is needed and are reported as 0. A number that cannot be determined stays
 * empty and is printed as a note.
 */
#include "core/analysis/failsafe.h"

#include <cmath>
#include <cstddef>

#include "core/report/references.h"
#include "core/stats/distributions.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Bounds the searches below, which may swing between values instead of settling; when it is
// reached, the last estimate stands.
constexpr int MAX_ROUNDS = 1000;

// Nearest integer, halves to the even neighbour.
double round_even(double x) {
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(x);
}
double non_negative(double x) {
    // Written as `x > 0.0` so that NaN also ends up as 0.
    return x > 0.0 ? x : 0.0;
}

// Two-tailed critical values enter only squared, so the sign of the lower quantile is irrelevant.
double z_crit(double alpha) {
    return normal_quantile(alpha / 2.0);
}
double t_crit(double alpha, double df) {
    return t_quantile(alpha / 2.0, df);
}

const char* const LABEL_NORMAL = "Fail-safe n (normal distribution) = ";
const char* const LABEL_ONE_STUDY = "Fail-safe n (t distribution, 1 study of n \u00d7 avg weight) = ";
const char* const LABEL_N_STUDIES = "Fail-safe n (t distribution, n studies of avg weight) = ";
const std::string LABEL_FAILSAFE_N = "Fail-safe n = ";

// Σ e r and Σ r with random-effects weights r = 1 / (v + tau2).
struct RandomSums {
    double sum_er = 0.0;
    double sum_r = 0.0;
};
RandomSums random_sums(std::span<const double> e, std::span<const double> v, double tau2) {
    RandomSums s;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double r = 1.0 / (v[i] + tau2);
        s.sum_er += e[i] * r;
        s.sum_r += r;
    }
    return s;
}

// One added study of weight k: the k that makes the random-effects mean just significant.
double k_for(const RandomSums& s, double t) {
    // A null study of weight k leaves Σ e r alone and raises Σ r to Σ r + k, so the squared test
    // statistic is (Σ e r)² / (Σ r + k). Setting that to t² and solving for k gives this line.
    // With Σ e r = 20, Σ r = 50 and t = 2, k = 400 / 4 - 50 = 50. A negative k means the mean is
    // not significant to begin with.
    return s.sum_er * s.sum_er / (t * t) - s.sum_r;
}

// Σ w (e - c)² with fixed weights.
double q_about(std::span<const double> e, std::span<const double> v, double c) {
    // `c` need not be the mean of these studies: the callers pass the mean after null studies have
    // pulled it towards 0.
    double q = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double d = e[i] - c;
        q += d * d / v[i];
    }
    return q;
}

}  // namespace

DovrinFixedNumbers dovrin_failsafe_fixed(int n, double sum_ew, double sum_w, double alpha) {
    // The bracket is the total null weight that can be added; dividing by the average weight sum_w
    // / n turns it into a number of studies. With n = 10, sum_ew = 40, sum_w = 100 and c = 2 that
    // is (400 - 100) / 10 = 30.
    const auto k = [&](double c) { return (n / sum_w) * (sum_ew * sum_ew / (c * c) - sum_w); };
    DovrinFixedNumbers out;
    out.k_norm = non_negative(k(z_crit(alpha)));
    // One added study makes n + 1 in all, hence n degrees of freedom.
    out.k_1 = non_negative(k(t_crit(alpha, n)));
    double k_star = 1.0;
    double df = n - 1.0;
    // The critical value depends on the number of added studies, which is what is sought, so the
    // two are updated in turn. `df + 1 - n` is the count the last quantile was based on; the
    // search ends once the new count rounds to it. At the start it is 0 against a k_star of 1, so
    // the first round is entered. With n = 10 that round uses df = 10, and if it gives 30, the
    // next one uses df = 39.
    for (int round = 0; round < MAX_ROUNDS && round_even(k_star) != round_even(df + 1.0 - n); ++round) {
        df = n + k_star - 1.0;
        k_star = k(t_crit(alpha, df));
        // A negative estimate ends the search before a quantile with df <= 0 is asked for.
        if (k_star < 0.0) break;
    }
    out.k_star = non_negative(k_star);
    return out;
}

DovrinRandomNumbers dovrin_failsafe_random(std::span<const double> e, std::span<const double> v, double alpha) {
    DovrinRandomNumbers out;
    const int n = static_cast<int>(e.size());
    if (n < 2) return out;
    std::vector<double> w(e.size());
    for (std::size_t i = 0; i < e.size(); ++i) w[i] = 1.0 / v[i];
    const MeanEffectVarQ fixed = mean_effect_var_and_q(e, w);
    const double tau2 = pooled_var_no_structure(fixed.q, fixed.sum_w, fixed.sum_w2, n - 1);
    // Written as a negation so that a NaN estimate returns here too. The caller then reports a
    // text instead of numbers.
    if (!(tau2 > 0.0)) return out;
    out.pooled_var_positive = true;
    const double sw = fixed.sum_w;
    const double sw2 = fixed.sum_w2;
    const double swe = fixed.sum_ew;
    const double t_n = t_crit(alpha, n);

    // One added null study whose weight is k.
    {
        // The starting weight uses tau² of the real studies alone. Each round then adds the null
        // study, estimates tau² again and solves for a new weight, until the weight no longer
        // changes when rounded.
        double k = non_negative(k_for(random_sums(e, v, tau2), t_n));
        double tau2_new = 0.0;
        for (int round = 0; round < MAX_ROUNDS; ++round) {
            const double r_bar = swe / (sw + k);
            // The added study has effect 0, so its distance from the new mean is r_bar itself.
            const double q_r = q_about(e, v, r_bar) + k * r_bar * r_bar;
            // Moment estimate for n + 1 studies: Q less its n degrees of freedom, over Σw - Σw² /
            // Σw with k and k² included in the sums.
            tau2_new = (q_r - n) / (sw + k - (sw2 + k * k) / (sw + k));
            if (!(tau2_new > 0.0)) break;
            const double k_new = k_for(random_sums(e, v, tau2_new), t_n);
            // A negative weight is kept on purpose: it becomes 0 below, and the number still
            // counts as defined because tau2_new is positive.
            if (k_new < 0.0) {
                k = k_new;
                break;
            }
            if (round_even(k) == round_even(k_new)) break;
            k = k_new;
        }
        // Turns the weight into studies of average weight: k = 30 with sw = 100 and n = 10 gives
        // 3.
        out.k_1 = non_negative(k * n / sw);
        // If the added study removes the between-study variance, the search stopped early and k_1
        // must not be shown.
        out.k_1_defined = tau2_new > 0.0;
    }

    // j added null studies of the average weight Σw / n.
    {
        const double avg_w = sw / n;
        double k = non_negative(k_for(random_sums(e, v, tau2), t_n));
        double tau2_new = 0.0;
        for (int round = 0; round < MAX_ROUNDS; ++round) {
            const double r_bar = swe / (sw + k);
            // Whole studies are needed for the degrees of freedom and the sum of squared weights:
            // each of the j studies adds avg_w to Σw but avg_w² to Σw², so one study of weight k
            // would give a different tau².
            const double j = round_even(k * n / sw);
            const double q_r = q_about(e, v, r_bar) + j * avg_w * r_bar * r_bar;
            const double extra = j * avg_w * avg_w;
            tau2_new = (q_r - (n - 1.0 + j)) / (sw + k - (sw2 + extra) / (sw + k));
            if (!(tau2_new > 0.0)) break;
            const double k_new = k_for(random_sums(e, v, tau2_new), t_crit(alpha, n - 1.0 + j));
            if (k_new < 0.0) {
                k = k_new;
                break;
            }
            // Compares study counts, not weights: once j repeats, the degrees of freedom would
            // repeat as well.
            if (j == round_even(k_new * n / sw)) break;
            k = k_new;
        }
        out.k_star = non_negative(k * n / sw);
        out.k_star_defined = tau2_new > 0.0;
    }
    return out;
}

double rosenthal_failsafe(std::span<const double> e, std::span<const double> v, double alpha) {
    double z_sum = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) z_sum += e[i] / std::sqrt(v[i]);
    const double z = z_crit(alpha);
    // Adding n null studies to the N real ones leaves the sum of z values alone, so the combined z
    // is z_sum / sqrt(N + n); this solves for n at the critical value. With 10 studies, z_sum =
    // 19.6 and z = 1.96, n = 100 - 10 = 90.
    return non_negative(z_sum * z_sum / (z * z) - static_cast<double>(e.size()));
}

std::optional<double> orwin_failsafe(int n, double mean, double minimal_effect) {
    if (minimal_effect == 0.0) return std::nullopt;
    // Solves n * mean / (n + k) = minimal_effect for k: 10 studies with mean 0.5 and a minimal
    // effect of 0.1 need 40. The minimal effect must have the sign of the mean, otherwise k is
    // negative and becomes 0.
    const double k = n * (mean - minimal_effect) / minimal_effect;
    // A tiny minimal effect can overflow the division, and a NaN mean would pass through it;
    // neither has a usable number.
    if (!std::isfinite(k)) return std::nullopt;
    return non_negative(k);
}

std::vector<std::string> FailsafeResult::citations() const {
    std::vector<std::string> keys;
    if (dovrin) keys.push_back("Dovrin_2005");
    if (rosenthal) keys.push_back("Rosenthal_1979");
    if (orwin) keys.push_back("Orwin_1983");
    return keys;
}

// The arguments serve different methods: pooled_var enters only Rosenthal's number under random
// effects, sum_w and sum_ew only Dovrin's under fixed effects, and mean_e only Orwin's. Dovrin's
// random-effects numbers estimate tau² from the data themselves, so they do not follow the
// pooled_var passed in.
FailsafeResult failsafe_numbers(const MetaAnalysisOptions& options, std::span<const double> e_data,
                                std::span<const double> v_data, double mean_e, double pooled_var, double sum_w,
                                double sum_ew) {
    FailsafeResult result;
    const int n = static_cast<int>(e_data.size());
    if (options.dovrin_failsafe) {
        DovrinFailsafe d;
        d.alpha = *options.dovrin_failsafe;
        d.random_effects = options.random_effects;
        if (options.random_effects) {
            const DovrinRandomNumbers k = dovrin_failsafe_random(e_data, v_data, d.alpha);
            d.pooled_var_positive = k.pooled_var_positive;
            if (k.pooled_var_positive) {
                if (k.k_1_defined) d.t_one_study = k.k_1;
                if (k.k_star_defined) d.t_n_studies = k.k_star;
            }
        } else {
            const DovrinFixedNumbers k = dovrin_failsafe_fixed(n, sum_ew, sum_w, d.alpha);
            d.normal = k.k_norm;
            d.t_one_study = k.k_1;
            d.t_n_studies = k.k_star;
        }
        result.dovrin = d;
    }
    if (options.rosenthal_failsafe) {
        RosenthalFailsafe r;
        r.alpha = *options.rosenthal_failsafe;
        if (options.random_effects) {
            std::vector<double> v_star(v_data.begin(), v_data.end());
            // Widening each variance by the pooled one gives every study its random-effects z
            // value; the copy leaves the caller's data alone.
            for (double& x : v_star) x += pooled_var;
            r.n = rosenthal_failsafe(e_data, v_star, r.alpha);
        } else {
            r.n = rosenthal_failsafe(e_data, v_data, r.alpha);
        }
        result.rosenthal = r;
    }
    if (options.orwin_failsafe)
        result.orwin = OrwinFailsafe{*options.orwin_failsafe, orwin_failsafe(n, mean_e, *options.orwin_failsafe)};
    return result;
}

namespace {

void append_section(std::vector<OutputBlock>& blocks, const char* heading, const char* citation_key,
                    const std::string& parameter_label, double parameter, OutputBlock lines, int decimal_places) {
    blocks.push_back({"<h3>" + std::string(heading) + "</h3>"});
    blocks.push_back({format_text("\u2192 {}: ", {get_text("Citation")}) + get_citation(citation_key),
                      "\u2192 " + parameter_label + ": " + fixed_text(parameter, decimal_places)});
    blocks.push_back(std::move(lines));
}

}  // namespace

void append_failsafe_blocks(std::vector<OutputBlock>& blocks, const FailsafeResult& failsafe, int decimal_places) {
    const auto number = [&](const char* label, const std::optional<double>& value, std::string_view note_key) {
        return std::string(label) + (value ? fixed_text(*value, decimal_places) : get_text(note_key));
    };
    if (const auto& d = failsafe.dovrin) {
        OutputBlock lines;
        // The fixed-effects numbers are all set by failsafe_numbers, so they need no note key.
        if (!d->random_effects) {
            lines = {number(LABEL_NORMAL, d->normal, {}), number(LABEL_ONE_STUDY, d->t_one_study, {}),
                     number(LABEL_N_STUDIES, d->t_n_studies, {})};
        } else if (!d->pooled_var_positive) {
            lines = {get_text("dovrin_fs_rand")};
        } else {
            lines = {number(LABEL_ONE_STUDY, d->t_one_study, "dovrin_fs_added_studies_variance"),
                     number(LABEL_N_STUDIES, d->t_n_studies, "dovrin_fs_added_studies_variance")};
        }
        append_section(blocks, "Dovrin's Fail-safe Number", "Dovrin_2005", "alpha", d->alpha, std::move(lines),
                       decimal_places);
    }
    if (const auto& r = failsafe.rosenthal)
        append_section(blocks, "Rosenthal's Fail-safe Number", "Rosenthal_1979", "alpha", r->alpha,
                       {LABEL_FAILSAFE_N + fixed_text(r->n, decimal_places)}, decimal_places);
    if (const auto& o = failsafe.orwin)
        // A minimal effect of 0 leaves n (mean - m) / m undefined: say so instead of printing nan.
        append_section(blocks, "Orwin's Fail-safe Number", "Orwin_1983", "Minimal Effect Size", o->minimal_effect,
                       {number(LABEL_FAILSAFE_N.c_str(), o->n, "orwin_fs_zero")}, decimal_places);
}

}  // namespace vantric
