#include "render/axis_ticks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "render/figure_font.h"

namespace vantric::render {
namespace {

// Typographic minus sign for negative labels.
constexpr const char* MINUS = "\u2212";

std::string with_minus(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += MINUS;
        else
            out += c;
    }
    return out;
}

std::string fixed_label(double value, int decimals) {
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;  // no "-0.0"
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
    const std::string digits(buf, res.ec == std::errc() ? res.ptr : buf);
    return (value < 0.0 ? std::string(MINUS) : std::string()) + digits;
}

std::string shortest(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return with_minus(std::string(buf, res.ec == std::errc() ? res.ptr : buf));
}

// The nice numbers, simplest first, and the weights of simplicity, coverage, density and
// legibility (Talbot, Lin and Hanrahan 2010).
constexpr std::array<double, 6> Q = {1.0, 5.0, 2.0, 2.5, 4.0, 3.0};
constexpr double W_SIMPLICITY = 0.25, W_COVERAGE = 0.2, W_DENSITY = 0.5, W_LEGIBILITY = 0.05;
constexpr int MAX_SKIP = 4;    // j: every j-th multiple of q 10^z is labelled
constexpr int MAX_TICKS = 12;  // more labels than this never read well on a figure

struct Candidate {
    double first = 0.0;  // the lowest label
    double step = 0.0;
    int count = 0;
    int q_index = 0;
    int exponent = 0;  // z of the unit q 10^z
    double score = -std::numeric_limits<double>::infinity();
};

// Labels of `c`, in units of 10^power, shifted by `offset`.
std::vector<std::string> candidate_labels(const Candidate& c, double offset, int power) {
    // Labels are multiples of q 10^z: as many decimals as that unit needs (2.5 needs one more).
    const int extra = Q[static_cast<std::size_t>(c.q_index)] == 2.5 ? 1 : 0;
    const int decimals = std::max(0, power - c.exponent + extra);
    const double scale = std::pow(10.0, -power);
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) labels.push_back(fixed_label((c.first + i * c.step - offset) * scale, decimals));
    return labels;
}

// A power of ten to write the labels in (so they never need more than a few digits), from the
// largest label magnitude.
int label_power(double biggest) {
    if (biggest >= 1e5 || (biggest < 1e-3 && biggest > 0.0)) return static_cast<int>(std::floor(std::log10(biggest)));
    return 0;
}

int candidate_power(const Candidate& c, double offset) {
    double widest = 0.0;
    for (int i = 0; i < c.count; ++i) widest = std::max(widest, std::fabs(c.first + i * c.step - offset));
    return label_power(widest);
}

// The ticks the search settled on, before they are written out.
struct Choice {
    Candidate candidate;
    double offset = 0.0;
    int power = 0;
};

// The extended search over a finite range whose larger end lies between about 1e-100 and 1e100 in
// size, where no step, square or count in it can overflow or underflow.
Choice choose_ticks(double low, double high, double length, double font_size, TickDirection direction) {
    const double range = high - low;
    // Values that share many leading digits (a range of 1e-9 around 0.5) are labelled as their
    // difference from a round offset, written once at the axis end.
    const double biggest = std::max(std::fabs(low), std::fabs(high));
    double offset = 0.0;
    if (range < 1e-4 * biggest) {
        const double unit = std::pow(10.0, std::floor(std::log10(range)) + 1.0);
        offset = std::round((low + high) / 2.0 / unit) * unit;
    }

    // The density that suits the axis: a label every 60 points across (at least four on a short
    // axis, where halves read better than steps of 0.8), every 40 points upward.
    const bool across = direction == TickDirection::horizontal;
    const double target = std::clamp(length / (across ? 60.0 : 40.0), across ? 4.0 : 3.0, 9.0);
    const double line_height = [&] {
        const TextMetrics m = measure_text("0", font_size);
        return m.ascent + m.descent;
    }();
    const double gap = across ? 0.6 * font_size : 0.2 * font_size;

    // Skipping (labelling every j-th multiple, steps such as 0.8 or 1.5) is the search's last
    // resort here: the axis ends are fixed, so the coverage score favours a skipped step that
    // happens to reach both ends over plain halves or units that a reader takes in at a glance.
    Candidate best, best_crowded;
    const int top = static_cast<int>(std::floor(std::log10(range)));
    for (int j = 1; j <= MAX_SKIP && (j == 1 || best.count == 0); ++j) {
        for (std::size_t qi = 0; qi < Q.size(); ++qi) {
            const double q = Q[qi];
            for (int z = top - 2; z <= top + 1; ++z) {
                const double unit = q * std::pow(10.0, z);
                const double step = j * unit;
                const double first_multiple = std::ceil(low / unit - 1e-9) * unit;
                for (int o = 0; o < j; ++o) {
                    Candidate c;
                    c.first = first_multiple + o * unit;
                    c.step = step;
                    c.count = static_cast<int>(std::floor((high - c.first) / step + 1e-9)) + 1;
                    c.q_index = static_cast<int>(qi);
                    c.exponent = z;
                    if (c.count < 3 || c.count > MAX_TICKS) continue;
                    const double lmin = c.first, lmax = c.first + (c.count - 1) * step;
                    // Simplicity: simpler q, no skipping, zero among the labels.
                    const bool zero = lmin <= 0.0 && lmax >= 0.0 && std::fabs(std::remainder(lmin, step)) < 1e-9 * step;
                    const double simplicity = 1.0 - static_cast<double>(qi) / (Q.size() - 1) - j + (zero ? 1.0 : 0.0);
                    const double coverage =
                        1.0 - 0.5 * (std::pow(high - lmax, 2) + std::pow(low - lmin, 2)) / std::pow(0.1 * range, 2);
                    const double r = (c.count - 1) / (lmax - lmin);
                    const double rt = (target - 1.0) / (std::max(lmax, high) - std::min(low, lmin));
                    const double density = 2.0 - std::max(r / rt, rt / r);
                    c.score = W_SIMPLICITY * simplicity + W_COVERAGE * coverage + W_DENSITY * density + W_LEGIBILITY;
                    if (c.score <= best.score && c.score <= best_crowded.score) continue;
                    // Legibility: neighbouring labels must not touch.
                    const std::vector<std::string> labels = candidate_labels(c, offset, candidate_power(c, offset));
                    const double spacing = step / range * length;
                    bool fits = true;
                    if (across) {
                        for (std::size_t i = 0; i + 1 < labels.size() && fits; ++i)
                            fits = (measure_text(labels[i], font_size).width +
                                    measure_text(labels[i + 1], font_size).width) /
                                           2.0 +
                                       gap <=
                                   spacing;
                    } else {
                        fits = line_height + gap <= spacing;
                    }
                    if (fits && c.score > best.score) best = c;
                    if (!fits && c.score > best_crowded.score) best_crowded = c;
                }
            }
        }
    }
    Choice choice;
    choice.candidate = best.count > 0 ? best : best_crowded;
    choice.offset = offset;
    if (choice.candidate.count > 0) choice.power = candidate_power(choice.candidate, offset);
    return choice;
}

