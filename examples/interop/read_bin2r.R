# Reads BINX files, and the command line's rewrites of them, with the Luminescence package's
# read_BIN2R, which walks a file by each header's LENGTH and reads every field of it. A
# rewrite must read back as its input did, but for DTENABLED, DEADTIME and the counts, and the
# counts must be what the correction's formulas, worked out here from the stored counts, the
# channel time and the dead times, give from the input.
#
# Usage: Rscript read_bin2r.R CLI SCRATCH_DIR [--luminescence-data] INPUT=DTENABLED,... ...
# where each input is followed by the DTENABLED byte of each of its records (0,0,1,1).
# --luminescence-data adds the files laboratories meet: the package's own version 8 file, and
# its measured data sets as its write_R2BIN writes them (the TL one in versions 6, 7 and 8, the
# larger OSL one in version 8).
# Exit status 77 when the package is not installed (the test is skipped then).

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 3) stop("usage: read_bin2r.R CLI SCRATCH_DIR [--luminescence-data] INPUT=DTENABLED,... ...")
cli <- args[1]
scratch <- args[2]
files <- args[-(1:2)]
with_luminescence_data <- "--luminescence-data" %in% files
files <- setdiff(files, "--luminescence-data")
inputs <- sub("=[^=]*$", "", files)
stored_states <- lapply(strsplit(sub("^.*=", "", files), ","), as.numeric)

if (!requireNamespace("Luminescence", quietly = TRUE)) {
  cat("SKIPPED: the R package Luminescence is not installed\n")
  quit(status = 77)
}

failures <- character()
fail <- function(...) failures <<- c(failures, paste0(...))

# A warning is as bad as an error: it is how read_BIN2R says that it stopped reading early.
read_binx <- function(path) {
  tryCatch(
    withCallingHandlers(
      Luminescence::read_BIN2R(path, verbose = FALSE, txtProgressBar = FALSE),
      warning = function(w) stop("warning: ", conditionMessage(w), call. = FALSE)),
    error = function(e) {
      fail(basename(path), ": read_BIN2R failed: ", conditionMessage(e))
      NULL
    })
}

# What a double becomes when it is stored as a 32-bit float, as DEADTIME is.
as_float32 <- function(x) readBin(writeBin(x, raw(), size = 4), "double", size = 4)

correctable_types <- c("TL", "OSL", "IRSL", "TOL", "TRPOSL", "RIR", "RBR", "POSL", "SGOSL", "RL")
ramp_types <- c("TL", "TOL")

# The rewrite's arithmetic in doubles (the program's is 80-bit): a corrected record (DTENABLED
# exactly 1) is first un-corrected with its own dead time, c·t / (c·τ + t), then corrected with
# the new one, if any, c·t / (t − c·τ); each step rounds to the nearest count, ties to even
# (as R's round does).
expected_counts <- function(counts, md, new_dead_time) {
  if (!(md$LTYPE %in% correctable_types)) return(counts)
  duration <- md$HIGH - md$LOW
  if (md$LTYPE %in% ramp_types) duration <- duration / md$RATE
  t <- duration / md$NPOINTS
  c <- as.numeric(counts)
  if (md$DTENABLED == 1) c <- round(c * t / (c * md$DEADTIME + t))
  if (!is.null(new_dead_time)) c <- round(c * t / (t - c * new_dead_time))
  as.integer(c)
}

# Rewrites input with the command line as mode says, reads the result back and compares it
# with the input as R read it (before). Returns the result's path, or NULL when it failed.
check_rewrite <- function(input, before, mode) {
  out <- file.path(scratch, paste0(sub("\\.binx$", "", basename(input)), "_", mode$name, ".binx"))
  status <- system2(cli, c("rewrite", input, out, mode$args), stdout = FALSE)
  if (status != 0) {
    fail(basename(out), ": binx-deadtime-cli rewrite exited with ", status)
    return(NULL)
  }
  after <- read_binx(out)
  if (is.null(after)) return(NULL)
  label <- basename(out)

  m0 <- before@METADATA
  m1 <- after@METADATA
  if (!identical(names(m0), names(m1)) || nrow(m0) != nrow(m1)) {
    fail(label, ": not the input's records and columns")
    return(NULL)
  }
  for (column in setdiff(names(m0), c("DTENABLED", "DEADTIME"))) {
    if (!identical(m0[[column]], m1[[column]])) fail(label, ": column ", column, " differs from the input's")
  }
  if (!identical(before@.RESERVED, after@.RESERVED)) fail(label, ": reserved bytes differ from the input's")

  # A record of a correctable type takes the new state; any other keeps its own.
  for (i in seq_len(nrow(m1))) {
    correctable <- m0$LTYPE[i] %in% correctable_types
    want_enabled <- if (!correctable) m0$DTENABLED[i] else if (is.null(mode$dead_time)) 0 else 1
    want_dead_time <- if (!correctable) m0$DEADTIME[i] else if (is.null(mode$dead_time)) 0 else mode$dead_time
    if (m1$DTENABLED[i] != want_enabled) fail(label, " record ", i, ": DTENABLED ", m1$DTENABLED[i])
    if (m1$DEADTIME[i] != want_dead_time) {
      fail(label, " record ", i, ": DEADTIME ", sprintf("%.10g", m1$DEADTIME[i]), " instead of ",
           sprintf("%.10g", want_dead_time))
    }
    # Without correction the program stores +0, not the detector's dead time.
    if (correctable && is.null(mode$dead_time) && 1 / m1$DEADTIME[i] != Inf) {
      fail(label, " record ", i, ": DEADTIME is not +0")
    }
    want <- expected_counts(before@DATA[[i]], m0[i, ], mode$dead_time)
    got <- after@DATA[[i]]
    if (!identical(got, want)) {
      differing <- which(got != want)
      fail(label, " record ", i, ": ", length(differing), " counts differ, first at channel ", differing[1],
           ": ", got[differing[1]], " instead of ", want[differing[1]])
    }
  }
  counted <<- counted + sum(lengths(after@DATA))
  out
}

