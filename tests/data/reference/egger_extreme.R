# Egger's regression (lm of e/sqrt(v) on 1/sqrt(v)) for an effect of 1e300 beside 0.2, 0.3 and 0.5:
# its squares overflow in lm itself, so the fit is made on the effects divided by 1e300, where the
# small ones vanish (0.2e-300 beside 1), and the estimates and standard errors scale back by 1e300
# (the t statistics and p-values do not change).
e <- c(1, 0, 0, 0); v <- c(0.1, 0.2, 0.1, 0.3)
s <- summary(lm(I(e / sqrt(v)) ~ I(1 / sqrt(v))))$coefficients
cat(sprintf("%s %.17g %.17g %.17g\n", c("intercept", "slope"), s[, 1] * 1e300, s[, 2] * 1e300, s[, 4]), sep = "")
