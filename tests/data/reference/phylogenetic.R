# The phylogenetic GLM of six made-up studies on the tree ((A:1,B:1):1,F:2); fitted by metafor's
# rma.mv with the covariance matrix given (method = "FE": generalized least squares, nothing
# estimated), and the moment estimate of the between-study variance computed from its formula with
# explicit matrices: (Q_E - (n - p - 1)) / (tr(W) - tr(W X (X'WX)^-1 X'W)), W = V^-1.
# Its printed values are kept in tests/core/analysis_phylogenetic_test.cpp. Run by hand:
#   Rscript tests/data/reference/phylogenetic.R
# metafor's QM for a model without moderators tests the intercept; ours is 0 there (no predictors).
suppressMessages(library(metafor))
# Tree ((A:1,B:1):1,F:2); root length 1 (not given): D = 3.
# Shared length below the root: A-B 1, A-A 1 (the AB branch), B-B 1, F-F 0 (F hangs from the root).
sp <- c("A","B","F","A","F","B")
yi <- c(0.30, 0.95, 0.10, -0.20, 0.45, 0.61)
vi <- c(0.04, 0.09, 0.05, 0.06, 0.08, 0.03)
x  <- c(1, 2, 3, 4, 5, 6)
g  <- c("a","b","a","b","a","b")
shared <- function(a, b) if (a == "F" || b == "F") 0 else 1
n <- length(yi)
P <- diag(n)
for (i in 1:n) for (j in 1:n) if (i != j) P[i,j] <- shared(sp[i], sp[j]) / 3
S <- diag(sqrt(vi))
V <- S %*% P %*% S
gc <- ifelse(g == "a", -1, 1)   # effect coding: level a is the reference
X <- cbind(1, x, gc)
fit_ref <- function(V, X) {
  m <- rma.mv(yi, V, mods = X[, -1, drop = FALSE], method = "FE")
  m
}
tau2 <- function(V, X, qe) {
  W <- solve(V)
  A <- t(X) %*% W %*% X
  H <- W %*% X %*% solve(A) %*% t(X) %*% W
  p <- ncol(X) - 1
  max(0, (qe - (n - p - 1)) / (sum(diag(W)) - sum(diag(H))))
}
out <- function(tag, m) {
  cat(sprintf("%s beta %s\n", tag, paste(sprintf("%.15g", coef(m)), collapse=" ")))
  cat(sprintf("%s se %s\n", tag, paste(sprintf("%.15g", m$se), collapse=" ")))
  cat(sprintf("%s QM %.15g QE %.15g\n", tag, m$QM, m$QE))
}
# no predictors
m0 <- rma.mv(yi, V, method = "FE")
out("mean_fe", m0)
t0 <- tau2(V, matrix(1, n, 1), m0$QE); cat(sprintf("mean tau2 %.15g\n", t0))
S2 <- diag(sqrt(vi + t0)); m0r <- rma.mv(yi, S2 %*% P %*% S2, method = "FE"); out("mean_re", m0r)
# x and g
m1 <- fit_ref(V, X); out("model_fe", m1)
t1 <- tau2(V, X, m1$QE); cat(sprintf("model tau2 %.15g\n", t1))
S3 <- diag(sqrt(vi + t1)); m1r <- fit_ref(S3 %*% P %*% S3, X); out("model_re", m1r)