# The new dead time the program stores for --dead-time 24.7: 24.7 ns as a 32-bit float.
modes <- list(
  list(name = "dt24.7", args = c("--dead-time", "24.7"), dead_time = as_float32(24.7e-9)),
  list(name = "nodt", args = "--no-correction", dead_time = NULL))

# Every rewrite of input, then every rewrite of its corrected rewrite, so that the undo of a
# correction meets real counts too.
check_rewrites <- function(input, before) {
  for (mode in modes) {
    out <- check_rewrite(input, before, mode)
    if (!is.null(out) && !is.null(mode$dead_time)) {
      corrected <- read_binx(out)
      if (!is.null(corrected)) for (again in modes) check_rewrite(out, corrected, again)
    }
  }
}

counted <- 0
unlink(scratch, recursive = TRUE)
dir.create(scratch, recursive = TRUE)
for (k in seq_along(inputs)) {
  input <- inputs[k]
  before <- read_binx(input)
  if (is.null(before)) next
  md <- before@METADATA
  # What the help text says of the examples: records of 250 channels, every DEADTIME the
  # detector's 24.7 ns, each header's LENGTH its own size and PREVIOUS that of the one before.
  if (!all(md$NPOINTS == 250) || !all(md$LENGTH == 447 + 4 * 250) ||
      !identical(md$PREVIOUS, c(0L, head(md$LENGTH, -1)))) {
    fail(basename(input), ": NPOINTS, LENGTH or PREVIOUS not as written")
  }
  if (!all(md$DEADTIME == as_float32(24.7e-9))) fail(basename(input), ": DEADTIME is not 24.7 ns throughout")
  if (!identical(md$DTENABLED, stored_states[[k]])) {
    fail(basename(input), ": DTENABLED ", paste(md$DTENABLED, collapse = ","), " instead of ",
         paste(stored_states[[k]], collapse = ","))
  }
  check_rewrites(input, before)
}

# A data set kept from an older release of the package lacks the columns that later format
# versions added; write_R2BIN refuses it until they are there, empty.
with_current_columns <- function(object) {
  template <- Luminescence::set_Risoe.BINfileData()@METADATA
  md <- object@METADATA
  for (column in names(md)) if (is.factor(md[[column]])) md[[column]] <- as.character(md[[column]])
  for (column in setdiff(names(template), names(md))) md[[column]] <- vector(class(template[[column]]), nrow(md))
  object@METADATA <- md[names(template)]
  object
}

if (with_luminescence_data) {
  shipped <- system.file("extdata/BINfile_V8.binx", package = "Luminescence")
  if (shipped == "") fail("the package has no extdata/BINfile_V8.binx")
  lab_files <- if (shipped == "") character() else shipped
  data_sets <- new.env()
  utils::data("ExampleData.BINfileData", package = "Luminescence", envir = data_sets)
  versions <- list(CWOSL.SAR.Data = 8, TL.SAR.Data = 6:8)
  for (name in names(versions)) {
    object <- with_current_columns(get(name, envir = data_sets))
    for (version in versions[[name]]) {
      path <- file.path(scratch, sprintf("%s_v%d.binx", name, version))
      suppressMessages(Luminescence::write_R2BIN(object, path, version = as.raw(version), txtProgressBar = FALSE))
      lab_files <- c(lab_files, path)
    }
  }
  for (input in lab_files) {
    before <- read_binx(input)
    if (is.null(before)) next
    if (length(before@DATA) == 0) fail(basename(input), ": no records read")
    check_rewrites(input, before)
  }
}

if (length(failures) > 0) {
  # A fault in one record type repeats in hundreds of records of a measured data set.
  shown <- 40
  cat(head(failures, shown), sep = "\n")
  if (length(failures) > shown) cat("... and", length(failures) - shown, "more\n")
  quit(status = 1)
}
cat("read_BIN2R read every file as expected,", counted, "counts of the rewrites as the formulas give\n")
