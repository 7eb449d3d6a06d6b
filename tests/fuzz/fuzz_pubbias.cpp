// Fuzzes the Publication Bias command end to end, as `vantric-cli pubbias` runs it: the table text
// read as a data file, the test's choices checked, the test, the report in a saved format, the JSON,
// and the chart drawn into an image and a vector format.
// The input's first 8 bytes choose (see engine_input.h for the table that follows):
//   0  the test, by position among the test rows
//   1  bits: random effects, log, randomization, graph, pseudo confidence region, contour region,
//      power shading, comma delimiter too
//   2  the estimator (low nibble) and the correlation method (high nibble), by position
//   3  the funnel's axis (0: the default, else its position + 1); 4  the vector and report formats
//   5  effect column, 6  variance column, 7  sample-size column (positions; 255: none)
// The rank correlation's randomization runs 19 iterations with a fixed seed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/pubbias/pub_bias.h"
#include "core/pubbias/pub_bias_tests.h"
#include "core/report/json_writer.h"
#include "core/text/text.h"
#include "engine_input.h"

namespace {

using namespace vantric;
using Kind = PubBiasOptionDescriptor::Kind;

constexpr std::size_t HEADER = 8;
constexpr int FEW_ITERATIONS = 19;

bool wanted(const fuzz::Input& in, PubBiasOption option) {
    switch (option) {
        case PubBiasOption::random_effects: return in.bit(1, 0);
        case PubBiasOption::log_transformed: return in.bit(1, 1);
        case PubBiasOption::randomize: return in.bit(1, 2);
        case PubBiasOption::graph: return in.bit(1, 3);
        case PubBiasOption::pseudo_ci: return in.bit(1, 4);
        case PubBiasOption::contour_ci: return in.bit(1, 5);
        case PubBiasOption::sunset_power: return in.bit(1, 6);
        case PubBiasOption::estimator: return true;
        case PubBiasOption::cor_method: return true;
        case PubBiasOption::funnel_axis: return in.byte(3) != 0;
    }
    return false;
}

std::size_t choice_index(const fuzz::Input& in, PubBiasOption option) {
    if (option == PubBiasOption::estimator) return in.byte(2) & 15;
    if (option == PubBiasOption::cor_method) return in.byte(2) >> 4;
    return in.byte(3) - 1u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::ensure_gui_application();
    const fuzz::Input in(bytes, size, HEADER);
    const std::vector<PubBiasDescriptor>& rows = pub_bias_descriptors();
    const PubBiasDescriptor& row = rows[in.byte(0) % rows.size()];
    const ScopedRunText text("English", nullptr);

    const std::unique_ptr<VantricData> data = fuzz::read_table(in.table(), in.bit(1, 7), false);
    if (!data) return 0;
    PubBiasOptions options;
    options.pub_bias_test = row.test;
    for (const PubBiasOptionDescriptor& d : pub_bias_option_descriptors()) {
        if (!row.takes(d.option) || !wanted(in, d.option)) continue;
        switch (d.kind) {
            case Kind::flag: options.*d.flag = true; break;
            case Kind::choice: d.choice->set(options, choice_index(in, d.option) % d.choice->count); break;
            case Kind::count: options.*d.count = d.range.min; break;
        }
    }
    for (const PubBiasColumnSlot& slot : row.columns) {
        const std::uint8_t code = in.byte(slot.column == PubBiasColumn::effect     ? 5
                                          : slot.column == PubBiasColumn::variance ? 6
                                                                                   : 7);
        options.*slot.field = fuzz::column_at(*data, code);
    }
    if (!check_choices(options).empty()) return 0;  // a usage error
    if (options.randomize_model) options.randomize_model = FEW_ITERATIONS;

    AnalysisRun run;
    run.seed = 20240611;
    fuzz::run_engine([&] {
        PubBiasResult result = do_pub_bias(*data, options, run);
        JsonWriter json;
        to_json(json, result);
        if (json.str().empty()) std::abort();
        const std::vector<OutputBlock> blocks = report(result, ReportSettings{});
        if (blocks.empty()) std::abort();
        fuzz::write_report(blocks, in.byte(4) >> 6);
        if (const ChartData* chart = result.chart()) fuzz::draw_chart(*chart, in.byte(4) >> 4);
    });
    return 0;
}
