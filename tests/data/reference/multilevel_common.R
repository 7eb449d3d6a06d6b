# Shared helpers of the multilevel reference scripts (multilevel_models.R, multilevel_moura2021.R,
# multilevel_moura2021_profile.R): tight fitting controls for rma.mv and the writer of the long
# CSV tables they keep. Sourced by those scripts, not run on its own.
#
# Every table has the columns model, method, term, kind, quantity, value:
# - model: the data set and design; method: reml or ml;
# - term, kind: the random term (the table column it is built on, and independent, phylogenetic
#   or observation; the observation term is named "observation") or the predictor (its label as
#   the program's GLM names it, kind "predictor"); both empty for the model's own quantities;
# - value: written with 15 significant digits.
suppressMessages({ library(metadat); library(metafor) })
options(warn = 1)

# Tight convergence so that the optimiser's error stays far below 1e-6 relative.
fit_control <- list(optimizer = "nlminb", rel.tol = 1e-13, iter.max = 5000, eval.max = 10000)
# rma.mv with the tight controls; when nlminb reports false convergence there, the fit is started
# again from the last estimates with the next looser tolerance (down to nlminb's default, 1e-10).
tight_rma_mv <- function(args, tols = c(1e-13, 1e-12, 1e-11, 1e-10)) {
  for (tol in tols) {
    args$control <- modifyList(fit_control, list(rel.tol = tol))
    fit <- tryCatch(do.call(rma.mv, args), error = function(e) NULL)
    if (!is.null(fit)) return(fit)
    cat("rel.tol", tol, "did not converge; trying a looser one\n")
  }
  stop("rma.mv did not converge")
}
# nlminb stops near the optimum, within about 1e-5 relative in the variance components. Newton
# steps on log sigma^2, with the gradient and Hessian of the fit's own (RE)ML log-likelihood at
# fixed sigma^2 by central differences, bring the components to about 1e-9; a component below 1e-8
# (on its boundary) stays where it is. Returns the fit with sigma^2 fixed at the polished values
# (its coefficients, standard errors, tests and log-likelihood are those at the optimum).
polish <- function(args, fit) {
  s <- fit$sigma2
  free <- which(s > 1e-8)
  at <- function(s) { a <- args; a$sigma2 <- s; a$control <- fit_control; do.call(rma.mv, a) }
  ll <- function(theta) { t <- s; t[free] <- exp(theta); as.numeric(logLik(at(t))) }
  h <- 1e-4
  for (iter in 1:4) {
    if (length(free) == 0) break
    theta <- log(s[free]); m <- length(theta); f0 <- ll(theta)
    g <- numeric(m); H <- matrix(0, m, m); e <- diag(h, m)
    for (i in 1:m) {
      fp <- ll(theta + e[, i]); fm <- ll(theta - e[, i])
      g[i] <- (fp - fm) / (2 * h); H[i, i] <- (fp - 2 * f0 + fm) / h^2
    }
    if (m > 1) for (i in 1:(m - 1)) for (j in (i + 1):m) {
      H[i, j] <- H[j, i] <- (ll(theta + e[, i] + e[, j]) - ll(theta + e[, i] - e[, j]) -
                             ll(theta - e[, i] + e[, j]) + ll(theta - e[, i] - e[, j])) / (4 * h^2)
    }
    step <- -solve(H, g)
    s[free] <- exp(theta + step)
    cat(sprintf("polish step %d: largest change of log sigma^2 %.3g\n", iter, max(abs(step))))
    if (max(abs(step)) < 1e-9) break
  }
  at(s)
}

# The profile limits' root search: an absolute tolerance on sigma^2.
profile_control <- list(tol = 1e-12, maxiter = 2000)

fixture <- function(name) read.delim(file.path("..", name), check.names = FALSE, stringsAsFactors = FALSE)

# Writes each number with the fewest of 15 or 17 significant digits that reads back as the same
# double, so that the program reads exactly what R fits.
exact_text <- function(x) {
  short <- sprintf("%.15g", x)
  ifelse(as.numeric(short) == x, short, sprintf("%.17g", x))
}
write_fixture <- function(d, name) {
  for (j in names(d)) if (is.double(d[[j]])) d[[j]] <- exact_text(d[[j]])
  write.table(d, file.path("..", name), sep = "\t", quote = FALSE, row.names = FALSE)
}

new_table <- function() {
  e <- new.env()
  e$rows <- list()
  e
}
put <- function(tab, model, method, term, kind, quantity, value) {
  tab$rows[[length(tab$rows) + 1]] <- data.frame(model = model, method = method, term = term, kind = kind,
                                                 quantity = quantity, value = sprintf("%.15g", value))
}
write_table <- function(tab, file, header) {
  con <- file(file, "w")
  writeLines(paste0("# ", header), con)
  write.csv(do.call(rbind, tab$rows), con, row.names = FALSE, quote = FALSE)
  close(con)
}
versions <- function() {
  sprintf("%s, metafor %s, metadat %s, ape %s", R.version.string, packageVersion("metafor"),
          packageVersion("metadat"), packageVersion("ape"))
}

