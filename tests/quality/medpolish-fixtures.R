# Regenerates data/medpolish.txt: plates polished by R's stats::medpolish,
# the independent reference the B-score's median polish is checked against.
#   Rscript tests/quality/medpolish-fixtures.R [OUTPUT]
# (from the source tree's root; OUTPUT defaults to the committed fixtures).
# Each case: a line "case NAME R C EPS MAXITER", R lines of the plate (NA for
# a missing well), then "overall X", "row ...", "column ...", and R lines of
# residuals, every number with 17 significant digits.
args <- commandArgs(trailingOnly = TRUE)
out <- file(if (length(args) > 0) args[1] else "tests/quality/data/medpolish.txt", "w")
num <- function(x) ifelse(is.na(x), "NA", sprintf("%.17g", x))
case <- function(name, x, eps = 0.01, maxiter = 10L) {
  m <- medpolish(x, eps = eps, maxiter = maxiter, na.rm = TRUE, trace.iter = FALSE)
  writeLines(sprintf("case %s %d %d %.17g %d", name, nrow(x), ncol(x), eps, maxiter), out)
  for (i in seq_len(nrow(x))) writeLines(paste(num(x[i, ]), collapse = " "), out)
  writeLines(paste("overall", num(m$overall)), out)
  writeLines(paste("row", paste(num(m$row), collapse = " ")), out)
  writeLines(paste("column", paste(num(m$col), collapse = " ")), out)
  for (i in seq_len(nrow(x))) writeLines(paste(num(m$residuals[i, ]), collapse = " "), out)
}
set.seed(15)
# A plate worked in many textbooks: a clear row and column structure.
case("small", matrix(c(14, 15, 14, 7, 4, 7, 8, 2, 10, 15, 9, 10), nrow = 3, byrow = TRUE))
# A 96-well plate with a row effect, a column gradient and noise.
p96 <- outer(seq(0, 3.5, by = 0.5), seq(0, 1.1, by = 0.1), "+") + matrix(rnorm(96), 8, 12)
case("plate96", p96)
# The same with missing wells, polished to a tight tolerance.
p96na <- p96
p96na[cbind(c(1, 4, 8, 8), c(1, 7, 2, 12))] <- NA
case("missing", p96na, eps = 1e-6, maxiter = 50L)
# An even number of rows and columns, where every median is a mean of two.
case("even", matrix(round(rnorm(16, 10, 3), 2), 4, 4), maxiter = 3L)
close(out)
