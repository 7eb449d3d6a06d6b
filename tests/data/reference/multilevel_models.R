# Multilevel models of three published data sets fitted with metafor's rma.mv by REML and ML. Kept,
# not run in CI: run it by hand from this folder after changing a definition on purpose; it
# rewrites the fixtures below, multilevel_models.csv (read by
# tests/cli/multilevel_reference_test.cpp) and multilevel_blups.csv. Takes about a minute.
#
#   cd tests/data/reference && Rscript multilevel_models.R
#
# Needs R with metafor, metadat and ape (Debian: r-cran-metafor r-cran-metadat r-cran-ape). The
# versions used are in the CSVs' first line. The quantities written are described in
# multilevel_common.R; besides them, sigma2_lower and sigma2_upper are confint()'s profile
# limits, lrt and lrt_p the likelihood-ratio test of the fit against the one without that term.
#
# Data (metadat), each written as a tab-delimited fixture whose first column (es) is a row label,
# numbers to the digits that read back as the same doubles; the script fits what it reads back:
# - ../konstantopoulos2011_schools.txt (dat.konstantopoulos2011): 56 standardized mean
#   differences of a modified school calendar, schools within 11 districts: district, school
#   (within district), study (district and school combined, one level per school, e.g. "d11-s1"),
#   year, yi, vi. Models "konstantopoulos2011": terms district and study, intercept only;
#   "konstantopoulos2011_year": the same with the continuous moderator year (as is, not centred).
#   The BLUPs (ranef, with their SEs) of "konstantopoulos2011" by REML go to multilevel_blups.csv
#   (term, level, blup, se, pi_lower, pi_upper).
# - ../lim2014_offspring_size.txt (dat.lim2014$m_o_size): 357 correlations between maternal and
#   offspring size from 231 species in 220 articles (year as text: "2000a", "unpub"); article and species are crossed. yi is
#   Fisher's z of ri, vi = 1 / (ni - 3) (escalc "ZCOR"). Model "lim2014": terms article and
#   species (both independent), intercept only.
# - ../assink2016_delinquency.txt (dat.assink2016): 100 standardized mean differences of
#   delinquency in 17 studies with several effects each: study, esid (effect within study), id,
#   yi, vi, pubstatus, year, deltype. Models:
#   "assink2016_rho": terms study and observation, sampling covariances
#     V = vcalc(vi, cluster = study, obs = esid, rho = 0.6) (checked to be 0.6 sqrt(v_i v_j)
#     within a study), intercept only;
#   "assink2016_deltype": terms study and observation (V diagonal), the categorical moderator
#     deltype coded as the program's GLM codes it: levels sorted as text (covert, general, overt),
#     effect-coded with the first level at -1 in both columns deltype_1 (general) and deltype_2
#     (overt); "assink2016_deltype_t": the same fit with test = "t" (t on k - p df, F for QM).
#     Both keep each level's mean and prediction interval (predict at the level's row of X), as
#     term = the level, kind = level, quantities pred, pred_se, pi_lower, pi_upper.
source("multilevel_common.R")

k <- dat.konstantopoulos2011
write_fixture(data.frame(es = paste0("es", k$study), district = k$district, school = k$school,
                         study = paste0("d", k$district, "-s", k$school), year = k$year,
                         yi = as.numeric(k$yi), vi = as.numeric(k$vi)), "konstantopoulos2011_schools.txt")
lm0 <- dat.lim2014$m_o_size
lz <- escalc(measure = "ZCOR", ri = ri, ni = ni, data = lm0)
write_fixture(data.frame(es = paste0("es", seq_len(nrow(lm0))), article = lm0$article, species = lm0$species,
                         year = lm0$year, ri = lm0$ri, ni = lm0$ni, yi = as.numeric(lz$yi),
                         vi = as.numeric(lz$vi)), "lim2014_offspring_size.txt")
a <- dat.assink2016
write_fixture(data.frame(es = paste0("es", a$id), a), "assink2016_delinquency.txt")

ks <- fixture("konstantopoulos2011_schools.txt")
li <- fixture("lim2014_offspring_size.txt")
as <- fixture("assink2016_delinquency.txt")
stopifnot(all(ks$yi == k$yi), all(ks$vi == k$vi), all(li$yi == lz$yi), all(li$vi == lz$vi),
          all(as$yi == a$yi), all(as$vi == a$vi), length(unique(ks$study)) == 56,
          length(unique(li$article)) == 220, length(unique(li$species)) == 231)

# Sampling covariances with a constant correlation within a study.
V <- vcalc(vi, cluster = study, obs = esid, rho = 0.6, data = as)
byhand <- 0.6 * sqrt(outer(as$vi, as$vi)) * outer(as$study, as$study, "==")
diag(byhand) <- as$vi
stopifnot(isTRUE(all.equal(as.matrix(V), byhand, tolerance = 1e-14, check.attributes = FALSE)))

