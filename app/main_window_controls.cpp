#include "main_window_controls.h"

#include <array>

namespace binx::app {

namespace {

constexpr WindowSpec kMainWindow{"Form1", "Program for changing dead time correction (V.1.2)", 704, 351};

using K = ControlKind;

// The Records button has no counterpart in every front end yet; its place stays free there.
constexpr std::array kControls{
    ControlSpec{"btnHelp", K::Button, nullptr, 608, 16, 75, 25, "Help", 0, true, true},
    // There are records to show once a file is loaded.
    ControlSpec{"btnRecords", K::Button, nullptr, 608, 48, 75, 25, "Records", 1, true, false},
    ControlSpec{"grpInput", K::GroupBox, nullptr, 16, 8, 569, 169, "Input", -1, true, true},
    ControlSpec{"lblDT_In", K::Label, "grpInput", 251, 117, 0, 0, "Dead time (ns)", -1, false, true},
    ControlSpec{"lblBINfilename", K::Label, "grpInput", 166, 38, 0, 0, "", -1, true, true},
    ControlSpec{"lblDTconsistancy", K::Label, "grpInput", 28, 80, 0, 0, "", -1, true, true},
    ControlSpec{"btnOpen", K::Button, "grpInput", 28, 33, 113, 25, "Open BIN file", 2, true, true},
    ControlSpec{"chkDTenabledIn", K::CheckBox, "grpInput", 28, 116, 185, 17, "Dead time correction enabled", 3, false,
                false},
    ControlSpec{"edtDT_In", K::Edit, "grpInput", 350, 114, 57, 21, "", 4, false, false},
    ControlSpec{"grpOutput", K::GroupBox, nullptr, 16, 208, 569, 121, "Output", -1, false, true},
    ControlSpec{"lblDT_Out", K::Label, "grpOutput", 251, 29, 0, 0, "Dead time (ns)", -1, true, true},
    // In the group the button comes before the check box and the edit, whatever their places.
    ControlSpec{"btnSave", K::Button, "grpOutput", 428, 77, 113, 25, "Correct and save", 5, true, true},
    ControlSpec{"chkDTenabledOut", K::CheckBox, "grpOutput", 28, 28, 185, 17, "Dead time correction enabled", 6, true,
                true},
    ControlSpec{"edtDT_Out", K::Edit, "grpOutput", 350, 26, 57, 21, "", 7, true, true},
};

}  // namespace

const WindowSpec& MainWindow() { return kMainWindow; }

std::span<const ControlSpec> MainWindowControls() { return kControls; }

}  // namespace binx::app
