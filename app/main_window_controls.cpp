#include "main_window_controls.h"

#include <array>

namespace binx::app {

namespace {

constexpr WindowEntry kMainWindow{"Form1", "Program for changing dead time correction (V.1.2)", 704, 351};

using K = ControlKind;

constexpr std::array kControls{
    ControlEntry{"btnHelp", K::Button, nullptr, 608, 16, 75, 25, "Help", 0, true, true},
    // There are records to show once a file is loaded.
    ControlEntry{"btnRecords", K::Button, nullptr, 608, 48, 75, 25, "Records", 1, true, false},
    ControlEntry{"grpInput", K::GroupBox, nullptr, 16, 8, 569, 169, "Input", -1, true, true},
    ControlEntry{"lblDT_In", K::Label, "grpInput", 251, 117, 0, 0, "Dead time (ns)", -1, false, true},
    ControlEntry{"lblBINfilename", K::Label, "grpInput", 166, 38, 0, 0, "", -1, true, true},
    ControlEntry{"lblDTconsistancy", K::Label, "grpInput", 28, 80, 0, 0, "", -1, true, true},
    ControlEntry{"btnOpen", K::Button, "grpInput", 28, 33, 113, 25, "Open BIN file", 2, true, true},
    ControlEntry{"chkDTenabledIn", K::CheckBox, "grpInput", 28, 116, 185, 17, "Dead time correction enabled", 3, false,
                false},
    ControlEntry{"edtDT_In", K::Edit, "grpInput", 350, 114, 57, 21, "", 4, false, false},
    ControlEntry{"grpOutput", K::GroupBox, nullptr, 16, 208, 569, 121, "Output", -1, false, true},
    ControlEntry{"lblDT_Out", K::Label, "grpOutput", 251, 29, 0, 0, "Dead time (ns)", -1, true, true},
    // In the group the button comes before the check box and the edit, whatever their places.
    ControlEntry{"btnSave", K::Button, "grpOutput", 428, 77, 113, 25, "Correct and save", 5, true, true},
    ControlEntry{"chkDTenabledOut", K::CheckBox, "grpOutput", 28, 28, 185, 17, "Dead time correction enabled", 6, true,
                true},
    ControlEntry{"edtDT_Out", K::Edit, "grpOutput", 350, 26, 57, 21, "", 7, true, true},
};

}  // namespace

const WindowEntry& MainWindow() { return kMainWindow; }

std::span<const ControlEntry> MainWindowControls() { return kControls; }

}  // namespace binx::app
