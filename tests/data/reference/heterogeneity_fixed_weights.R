# Expected heterogeneity with the fixed-effects weights 1/v that random-effects reports give beside
# their random-effects-weighted tables: Cochran's Q (or a model's residual Q_E), its p and I² from
# it. Computed with metafor. Kept, not run in CI: run it by hand from this folder after changing a
# formula on purpose, and commit the CSV file it writes.
#
#   cd tests/data/reference && Rscript heterogeneity_fixed_weights.R
#
# Needs R with metafor and metadat (Debian: r-base-core r-cran-metafor r-cran-metadat).
#
# Data:
# - curtis: plant responses to elevated CO2 (Curtis and Wang 1998; metadat dat.curtis1998), the log
#   response ratio of mean biomass (escalc "ROM"); the fixture ../curtis1998_co2.txt (written by
#   grouped_nested.R) holds yi and vi.
# - six: the six made-up studies of phylogenetic.R, with a continuous x, a two-level g and the
#   species A, B, F on the tree ((A:1,B:1):1,F:2);.
#
# rma's QE and QEp use the weights 1/v whatever tau² estimator is chosen: they are written for the
# estimators "DL" and "REML" (qe_dl, qe_reml) to show that, and compared with the fixed-effects
# fit (method "FE"), whose I2 is max(0, (QE - (k - p)) / QE), k - p the residual df. For the
# generalized least squares of the phylogenetic model, "fixed weights" is the model without the
# between-study variance: rma.mv with the sampling covariance V alone (method "FE").

suppressMessages({
  library(metafor)
  library(metadat)
})

rows <- list()
add <- function(case, quantity, value) {
  rows[[length(rows) + 1]] <<- data.frame(case = case, quantity = quantity, value = sprintf("%.17g", value))
}
add_fit <- function(case, fe, y, v, mods = NULL) {
  add(case, "qe", fe$QE)
  add(case, "df", fe$k - fe$p)
  add(case, "qe_p", fe$QEp)
  add(case, "i2", fe$I2)
  for (method in c("DL", "REML")) {
    re <- if (is.null(mods)) rma(y, v, method = method) else rma(y, v, mods = mods, method = method)
    add(case, paste0("qe_", tolower(method)), re$QE)
  }
}

d <- dat.curtis1998
es <- escalc(measure = "ROM", m1i = m1i, sd1i = sd1i, n1i = n1i, m2i = m2i, sd2i = sd2i, n2i = n2i, data = d)
y <- as.numeric(es$yi)
v <- as.numeric(es$vi)

# All studies: the basic analysis's total row.
add_fit("curtis_total", rma(y, v, method = "FE"), y, v)
# Grouped by functional group: within each group, between (the FE model's QM) and pooled within.
g <- d$fungrp
for (k in sort(unique(g))) add_fit(paste0("curtis_within_", k), rma(y[g == k], v[g == k], method = "FE"),
                                   y[g == k], v[g == k])
grouped <- rma(y, v, mods = ~ factor(g), method = "FE")
add("curtis_between", "q", grouped$QM)
add("curtis_between", "df", grouped$p - 1)
add("curtis_between", "p", grouped$QMp)
add_fit("curtis_grouped_residual", grouped, y, v, ~ factor(g))
# Regression on the treatment group's sample size.
x <- d$n1i
add_fit("curtis_regression_n1i", rma(y, v, mods = ~ x, method = "FE"), y, v, ~ x)
# GLM with functional group and growth method (categorical; the coding does not change Q_E).
add_fit("curtis_glm_fungrp_method", rma(y, v, mods = ~ factor(g) + factor(d$method), method = "FE"), y, v,
        ~ factor(g) + factor(d$method))
# Jackknife: without the first study; cumulative in order of id: the first ten studies.
add_fit("curtis_without_first", rma(y[-1], v[-1], method = "FE"), y[-1], v[-1])
first <- order(d$id)[1:10]
add_fit("curtis_first_ten_by_id", rma(y[first], v[first], method = "FE"), y[first], v[first])

# The six studies.
sp <- c("A", "B", "F", "A", "F", "B")
yi <- c(0.30, 0.95, 0.10, -0.20, 0.45, 0.61)
vi <- c(0.04, 0.09, 0.05, 0.06, 0.08, 0.03)
x6 <- c(1, 2, 3, 4, 5, 6)
g6 <- c("a", "b", "a", "b", "a", "b")
add_fit("six_total", rma(yi, vi, method = "FE"), yi, vi)
add_fit("six_regression_x", rma(yi, vi, mods = ~ x6, method = "FE"), yi, vi, ~ x6)
add_fit("six_glm_x_g", rma(yi, vi, mods = ~ x6 + factor(g6), method = "FE"), yi, vi, ~ x6 + factor(g6))
# Phylogenetic: V = S P S with P the shared branch length below the root over the depth 3.
shared <- function(a, b) if (a == "F" || b == "F") 0 else 1
n <- length(yi)
P <- diag(n)
for (i in 1:n) for (j in 1:n) if (i != j) P[i, j] <- shared(sp[i], sp[j]) / 3
V <- diag(sqrt(vi)) %*% P %*% diag(sqrt(vi))
add_gls <- function(case, m) {
  add(case, "qe", m$QE)
  add(case, "df", m$k - m$p)
  add(case, "qe_p", m$QEp)
  add(case, "i2", max(0, 100 * (m$QE - (m$k - m$p)) / m$QE))
}
add_gls("six_phylogenetic_mean", rma.mv(yi, V, method = "FE"))
add_gls("six_phylogenetic_x_g", rma.mv(yi, V, mods = ~ x6 + factor(g6), method = "FE"))

out <- do.call(rbind, rows)
con <- file("heterogeneity_fixed_weights.csv", "w")
writeLines(sprintf("# written by heterogeneity_fixed_weights.R with %s, metafor %s, metadat %s", R.version.string,
                   packageVersion("metafor"), packageVersion("metadat")), con)
write.csv(out, con, row.names = FALSE, quote = FALSE)
close(con)
