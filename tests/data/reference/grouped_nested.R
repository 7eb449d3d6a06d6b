# Expected values of the grouped and nested analyses for a published data set, computed with
# metafor. Kept, not run in CI: run it by hand from this folder after changing a formula on
# purpose, and commit the fixture and the CSV file it writes.
#
#   cd tests/data/reference && Rscript grouped_nested.R
#
# Needs R with metafor and metadat (Debian: r-base-core r-cran-metafor r-cran-metadat).
#
# Data: plant responses to elevated CO2 (Curtis and Wang 1998; metadat dat.curtis1998), the log
# response ratio of mean biomass, elevated over ambient (escalc "ROM"), grouped by plant functional
# group (fungrp: ANGIO, GYMNO, N2FIX) and, nested within it, by growth method (method: GC, GH, OTC).
# The fixture ../curtis1998_co2.txt holds the data set's columns with yi and vi written out.
#
# What is compared:
# - Grouped, fixed effects: the between-groups Q is rma(yi, vi, mods = ~ factor(fungrp),
#   method = "FE")'s QM and the within-groups Q its QE; Q_T is QE of the model without moderators;
#   each group's mean and variance come from rma(method = "FE") on the group's studies.
# - Grouped, random effects: the between-study variance of the grouped structure is the moment
#   estimator (Q_E - (n - g)) / sum over groups of (sum w - sum w^2 / sum w) with Q_E the
#   fixed-effects QE above (not a metafor estimator, so it is computed here from its formula);
#   then every mean and Q uses weights 1 / (v + tau^2): rma(yi, vi + tau2, ..., method = "FE").
# - Nested, fixed effects: level 0's Q_M is the grouped QM of fungrp; level 1's is the QM of the
#   model with one mean per fungrp:method cell less level 0's (the between-cell Q within each
#   functional group); Q_E is that cell model's QE.

suppressMessages({
  library(metafor)
  library(metadat)
})

d <- dat.curtis1998
es <- escalc(measure = "ROM", m1i = m1i, sd1i = sd1i, n1i = n1i, m2i = m2i, sd2i = sd2i, n2i = n2i, data = d)
fixture <- data.frame(id = d$id, paper = d$paper, genus = d$genus, species = d$species, fungrp = d$fungrp,
                      method = d$method, m1i = d$m1i, sd1i = d$sd1i, n1i = d$n1i, m2i = d$m2i, sd2i = d$sd2i,
                      n2i = d$n2i, yi = sprintf("%.17g", as.numeric(es$yi)), vi = sprintf("%.17g", as.numeric(es$vi)))
write.table(fixture, file.path("..", "curtis1998_co2.txt"), sep = "\t", quote = FALSE, row.names = FALSE)

y <- as.numeric(es$yi)
v <- as.numeric(es$vi)
g <- d$fungrp
cell <- paste(d$fungrp, d$method)

rows <- list()
add <- function(model, quantity, value) {
  rows[[length(rows) + 1]] <<- data.frame(model = model, quantity = quantity, value = sprintf("%.17g", value))
}

# Grouped, fixed effects.
total <- rma(y, v, method = "FE")
grouped <- rma(y, v, mods = ~ factor(g), method = "FE")
add("grouped_fixed", "qt", total$QE)
add("grouped_fixed", "qm", grouped$QM)
add("grouped_fixed", "qe", grouped$QE)
add("grouped_fixed", "global_mean", as.numeric(total$beta))
for (k in sort(unique(g))) {
  s <- rma(y[g == k], v[g == k], method = "FE")
  add("grouped_fixed", paste0("mean_", k), as.numeric(s$beta))
  add("grouped_fixed", paste0("var_", k), as.numeric(s$se)^2)
  add("grouped_fixed", paste0("qw_", k), s$QE)
}

# Grouped, random effects with the grouped structure's moment estimator.
w <- 1 / v
denominator <- sum(sapply(split(w, g), function(x) sum(x) - sum(x^2) / sum(x)))
tau2 <- max(0, (grouped$QE - (length(y) - length(unique(g)))) / denominator)
add("grouped_random", "tau2", tau2)
total_re <- rma(y, v + tau2, method = "FE")
grouped_re <- rma(y, v + tau2, mods = ~ factor(g), method = "FE")
add("grouped_random", "qt", total_re$QE)
add("grouped_random", "qm", grouped_re$QM)
add("grouped_random", "qe", grouped_re$QE)
add("grouped_random", "global_mean", as.numeric(total_re$beta))
for (k in sort(unique(g))) {
  s <- rma(y[g == k], v[g == k] + tau2, method = "FE")
  add("grouped_random", paste0("mean_", k), as.numeric(s$beta))
}

# Nested, fixed effects.
cells <- rma(y, v, mods = ~ factor(cell), method = "FE")
add("nested_fixed", "qm_0", grouped$QM)
add("nested_fixed", "qm_1", cells$QM - grouped$QM)
add("nested_fixed", "qe", cells$QE)
add("nested_fixed", "qt", total$QE)

out <- do.call(rbind, rows)
con <- file("grouped_nested_values.csv", "w")
writeLines(paste0("# written by grouped_nested.R with ", R.version.string, ", metafor ", packageVersion("metafor"),
                  ", metadat ", packageVersion("metadat")), con)
write.csv(out, con, row.names = FALSE, quote = FALSE)
close(con)
