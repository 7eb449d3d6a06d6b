# Expected values of the between-study variance estimators, the Q-profile interval of tau^2, I^2 and
# H^2 from tau^2, Knapp-Hartung standard errors and intervals and prediction intervals, computed
# with metafor for three published data sets. Kept, not run in CI: run it by hand from this folder
# after changing a formula on purpose, and commit the CSV file it writes.
#
#   cd tests/data/reference && Rscript tau2_estimators.R
#
# Needs R with metafor (Debian: r-base-core r-cran-metafor). The kept output was made with the
# versions recorded in its first comment line. Read by tests/core/tau2_test.cpp.
#
# Data (the effects are taken as in reference.R and grouped_nested.R):
# - bcg: the BCG trials (../bcg_trials.txt), log relative risk yi = log(pt / pc) with variance
#   1/a - 1/nt + 1/c - 1/nc (escalc "RR"); moderator: absolute latitude (mods = ~ ablat).
# - curtis1998: plant responses to elevated CO2 (../curtis1998_co2.txt), its yi and vi columns;
#   moderators: the functional group as a factor with treatment contrasts (ANGIO the reference
#   level, dummies for GYMNO and N2FIX) and the treatment group's sample size n1i
#   (mods = ~ factor(fungrp) + n1i, design columns in that order).
# - normand1999: stroke care (../normand1999_stroke_care.txt), Hedges' d with the approximate
#   correction J = 1 - 3 / (4 (n1 + n2 - 2) - 1) and variance 1/n1 + 1/n2 + d^2 / (2 (n1 + n2));
#   intercept only (k = 9).
#
# For each data set, each design ("none": intercept only; "mods": with the moderators above) and
# each method (DL, HE, HS, SJ, ML, REML, EB, PM), one line per quantity:
# - tau2: rma(method = ...)'s estimate, fitted with tight convergence (threshold and tol 1e-14,
#   enough iterations, tau2.max large enough) so that iteration error stays far below 1e-6 relative.
# - tau2_lower, tau2_upper: confint()'s Q-profile interval of tau^2 (95%); it does not depend on
#   the method, only on the data and the design. i2, i2_lower, i2_upper, h2, h2_lower, h2_upper:
#   confint()'s I^2(%) and H^2 rows, 100 tau^2 / (vt + tau^2) and tau^2 / vt + 1 with
#   vt = (k - p) / tr(P) the typical within-study variance (also written, as s2).
# - b<j>, se<j>: the coefficients and their standard errors under random effects with that tau^2
#   (test = "z"); se_kh<j>, kh_lower<j>, kh_upper<j>: the same fit with test = "knha" (standard
#   errors scaled by sum w r^2 / (k - p), not truncated, and Student's t with k - p df).
# - pi_lower, pi_upper, pi_kh_lower, pi_kh_upper (intercept only): predict()'s 95% prediction
#   interval of the mean, mu -/+ crit sqrt(se^2 + tau^2), crit the normal quantile, or under knha
#   Student's t with k - 1 df and the scaled se.

suppressMessages(library(metafor))

fixture <- function(name) {
  read.delim(file.path("..", name), check.names = FALSE, stringsAsFactors = FALSE)
}

bcg <- fixture("bcg_trials.txt")
nt <- bcg$tpos + bcg$tneg
nc <- bcg$cpos + bcg$cneg
bcg_y <- log((bcg$tpos / nt) / (bcg$cpos / nc))
bcg_v <- 1 / bcg$tpos - 1 / nt + 1 / bcg$cpos - 1 / nc
rr <- escalc(measure = "RR", ai = tpos, bi = tneg, ci = cpos, di = cneg, data = bcg)
stopifnot(isTRUE(all.equal(as.numeric(rr$yi), bcg_y, tolerance = 1e-14)),
          isTRUE(all.equal(as.numeric(rr$vi), bcg_v, tolerance = 1e-14)))

curtis <- fixture("curtis1998_co2.txt")

stroke <- fixture("normand1999_stroke_care.txt")
n1 <- stroke$n1i
n2 <- stroke$n2i
sp <- sqrt(((n1 - 1) * stroke$sd1i^2 + (n2 - 1) * stroke$sd2i^2) / (n1 + n2 - 2))
d <- (1 - 3 / (4 * (n1 + n2 - 2) - 1)) * (stroke$m1i - stroke$m2i) / sp
vd <- 1 / n1 + 1 / n2 + d^2 / (2 * (n1 + n2))

