# Expected values of the random-effects form of Dovrin's weighted fail-safe number, worked from its
# definition in base R (no package computes this iteration). Kept, not run in CI: run it by hand
# from this folder and copy the printed numbers into tests/core/analysis_failsafe_test.cpp.
#
#   cd tests/data/reference && Rscript failsafe_random.R
#
# The definition, for n studies with effects e and variances v, fixed weights w = 1/v:
# - tau^2: DerSimonian and Laird on n - 1 df, truncated at 0. Not above 0: no number at all.
# - t = the Student's t quantile at alpha/2 with n df; for a weight sum R = sum r and a weighted sum
#   S = sum e r of random weights r = 1/(v + tau^2), the added null weight is k = S^2 / t^2 - R.
# - One added study of weight k: the study's own tau^2 is re-estimated with it on n df,
#   tau2_new = (Q_r - n) / (W + k - (sum w^2 + k^2) / (W + k)), Q_r = sum w (e - m)^2 + k m^2,
#   m = sum w e / (W + k); k is recomputed from r = 1/(v + tau2_new) until it rounds the same.
#   The number is k n / W.
# - j = round(k n / W) added studies of the average weight W / n: the same with
#   Q_r = sum w (e - m)^2 + j (W / n) m^2, the added weights' squares j (W / n)^2, n - 1 + j df in
#   tau2_new and in t, until j repeats. The number is k n / W.
# Either number is undefined when the last tau2_new is not above 0 (the added null studies leave
# no between-study variance), though the data's own tau^2 is.

dovrin_random <- function(e, v, alpha = 0.05) {
  n <- length(e); w <- 1 / v; W <- sum(w); W2 <- sum(w^2); We <- sum(w * e)
  q <- sum(w * (e - We / W)^2)
  tau2 <- max(0, (q - (n - 1)) / (W - W2 / W))
  out <- list(tau2 = tau2)
  if (!(tau2 > 0)) return(out)
  added_weight <- function(t2, t) { r <- 1 / (v + t2); sum(e * r)^2 / t^2 - sum(r) }
  t_n <- qt(alpha / 2, n)

  k <- max(0, added_weight(tau2, t_n))
  for (round in 1:1000) {
    m <- We / (W + k)
    q_r <- sum(w * (e - m)^2) + k * m^2
    tau2_new <- (q_r - n) / (W + k - (W2 + k^2) / (W + k))
    if (!(tau2_new > 0)) break
    k_new <- added_weight(tau2_new, t_n)
    if (k_new < 0) { k <- k_new; break }
    if (round(k) == round(k_new)) break
    k <- k_new
  }
  out$one_study <- max(0, k * n / W); out$one_study_tau2 <- tau2_new; out$one_study_rounds <- round

  k <- max(0, added_weight(tau2, t_n))
  for (round in 1:1000) {
    m <- We / (W + k)
    j <- round(k * n / W)
    q_r <- sum(w * (e - m)^2) + j * (W / n) * m^2
    tau2_new <- (q_r - (n - 1 + j)) / (W + k - (W2 + j * (W / n)^2) / (W + k))
    cat(sprintf("  n studies, round %d: k = %.6f, j = %d, tau2_new = %.8f\n", round, k, j, tau2_new))
    if (!(tau2_new > 0)) break
    k_new <- added_weight(tau2_new, qt(alpha / 2, n - 1 + j))
    if (k_new < 0) { k <- k_new; break }
    if (j == round(k_new * n / W)) break
    k <- k_new
  }
  out$n_studies <- max(0, k * n / W); out$n_studies_tau2 <- tau2_new; out$n_studies_j <- j
  out
}

show <- function(name, e, v) {
  cat(name, "\n")
  r <- dovrin_random(e, v)
  for (field in names(r)) cat(sprintf("  %s = %.10g\n", field, r[[field]]))
}

show("six studies, both numbers defined", c(0.3, 0.5, 0.7, 0.9, 1.1, 1.3), rep(0.05, 6))
show("ten studies, the second number undefined",
     c(0.2, 0.4, 0.6, 0.8, 0.3, 0.5, 0.7, 0.9, 0.1, 1.0), rep(0.04, 10))
