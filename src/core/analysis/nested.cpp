/*
 * Builds a tree of groups from the sorted studies and splits the total heterogeneity into one
 * between-groups Q per nesting level plus a residual within the innermost groups.
 * nested_meta_analysis drives it all: it sorts the studies, builds and checks the tree, then
 * copies effects, variances and weights into that sorted order, so that a group is just a range of
 * positions. GroupPass must then fill each group's mean, Q and weight sum before the level sums or
 * NestedLevelQ read them. The optional randomization test shuffles the effects against fixed
 * weights and group boundaries, so the tree itself is never rebuilt.
 */
#include "core/analysis/nested.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/analysis/forest_chart.h"
#include "core/analysis/study_summary.h"
#include "core/report/tables.h"
#include "core/stats/i2.h"
#include "core/stats/weighted_stats.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

// Counts by recursion, starting from 1 for the group itself: a top group with two childless
// children gives 3.
int NestedGroup::nested_count() const {
    int count = 1;
    for (const auto& child : children) count += child->nested_count();
    return count;
}

// Descends until it meets groups of the wanted level, handing each child this group's own mean as
// the parent mean. A group without children above that level adds zero Q and zero groups. The
// means and weight sums must already be set by GroupPass::run.
NestedGroup::LevelSum NestedGroup::qm(int level, double parent_mean) const {
    if (index == level) {
        const double d = mean - parent_mean;
        // With sum_w 4, mean 0.5 and parent mean 0.3 the term is 4 * 0.2 * 0.2 = 0.16.
        return {sum_w * d * d, 1};
    }
    LevelSum sum;
    for (const auto& child : children) {
        const LevelSum s = child->qm(level, mean);
        sum.q += s.q;
        sum.groups += s.groups;
    }
    return sum;
}

// Asks for one level only because a group's qw already contains the qw of its descendants; adding
// up several levels would count the same scatter more than once.
NestedGroup::LevelSum NestedGroup::qe(int level) const {
    if (index == level) return {qw, 1};
    LevelSum sum;
    for (const auto& child : children) {
        const LevelSum s = child->qe(level);
        sum.q += s.q;
        sum.groups += s.groups;
    }
    return sum;
}

void NestedGroup::structure_check(std::vector<StructureProblem>& problems,
                                  std::span<const std::string> level_labels) const {
    // Subgroups hold subsets of these studies, so they would all fail too; stopping here reports a
    // branch once, at its highest failing group.
    if (n() < 2) {
        problems.push_back(
            {StructureProblem::Kind::too_few_in_nested_group, name, level_labels[static_cast<std::size_t>(index)]});
        return;
    }
    for (const auto& child : children) child->structure_check(problems, level_labels);
}

// Works by recursion on ever narrower runs: names A A A B B give the runs [0, 3) and [3, 5), and
// each is then split by the next level's names. Every run holds at least one study, so every
// branch reaches the last level and all leaves sit at the same depth.
NestedGroups find_next_nested_level(int index, const NestedLayout& layout, const NestedGroup* parent) {
    NestedGroups groups;
    const GroupedStudies& studies = *layout.studies;
    const std::size_t begin = parent ? parent->begin : 0;
    const std::size_t end = parent ? parent->end : layout.order.size();
    // The arrangement is sorted by every level's name, so within the parent's run each name of
    // this level is one run, in sorted order.
    std::size_t i = begin;
    while (i < end) {
        // Equal names count as one group only while they are adjacent, so an order not sorted by
        // this level within the parent would split a group in two.
        const std::string& name = studies.name(layout.order[i], index);
        std::size_t j = i + 1;
        while (j < end && studies.name(layout.order[j], index) == name) ++j;
        // Each group is allocated on its own, so the parent pointers its children keep stay valid
        // when the unique_ptr moves into the vector and when that vector grows.
        auto group = std::make_unique<NestedGroup>();
        group->name = name;
        group->index = index;
        group->parent = parent;
        group->begin = i;
        group->end = j;
        group->includes_rows.assign(layout.order.begin() + static_cast<std::ptrdiff_t>(i),
                                    layout.order.begin() + static_cast<std::ptrdiff_t>(j));
        // The run's begin and end must be set before this call, since the children are searched
        // for only inside them.
        if (index + 1 < studies.levels) group->children = find_next_nested_level(index + 1, layout, group.get());
        groups.push_back(std::move(group));
        i = j;
    }
    return groups;
}

