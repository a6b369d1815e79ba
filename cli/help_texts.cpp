#include "help_texts.h"

namespace binx::cli {

const char* const kUsage =
    "Usage: binx-deadtime-cli survey [--format text|json] [--jobs N] [--files-from LIST] FILE...\n"
    "       binx-deadtime-cli records [--format tsv|json] [--jobs N] [--files-from LIST] FILE...\n"
    "       binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "       binx-deadtime-cli rewrite (--dead-time NS | --no-correction)\n"
    "                         (--output-dir DIR | --suffix SUFFIX | --in-place)\n"
    "                         [--jobs N] [--files-from LIST] FILE...\n"
    "       binx-deadtime-cli --help | --version\n";

const char* const kFooter =
    "-- ends the options, for a file name that begins with -. A FILE or INPUT - would be\n"
    "standard input, which is not read: ./- names a file called -.\n"
    "Exit status: 0 done, 1 failed, for one FILE or more (the reasons on standard error),\n"
    "2 usage error.\n";

const char* const kHelp =
    "binx-deadtime-cli: checks and changes the dead-time correction of BINX files\n"
    "(versions 6, 7 and 8).\n"
    "\n"
    "  survey FILE...   tell whether the dead-time correction is the same throughout FILE\n"
    "                   and, if so, whether it is enabled and with which dead time\n"
    "  records FILE...  list every record with its type, point count, DTenabled flag and\n"
    "                   dead time, marking those that differ from the first correctable one\n"
    "                   and those whose channel time a rewrite cannot compute\n"
    "  rewrite INPUT OUTPUT --dead-time NS\n"
    "                   return the counts of every correctable record to uncorrected counts,\n"
    "                   correct them again with a dead time of NS nanoseconds and store the\n"
    "                   result at OUTPUT (which may be INPUT, or - for standard output)\n"
    "  rewrite INPUT OUTPUT --no-correction\n"
    "                   store the uncorrected counts, with dead-time correction disabled\n"
    "  rewrite --dead-time NS --suffix SUFFIX FILE...\n"
    "                   the same for each FILE, stored beside it with SUFFIX before .binx\n"
    "                   (--output-dir DIR: in DIR under its own name; --in-place: over FILE)\n"
    "  --format json    survey and records: one JSON document instead of text\n"
    "  --jobs N         work on N files at once (default: one per processor)\n"
    "  --files-from LIST\n"
    "                   survey, records and rewrite of FILE...: the FILEs named in LIST\n"
    "                   as well, one per line (- for standard input)\n"
    "  COMMAND --help   show the help of one command\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was.\n";

const char* const kJobsHelp =
    "  --jobs N         work on N files at once (default: one per processor); a listing\n"
    "                   comes in the order of the FILEs all the same\n"
    "  --files-from LIST\n"
    "                   the FILEs named in LIST too, after those given (which may then be\n"
    "                   none), one per line; - reads the names from standard input. Empty\n"
    "                   lines are passed over, and a carriage return that ends a line is\n"
    "                   not part of the name (a list written on Windows)\n";

const char* const kSeveralHelp =
    "Each FILE that fails is named with its reason on standard error, and the others go on.\n"
    "On a terminal, standard error shows the progress while several FILEs are worked on.\n"
    "\n";

const char* const kSurveyHelp =
    "Usage: binx-deadtime-cli survey [--format text|json] [--jobs N] [--files-from LIST] FILE...\n"
    "\n"
    "Tells whether the dead-time correction is the same throughout FILE and, if so, whether\n"
    "it is enabled and with which dead time in nanoseconds. With several FILEs each line\n"
    "begins with its FILE and a tab.\n"
    "  --format text    those lines (the default)\n"
    "  --format json    one JSON object (an array of them for several FILEs) with the keys\n"
    "                   file, bin_version, consistent, found, dt_enabled, dead_time_s,\n"
    "                   dead_time_ns (null where not a finite number, dead_time_nonfinite then\n"
    "                   nan, inf or -inf) and verdict; dt_enabled and the dead time are the\n"
    "                   first correctable record's, null when there is none. A FILE that fails\n"
    "                   has file, error and error_kind.\n";

const char* const kRecordsHelp =
    "Usage: binx-deadtime-cli records [--format tsv|json] [--jobs N] [--files-from LIST] FILE...\n"
    "\n"
    "Lists the records of FILE in file order, one tab-separated row each under a row of\n"
    "column names:\n"
    "  file          FILE, when there are several (the column names come once, first)\n"
    "  record        its number, 1 for the first\n"
    "  offset        where its header starts, in bytes from the start of the file\n"
    "  type          its measurement type as stored\n"
    "  name          the name of that type, - for an unknown one\n"
    "  points        its point count\n"
    "  correctable   yes if its type takes part in dead-time correction, otherwise no\n"
    "  dt_enabled    its DTenabled byte\n"
    "  dead_time_ns  its stored dead time in nanoseconds\n"
    "  agrees        ref for the first correctable record; for a later one yes if its\n"
    "                DTenabled byte and dead time equal that record's, no if they differ or a\n"
    "                dead time is not a number\n"
    "  rewritable    yes if a rewrite can compute the record's channel time; no if it cannot\n"
    "                (no points, a zero ramp rate, a range that is not a number), and then\n"
    "                every rewrite of FILE fails\n"
    "agrees and rewritable are - for a record that is not correctable. The rows before a\n"
    "record that cannot be read are listed before the failure is reported.\n"
    "  --format tsv     those rows (the default)\n"
    "  --format json    one JSON object (an array of them for several FILEs) with file,\n"
    "                   bin_version and records, each record with number, offset, type, name\n"
    "                   (null if unknown), points, correctable, dt_enabled, dead_time_s,\n"
    "                   dead_time_ns (null where not a finite number, dead_time_nonfinite then\n"
    "                   nan, inf or -inf), agrees (ref, yes, no, not_comparable for a NaN dead\n"
    "                   time, null if not correctable) and rewritable (true, false, null); a\n"
    "                   FILE that fails adds error and error_kind.\n";

const char* const kRewriteHelp =
    "Usage: binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "       binx-deadtime-cli rewrite (--dead-time NS | --no-correction)\n"
    "                         (--output-dir DIR | --suffix SUFFIX | --in-place)\n"
    "                         [--jobs N] [--files-from LIST] FILE...\n"
    "\n"
    "Returns the counts of every correctable record of INPUT to uncorrected counts, each with\n"
    "its own stored dead time, and stores the result at OUTPUT (which may be INPUT):\n"
    "  --dead-time NS, --dead-time=NS\n"
    "                   corrected again with a dead time of NS nanoseconds (\".\" separates\n"
    "                   the decimals; a negative NS is taken as it is)\n"
    "  --no-correction  left uncorrected, with dead-time correction disabled\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was. OUTPUT -\n"
    "is standard output (not on Windows), and the line that says it is stored goes to\n"
    "standard error.\n"
    "With one of these instead of OUTPUT, each FILE is rewritten so and stored:\n"
    "  --output-dir DIR in the folder DIR, which must exist, under its own file name\n"
    "  --suffix SUFFIX  beside it, with SUFFIX before .binx in place of its extension\n"
    "                   (--suffix _DTmod: run1.binx to run1_DTmod.binx, as the window proposes)\n"
    "  --in-place       over FILE itself\n"
    "A FILE that would be stored over itself (which only --in-place does), an empty SUFFIX or\n"
    "DIR, two FILEs that would be stored in one file, or a FILE that would be stored over\n"
    "another FILE is a usage error, and nothing is stored. Each stored file is reported on a\n"
    "line the moment it is stored; SIGINT, SIGTERM or SIGHUP stops the batch after the files\n"
    "under way.\n";

}  // namespace binx::cli
