# Expected intervals and model tests under Student's t and the Knapp-Hartung adjustment, computed
# with metafor. Kept, not run in CI: run it by hand from this folder after changing a formula on
# purpose, and commit the CSV it writes.
#
#   cd tests/data/reference && Rscript intervals_t_knha.R
#
# Needs R with metafor and metadat (Debian: r-base-core r-cran-metafor r-cran-metadat).
#
# Data:
# - curtis: plant responses to elevated CO2 (Curtis and Wang 1998; metadat dat.curtis1998), the log
#   response ratio (escalc "ROM"), as the kept fixture ../curtis1998_co2.txt holds it (checked
#   here); groups fungrp, predictor n1i, GLM n1i + method.
# - bcg: the thirteen BCG vaccine trials (Colditz et al. 1994; metadat dat.bcg, the fixture
#   ../bcg_trials.txt), the log relative risk (escalc "RR", which is our relative rate; see
#   reference.R); groups alloc, predictor ablat, GLM ablat + alloc.
#
# Cases, for each data set, between-study variance method M (DL or REML) and test T:
# - T = "t": our Student's t intervals (t with k - 1 df on the usual standard error); T = "knha":
#   the Knapp-Hartung adjustment.
# - basic: rma(yi, vi, method = M, test = T); the mean's limits and predict()'s pi.lb and pi.ub,
#   which use the same t quantile (k - 1 df) as the mean's interval.
# - grouped, regression, glm: the model rma(yi, vi, mods = ..., method = M, test = T) gives tau²;
#   the global mean, its limits and the prediction interval are those of the mean alone with that
#   tau², rma(yi, vi, tau2 = tau², test = T), as our global results are. Under "knha" the model's
#   QM is the F statistic of the moderators on the Knapp-Hartung covariance, with QMdf = (m, k - p)
#   and QMp; under "t" the model test stays the chi-square one (nothing is kept for it).
# Convergence of REML is tightened so that the kept values are good to far below 1e-6 relative.

suppressMessages({
  library(metafor)
  library(metadat)
})

ctrl <- list(threshold = 1e-12, maxiter = 10000, stepadj = 0.5, tol = 1e-12)

# The fixtures hold the package's data sets (and, for curtis, escalc's effects) unchanged.
curtis <- read.delim("../curtis1998_co2.txt", stringsAsFactors = FALSE)
rom <- escalc(measure = "ROM", m1i = m1i, sd1i = sd1i, n1i = n1i, m2i = m2i, sd2i = sd2i, n2i = n2i,
              data = dat.curtis1998)
stopifnot(all(curtis$id == dat.curtis1998$id),
          isTRUE(all.equal(curtis$yi, as.numeric(rom$yi), tolerance = 1e-15)),
          isTRUE(all.equal(curtis$vi, as.numeric(rom$vi), tolerance = 1e-15)))
bcg <- read.delim("../bcg_trials.txt", check.names = FALSE, stringsAsFactors = FALSE)
stopifnot(all(bcg$tpos == dat.bcg$tpos), all(bcg$tneg == dat.bcg$tneg), all(bcg$cpos == dat.bcg$cpos),
          all(bcg$cneg == dat.bcg$cneg), all(bcg$ablat == dat.bcg$ablat), all(bcg$alloc == dat.bcg$alloc))
rr <- escalc(measure = "RR", ai = tpos, bi = tneg, ci = cpos, di = cneg, data = bcg)

data_sets <- list(
  curtis = list(yi = curtis$yi, vi = curtis$vi,
                grouped = ~ factor(fungrp), regression = ~ n1i, glm = ~ n1i + factor(method), data = curtis),
  bcg = list(yi = as.numeric(rr$yi), vi = as.numeric(rr$vi),
             grouped = ~ factor(alloc), regression = ~ ablat, glm = ~ ablat + factor(alloc), data = bcg))

out <- data.frame(data_set = character(), case = character(), quantity = character(), value = character())
add <- function(set, case, quantity, value) {
  out[nrow(out) + 1, ] <<- list(set, case, quantity, sprintf("%.17g", value))
}

global <- function(set, case, r) {
  p <- predict(r)
  add(set, case, "mean", r$b[1])
  add(set, case, "lower_ci", r$ci.lb)
  add(set, case, "upper_ci", r$ci.ub)
  add(set, case, "pi_lower", p$pi.lb)
  add(set, case, "pi_upper", p$pi.ub)
}

for (set in names(data_sets)) {
  d <- data_sets[[set]]
  for (m in c("DL", "REML")) {
    for (test in c("t", "knha")) {
      case <- paste("basic", m, test, sep = "_")
      r <- rma(d$yi, d$vi, method = m, test = test, control = ctrl)
      add(set, case, "tau2", r$tau2)
      global(set, case, r)
      for (structure in c("grouped", "regression", "glm")) {
        case <- paste(structure, m, test, sep = "_")
        fit <- rma(d$yi, d$vi, mods = d[[structure]], data = d$data, method = m, test = test, control = ctrl)
        add(set, case, "tau2", fit$tau2)
        global(set, case, rma(d$yi, d$vi, tau2 = fit$tau2, test = test))
        if (test == "knha") {
          add(set, case, "f", fit$QM)
          add(set, case, "f_df1", fit$QMdf[1])
          add(set, case, "f_df2", fit$QMdf[2])
          add(set, case, "f_p", fit$QMp)
        }
      }
    }
  }
}

con <- file("intervals_t_knha.csv", "w")
writeLines(sprintf("# written by intervals_t_knha.R with %s, metafor %s", R.version.string,
                   packageVersion("metafor")), con)
write.csv(out, con, row.names = FALSE, quote = FALSE)
close(con)
