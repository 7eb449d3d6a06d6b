# Expected values of the publication-bias tests, computed with metafor and base R. Kept, not run in
# CI: run it by hand from this folder after changing a formula on purpose, and commit the CSV file
# it writes.
#
#   cd tests/data/reference && Rscript pub_bias.R
#
# Needs R with metafor and metadat (Debian: r-base-core r-cran-metafor r-cran-metadat).
#
# Data: the BCG vaccine trials' log relative risks (as in reference.R) and six made-up studies
# (effects 0.1, 0.3, 0.5, 0.9, 1.5, 2.2; variances 0.1, 0.2, 0.1, 0.3, 0.5, 0.6).
#
# What is compared, and where our definitions differ from metafor's:
# - Trim and fill: metafor's trimfill() trims the side its `side` argument names the opposite of
#   (side = "right": missing studies on the right, so the left side is trimmed) and uses that
#   side's signed-rank sum in every iteration. Ours picks the side from the first iteration's rank
#   sums and keeps it, so the two agree whenever ours stays on one side, as here: the BCG trials
#   are trimmed on the left (side = "right") and the six studies on the right (side = "left").
#   Fixed effects: method = "FE"; random effects: method = "DL", whose centre in each iteration
#   and whose filled mean use the DerSimonian-Laird estimate of the studies at hand, as ours does.
#   The intervals are normal ("z"). metafor ranks equal absolute deviations "first" (table order),
#   ours by effect; no two deviations are equal in these data.
# - Rank correlation: ranktest()'s Kendall's tau is tau-b of the standardized effects
#   (yi - mu) / sqrt(vi - 1/sum(w)) against the variances, ours too; its p is a normal
#   approximation, ours a randomization test, so only tau is compared. Spearman's rho is cor() of
#   the same two lists with method = "spearman".
# - Egger's regression: ordinary least squares of y = yi / sqrt(vi) on x = 1 / sqrt(vi) by lm()
#   (under random effects x = 1 / sqrt(vi + tau^2) with the DerSimonian-Laird tau^2, y = yi x),
#   with t intervals and two-sided t probabilities on n - 2 df. regtest(model = "lm") is the same
#   test written as a weighted regression on the standard error; its t and p are checked to equal
#   lm()'s intercept test.

suppressMessages({
  library(metafor)
  library(metadat)
})

bcg <- read.delim(file.path("..", "bcg_trials.txt"), check.names = FALSE, stringsAsFactors = FALSE)
stopifnot(identical(bcg$Trial, paste(dat.bcg$author, dat.bcg$year)),
          all(bcg$tpos == dat.bcg$tpos), all(bcg$tneg == dat.bcg$tneg),
          all(bcg$cpos == dat.bcg$cpos), all(bcg$cneg == dat.bcg$cneg))
rr <- escalc(measure = "RR", ai = tpos, bi = tneg, ci = cpos, di = cneg, data = bcg)
sets <- list(bcg = list(yi = as.numeric(rr$yi), vi = as.numeric(rr$vi), side = "right"),
             six = list(yi = c(0.1, 0.3, 0.5, 0.9, 1.5, 2.2), vi = c(0.1, 0.2, 0.1, 0.3, 0.5, 0.6),
                        side = "left"))

rows <- list()
add <- function(data_set, test, model, variant, quantity, value) {
  rows[[length(rows) + 1]] <<- data.frame(data_set = data_set, test = test, model = model, variant = variant,
                                          quantity = quantity, value = value)
}

for (name in names(sets)) {
  s <- sets[[name]]
  for (model in c("fixed", "random")) {
    method <- if (model == "fixed") "FE" else "DL"
    fit <- rma(s$yi, s$vi, method = method)
    for (estimator in c("R0", "L0", "Q0")) {
      tf <- tryCatch(trimfill(fit, side = s$side, estimator = estimator), error = function(e) NULL)
      # Q0 of the six studies takes the square root of a negative number (metafor stops with an
      # error): that case is tested as undefined, not compared.
      if (is.null(tf)) next
      add(name, "trim-fill", model, estimator, "k0", tf$k0)
      add(name, "trim-fill", model, estimator, "mean", as.numeric(tf$beta))
      add(name, "trim-fill", model, estimator, "se", tf$se)
      add(name, "trim-fill", model, estimator, "lower_ci", tf$ci.lb)
      add(name, "trim-fill", model, estimator, "upper_ci", tf$ci.ub)
    }

    tau2 <- if (model == "random") rma(s$yi, s$vi, method = "DL")$tau2 else 0
    x <- 1 / sqrt(s$vi + tau2)
    y <- s$yi * x
    egger <- lm(y ~ x)
    coefs <- summary(egger)$coefficients
    ci <- confint(egger, level = 0.95)
    for (i in 1:2) {
      row <- c("intercept", "slope")[i]
      add(name, "egger", model, row, "value", coefs[i, 1])
      add(name, "egger", model, row, "se", coefs[i, 2])
      add(name, "egger", model, row, "p", coefs[i, 4])
      add(name, "egger", model, row, "lower_ci", ci[i, 1])
      add(name, "egger", model, row, "upper_ci", ci[i, 2])
    }
    if (model == "fixed") {
      reg <- regtest(fit, model = "lm")
      stopifnot(isTRUE(all.equal(reg$zval, coefs[1, 3], tolerance = 1e-10)),
                isTRUE(all.equal(reg$pval, coefs[1, 4], tolerance = 1e-10)))
    }
  }

  fe <- rma(s$yi, s$vi, method = "FE")
  w <- 1 / s$vi
  mu <- sum(w * s$yi) / sum(w)
  stopifnot(isTRUE(all.equal(mu, as.numeric(fe$beta), tolerance = 1e-12)))
  ystar <- (s$yi - mu) / sqrt(s$vi - 1 / sum(w))
  rank <- suppressWarnings(ranktest(fe))
  stopifnot(isTRUE(all.equal(as.numeric(rank$tau), cor(ystar, s$vi, method = "kendall"), tolerance = 1e-12)))
  add(name, "rank-correlation", "fixed", "tau", "statistic", as.numeric(rank$tau))
  add(name, "rank-correlation", "fixed", "rho", "statistic", cor(ystar, s$vi, method = "spearman"))
}

values <- do.call(rbind, rows)
values$value <- sprintf("%.17g", values$value)
header <- sprintf("# written by pub_bias.R with %s, metafor %s, metadat %s", R.version.string,
                  packageVersion("metafor"), packageVersion("metadat"))
writeLines(header, "reference_pub_bias.csv")
suppressWarnings(write.table(values, "reference_pub_bias.csv", sep = ",", quote = FALSE, row.names = FALSE,
                             append = TRUE))
