# The multilevel model of the assortative-mating data, fitted with metafor's rma.mv by REML and ML.
# Kept, not run in CI: run it by hand from this folder after changing a definition on purpose; it
# rewrites the fixture ../moura2021_multilevel.txt and multilevel_moura2021.csv (read by
# tests/cli/multilevel_reference_test.cpp). The profile limits of the four variance components
# take much longer and are kept apart, by multilevel_moura2021_profile.R.
#
#   cd tests/data/reference && OPENBLAS_NUM_THREADS=4 Rscript multilevel_moura2021.R
#
# Needs R with metafor, metadat and ape (Debian: r-cran-metafor r-cran-metadat r-cran-ape). The fit
# uses dense k x k algebra (k = 1,828): a multithreaded BLAS (libopenblas0-pthread) makes it a
# matter of minutes. The versions used are in the CSV's first line.
#
# Data: Moura et al. (2021), assortative mating in animals (metadat dat.moura2021): 1,828
# correlations between mates' traits (ri, sample size ni) from 457 studies on 341 species. Written
# as ../moura2021_multilevel.txt: es (effect id, the row label), study, species (named as the tips
# of ../moura2021_tree.nwk, which phylogenetic_moura2021.R writes), ri, ni, and the effect
# yi = Fisher's z of ri with variance vi = 1 / (ni - 3) (escalc "ZCOR"), to 17 digits; the script
# reads the file back and fits what it reads.
#
# Model: intercept only; random terms study, species (independent), species (phylogenetic:
# R = vcv(tree, corr = TRUE) of ape on the tree's own branch lengths, read from the kept Newick
# file) and the observation (one level per effect), in that order. See multilevel_common.R for the
# quantities written; "lrt" compares the fit with the one without that term (anova). nlminb runs
# with its default tolerance here (a tighter one takes many minutes per fit and then fails); the
# polishing Newton steps of multilevel_common.R give the variance components their last digits.
source("multilevel_common.R")
suppressMessages(library(ape))

m <- dat.moura2021$dat
z <- escalc(measure = "ZCOR", ri = ri, ni = ni, data = m)
write_fixture(data.frame(es = paste0("es", m$effect.size.id), study = m$study.id, species = m$species.id,
                         ri = m$ri, ni = m$ni, yi = as.numeric(z$yi), vi = as.numeric(z$vi)),
              "moura2021_multilevel.txt")
d <- fixture("moura2021_multilevel.txt")
stopifnot(isTRUE(all.equal(d$yi, atanh(d$ri), tolerance = 1e-14)), all(d$vi == as.numeric(z$vi)))

tree <- read.tree("../moura2021_tree.nwk")
stopifnot(setequal(tree$tip.label, unique(d$species)), length(tree$tip.label) == 341)
same <- dat.moura2021$tree
P <- vcv(tree, corr = TRUE)
P0 <- vcv(same, corr = TRUE)
stopifnot(isTRUE(all.equal(P, P0[rownames(P), colnames(P)], tolerance = 1e-12)))
d$phylo <- d$species

terms <- data.frame(term = c("study", "species", "species", "observation"),
                    kind = c("independent", "independent", "phylogenetic", "observation"))
forms <- list(~ 1 | study, ~ 1 | species, ~ 1 | phylo, ~ 1 | es)
fit_terms <- function(keep, method) {
  args <- list(yi = d$yi, V = d$vi, random = forms[keep], data = d, method = method, sparse = FALSE)
  if (3 %in% keep) args$R <- list(phylo = P)
  tight_rma_mv(args, tols = 1e-10)
}

tab <- new_table()
for (method in c("REML", "ML")) {
  t0 <- Sys.time()
  fit <- fit_terms(1:4, method)
  cat(method, "fit:", format(Sys.time() - t0), "\n")
  args <- list(yi = d$yi, V = d$vi, random = forms, R = list(phylo = P), data = d, method = method, sparse = FALSE)
  best <- polish(args, fit)
  cat(method, "polished:", format(Sys.time() - t0), "\n")
  print(best)
  put_fit(tab, "moura2021", tolower(method), best, terms, d$vi, NULL, fit)
  reduced <- lapply(1:4, function(j) fit_terms(setdiff(1:4, j), method))
  put_lrt(tab, "moura2021", tolower(method), fit, reduced, terms)
  cat(method, "done:", format(Sys.time() - t0), "\n")
}
write_table(tab, "multilevel_moura2021.csv", paste("written by multilevel_moura2021.R with", versions()))
