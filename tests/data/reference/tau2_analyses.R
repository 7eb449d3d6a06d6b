# Expected values of the analyses run with other between-study variance estimators than the moment
# one, with the Knapp-Hartung adjustment and prediction intervals, computed with metafor from the
# kept fixture tests/data/curtis1998_co2.txt (Curtis and Wang 1998, metadat dat.curtis1998: yi, vi).
# Kept, not run in CI: run it by hand from this folder and commit the CSV it writes.
#
#   cd tests/data/reference && Rscript tau2_analyses.R
#
# Needs R with metafor (Debian: r-base-core r-cran-metafor). What each case is in metafor's terms:
# - basic: rma(yi, vi, method = M, test = "z" or "knha"); the prediction interval from predict();
#   tau² limits, I² and H² from confint().
# - grouped: tau² of rma(yi, vi, mods = ~ 0 + fungrp, method = M); the group means are that model's
#   coefficients (weights 1 / (v + tau²)), with Knapp-Hartung limits from test = "knha"; the global
#   mean is rma(yi, vi, tau2 = that tau²), with test = "knha" for its interval.
# - regression: rma(yi, vi, mods = ~ n1i, method = M, test = "knha"); the global mean as for grouped.
# - glm: rma(yi, vi, mods = ~ n1i + method, method = M, test = "knha") with sum-to-zero contrasts
#   (the intercept and the n1i slope do not depend on which level the coding drops).
# - jackknife: the set without the first study (table order), rma(yi[-1], vi[-1], method = M).
# - cumulative: ordered by id; the step of the first ten studies and the last step.
# Convergence is tightened so that the kept values are good to far below 1e-6 relative.

suppressMessages(library(metafor))
dat <- read.delim("../curtis1998_co2.txt")
ctrl <- list(threshold = 1e-12, maxiter = 10000, stepadj = 0.5, tol = 1e-12)
out <- data.frame(case = character(), quantity = character(), value = numeric())
add <- function(case, quantity, value) {
  out[nrow(out) + 1, ] <<- list(case, quantity, value)
}
fit <- function(yi, vi, method, ...) {
  rma(yi, vi, method = method, control = ctrl, ...)
}

# basic
for (m in c("REML", "PM", "ML")) {
  for (test in c("z", "knha")) {
    case <- paste("basic", m, test, sep = "_")
    r <- fit(dat$yi, dat$vi, m, test = test)
    ci <- confint(r, control = list(tol = 1e-12))
    p <- predict(r)
    add(case, "tau2", r$tau2)
    add(case, "tau2_lower", ci$random["tau^2", "ci.lb"])
    add(case, "tau2_upper", ci$random["tau^2", "ci.ub"])
    add(case, "i2", ci$random["I^2(%)", "estimate"])
    add(case, "i2_lower", ci$random["I^2(%)", "ci.lb"])
    add(case, "i2_upper", ci$random["I^2(%)", "ci.ub"])
    add(case, "h2", ci$random["H^2", "estimate"])
    add(case, "h2_lower", ci$random["H^2", "ci.lb"])
    add(case, "h2_upper", ci$random["H^2", "ci.ub"])
    add(case, "mean", r$b[1])
    add(case, "lower_ci", r$ci.lb)
    add(case, "upper_ci", r$ci.ub)
    add(case, "pi_lower", p$pi.lb)
    add(case, "pi_upper", p$pi.ub)
  }
}

# grouped by fungrp
for (m in c("REML", "EB")) {
  for (test in c("z", "knha")) {
    case <- paste("grouped", m, test, sep = "_")
    g <- fit(dat$yi, dat$vi, m, mods = ~ 0 + fungrp, data = dat, test = test)
    add(case, "tau2", g$tau2)
    for (lev in c("ANGIO", "GYMNO", "N2FIX")) {
      j <- which(rownames(g$b) == paste0("fungrp", lev))
      add(case, paste0("mean_", lev), g$b[j])
      add(case, paste0("lower_", lev), g$ci.lb[j])
      add(case, paste0("upper_", lev), g$ci.ub[j])
    }
    r <- rma(dat$yi, dat$vi, tau2 = g$tau2, test = test)
    add(case, "mean", r$b[1])
    add(case, "lower_ci", r$ci.lb)
    add(case, "upper_ci", r$ci.ub)
  }
}

# regression on n1i and glm on n1i + method
for (m in c("REML", "SJ", "HE")) {
  case <- paste("regression", m, "knha", sep = "_")
  r <- fit(dat$yi, dat$vi, m, mods = ~ n1i, data = dat, test = "knha")
  add(case, "tau2", r$tau2)
  for (j in 1:2) {
    add(case, paste0("b", j - 1), r$b[j])
    add(case, paste0("se", j - 1), r$se[j])
    add(case, paste0("lower", j - 1), r$ci.lb[j])
    add(case, paste0("upper", j - 1), r$ci.ub[j])
    add(case, paste0("p", j - 1), r$pval[j])
  }
  g <- rma(dat$yi, dat$vi, tau2 = r$tau2, test = "knha")
  add(case, "mean", g$b[1])
  add(case, "lower_ci", g$ci.lb)
  add(case, "upper_ci", g$ci.ub)
}
options(contrasts = c("contr.sum", "contr.poly"))
for (m in c("REML", "HS")) {
  case <- paste("glm", m, "knha", sep = "_")
  r <- fit(dat$yi, dat$vi, m, mods = ~ n1i + factor(method), data = dat, test = "knha")
  add(case, "tau2", r$tau2)
  for (j in 1:2) {
    add(case, paste0("b", j - 1), r$b[j])
    add(case, paste0("se", j - 1), r$se[j])
    add(case, paste0("p", j - 1), r$pval[j])
  }
}

# jackknife without the first study; cumulative by id
r <- fit(dat$yi[-1], dat$vi[-1], "SJ")
add("jackknife_SJ_z", "tau2_first_set", r$tau2)
add("jackknife_SJ_z", "mean_first_set", r$b[1])
add("jackknife_SJ_z", "lower_first_set", r$ci.lb)
o <- dat[order(dat$id), ]
r <- fit(o$yi[1:10], o$vi[1:10], "REML", test = "knha")
add("cumulative_REML_knha", "mean_10", r$b[1])
add("cumulative_REML_knha", "lower_10", r$ci.lb)
add("cumulative_REML_knha", "upper_10", r$ci.ub)
r <- fit(o$yi, o$vi, "REML", test = "knha")
add("cumulative_REML_knha", "mean_all", r$b[1])
add("cumulative_REML_knha", "tau2", r$tau2)

con <- file("tau2_analyses.csv", "w")
writeLines(sprintf("# written by tau2_analyses.R with %s, metafor %s", R.version.string,
                   packageVersion("metafor")), con)
write.csv(out, con, row.names = FALSE, quote = FALSE)
close(con)
