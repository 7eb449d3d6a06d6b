# Expected values of the basic meta-analysis for two published data sets, computed with metafor.
# Kept, not run in CI: run it by hand from this folder after changing a formula on purpose, and
# commit both CSV files it writes.
#
#   cd tests/data/reference && Rscript reference.R
#
# Needs R with metafor and metadat (Debian: r-base-core r-cran-metafor r-cran-metadat). The kept
# output was made with the versions recorded in its first comment line.
#
# What is compared, and where our definitions differ from metafor's defaults:
# - BCG vaccine trials (Colditz et al. 1994; metadat dat.bcg): log relative risk of tuberculosis,
#   vaccinated over not vaccinated. Our relative rate is log(pt / pc) with variance
#   (1 - pt) / (nt pt) + (1 - pc) / (nc pc) = 1/a - 1/nt + 1/c - 1/nc, which is escalc's "RR"
#   (no cell is zero, so escalc adds no 0.5). Taken from escalc and checked against the formula.
# - Stroke care (Normand 1999; metadat dat.normand1999): length of hospital stay, specialist care
#   (group 1, our treatment) minus routine care (group 2, our control). Our Hedges' d corrects with
#   the approximation J = 1 - 3 / (4 (n1 + n2 - 2) - 1) (Hedges and Olkin 1985), where escalc's
#   "SMD" uses the exact gamma-function correction, so yi is computed here by our formula; the
#   variance 1/n1 + 1/n2 + d^2 / (2 (n1 + n2)) with the corrected d is escalc's large-sample "LS".
# - Fixed effects: rma(method = "FE"). Random effects: rma(method = "DL"), the DerSimonian-Laird
#   moment estimator truncated at zero, which is our pooled variance (computed for both models).
# - Under random effects our Q, its p and I^2 are those of the random-effects weights
#   1 / (v + tau^2): Q* = sum w* (y - mu*)^2, I^2 = max(0, 100 (Q* - df) / Q*). metafor reports the
#   fixed-effects QE (and an I^2 from tau^2) for every model, so Q*, its p and I^2 are computed
#   here from rma's own tau^2 and mu. Under fixed effects, Q, p and I^2 are rma's QE, QEp and I2.
# - Intervals: normal ("z") and Student's t with k - 1 df on the same standard error (test = "t";
#   not Knapp-Hartung), both at 95%.

suppressMessages({
  library(metafor)
  library(metadat)
})

fixture <- function(name) {
  read.delim(file.path("..", name), check.names = FALSE, stringsAsFactors = FALSE)
}

# The fixtures are the package's data sets, unchanged.
bcg <- fixture("bcg_trials.txt")
stopifnot(identical(bcg$Trial, paste(dat.bcg$author, dat.bcg$year)),
          all(bcg$tpos == dat.bcg$tpos), all(bcg$tneg == dat.bcg$tneg),
          all(bcg$cpos == dat.bcg$cpos), all(bcg$cneg == dat.bcg$cneg),
          all(bcg$year == dat.bcg$year), all(bcg$ablat == dat.bcg$ablat),
          all(bcg$alloc == dat.bcg$alloc))
stroke <- fixture("normand1999_stroke_care.txt")
stopifnot(identical(stroke$Study, as.character(dat.normand1999$source)),
          all(stroke$n1i == dat.normand1999$n1i), all(stroke$m1i == dat.normand1999$m1i),
          all(stroke$sd1i == dat.normand1999$sd1i), all(stroke$n2i == dat.normand1999$n2i),
          all(stroke$m2i == dat.normand1999$m2i), all(stroke$sd2i == dat.normand1999$sd2i))

# Log relative risk.
rr <- escalc(measure = "RR", ai = tpos, bi = tneg, ci = cpos, di = cneg, data = bcg)
nt <- bcg$tpos + bcg$tneg
nc <- bcg$cpos + bcg$cneg
pt <- bcg$tpos / nt
pc <- bcg$cpos / nc
stopifnot(isTRUE(all.equal(as.numeric(rr$yi), log(pt / pc), tolerance = 1e-14)),
          isTRUE(all.equal(as.numeric(rr$vi), (1 - pt) / (nt * pt) + (1 - pc) / (nc * pc),
                           tolerance = 1e-14)))
bcg_effects <- data.frame(study = bcg$Trial, effect = as.numeric(rr$yi), variance = as.numeric(rr$vi))

# Hedges' d with the approximate small-sample correction.
n1 <- stroke$n1i
n2 <- stroke$n2i
sp <- sqrt(((n1 - 1) * stroke$sd1i^2 + (n2 - 1) * stroke$sd2i^2) / (n1 + n2 - 2))
j <- 1 - 3 / (4 * (n1 + n2 - 2) - 1)
d <- j * (stroke$m1i - stroke$m2i) / sp
vd <- (n1 + n2) / (n1 * n2) + d^2 / (2 * (n1 + n2))
smd <- escalc(measure = "SMD", m1i = m1i, sd1i = sd1i, n1i = n1i, m2i = m2i, sd2i = sd2i,
              n2i = n2i, data = stroke)