// The first two checks stop with a single message; the last one gathers the problems of every
// top-level branch, so the user sees them together. It expects `out.problems` to be empty on
// entry, because any entry already there also makes it return false.
bool check_data_for_nested(AnalysisOutput& out, int n, const NestedGroups& top_level,
                           std::span<const std::string> level_labels) {
    if (n < 2) {
        out.stop(AnalysisMessage::too_few_studies);
        return false;
    }
    if (top_level.size() < 2) {
        out.stop({StructureProblem::Kind::too_few_groups, {}, level_labels.empty() ? "" : level_labels[0]});
        return false;
    }
    for (const auto& group : top_level) group->structure_check(out.problems, level_labels);
    if (out.problems.empty()) return true;
    out.status = RunStatus::stopped;
    return false;
}

// Flattens the tree into a parent-first array so that a replicate needs no recursion. The weight
// sums are copied from the tree, so the group calculations must have run before. Only a view of
// `w` is kept: the weights must outlive this object and all its copies.
NestedLevelQ::NestedLevelQ(const NestedGroups& top_level, int levels, std::span<const double> w)
    : w_(w), levels_(levels) {
    const auto add = [&](const auto& self, const NestedGroup& g, int parent) -> void {
        // The index is taken before the push, so it is this node's own and can serve as the parent
        // index of its children.
        const int at = static_cast<int>(nodes_.size());
        nodes_.push_back({g.index, parent, g.begin, g.end, g.children.empty(), g.sum_w});
        for (const auto& child : g.children) self(self, *child, at);
    };
    for (const auto& g : top_level) add(add, *g, -1);
    // The top groups together cover each study exactly once, so their weight sums alone add up to
    // the total.
    for (const Node& node : nodes_)
        if (node.parent < 0) total_w_ += node.sum_w;
    sum_ew_.assign(nodes_.size(), 0.0);
}

// Weights belong to positions, not to effects: a permutation changes which effect meets which
// weight, while every group's weight sum stays as it was built. `qm` needs one entry per level.
// The call overwrites the workspace, so two threads must not share one object.
void NestedLevelQ::operator()(std::span<const double> e, std::span<double> qm) {
    const double* ed = e.data();
    const double* wd = w_.data();
    std::fill(sum_ew_.begin(), sum_ew_.end(), 0.0);
    // Children come after their parent, so walking backwards finishes every child's sum before
    // it is added to its parent's: each study is summed once, at its leaf.
    for (std::size_t k = nodes_.size(); k-- > 0;) {
        const Node& node = nodes_[k];
        if (node.leaf) {
            double s = 0.0;
            for (std::size_t i = node.begin; i < node.end; ++i) s += wd[i] * ed[i];
            sum_ew_[k] = s;
        }
        if (node.parent >= 0) sum_ew_[static_cast<std::size_t>(node.parent)] += sum_ew_[k];
    }
    // The top groups' parent is the grand mean of these very effects: with unequal weights it
    // changes with the arrangement, and the observed one would add W (mean - observed mean)^2
    // to every replicate's top-level Q.
    double total_ew = 0.0;
    // This has to wait for the backward pass, as a top group's sum is complete only once all its
    // descendants have been added.
    for (std::size_t k = 0; k < nodes_.size(); ++k)
        if (nodes_[k].parent < 0) total_ew += sum_ew_[k];
    const double grand_mean = total_ew / total_w_;
    std::fill(qm.begin(), qm.end(), 0.0);
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        const Node& node = nodes_[k];
        const double mean = sum_ew_[k] / node.sum_w;
        const double parent_mean = node.parent >= 0 ? sum_ew_[static_cast<std::size_t>(node.parent)] /
                                                          nodes_[static_cast<std::size_t>(node.parent)].sum_w
                                                    : grand_mean;
        const double d = mean - parent_mean;
        qm[static_cast<std::size_t>(node.level)] += node.sum_w * d * d;
    }
}

