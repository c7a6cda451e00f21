#include "app/app_main.h"

#include "platform/sys.h"
#include "platform/window.h"

int32_t App_Main(int, char**) {
  PlatSys_WriteStdout("Quillfen starting\n");
  return 0;
}