data_sets <- list(
  bcg = list(y = bcg_y, v = bcg_v, mods = cbind(ablat = bcg$ablat)),
  curtis1998 = list(y = curtis$yi, v = curtis$vi,
                    mods = cbind(gymno = as.numeric(curtis$fungrp == "GYMNO"),
                                 n2fix = as.numeric(curtis$fungrp == "N2FIX"), n1i = curtis$n1i)),
  normand1999 = list(y = d, v = vd, mods = NULL))
# The dummies are R's treatment contrasts of factor(fungrp), the first level alphabetically the
# reference.
stopifnot(identical(sort(unique(curtis$fungrp)), c("ANGIO", "GYMNO", "N2FIX")))

methods <- c("DL", "HE", "HS", "SJ", "ML", "REML", "EB", "PM")
tight <- list(threshold = 1e-14, tol = 1e-14, maxiter = 10000, tau2.max = 1000)

rows <- list()
add <- function(data_set, design, method, quantity, value) {
  rows[[length(rows) + 1]] <<- data.frame(data_set = data_set, design = design, method = tolower(method),
                                          quantity = quantity, value = value)
}

for (name in names(data_sets)) {
  ds <- data_sets[[name]]
  designs <- if (is.null(ds$mods)) list(none = NULL) else list(none = NULL, mods = ds$mods)
  for (design in names(designs)) {
    m <- designs[[design]]
    fit_with <- function(method, test) {
      if (is.null(m)) rma(ds$y, ds$v, method = method, test = test, control = tight)
      else rma(ds$y, ds$v, mods = m, method = method, test = test, control = tight)
    }
    for (method in methods) {
      fit <- fit_with(method, "z")
      kh <- fit_with(method, "knha")
      stopifnot(fit$tau2 == kh$tau2)
      ci <- confint(fit, control = list(tol = 1e-14, tau2.max = 1000))$random
      # The limits must be roots, not the search's bounds.
      stopifnot(ci["tau^2", "ci.ub"] < 1000)
      add(name, design, method, "tau2", fit$tau2)
      add(name, design, method, "tau2_lower", ci["tau^2", "ci.lb"])
      add(name, design, method, "tau2_upper", ci["tau^2", "ci.ub"])
      add(name, design, method, "s2", fit$vt)
      add(name, design, method, "i2", ci["I^2(%)", "estimate"])
      add(name, design, method, "i2_lower", ci["I^2(%)", "ci.lb"])
      add(name, design, method, "i2_upper", ci["I^2(%)", "ci.ub"])
      add(name, design, method, "h2", ci["H^2", "estimate"])
      add(name, design, method, "h2_lower", ci["H^2", "ci.lb"])
      add(name, design, method, "h2_upper", ci["H^2", "ci.ub"])
      for (j in seq_along(fit$beta)) {
        add(name, design, method, paste0("b", j - 1), fit$beta[j])
        add(name, design, method, paste0("se", j - 1), fit$se[j])
        add(name, design, method, paste0("se_kh", j - 1), kh$se[j])
        add(name, design, method, paste0("kh_lower", j - 1), kh$ci.lb[j])
        add(name, design, method, paste0("kh_upper", j - 1), kh$ci.ub[j])
      }
      if (is.null(m)) {
        p <- predict(fit)
        pk <- predict(kh)
        add(name, design, method, "pi_lower", p$pi.lb)
        add(name, design, method, "pi_upper", p$pi.ub)
        add(name, design, method, "pi_kh_lower", pk$pi.lb)
        add(name, design, method, "pi_kh_upper", pk$pi.ub)
      }
    }
  }
}

values <- do.call(rbind, rows)
values$value <- sprintf("%.17g", values$value)
out <- "tau2_estimators.csv"
writeLines(sprintf("# written by tau2_estimators.R with %s, metafor %s", R.version.string, packageVersion("metafor")),
           out)
suppressWarnings(write.table(values, out, sep = ",", quote = FALSE, row.names = FALSE, append = TRUE))
