#pragma once
// The between-study variance estimators by name and the plain records their results come in,
// apart from the estimators themselves so that result records need not see the matrix library.

#include <array>
#include <optional>
#include <string_view>

namespace vantric {

enum class Tau2Method {
    DL,    // DerSimonian and Laird (1986): moment estimator with weights 1/v (the default)
    HE,    // Hedges (1983) / Hedges and Olkin (1985): moment estimator from the unweighted fit
    HS,    // Hunter and Schmidt (2004)
    SJ,    // Sidik and Jonkman (2005)
    ML,    // maximum likelihood, Fisher scoring
    REML,  // restricted maximum likelihood, Fisher scoring
    EB,    // empirical Bayes, Morris (1983)
    PM,    // Paule and Mandel (1982): generalized Q equal to its degrees of freedom
};

// Every estimator, in the order the dialogs and the command line's help list them; the first is
// the default.
inline constexpr std::array<Tau2Method, 8> TAU2_METHODS = {Tau2Method::DL, Tau2Method::HE, Tau2Method::HS,
                                                           Tau2Method::SJ, Tau2Method::ML, Tau2Method::REML,
                                                           Tau2Method::EB, Tau2Method::PM};

// Command-line codes, "dl" .. "pm", lower case.
std::string_view tau2_method_code(Tau2Method method);
std::optional<Tau2Method> tau2_method_from_code(std::string_view code);

// The limits of tau² from the Q-profile (see tau2_q_profile).
struct Tau2Interval {
    double lower = 0.0;
    double upper = 0.0;
    bool converged = true;  // false when a root could not be bracketed (then both are NaN)
};

// I² (percent) and H² from tau² (see heterogeneity_from_tau2).
struct HeterogeneityFromTau2 {
    double i2 = 0.0, i2_lower = 0.0, i2_upper = 0.0;
    double h2 = 1.0, h2_lower = 1.0, h2_upper = 1.0;
};

}  // namespace vantric