// The p-value counts of all levels come from the same permutations. The effects are shuffled
// across all studies, not within parent groups.
std::vector<RandomizationP> nested_randomization_test(int replicates, std::span<const double> effects,
                                                      std::span<const double> qm_obs, const NestedLevelQ& statistic,
                                                      Rng& rng, ProgressCounter& progress, double scale) {
    const std::size_t levels = qm_obs.size();
    std::vector<RandomizationP> outcome(levels);
    std::vector<double> reached(levels);
    for (std::size_t k = 0; k < levels; ++k) {
        outcome[k].replicates = replicates;
        // The threshold is lowered slightly so that an arrangement tied with the observed one
        // still counts when rounding leaves it a little smaller. The tolerance is taken from the
        // larger of `scale` and the level's own Q; the caller passes the total Q as `scale`.
        reached[k] = qm_obs[k] - resampling_tie_tolerance(std::max(scale, qm_obs[k]));
    }
    // Returns before anything is drawn, so the caller's generator is left untouched.
    if (replicates < 1) return outcome;
    // As in randomization_test: fixed blocks of replicates, each from the observed order with its
    // own stream, so the counts do not depend on the number of threads.
    const std::uint64_t base = rng.next();
    // Rounds up: 1000 replicates give (1000 + 255) / 256 = 4 blocks, the last one holding the
    // remaining 232.
    const std::int64_t blocks = (replicates + RESAMPLING_BLOCK - 1) / RESAMPLING_BLOCK;
    // The work is replicates times studies: 1000 replicates of 50 studies are 50,000 units, below
    // PARALLEL_MIN_WORK, so without a set thread limit the loop stays on the calling thread.
    const int workers =
        resampling_threads(static_cast<std::int64_t>(replicates) * static_cast<std::int64_t>(effects.size()), blocks);
    // Everything a thread writes to lives in its own Worker, so the loop needs no locks. All of it
    // is allocated before the threads start, because the loop body must not throw.
    struct Worker {
        NestedLevelQ statistic;
        std::vector<double> e, qm;
        std::vector<std::int64_t> counts;
    };
    std::vector<Worker> work;
    work.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w)
        work.push_back({statistic, std::vector<double>(effects.size()), std::vector<double>(levels),
                        std::vector<std::int64_t>(levels, 0)});
    progress.begin_loop();
    run_in_blocks(replicates, workers, progress, [&](std::int64_t block, std::int64_t first, std::int64_t last, int w) {
        Worker& me = work[static_cast<std::size_t>(w)];
        // The buffer still holds the last permutation of whichever block this worker ran before.
        // Without the reset, the results would depend on how the blocks were shared out.
        std::copy(effects.begin(), effects.end(), me.e.begin());
        Rng stream = Rng::stream(base, static_cast<std::uint64_t>(block));
        for (std::int64_t r = first; r < last; ++r) {
            stream.shuffle(me.e.begin(), me.e.end());
            me.statistic(me.e, me.qm);
            for (std::size_t k = 0; k < levels; ++k)
                if (me.qm[k] >= reached[k]) ++me.counts[k];
        }
    });
    // run_in_blocks joins its threads before it returns, so the counts can be read here directly.
    // Workers whose thread never started simply add zeros.
    for (const Worker& me : work)
        for (std::size_t k = 0; k < levels; ++k) outcome[k].count += me.counts[k];
    return outcome;
}

namespace {

// "  → → name" at level 2: the depth shown by arrows.
std::string display_name(const NestedGroup& g) {
    if (g.index == 0) return g.name;
    std::string name = "  ";
    for (int k = 0; k < g.index; ++k) name += "\u2192 ";
    return name + g.name;
}

// State shared by the walk over all groups. It only borrows the arrays, generator, counter,
// scratch buffers and output that its pointers and spans refer to, so those must outlive the walk.
// The members are filled by position where it is created, so their order matters.
struct GroupPass {
    std::span<const double> e, v, w;
    double alpha = 0.05;
    bool norm_ci = true;
    std::optional<int> boot;
    Rng* rng = nullptr;
    ProgressCounter* counter = nullptr;
    BootstrapWorkspace* workspace = nullptr;
    std::vector<std::pair<double, double>>* median_scratch = nullptr;
    group_ma_values* values = nullptr;
    // The plot row last used. "Global" takes row 0 and the first group row 2, which leaves row 1
    // blank.
    int order = 1;

