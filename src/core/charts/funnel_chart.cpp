/*
 * Draws studies' effects against a measure of precision or size and builds the caption that
 * explains the drawing. chart_funnel_plot adds the points and the mean line, samples the vertical
 * range at fixed heights, turns each height into a standard error with funnel_standard_error, and
 * builds the requested overlays from those two arrays. The overlays share a horizontal range that
 * the limits and contours widen, so their order matters and the power background comes last.
 * Addresses of drawn elements are stored in the caption, where FunnelPlotCaption::text takes a
 * null pointer to mean that an overlay was not drawn.
 */
#include "core/charts/funnel_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/report/output_block.h"
#include "core/report/references.h"
#include "core/stats/distributions.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_funnel_caption(std::string_view caption_type) {
    if (caption_type == "funnel plot") return std::make_unique<FunnelPlotCaption>();
    return nullptr;
}

namespace {

// Heights at which the overlays' curves are computed.
constexpr int CURVE_POINTS = 50;

// Null gives an empty string, so a caption can be written even when the element it describes was
// not set.
template <class Element>
std::string style_of(const Element* element, ColorNameSpace space) {
    return element ? element->style_text(space) : std::string();
}

}  // namespace

std::string FunnelPlotCaption::text(ColorNameSpace space) const {
    // Keys are gathered in step with the sentences below, so an overlay's source is listed only if
    // that overlay was drawn; the first key is unconditional.
    std::vector<std::string> keys{"Light_Pillemer_1984"};
    // Column labels come from the user's file; the citations are the program's own HTML.
    std::string caption =
        format_text(get_text("funnel_plot_caption"), {html_escape(x_label), y_label, style_of(mean_effect, space)});
    if (pseudo_ci) {
        caption += format_text(get_text("funnel_pseudo_ci_style"),
                               {style_of(pseudo_ci, space), get_citation("Sterne_Egger_2001")});
        keys.push_back("Sterne_Egger_2001");
    }
    // The three zone pointers are set together, so testing one covers all three.
    if (zone99) {
        caption +=
            format_text(get_text("funnel_contour_style"), {style_of(zone99, space), style_of(zone95, space),
                                                           style_of(zone90, space), get_citation("Peters_et_2008")});
        keys.push_back("Peters_et_2008");
    }
    if (colorgrid) {
        caption += format_text(get_text("funnel_sunset_style"), {get_citation("Kossmeier_et_2020")});
        keys.push_back("Kossmeier_et_2020");
    }
    return caption + create_reference_list_text(keys);
}

double funnel_standard_error(FunnelAxis axis, double y) {
    // A standard error of 0.2 sits at height 0.2, 0.04, 5 or 25 on the four axes handled here. The
    // two reciprocal cases need a height above zero.
    switch (axis) {
        case FunnelAxis::standard_error: return y;
        case FunnelAxis::variance: return std::sqrt(y);
        case FunnelAxis::precision: return 1.0 / y;
        case FunnelAxis::inverse_variance: return 1.0 / std::sqrt(y);
        case FunnelAxis::sample_size: break;
    }
    // A sample size alone does not determine a standard error; chart_funnel_plot returns before it
    // would ask for one.
    return std::numeric_limits<double>::quiet_NaN();
}

