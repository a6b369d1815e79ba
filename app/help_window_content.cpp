#include "help_window_content.h"

#include <array>

namespace binx::app {

namespace {

constexpr WindowEntry kHelpWindow{"frmHelp", "Help for Dead Time modification program", 452, 433};

constexpr ControlEntry kMemo{"Memo1", ControlKind::Memo, nullptr, 16, 18, 425, 391, "", 0, true, false};

constexpr std::array kHelpLines{
    "This program changes the data according to the specified dead time.  It works only ",
    "for binx files version 6 and 7.",
    " Files of earlier versions may be converted with the Plotwell program.",
    "",
    "The program changes the count to uncorrected counts (if dead time correction",
    "was enabled) before applying the specified new dead time correction.",
    "",
    "Does not work for:",
    "- TL with recording during ramp and/or preheat",
    "",
    "Does not affect data from:",
    "-User defined command",
    "-XRF",
    "",
    "Original BIN file is not modified unless the original bin file is specified as output file.",
    "",
    "Some example files are provided:",
    "",
    "LMtest_withoutDT.binx:  ",
    "        uncorrected bin file with a PMT  with a deadtime of 24.7 ns (2 records)",
    "",
    "LMtest_with_and_withoutDT.binx:",
    "        File with corrected as well as uncorrected records",
    "        (2 uncorrected and 2 corrected with 24.s ns).",
    "",
    "",
    "Kelmor, August 2015, V.1.1 /KDRM",
    "Kelmor, May 2013, V.1.0 /KDRM",
};

}  // namespace

const WindowEntry& HelpWindow() { return kHelpWindow; }

const ControlEntry& HelpMemo() { return kMemo; }

std::span<const char* const> HelpLines() { return kHelpLines; }

}  // namespace binx::app