    // Mean, Q and rows of `g` and then of its descendants, depth first.
    void run(NestedGroup& g) {
        // The run positions index the depth-first arrays directly; effects in any other order
        // would give a group the wrong studies.
        const std::size_t m = g.end - g.begin;
        const std::span<const double> eg = e.subspan(g.begin, m), vg = v.subspan(g.begin, m),
                                      wg = w.subspan(g.begin, m);
        const MeanEffectVarQ s = mean_effect_var_and_q(eg, wg);
        // These three fields are what qm, qe and NestedLevelQ read later.
        g.mean = s.mean;
        g.qw = s.q;
        g.sum_w = s.sum_w;
        // Top groups A and B with two children each get rows 2, 3, 4 and 6, 7, 8; row 5 is the gap
        // added after A's children.
        const int plot_order = ++order;
        const int n = g.n();
        const std::string name = display_name(g);
        // The group has at least two studies, as check_data_for_nested has passed, so there is at
        // least one degree of freedom. Rows are added before the descent, which puts a parent's
        // row above those of its children.
        values->group_het_values.push_back({name + " (within)", s.q, n - 1, q_probability(s.q, n - 1), std::nullopt});
        BootstrapLimits b;
        // All groups draw from the one generator in depth-first order, so changing the order of
        // the walk can change a seeded run's limits. Without a bootstrap `b` keeps its default
        // values.
        if (boot) b = bootstrap_means(boot, eg, vg, s.mean, 0.0, false, alpha, *rng, *counter, *workspace);
        const Interval ci = mean_confidence_interval(s.mean, s.var, n, alpha, norm_ci);
        values->group_mean_values.push_back({name, plot_order, n, s.mean, median_effect(eg, wg, *median_scratch), s.var,
                                             std::nullopt, ci.lower, ci.upper, b.lower_bs_ci, b.upper_bs_ci,
                                             b.lower_bias_ci, b.upper_bias_ci});
        for (const auto& child : g.children) run(*child);
        // A blank plot row after each parent's block.
        if (!g.children.empty()) ++order;
    }
};

}  // namespace