// `value` times 10^shift, written as briefly as `shortest` writes it.
std::string shifted_shortest(double value, int shift) {
    if (shift == 0) return shortest(value);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string text(buf, res.ec == std::errc() ? res.ptr : buf);
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return shortest(value);
    const int exponent = std::stoi(text.substr(e + 1)) + shift;
    return with_minus(text.substr(0, e) + "e" + std::to_string(exponent));
}

// 10^power as a product of two factors, each finite and normal for |power| up to 600.
double times_power_of_ten(double value, int power) {
    const int half = power / 2;
    return value * std::pow(10.0, half) * std::pow(10.0, power - half);
}

}  // namespace

AxisTicks axis_ticks(double low, double high, double length, double font_size, TickDirection direction) {
    AxisTicks ticks;
    if (low > high) std::swap(low, high);
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return ticks;

    // Ends beyond 1e100 or within 1e-100 of zero: the search runs on the values in units of a power
    // of ten near the larger end, where its steps and squares stay finite and normal (a range of
    // -1e308 to 1e308 itself overflows), and the labels carry that power.
    const double biggest = std::max(std::fabs(low), std::fabs(high));
    int shift = 0;
    if (biggest > 1e100 || biggest < 1e-100) shift = static_cast<int>(std::floor(std::log10(biggest)));
    const double scaled_low = shift == 0 ? low : times_power_of_ten(low, -shift);
    const double scaled_high = shift == 0 ? high : times_power_of_ten(high, -shift);
    if (!(scaled_high > scaled_low)) return ticks;
    const Choice choice = choose_ticks(scaled_low, scaled_high, length, font_size, direction);
    const Candidate& chosen = choice.candidate;
    if (chosen.count == 0) return ticks;

    ticks.labels = candidate_labels(chosen, choice.offset, choice.power);
    for (int i = 0; i < chosen.count; ++i) {
        const double at = chosen.first + i * chosen.step;
        ticks.positions.push_back(shift == 0 ? at : std::clamp(times_power_of_ten(at, shift), low, high));
    }
    const int power = choice.power + shift;
    std::string scale_text;
    if (power != 0)
        scale_text = "1e" + (power < 0 ? std::string(MINUS) + std::to_string(-power) : std::to_string(power));
    if (choice.offset != 0.0) {
        const std::string shift_text = (choice.offset < 0.0 ? std::string(MINUS) + " " : std::string("+ ")) +
                                       shifted_shortest(std::fabs(choice.offset), shift);
        ticks.offset_text = scale_text.empty() ? shift_text : scale_text + " " + shift_text;
    } else {
        ticks.offset_text = scale_text;
    }
    return ticks;
}

Limits expand_limits(double data_low, double data_high, double margin, const std::vector<double>& sticky) {
    if (!std::isfinite(data_low) || !std::isfinite(data_high)) return {0.0, 1.0};
    // Limits stay finite however near the largest double the data comes.
    static constexpr double LARGEST = std::numeric_limits<double>::max();
    const auto finite = [](double v) { return std::clamp(v, -LARGEST, LARGEST); };
    const double span = data_high - data_low;
    if (span <= 1e-12 * std::max(1.0, std::fabs(data_low))) {
        // One value: open a small window around it so that it sits in the middle.
        const double half = data_low == 0.0 ? 0.055 : 0.055 * std::fabs(data_low);
        return {finite(data_low - half), finite(data_high + half)};
    }
    // A span past the largest double is taken in halves.
    const double pad = std::isfinite(span) ? margin * span : 2.0 * margin * (data_high / 2.0 - data_low / 2.0);
    Limits limits{finite(data_low - pad), finite(data_high + pad)};
    // A sticky edge (a bar base, a colour grid border) stops the margin where the data meets it.
    for (double s : sticky) {
        if (s <= data_low && s > limits.low) limits.low = s;
        if (s >= data_high && s < limits.high) limits.high = s;
    }
    return limits;
}

double axis_fraction(double value, double low, double high) {
    const double span = high - low, along = value - low;
    if (std::isfinite(span) && std::isfinite(along)) return along / span;
    // Distances past the largest double: halved, which changes no ratio.
    return (value / 2.0 - low / 2.0) / (high / 2.0 - low / 2.0);
}

}  // namespace vantric::render
