# The phylogenetic GLM of a published data set, computed with metafor. Kept, not run in CI: run it
# by hand from this folder; it rewrites the two fixtures and prints the values kept in
# tests/core/analysis_phylogenetic_test.cpp (about a minute).
#
#   cd tests/data/reference && Rscript phylogenetic_moura2021.R
#
# Needs R with metafor and metadat (Debian: r-cran-metafor r-cran-metadat); ape is not needed.
#
# Data: Moura et al. (2021), assortative mating in animals (metadat dat.moura2021): 1,828
# correlations between the traits of mates, 341 species, and the species' tree (341 tips, with
# polytomies and branch lengths). Written as ../moura2021_assortative_mating.txt (row label,
# species as the tree names it, field_collection, year, ri, ni) and ../moura2021_tree.nwk (Newick
# with the inner nodes' labels; no root length, so the root keeps length 1).
#
# The correlation of two studies is built here as the program defines it, independently of its
# code: R is the lowest node above every studied species (here the root), D = R's branch length (1)
# plus the longest path from R down to a tip; studies of species a and b share the path from R
# down to their lowest common ancestor, studies of one species the path down to the node above its
# tip; divided by D, 1 on the diagonal. V = S P S with S = diag(sqrt(v)).
# Effects: Fisher's z = atanh(r) with variance 1 / (n - 3). Model: intercept, year, and
# field_collection effect-coded (no = -1, yes = +1). Fixed effects: rma.mv(yi, V, mods,
# method = "FE"). The between-study variance is the moment estimate from its formula with
# explicit matrices; the random-effects fit is rma.mv with V rebuilt from v + tau^2.
suppressMessages({ library(metadat); library(metafor) })
t <- dat.moura2021$tree; d0 <- dat.moura2021$dat; ntip <- length(t$tip.label)
nmax <- max(t$edge); root <- ntip + 1
parent <- integer(nmax); parent[t$edge[,2]] <- t$edge[,1]
elen <- numeric(nmax); elen[t$edge[,2]] <- t$edge.length
children <- split(t$edge[,2], t$edge[,1])
newick <- function(node) {
  if (node <= ntip) return(paste0(t$tip.label[node], ":", elen[node]))
  inner <- paste0("(", paste(vapply(children[[as.character(node)]], newick, ""), collapse = ","), ")",
                  t$node.label[node - ntip])
  if (node == root) inner else paste0(inner, ":", elen[node])
}
writeLines(paste0(newick(root), ";"), "../moura2021_tree.nwk")
d <- data.frame(es = paste0("es", d0$effect.size.id), species = d0$species.id,
                field_collection = d0$field.collection, year = d0$publication.year, ri = d0$ri, ni = d0$ni)
write.table(d, "../moura2021_assortative_mating.txt", sep = "\t", quote = FALSE, row.names = FALSE)

yi <- atanh(d$ri); vi <- 1 / (d$ni - 3); n <- length(yi)
depth <- numeric(nmax)
for (k in seq_len(nrow(t$edge))) depth[t$edge[k,2]] <- depth[t$edge[k,1]] + t$edge.length[k]
anc <- function(v) { p <- integer(0); while (v != 0) { p <- c(p, v); v <- parent[v] }; p }
sp <- match(d$species, t$tip.label); S <- unique(sp); paths <- lapply(S, anc)
R <- Reduce(intersect, paths)[1]
below <- function(v) { k <- children[[as.character(v)]]; if (is.null(k)) v else unlist(lapply(k, below)) }
D <- (if (R == root) 1 else elen[R]) + max(depth[below(R)] - depth[R])
m <- length(S); shared <- matrix(0, m, m)
for (a in 1:m) for (b in 1:a) {
  lca <- if (a == b) parent[S[a]] else intersect(paths[[a]], paths[[b]])[1]
  shared[a, b] <- shared[b, a] <- (depth[lca] - depth[R]) / D
}
P <- shared[match(sp, S), match(sp, S)]; diag(P) <- 1
X <- cbind(1, d$year, ifelse(d$field_collection == "no", -1, 1))
show <- function(tag, m, tau2) cat(sprintf("%s beta %s\n%s se %s\n%s QM %.15g QE %.15g tau2 %.15g\n", tag,
  paste(sprintf("%.15g", coef(m)), collapse = ", "), tag, paste(sprintf("%.15g", m$se), collapse = ", "),
  tag, m$QM, m$QE, tau2))
V <- diag(sqrt(vi)) %*% P %*% diag(sqrt(vi))
m1 <- rma.mv(yi, V, mods = X[, -1], method = "FE")
W <- solve(V); A <- t(X) %*% W %*% X
tau2 <- max(0, (m1$QE - (n - 3)) / (sum(diag(W)) - sum(diag(W %*% X %*% solve(A) %*% t(X) %*% W))))
show("fixed", m1, tau2)
V2 <- diag(sqrt(vi + tau2)) %*% P %*% diag(sqrt(vi + tau2))
show("random", rma.mv(yi, V2, mods = X[, -1], method = "FE"), tau2)
cat("R is the root:", R == root, " D =", D, "\n")
