// Compiled with the application layer's include folders: the core is within reach, the
// windows are not.
#include "app/opened_file.h"
#include "core/file_image.h"
#ifdef BINX_PROBE_UI
#include "ui/main_window.h"
#endif