// The steps depend on each other: structure check, global values, group pass, level sums, then the
// randomization. When a check fails, the result comes back early with its status and messages but
// without values, total or forest data.
NestedMetaAnalysisResult nested_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                              const AnalysisRun& run) {
    NestedMetaAnalysisResult result;
    set_run_choices(result, options, run);
    result.random_effects = false;  // the nested analysis has no random-effects model
    result.randomize_model = options.randomize_model;
    std::vector<const VantricCol*> cols(options.nested_vars.begin(), options.nested_vars.end());
    // A null column still gets an empty label, so that labels and levels keep the same positions.
    for (const VantricCol* col : cols) result.level_labels.push_back(col ? col->label() : std::string());
    const GroupedStudies grouped = read_grouped_studies(data, options.effect_data, options.effect_vars, cols);
    const StudyData& studies = grouped.studies;
    result.filtered_studies = studies.filtered;
    result.invalid_studies = studies.invalid;
    result.n = studies.n();
    const int n = result.n;
    const int levels = grouped.levels;

    if (levels < 1) {
        // Callers check the choices first (check_choices); without a column there are no groups.
        result.stop({StructureProblem::Kind::too_few_groups, {}, std::string()});
        return result;
    }
    // The layout points at the local `grouped`, which therefore has to stay alive while the tree
    // is built.
    NestedLayout layout{&grouped, grouped_order(grouped)};
    NestedGroups tree = find_next_nested_level(0, layout, nullptr);
    if (!check_data_for_nested(result, n, tree, result.level_labels)) return result;
    const bool norm_ci = run.interval == IntervalDistribution::normal;

    // Everything below works on the depth-first arrangement, where each group is one run.
    std::vector<double> e(layout.order.size()), v(e.size()), w(e.size());
    double sum_v = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        e[i] = studies.e[layout.order[i]];
        v[i] = studies.v[layout.order[i]];
        // Inverse-variance weights: a study with variance 0.25 gets weight 4.
        w[i] = 1.0 / v[i];
        sum_v += v[i];
    }

    int group_count = 0;
    for (const auto& g : tree) group_count += g->nested_count();
    const std::optional<int> boot = options.bootstrap_mean;
    const std::optional<int> replicates = options.randomize_model;
    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    // The bootstrap runs once per group and once for the global mean. With 6 groups and 999
    // replicates for both methods this is 999 + 7 * 999 = 7992 steps. Both phases pass this same
    // total to the counter.
    const std::int64_t total_steps =
        (replicates ? *replicates : 0) + static_cast<std::int64_t>(group_count + 1) * (boot ? *boot : 0);
    if (boot) counter.start(get_text("Resampling Progress"), get_text("Conducting Bootstrap Analysis"), total_steps);
    BootstrapWorkspace workspace;
    std::vector<std::pair<double, double>> median_scratch;

    const MeanEffectVarQ global = mean_effect_var_and_q(e, w);
    // The run goes on with the undefined Q; the message only tells the reader about it.
    if (!std::isfinite(global.q)) result.messages.push_back(AnalysisMessage::heterogeneity_undefined);
    BootstrapLimits global_limits;
    if (boot) global_limits = bootstrap_means(boot, e, v, global.mean, 0.0, false, run.alpha, rng, counter, workspace);
    const Interval global_ci = mean_confidence_interval(global.mean, global.var, n, run.alpha, norm_ci);
    // Also carries the mean study variance, sum_v / n, in the place that group rows leave empty.
    const mean_data_tuple global_record{"Global",
                                        0,
                                        n,
                                        global.mean,
                                        median_effect(e, w, median_scratch),
                                        global.var,
                                        sum_v / n,
                                        global_ci.lower,
                                        global_ci.upper,
                                        global_limits.lower_bs_ci,
                                        global_limits.upper_bs_ci,
                                        global_limits.lower_bias_ci,
                                        global_limits.upper_bias_ci};

    group_ma_values values;
    GroupPass pass{e, v, w, run.alpha, norm_ci, boot, &rng, &counter, &workspace, &median_scratch, &values};
    // Must come before the level sums and before NestedLevelQ is built, as it writes the means, Q
    // values and weight sums into the tree.
    for (const auto& g : tree) pass.run(*g);

    // m_k groups at level k; level k adds m_k - m_{k-1} degrees of freedom (m_{-1} = 1).
    std::vector<double> qm_obs(static_cast<std::size_t>(levels));
    // With 20 studies in 3 top groups and 7 subgroups the levels get 3 - 1 = 2 and 7 - 3 = 4
    // degrees of freedom and the residual 20 - 7 = 13, together the total's 19. A level that
    // splits none of its parents gets 0.
    int previous = 1;
    for (int k = 0; k < levels; ++k) {
        NestedGroup::LevelSum sum;
        for (const auto& g : tree) {
            // The global mean matters only for level 0; deeper levels replace it with each
            // parent's own mean on the way down.
            const NestedGroup::LevelSum s = g->qm(k, global.mean);
            sum.q += s.q;
            sum.groups += s.groups;
        }
        qm_obs[static_cast<std::size_t>(k)] = sum.q;
        const int df = sum.groups - previous;
        previous = sum.groups;
        values.model_het_values.push_back({format_text("Qm ({})", {result.level_labels[static_cast<std::size_t>(k)]}),
                                           sum.q, df, q_probability(sum.q, df), std::nullopt});
    }
    NestedGroup::LevelSum residual;
    for (const auto& g : tree) {
        // The last level holds all the leaves, so this is the scatter that no grouping column
        // explains.
        const NestedGroup::LevelSum s = g->qe(levels - 1);
        residual.q += s.q;
        residual.groups += s.groups;
    }
    values.error_het_values = {"Qe", residual.q, n - residual.groups, q_probability(residual.q, n - residual.groups),
                               std::nullopt};

    if (replicates) {
        counter.start(get_text("Resampling Progress"), get_text("Conducting Randomization Analysis"), total_steps);
        NestedLevelQ statistic(tree, levels, w);
        // The observed values as the replicates compute them, so that an arrangement equal to the
        // observed one is compared with itself.
        std::vector<double> observed(static_cast<std::size_t>(levels));
        statistic(e, observed);
        const std::vector<RandomizationP> p =
            nested_randomization_test(*replicates, e, observed, statistic, rng, counter, global.q);
        // Rows were added to model_het_values in level order and nothing else goes there, so row k
        // belongs to level k.
        for (std::size_t k = 0; k < p.size(); ++k) values.model_het_values[k].p_rand = p[k];
    }
    counter.finish();

    const double p_total = q_probability(global.q, n - 1);
    result.total = heterogeneity_test_tuple{"Total", global.q, n - 1, p_total, std::nullopt};
    const I2Result i2 = calc_i2(global.q, n, run.alpha);
    result.global_i2 = i2_values{"Total", i2.i2, i2.i2_lower, i2.i2_upper};
    values.global_values = simple_ma_values{global_record, 0.0, global.q, n - 1, p_total, i2.i2};

    result.forest_data.reserve(values.group_mean_values.size() + 1);
    // "Global" leads and the groups follow in depth-first order. They are copied from `values`, so
    // this has to happen before `values` is moved into the result.
    result.forest_data.push_back(global_record);
    result.forest_data.insert(result.forest_data.end(), values.group_mean_values.begin(),
                              values.group_mean_values.end());
    result.values = std::move(values);
    result.citations = global_output_citations();
    if (options.create_graph)
        result.chart =
            analysis_forest_chart("nested analysis", result.effect_label, result.forest_data, run.alpha, boot, norm_ci);
    return result;
}

}  // namespace vantric
