# Weights of a random-effects (DerSimonian-Laird) analysis as percentages, and its mean and 95%
# interval: the journal forest layout's weight and estimate columns in
# tests/core/analysis_basic_test.cpp (journal_forest_weights_are_the_random_effects_weights).
# Run with: Rscript tests/data/reference/forest_weights.R (needs r-cran-metafor).
suppressMessages(library(metafor))
yi <- c(0.1, 0.5, 0.9, 0.3)
vi <- c(0.04, 0.04, 0.08, 0.02)
m <- rma(yi, vi, method = "DL")
print(weights(m), digits = 15)  # 24.9743138118303 24.9743138118303 16.5492440921767 33.5021282841626
print(c(m$b, m$ci.lb, m$ci.ub), digits = 15)  # 0.399295464553060 0.124741829548944 0.673849099557176