# The typical sampling variance of Higgins and Thompson from the sampling variances v.
typical_variance <- function(v) {
  w <- 1 / v
  (length(w) - 1) * sum(w) / (sum(w)^2 - sum(w^2))
}

# Every quantity of one fit but the profile limits and the likelihood-ratio tests. terms: data
# frame with columns term and kind, in the order of the fit's random list; X: the design matrix
# (NULL for intercept only) whose column labels are the predictors' labels.
# fit: the polished fit (sigma^2 fixed at the optimum); free: the fit that estimated sigma^2, whose
# count of parameters the information criteria take.
put_fit <- function(tab, model, method, fit, terms, v, X, free) {
  for (j in seq_len(nrow(terms))) {
    put(tab, model, method, terms$term[j], terms$kind[j], "sigma2", fit$sigma2[j])
    put(tab, model, method, terms$term[j], terms$kind[j], "levels", fit$s.nlevels[j])
  }
  labels <- if (is.null(X)) "mean" else colnames(X)
  for (j in seq_along(labels)) {
    for (q in c("b", "se", "zval", "pval", "ci.lb", "ci.ub"))
      put(tab, model, method, labels[j], "predictor", q, fit[[q]][j])
  }
  if (!is.null(X)) {
    put(tab, model, method, "", "", "qm", fit$QM)
    put(tab, model, method, "", "", "qm_df", fit$QMdf[1])
    if (!is.na(fit$QMdf[2])) put(tab, model, method, "", "", "qm_df2", fit$QMdf[2])
    put(tab, model, method, "", "", "qm_p", fit$QMp)
    if (fit$test == "t") put(tab, model, method, "", "", "t_df", fit$ddf[1])
  }
  put(tab, model, method, "", "", "qe", fit$QE)
  put(tab, model, method, "", "", "qe_df", fit$k - fit$p)
  put(tab, model, method, "", "", "qe_p", fit$QEp)
  fs <- fitstats(free)
  fs[2:5] <- fs[2:5] - 2 * (as.numeric(logLik(fit)) - fs[1])
  fs[1] <- as.numeric(logLik(fit))
  put(tab, model, method, "", "", "loglik", fs[1])
  put(tab, model, method, "", "", "deviance", fs[2])
  put(tab, model, method, "", "", "aic", fs[3])
  put(tab, model, method, "", "", "bic", fs[4])
  put(tab, model, method, "", "", "aicc", fs[5])
  s2 <- typical_variance(v)
  total <- sum(fit$sigma2)
  put(tab, model, method, "", "", "s2", s2)
  put(tab, model, method, "", "", "i2", 100 * total / (total + s2))
  for (j in seq_len(nrow(terms)))
    put(tab, model, method, terms$term[j], terms$kind[j], "i2", 100 * fit$sigma2[j] / (total + s2))
  if (!is.null(X)) {
    fixed <- var(drop(X %*% coef(fit)))
    put(tab, model, method, "", "", "r2_marginal", fixed / (fixed + total))
  } else {
    p <- predict(fit)
    put(tab, model, method, "", "", "pi_lower", p$pi.lb)
    put(tab, model, method, "", "", "pi_upper", p$pi.ub)
  }
}

# The likelihood-ratio test of each term: the full fit against the fit without that term.
put_lrt <- function(tab, model, method, fit, reduced, terms) {
  for (j in seq_len(nrow(terms))) {
    a <- anova(fit, reduced[[j]])
    put(tab, model, method, terms$term[j], terms$kind[j], "lrt", a$LRT)
    put(tab, model, method, terms$term[j], terms$kind[j], "lrt_p", a$pval)
  }
}

# The profile-likelihood 95% limits of the sigma^2 numbered `which` (all by default).
# The refits along the profile take the fit's controls: nlminb's default tolerance there, since
# the tight one ends in false convergence on some of them, and a maximum found to 1e-10 relative
# moves a limit far less than 1e-6.
put_profile <- function(tab, model, method, fit, terms, which = seq_len(nrow(terms))) {
  fit$control$rel.tol <- 1e-10
  for (j in which) {
    ci <- confint(fit, sigma2 = j, control = profile_control)$random
    put(tab, model, method, terms$term[j], terms$kind[j], "sigma2_lower", ci[1, 2])
    put(tab, model, method, terms$term[j], terms$kind[j], "sigma2_upper", ci[1, 3])
  }
}
