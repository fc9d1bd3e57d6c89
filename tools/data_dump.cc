#include "tools/data_dump.h"
void mx_demo_dump_placeholder() {}
