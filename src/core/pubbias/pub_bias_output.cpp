/*
 * Sorts table rows into filtered, invalid and usable studies, and records the outcome on the
 * result every test shares. A test reads its studies first, then opens its result with them, and
 * computes only if that returns true.
 */
#include "core/pubbias/pub_bias_output.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/study_data.h"

namespace vantric {

bool PubBiasOutput::has(PubBiasMessage message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

void PubBiasOutput::stop(PubBiasMessage message) {
    messages.push_back(message);
    status = RunStatus::stopped;
}

void PubBiasOutput::fail(PubBiasMessage message) {
    messages.push_back(message);
    status = RunStatus::failed;
}

PubBiasStudies read_pub_bias_studies(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                     const VantricCol* sample_size_col) {
    PubBiasStudies out;
    // An unset column becomes -1, so its value is missing in each row and every unfiltered row
    // ends up invalid.
    const int ec = effect_col ? data.col_number(effect_col) : -1;
    const int vc = var_col ? data.col_number(var_col) : -1;
    const int nc = sample_size_col ? data.col_number(sample_size_col) : -1;
    for (const VantricRow* row : data.rows()) {
        if (!row->not_filtered()) {
            out.filtered.push_back(row->label());
            continue;
        }
        const int r = row->position();
        const std::optional<double> e = ec >= 0 ? data.check_number(r, ec) : std::nullopt;
        const std::optional<double> v = vc >= 0 ? data.check_number(r, vc) : std::nullopt;
        std::optional<double> size;
        if (sample_size_col) size = nc >= 0 ? data.check_number(r, nc) : std::nullopt;
        // Without a size column the check passes; with one, a missing, infinite, zero or negative
        // size rules the row out.
        const bool size_ok = !sample_size_col || (size && std::isfinite(*size) && *size > 0.0);
        if (!(e && v && usable_effect_and_variance(*e, *v) && size_ok)) {
            out.invalid.push_back(row->label());
            continue;
        }
        // Values are added only after all checks pass, which keeps the vectors the same length and
        // in step.
        out.e.push_back(*e);
        out.v.push_back(*v);
        if (sample_size_col) out.sample_size.push_back(*size);
    }
    return out;
}

// The study lists and the count are filled in even when this returns false, so the report can
// still show which rows were left out.
bool open_pub_bias_result(PubBiasOutput& out, const PubBiasStudies& studies, int minimum, PubBiasMessage too_few) {
    out.filtered_studies = studies.filtered;
    out.invalid_studies = studies.invalid;
    out.n = studies.n();
    if (out.n >= minimum) return true;
    out.stop(too_few);
    return false;
}

}  // namespace vantric
