/*
 * Puts the reason a row failed into two forms: a sentence in the current language and a stable
 * code for machines. Two switch tables pair the enum values with a code and a text key, and the
 * two public functions look up the rule and the input there and join them. Only the sentence
 * passes through get_text, so the code stays the same in any language.
 */
#include "core/effects/effect_problems.h"

#include <string_view>

#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The views point at string literals, which last for the whole run, so the struct can be returned
// by value without copying text.
struct InputNames {
    std::string_view code;  // the command line's option for the input's column
    std::string_view text;  // a text key
};

// There is no default case, which lets compilers warn when a new EffectInput value has no entry
// here.
InputNames input_names(EffectInput input) {
    switch (input) {
        case EffectInput::none: return {"", ""};
        case EffectInput::control_mean: return {"control-mean", "effect_input_control_mean"};
        case EffectInput::treatment_mean: return {"treatment-mean", "effect_input_treatment_mean"};
        case EffectInput::control_sd: return {"control-sd", "effect_input_control_sd"};
        case EffectInput::treatment_sd: return {"treatment-sd", "effect_input_treatment_sd"};
        case EffectInput::control_n: return {"control-n", "effect_input_control_n"};
        case EffectInput::treatment_n: return {"treatment-n", "effect_input_treatment_n"};
        case EffectInput::control_response: return {"control-response", "effect_input_control_response"};
        case EffectInput::control_no_response: return {"control-no-response", "effect_input_control_no_response"};
        case EffectInput::treatment_response: return {"treatment-response", "effect_input_treatment_response"};
        case EffectInput::treatment_no_response: return {"treatment-no-response", "effect_input_treatment_no_response"};
        case EffectInput::correlation: return {"correlation", "effect_input_correlation"};
        case EffectInput::probability: return {"probability", "effect_input_probability"};
        // Shared by Fisher's z and the logit, which read their sample sizes from different
        // columns.
        case EffectInput::sample_size: return {"sample-size", "effect_input_sample_size"};
    }
    // Reached only by a value that is not a named enumerator; it keeps a return on that path.
    return {"", ""};
}

struct ProblemNames {
    std::string_view code;
    std::string_view text;  // a text key; "{}" takes the input's name
};

// The codes go into the JSON, so changing one changes what its readers see, whereas a text key can
// be renamed along with its translations. Rules are spelled with underscores and inputs with
// hyphens, as in "not_whole:control-response".
ProblemNames problem_names(EffectProblemKind kind) {
    using K = EffectProblemKind;
    switch (kind) {
        case K::missing: return {"missing", "effect_problem_missing"};
        case K::not_finite: return {"not_finite", "effect_problem_not_finite"};
        case K::negative: return {"negative", "effect_problem_negative"};
        case K::not_whole: return {"not_whole", "effect_problem_not_whole"};
        case K::below_two: return {"below_two", "effect_problem_below_two"};
        case K::not_positive: return {"not_positive", "effect_problem_not_positive"};
        case K::zero: return {"zero", "effect_problem_zero"};
        case K::both_sd_zero: return {"both_sd_zero", "effect_problem_both_sd_zero"};
        case K::control_empty: return {"control_empty", "effect_problem_control_empty"};
        case K::treatment_empty: return {"treatment_empty", "effect_problem_treatment_empty"};
        case K::no_responses: return {"no_responses", "effect_problem_no_responses"};
        case K::no_non_responses: return {"no_non_responses", "effect_problem_no_non_responses"};
        case K::r_one: return {"r_one", "effect_problem_r_one"};
        case K::r_minus_one: return {"r_minus_one", "effect_problem_r_minus_one"};
        case K::r_beyond_one: return {"r_beyond_one", "effect_problem_r_beyond_one"};
        case K::at_most_three: return {"at_most_three", "effect_problem_at_most_three"};
        case K::p_one: return {"p_one", "effect_problem_p_one"};
        case K::p_outside: return {"p_outside", "effect_problem_p_outside"};
        case K::result_not_finite: return {"result_not_finite", "effect_problem_result_not_finite"};
    }
    return {"", ""};
}

}  // namespace

std::string effect_problem_text(const EffectProblem& problem) {
    const InputNames input = input_names(problem.input);
    const std::string text = get_text(problem_names(problem.kind).text);
    // The input, not the kind, decides whether a name is filled in. A rule whose text holds "{}"
    // must therefore be raised with an input, or the braces are returned as they are.
    if (problem.input == EffectInput::none) return text;
    // The input's name is translated on its own before it goes into the sentence, so both parts
    // come out in the same language.
    return format_text(text, {get_text(input.text)});
}

std::string effect_problem_code(const EffectProblem& problem) {
    std::string code(problem_names(problem.kind).code);
    // The suffix is added only for a named input: a blank sample size gives "missing:sample-size",
    // an overflow just "result_not_finite". The view is turned into a std::string first because a
    // literal and a string_view cannot be joined with +.
    if (problem.input != EffectInput::none) code += ":" + std::string(input_names(problem.input).code);
    return code;
}

}  // namespace vantric
