// Compiled with the core's own include folders only: the application layer is out of reach.
#include "core/file_image.h"
#include "app/opened_file.h"
