# The profile-likelihood 95% limits of the four variance components of multilevel_moura2021.R's
# fits (REML and ML), computed with metafor's confint. Kept, not run in CI; run by hand from this
# folder after multilevel_moura2021.R (it reads that script's fixture):
#
#   cd tests/data/reference && Rscript multilevel_moura2021_profile.R
#
# Each limit is a root search over refits of the dense k x k model, so this is the slow part
# (hours): the eight profiles (2 methods x 4 terms, each giving both limits) run in separate R
# processes, each with a single-threaded BLAS (WORKERS processes, default 8). Each process adds
# its two rows to multilevel_moura2021_profile.csv (layout of multilevel_common.R, quantities
# sigma2_lower and sigma2_upper) as soon as it has them, so a run stopped early keeps the limits
# it found.
source("multilevel_common.R")
suppressMessages(library(parallel))

out <- "multilevel_moura2021_profile.csv"
writeLines(c(paste("# written by multilevel_moura2021_profile.R with", versions()),
             "model,method,term,kind,quantity,value"), out)
workers <- as.integer(Sys.getenv("WORKERS", "8"))
Sys.setenv(OPENBLAS_NUM_THREADS = "1", OMP_NUM_THREADS = "1")
cl <- makePSOCKcluster(workers)
jobs <- expand.grid(term = 1:4, method = c("REML", "ML"), stringsAsFactors = FALSE)
invisible(parLapplyLB(cl, seq_len(nrow(jobs)), function(i, jobs, out) {
  source("multilevel_common.R")
  suppressMessages(library(ape))
  d <- fixture("moura2021_multilevel.txt")
  d$phylo <- d$species
  P <- vcv(read.tree("../moura2021_tree.nwk"), corr = TRUE)
  fit <- rma.mv(yi, vi, random = list(~ 1 | study, ~ 1 | species, ~ 1 | phylo, ~ 1 | es), R = list(phylo = P),
                data = d, method = jobs$method[i], sparse = FALSE)
  terms <- data.frame(term = c("study", "species", "species", "observation"),
                      kind = c("independent", "independent", "phylogenetic", "observation"))
  tab <- new_table()
  put_profile(tab, "moura2021", tolower(jobs$method[i]), fit, terms, which = jobs$term[i])
  write.table(do.call(rbind, tab$rows), out, sep = ",", quote = FALSE, row.names = FALSE, col.names = FALSE,
              append = TRUE)
}, jobs, out))
stopCluster(cl)
