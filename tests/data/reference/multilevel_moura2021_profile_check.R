# The profile-likelihood 95% limits of the four variance components of the assortative-mating
# model (multilevel_moura2021.R), checked with metafor's own likelihood. metafor's confint needs
# hours here (a root search over full refits of the dense k x k model, k = 1,828), so instead each
# limit the program found (multilevel_moura2021_profile_points.csv, copied from the program's JSON
# with --method reml and ml) is checked where it stands: with that component fixed at the limit,
# the other three are maximised by Newton steps on log sigma^2 using the (RE)ML log-likelihood of
# rma.mv at fixed sigma^2 (central differences), and the profile there is compared with metafor's
# maximum (multilevel_moura2021.csv) less qchisq(0.95, 1) / 2. With the profile's slope in that
# component (again by central differences at the inner optimum), one Newton step gives metafor's
# limit: limit - (profile - target) / slope. Those limits are written to
# multilevel_moura2021_profile.csv (quantities sigma2_lower and sigma2_upper), which
# tests/cli/multilevel_reference_test.cpp compares with the program's. Kept, not run in CI:
#
#   cd tests/data/reference && OPENBLAS_NUM_THREADS=1 Rscript multilevel_moura2021_profile_check.R
#
# (about 10 minutes on 14 cores; the BLAS must be single-threaded from the start, since the
# forked workers share its thread pool)
#
# Each limit runs in its own process (WORKERS, default 14) with a single-threaded BLAS.
source("multilevel_common.R")
suppressMessages(library(parallel))
Sys.setenv(OPENBLAS_NUM_THREADS = "1", OMP_NUM_THREADS = "1")

points <- read.csv("multilevel_moura2021_profile_points.csv")
kept <- read.csv("multilevel_moura2021.csv", comment.char = "#")
terms <- data.frame(term = c("study", "species", "species", "observation"),
                    kind = c("independent", "independent", "phylogenetic", "observation"))
best <- function(method, quantity, term = NA, kind = NA) {
  r <- kept[kept$method == method & kept$quantity == quantity, ]
  if (!is.na(term)) r <- r[r$term == term & r$kind == kind, ]
  stopifnot(nrow(r) == 1)
  r$value
}

check <- function(i) {
  source("multilevel_common.R")
  suppressMessages(library(ape))
  d <- fixture("moura2021_multilevel.txt")
  d$phylo <- d$species
  P <- vcv(read.tree("../moura2021_tree.nwk"), corr = TRUE)
  p <- points[i, ]
  method <- toupper(p$method)
  j <- p$term_index
  ll <- function(s) {
    f <- rma.mv(yi, vi, random = list(~ 1 | study, ~ 1 | species, ~ 1 | phylo, ~ 1 | es), R = list(phylo = P),
                data = d, method = method, sparse = FALSE, sigma2 = s)
    as.numeric(logLik(f))
  }
  # metafor's own estimates as the start of the others.
  s <- sapply(1:4, function(t) best(p$method, "sigma2", terms$term[t], terms$kind[t]))
  s[j] <- p$limit
  others <- setdiff(1:4, j)
  h <- 1e-4
  at <- function(theta) { t <- s; t[others] <- exp(theta); t }
  for (iter in 1:5) {
    theta <- log(s[others]); m <- length(theta); f0 <- ll(s)
    g <- numeric(m); H <- matrix(0, m, m); e <- diag(h, m)
    for (a in 1:m) {
      fp <- ll(at(theta + e[, a])); fm <- ll(at(theta - e[, a]))
      g[a] <- (fp - fm) / (2 * h); H[a, a] <- (fp - 2 * f0 + fm) / h^2
    }
    for (a in 1:(m - 1)) for (b in (a + 1):m) {
      H[a, b] <- H[b, a] <- (ll(at(theta + e[, a] + e[, b])) - ll(at(theta + e[, a] - e[, b])) -
                             ll(at(theta - e[, a] + e[, b])) + ll(at(theta - e[, a] - e[, b]))) / (4 * h^2)
    }
    step <- -solve(H, g)
    s[others] <- exp(theta + step)
    if (max(abs(step)) < 1e-7) break
  }
  profile <- ll(s)
  target <- best(p$method, "loglik") - qchisq(0.95, 1) / 2
  dj <- 1e-4 * s[j]
  up <- s; up[j] <- s[j] + dj
  down <- s; down[j] <- s[j] - dj
  slope <- (ll(up) - ll(down)) / (2 * dj)
  data.frame(model = "moura2021", method = p$method, term = terms$term[j], kind = terms$kind[j],
             quantity = paste0("sigma2_", p$side), value = p$limit - (profile - target) / slope,
             gap = profile - target, iterations = iter)
}

rows <- do.call(rbind, mclapply(seq_len(nrow(points)), check,
                                mc.cores = as.integer(Sys.getenv("WORKERS", "14"))))
print(rows, digits = 15)
out <- "multilevel_moura2021_profile.csv"
writeLines(c(paste("# written by multilevel_moura2021_profile_check.R with", versions()),
             "model,method,term,kind,quantity,value"), out)
rows$value <- sapply(rows$value, exact_text)
write.table(rows[, 1:6], out, sep = ",", quote = FALSE, row.names = FALSE, col.names = FALSE, append = TRUE)