# The two corrections differ by less than 0.1% here; the variance formula is the same.
stopifnot(all(abs(d / as.numeric(smd$yi) - 1) < 1e-3),
          isTRUE(all.equal(as.numeric(smd$vi), 1 / n1 + 1 / n2 + as.numeric(smd$yi)^2 / (2 * (n1 + n2)),
                           tolerance = 1e-14)))
stroke_effects <- data.frame(study = stroke$Study, effect = d, variance = vd)

summarise <- function(name, yi, vi) {
  rows <- list()
  for (model in c("fixed", "random")) {
    for (interval in c("normal", "t")) {
      fit <- rma(yi, vi, method = if (model == "fixed") "FE" else "DL",
                 test = if (interval == "normal") "z" else "t")
      # tau^2 is reported whatever the model, from the DerSimonian-Laird fit.
      tau2 <- rma(yi, vi, method = "DL")$tau2
      k <- fit$k
      df <- k - 1
      mu <- as.numeric(fit$beta)
      if (model == "fixed") {
        q <- fit$QE
        p <- fit$QEp
        i2 <- fit$I2
      } else {
        w <- 1 / (vi + fit$tau2)
        q <- sum(w * (yi - mu)^2)
        p <- pchisq(q, df, lower.tail = FALSE)
        i2 <- max(0, 100 * (q - df) / q)
      }
      rows[[length(rows) + 1]] <- data.frame(
        data_set = name, model = model, interval = interval, k = k, mean = mu,
        variance = fit$se^2, se = fit$se, lower_ci = fit$ci.lb, upper_ci = fit$ci.ub,
        q = q, df = df, p = p, pooled_var = tau2, i2 = i2)
    }
  }
  do.call(rbind, rows)
}

values <- rbind(summarise("bcg", bcg_effects$effect, bcg_effects$variance),
                summarise("normand1999", stroke_effects$effect, stroke_effects$variance))
effects <- rbind(cbind(data_set = "bcg", bcg_effects), cbind(data_set = "normand1999", stroke_effects))

# 17 significant digits: every double survives the round trip through text.
write_kept <- function(table, file) {
  for (col in names(table)) {
    if (is.double(table[[col]])) table[[col]] <- sprintf("%.17g", table[[col]])
  }
  header <- sprintf("# written by reference.R with %s, metafor %s, metadat %s", R.version.string,
                    packageVersion("metafor"), packageVersion("metadat"))
  writeLines(header, file)
  suppressWarnings(write.table(table, file, sep = ",", quote = FALSE, row.names = FALSE,
                               append = TRUE))
}
write_kept(values, "reference_values.csv")
write_kept(effects, "reference_effects.csv")

# Weighted linear models on the BCG trials, as `reference_models.csv` (one quantity per line):
# - "regression": the log relative risk on absolute latitude (`ablat`).
# - "glm": on latitude, year and allocation (three levels, sorted as text: alternate, random,
#   systematic), effect-coded with the first level as the one coded -1 in every column. R's
#   contr.sum puts the -1 on the last level instead, so the contrast matrix is given here; the model
#   (and so QM, QE and tau^2) is the same either way, only the coefficients are named differently.
# - Fixed effects: rma(method = "FE"); QM is metafor's Wald test of the moderators and QE its
#   residual heterogeneity. Random effects: rma(method = "DL"), whose moment estimator with
#   moderators, (QE - (k - p)) / (tr W - tr W X (X'WX)^-1 X'W), is our regression and GLM pooled
#   variance; the coefficients, standard errors and QM then use the weights 1 / (v + tau^2). QE is
#   not compared under random effects: metafor's is the fixed-effects residual heterogeneity, ours
#   Q_T - Q_M with the random-effects weights.
alloc <- factor(bcg$alloc, levels = sort(unique(bcg$alloc)))
contrasts(alloc) <- rbind(c(-1, -1), c(1, 0), c(0, 1))
model_rows <- list()
for (model in c("fixed", "random")) {
  method <- if (model == "fixed") "FE" else "DL"
  fits <- list(
    regression = rma(bcg_effects$effect, bcg_effects$variance, mods = ~ bcg$ablat, method = method),
    glm = rma(bcg_effects$effect, bcg_effects$variance, mods = ~ bcg$ablat + bcg$year + alloc,
              method = method))
  for (name in names(fits)) {
    fit <- fits[[name]]
    q <- c(as.numeric(fit$beta), fit$se, fit$QM, fit$QE, fit$tau2)
    names(q) <- c(paste0("b", seq_along(fit$beta) - 1), paste0("se", seq_along(fit$beta) - 1), "QM", "QE",
                  "tau2")
    model_rows[[length(model_rows) + 1]] <- data.frame(data_set = "bcg", analysis = name, model = model,
                                                       quantity = names(q), value = q)
  }
}
write_kept(do.call(rbind, model_rows), "reference_models.csv")