# The program's GLM coding of a categorical column: levels sorted as text, the first at -1.
effect_coding <- function(x, label) {
  lv <- sort(unique(x), method = "radix")
  X <- matrix(0, length(x), length(lv) - 1)
  for (j in 2:length(lv)) X[x == lv[j], j - 1] <- 1
  X[x == lv[1], ] <- -1
  colnames(X) <- if (length(lv) == 2) label else paste0(label, "_", seq_len(length(lv) - 1))
  list(X = X, levels = lv)
}
dt <- effect_coding(as$deltype, "deltype")
stopifnot(identical(dt$levels, c("covert", "general", "overt")))
X_deltype <- cbind(intercept = 1, dt$X)
X_year <- cbind(intercept = 1, year = ks$year)

ind <- function(...) data.frame(term = c(...), kind = "independent")
models <- list(
  list(name = "konstantopoulos2011", data = ks, v = ks$vi, V = ks$vi, forms = list(~ 1 | district, ~ 1 | study),
       terms = ind("district", "study"), X = NULL),
  list(name = "konstantopoulos2011_year", data = ks, v = ks$vi, V = ks$vi,
       forms = list(~ 1 | district, ~ 1 | study), terms = ind("district", "study"), X = X_year),
  list(name = "lim2014", data = li, v = li$vi, V = li$vi, forms = list(~ 1 | article, ~ 1 | species),
       terms = ind("article", "species"), X = NULL),
  list(name = "assink2016_rho", data = as, v = as$vi, V = V, forms = list(~ 1 | study, ~ 1 | id),
       terms = data.frame(term = c("study", "observation"), kind = c("independent", "observation")), X = NULL),
  list(name = "assink2016_deltype", data = as, v = as$vi, V = as$vi, forms = list(~ 1 | study, ~ 1 | id),
       terms = data.frame(term = c("study", "observation"), kind = c("independent", "observation")),
       X = X_deltype, levels = dt, test = "z"),
  list(name = "assink2016_deltype_t", data = as, v = as$vi, V = as$vi, forms = list(~ 1 | study, ~ 1 | id),
       terms = data.frame(term = c("study", "observation"), kind = c("independent", "observation")),
       X = X_deltype, levels = dt, test = "t"))

fit_model <- function(m, method, keep = seq_along(m$forms)) {
  args <- list(yi = m$data$yi, V = m$V, random = m$forms[keep], data = m$data, method = method,
               test = if (is.null(m$test)) "z" else m$test, sparse = FALSE)
  if (!is.null(m$X)) args$mods <- m$X[, -1, drop = FALSE]
  fit <- tight_rma_mv(args)
  fit$polished <- polish(args, fit)
  fit
}

tab <- new_table()
blups <- NULL
for (m in models) {
  for (method in c("REML", "ML")) {
    fit <- fit_model(m, method)
    if (!fit$vc.fix$sigma2[1] && any(fit$sigma2 < 1e-6)) cat(m$name, method, "has a component near 0\n")
    M <- tolower(method)
    put_fit(tab, m$name, M, fit$polished, m$terms, m$v, m$X, fit)
    reduced <- lapply(seq_along(m$forms), function(j) fit_model(m, method, setdiff(seq_along(m$forms), j)))
    put_lrt(tab, m$name, M, fit, reduced, m$terms)
    put_profile(tab, m$name, M, fit, m$terms)
    if (!is.null(m$levels)) {
      rows <- cbind(1, rbind(-1, diag(length(m$levels$levels) - 1)))
      p <- predict(fit$polished, newmods = rows[, -1, drop = FALSE])
      for (j in seq_along(m$levels$levels)) {
        lv <- m$levels$levels[j]
        put(tab, m$name, M, lv, "level", "pred", p$pred[j])
        put(tab, m$name, M, lv, "level", "pred_se", p$se[j])
        put(tab, m$name, M, lv, "level", "pi_lower", p$pi.lb[j])
        put(tab, m$name, M, lv, "level", "pi_upper", p$pi.ub[j])
      }
    }
    if (m$name == "konstantopoulos2011" && method == "REML") {
      r <- ranef(fit$polished)
      for (j in seq_along(r)) {
        term <- m$terms$term[j]
        blups <- rbind(blups, data.frame(term = term, level = rownames(r[[j]]),
                                         blup = sprintf("%.15g", r[[j]]$intrcpt), se = sprintf("%.15g", r[[j]]$se),
                                         pi_lower = sprintf("%.15g", r[[j]]$pi.lb),
                                         pi_upper = sprintf("%.15g", r[[j]]$pi.ub)))
      }
    }
    print(fit$polished)
  }
}
header <- paste("written by multilevel_models.R with", versions())
write_table(tab, "multilevel_models.csv", header)
con <- file("multilevel_blups.csv", "w")
writeLines(paste0("# ", header, "; konstantopoulos2011, REML"), con)
write.csv(blups, con, row.names = FALSE, quote = FALSE)
close(con)
