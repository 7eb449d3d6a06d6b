# Small multilevel fits for the mixed-model solver's tests: twelve effects in four studies on five
# species, one moderator. Run: Rscript mixed_model_small.R > mixed_model_small.csv
# Columns: model, quantity, index (0-based), value.
suppressPackageStartupMessages({ library(metafor); library(ape) })
y <- c(0.12, 0.05, 0.28, 0.64, 0.91, 0.58, 0.20, 0.45, 0.30, 0.90, 0.49, 1.12)
v <- c(0.020, 0.035, 0.050, 0.015, 0.040, 0.060, 0.025, 0.030, 0.045, 0.020, 0.055, 0.070)
x <- c(1.0, 2.5, 0.5, 3.0, 1.5, 2.0, 4.0, 0.0, 3.5, 1.0, 2.0, 3.0)
study <- c(1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4)
species <- c("a", "b", "a", "c", "d", "c", "e", "b", "e", "d", "a", "e")
obs <- seq_along(y)
# A polytomy (a, b, f) and a zero-length branch above e; f is a tip no row uses.
tree <- read.tree(text = "((a:1,b:2,f:1):0.5,(c:1.5,(d:1,e:0):0.7):1);")
R <- vcv(tree, corr = TRUE)[c("a", "b", "c", "d", "e"), c("a", "b", "c", "d", "e")]
out <- function(model, fit, blups = TRUE) {
  put <- function(q, v) cat(sprintf("%s,%s,%d,%.17g\n", model, q, seq_along(v) - 1, v), sep = "")
  put("sigma2", fit$sigma2); put("beta", fit$beta); put("se", fit$se)
  put("loglik", logLik(fit)); put("deviance", deviance(fit)); put("aic", AIC(fit)); put("bic", BIC(fit))
  put("aicc", fitstats(fit)["AICc:", 1]); put("qe", fit$QE)
  ci <- confint(fit, control = list(tol = 1e-12))
  for (j in seq_along(fit$sigma2)) {
    r <- if (length(fit$sigma2) == 1) ci$random else ci[[j]]$random
    cat(sprintf("%s,lower,%d,%.17g\n%s,upper,%d,%.17g\n", model, j - 1, r[1, 2], model, j - 1, r[1, 3]))
  }
  if (blups) { b <- ranef(fit)[[1]]; put("blup1", b$intrcpt); put("blup1_se", b$se) }
}
ctl <- list(optimizer = "optim", optmethod = "BFGS", reltol = 1e-14, maxit = 10000)
cat("model,quantity,index,value\n")
for (method in c("REML", "ML")) {
  f <- rma.mv(y, v, mods = ~x, random = list(~1 | study, ~1 | obs), method = method, control = ctl)
  out(paste0("nested_", method), f)
  f0 <- rma.mv(y, v, mods = ~x, random = list(~1 | obs), method = method, control = ctl)
  cat(sprintf("nested_%s,lrt_study,0,%.17g\n", method, anova(f, f0)$LRT))
}
f <- rma.mv(y, v, mods = ~x, random = list(~1 | study, ~1 | species), R = list(species = R),
            method = "REML", control = ctl)
out("phylo_REML", f)
V <- vcalc(v, cluster = study, obs = obs, rho = 0.5)
f <- rma.mv(y, V, random = list(~1 | study, ~1 | obs), method = "REML", control = ctl)
out("rho_REML", f)
