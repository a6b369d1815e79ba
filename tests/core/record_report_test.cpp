#include "core/record_report.h"
