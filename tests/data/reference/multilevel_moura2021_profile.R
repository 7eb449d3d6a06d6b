# The profile-likelihood 95% limits of the four variance components of multilevel_moura2021.R's
# fits (REML and ML), computed with metafor's confint. Kept, not run in CI; run by hand from this
# folder after multilevel_moura2021.R (it reads that script's fixture):
#
#   cd tests/data/reference && Rscript multilevel_moura2021_profile.R
#
# Each limit is a root search over refits of the dense k x k model, so this is the slow part
# (hours on one core): the sixteen limits (2 methods x 4 terms x 2 ends) are searched in separate R
# processes, each with a single-threaded BLAS (WORKERS processes, default 8). Writes
# multilevel_moura2021_profile.csv in the layout of multilevel_common.R (quantities sigma2_lower,
# sigma2_upper).
source("multilevel_common.R")
suppressMessages(library(parallel))

workers <- as.integer(Sys.getenv("WORKERS", "8"))
Sys.setenv(OPENBLAS_NUM_THREADS = "1", OMP_NUM_THREADS = "1")
cl <- makePSOCKcluster(workers)
jobs <- expand.grid(term = 1:4, method = c("REML", "ML"), stringsAsFactors = FALSE)
res <- parLapplyLB(cl, seq_len(nrow(jobs)), function(i, jobs) {
  source("multilevel_common.R")
  suppressMessages(library(ape))
  d <- fixture("moura2021_multilevel.txt")
  d$phylo <- d$species
  P <- vcv(read.tree("../moura2021_tree.nwk"), corr = TRUE)
  fit <- rma.mv(yi, vi, random = list(~ 1 | study, ~ 1 | species, ~ 1 | phylo, ~ 1 | es), R = list(phylo = P),
                data = d, method = jobs$method[i], sparse = FALSE)
  ci <- confint(fit, sigma2 = jobs$term[i], control = profile_control)$random
  c(ci[1, 2], ci[1, 3])
}, jobs)
stopCluster(cl)

terms <- data.frame(term = c("study", "species", "species", "observation"),
                    kind = c("independent", "independent", "phylogenetic", "observation"))
tab <- new_table()
for (i in seq_len(nrow(jobs))) {
  j <- jobs$term[i]
  put(tab, "moura2021", tolower(jobs$method[i]), terms$term[j], terms$kind[j], "sigma2_lower", res[[i]][1])
  put(tab, "moura2021", tolower(jobs$method[i]), terms$term[j], terms$kind[j], "sigma2_upper", res[[i]][2])
}
write_table(tab, "multilevel_moura2021_profile.csv",
            paste("written by multilevel_moura2021_profile.R with", versions()))