std::unique_ptr<ChartData> chart_funnel_plot(const std::vector<double>& x_data, const std::vector<double>& y_data,
                                             double mean_e, const std::string& x_label, FunnelAxis axis, bool do_pseudo,
                                             bool do_contour, bool do_power) {
    const std::string y_label(FUNNEL_AXES[axis].report);
    // This is the string make_funnel_caption tests for. The caption is used below without a null
    // check, so the chart must already have one of this type.
    auto chart = std::make_unique<ChartData>("funnel plot");
    auto* caption = chart->caption_as<FunnelPlotCaption>();
    chart->x_label = x_label;
    chart->y_label = y_label;
    caption->x_label = x_label;
    caption->y_label = y_label;
    chart->add_scatter(get_text("Point Data"), x_data, y_data, Marker::circle, {}, 10);

    // The most precise studies at the top.
    const bool inverted = axis == FunnelAxis::standard_error || axis == FunnelAxis::variance;
    // Both columns must hold at least one value, because the iterators are dereferenced unchecked.
    const auto [y_lo, y_hi] = std::minmax_element(y_data.begin(), y_data.end());
    // The narrow end of an inverted funnel reaches (nearly) zero standard error at the top.
    const double y_min = inverted ? std::min(*y_lo, 0.001) : 0.85 * *y_lo;
    // Standard errors from 0.1 to 0.4 give heights 0.001 to 0.46; precisions from 2 to 10 give 1.7
    // to 11.5.
    const double y_max = 1.15 * *y_hi;
    const auto [x_lo, x_hi] = std::minmax_element(x_data.begin(), x_data.end());
    double x_min = *x_lo;
    double x_max = *x_hi;

    caption->mean_effect =
        &chart->add_line(get_text("Mean Effect Size"), mean_e, y_min, mean_e, y_max, "dotted", "silver", 5);
    chart->invert_y = inverted;
    // Leaving here keeps the overlay pointers null, so the caption describes only the points and
    // the mean.
    if (axis == FunnelAxis::sample_size || !(do_pseudo || do_contour || do_power)) return chart;

    std::vector<double> heights(CURVE_POINTS);
    std::vector<double> se(CURVE_POINTS);
    for (int k = 0; k < CURVE_POINTS; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Dividing by one less than the number of points puts the first height exactly on y_min
        // and the last on y_max.
        heights[i] = y_min + (y_max - y_min) * k / (CURVE_POINTS - 1);
        se[i] = funnel_standard_error(axis, heights[i]);
    }
    // Curves a ± z se along the heights.
    const auto curve = [&](double centre, double z) {
        std::vector<double> x(se.size());
        // A negative z gives the left-hand curve: centre 0.5, z -1.96 and a standard error of 0.1
        // give 0.304.
        for (std::size_t i = 0; i < se.size(); ++i) x[i] = centre + z * se[i];
        return x;
    };
    const auto widen = [&](const std::vector<double>& lower, const std::vector<double>& upper) {
        // The range starts at the data's own extremes and can only grow, so no study falls outside
        // it.
        x_min = std::min(x_min, *std::min_element(lower.begin(), lower.end()));
        x_max = std::max(x_max, *std::max_element(upper.begin(), upper.end()));
    };
    const double z95 = normal_quantile(0.975);

    // Sterne and Egger (2001): the 95% interval around the mean a study of each precision would have.
    if (do_pseudo) {
        const std::vector<double> lower = curve(mean_e, -z95);
        const std::vector<double> upper = curve(mean_e, z95);
        widen(lower, upper);
        LineData& low =
            chart->add_multi_line(get_text("Pseudo-Confidence Limits"), lower, heights, "dashed", "silver", 3, 1.5);
        LineData& high = chart->add_multi_line({}, upper, heights, "dashed", "silver", 3, 1.5);
        // The reference to the first line is used after the second was added, and its address goes
        // into the caption, so elements must stay in place while the chart grows.
        low.link_style(high);
        caption->pseudo_ci = &low;
    }

    // Peters et al. (2008): where a study of each precision would be significant at two-sided
    // levels below 0.01, 0.01 to 0.05 and 0.05 to 0.10, around zero rather than the mean.
    if (do_contour) {
        // A two-sided level is split between the tails: 0.01 leaves 0.005 in each, hence the 0.995
        // quantile, and 0.10 leads to 0.95 in the same way.
        const double z99 = normal_quantile(0.995);
        const double z90 = normal_quantile(0.95);
        const std::vector<double> lower99 = curve(0.0, -z99), upper99 = curve(0.0, z99);
        const std::vector<double> lower95 = curve(0.0, -z95), upper95 = curve(0.0, z95);
        const std::vector<double> lower90 = curve(0.0, -z90), upper90 = curve(0.0, z90);
        // The 99% curves lie outside the other two pairs, so widening by them is enough. It must
        // happen before the outermost zone is built, because that zone ends at x_min and x_max.
        widen(lower99, upper99);
        const auto zone = [&](const char* name, Series left_outer, Series left_inner, Series right_outer,
                              Series right_inner, const char* color) {
            FillDataX& left =
                chart->add_fill_area_x(name, std::move(left_outer), std::move(left_inner), heights, 1, color, 0.5);
            FillDataX& right =
                chart->add_fill_area_x({}, std::move(right_outer), std::move(right_inner), heights, 1, color, 0.5);
            left.link_style(right);
            return &left;
        };
        // Neighbouring zones share a boundary curve, so they meet without gap or overlap. The area
        // between the two 90% curves stays unshaded.
        caption->zone99 = zone("P <0.01% zone", x_min, lower99, x_max, upper99, "#eeeeee");
        caption->zone95 = zone("P 0.01-0.05% zone", lower99, lower95, upper99, upper95, "#cccccc");
        caption->zone90 = zone("p 0.05-0.1% zone", lower95, lower90, upper95, upper90, "#a3a3a3");
    }

    // Kossmeier et al. (2020): the power of a two-sided 5% test to detect a true effect equal to
    // the mean, for a study of each precision, across the whole width.
    if (do_power) {
        // One row per height and two columns, for the left and right edge. The copies are taken
        // while the value list is still empty, so each grid starts with the same shape and no
        // values.
        Grid x{static_cast<std::size_t>(CURVE_POINTS), 2, {}};
        Grid y = x;
        Grid z = x;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            // The mean measured in standard errors. A mean of 0.5 with a standard error of 0.25
            // gives a shift of 2 and a power of about 52%; a mean of zero gives 5%, the test's own
            // level. The second term counts significant results in the lower tail, which matters
            // when the mean is negative.
            const double shift = mean_e / se[i];
            const double power = 100.0 * (normal_upper_tail(z95 - shift) + normal_cdf(-z95 - shift));
            x.values.insert(x.values.end(), {x_min, x_max});
            y.values.insert(y.values.end(), {heights[i], heights[i]});
            z.values.insert(z.values.end(), {power, power});
        }
        caption->colorgrid = &chart->add_color_grid(get_text("Power Color Scheme"), std::move(x), std::move(y),
                                                    std::move(z), "RdYlGn", get_text("Power"));
    }
    return chart;
}

}  // namespace vantric
