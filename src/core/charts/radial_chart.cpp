#include "core/charts/radial_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/charts/meta_regression_chart.h"
#include "core/report/output_block.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_radial_caption(std::string_view caption_type) {
    if (caption_type == "radial") return std::make_unique<RadialCaption>();
    return nullptr;
}

std::string RadialCaption::text(ColorNameSpace /*space*/) const {
    return format_text(get_text("Radial_chart_caption"), {html_escape(e_label)});
}

namespace {

constexpr double LABEL_SHIFT = 0.25;

struct ArcLabel {
    std::string text;
    double effect = 0.0;
    double dy = 0.0;
};

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// An effect that is exactly a range's end (a ratio of 3 stored as ln 3) may come back from exp()
// a rounding error short of the whole number; such ends still count as inside.
constexpr double ROUNDING = 1e-12;

// Every whole number of the range, as long as there are at most MAX_WHOLE_LABELS of them. A wider
// range (a column of counts chosen as effects) takes every 2nd, 5th, 10th, 20th ... number instead,
// which keeps the labels readable and their number bounded.
constexpr double MAX_WHOLE_LABELS = 20.0;

double whole_number_step(double min_e, double max_e) {
    double step = 1.0;
    for (double scale = 1.0; std::floor(max_e / step) - std::ceil(min_e / step) + 1.0 > MAX_WHOLE_LABELS;) {
        for (const double factor : {2.0, 5.0, 10.0}) {
            step = factor * scale;
            if (std::floor(max_e / step) - std::ceil(min_e / step) + 1.0 <= MAX_WHOLE_LABELS) break;
        }
        scale *= 10.0;
    }
    return step;
}

std::string whole_number_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

std::vector<ArcLabel> arc_labels(double min_e, double max_e, bool is_log) {
    std::vector<ArcLabel> labels;
    const auto inside = [min_e, max_e](double effect) { return min_e < effect && effect < max_e; };
    if (!is_log) {
        const double step = whole_number_step(min_e, max_e);
        // + 0.0 turns the -0 of ceil(-0.3) into 0, which reads "0".
        for (double s = std::ceil(min_e / step) * step + 0.0; s <= max_e; s += step)
            labels.push_back({whole_number_text(s), s, s < 0 ? -LABEL_SHIFT : s > 0 ? LABEL_SHIFT : 0.0});
        if (inside(0.5)) labels.push_back({"1/2", 0.5, -LABEL_SHIFT});
        if (inside(-0.5)) labels.push_back({"-1/2", -0.5, LABEL_SHIFT});
        return labels;
    }
    // Ratios above 1 up to 9; 10 and beyond crowd the arc's end and are left unlabelled.
    const double low = std::exp(min_e) * (1.0 - ROUNDING);
    const double high = std::exp(max_e) * (1.0 + ROUNDING);
    for (double s = std::max(1.0, std::ceil(low)); s <= std::min(9.0, std::floor(high)); s += 1.0) {
        const int whole = static_cast<int>(s);
        if (whole == 1)
            labels.push_back({"1", 0.0, 0.0});
        else
            labels.push_back({std::to_string(whole), std::log(s), LABEL_SHIFT});
    }
    // Ratios below 1 mirror those above: 1/2 ... 1/9 below the zero line.
    for (int k = 2; k <= 9; ++k) {
        const double ratio = 1.0 / k;
        if (low <= ratio && ratio <= high) labels.push_back({"1/" + std::to_string(k), -std::log(k), -LABEL_SHIFT});
    }
    if (inside(std::log(2.0 / 3.0))) labels.push_back({"2/3", std::log(2.0 / 3.0), -LABEL_SHIFT});
    if (inside(std::log(3.0 / 2.0))) labels.push_back({"3/2", std::log(3.0 / 2.0), LABEL_SHIFT});
    return labels;
}

std::string curve_title(const std::string& e_label, bool is_log) {
    if (!is_log) return e_label;
    if (e_label.starts_with("ln ")) return e_label.substr(3);
    return "exp(" + e_label + ")";
}

}  // namespace

void add_radial_curve_to_chart(ChartData& chart, const std::string& e_label, double r, double min_e, double max_e,
                               bool is_log) {
    // An effect e lies in the direction of slope e from the origin, so it meets the arc there.
    chart.add_arc(get_text("Radial Arc"), 0, 0, 2.0 * r, 2.0 * r, degrees(std::atan(min_e)), degrees(std::atan(max_e)),
                  2, "silver", "dotted", 1.5);
    std::vector<std::string> texts;
    std::vector<double> xs, ys;
    for (const ArcLabel& label : arc_labels(min_e, max_e, is_log)) {
        const double angle = std::atan(label.effect);
        texts.push_back(label.text);
        xs.push_back(r * std::cos(angle) + LABEL_SHIFT);
        ys.push_back(r * std::sin(angle) + label.dy);
    }
    texts.push_back(curve_title(e_label, is_log));
    xs.push_back(r);
    ys.push_back(2.0);
    chart.add_annotations(get_text("Radial Arc Labels"), std::move(texts), std::move(xs), std::move(ys));
    chart.add_line(get_text("Vertical Axis Zero Line"), 0, 0, r + 1.0, 0, "dotted", "silver");
}

std::unique_ptr<ChartData> chart_radial(const std::string& e_name, const std::vector<double>& x_data,
                                        const std::vector<double>& y_data, double slope, double min_e, double max_e,
                                        bool is_log) {
    auto chart = std::make_unique<ChartData>("radial");
    double r = 0.0;
    for (std::size_t i = 0; i < std::min(x_data.size(), y_data.size()); ++i)
        r = std::max(r, std::hypot(x_data[i], y_data[i]));
    r += 1.0;
    // The regression line ends one unit beyond the arc.
    add_regression_to_chart(*chart, get_text("Precision"), get_text("Standardized") + " " + e_name, x_data, y_data,
                            slope, 0.0, 0, (r + 1.0) * std::cos(std::atan(slope)));
    add_radial_curve_to_chart(*chart, e_name, r, min_e, max_e, is_log);
    chart->rescale_x = AxisLimits{0.0, r + 2.0};
    if (auto* caption = chart->caption_as<RadialCaption>()) caption->e_label = e_name;
    return chart;
}

}  // namespace vantric
