// Splits arbitrary bytes as a command line and queries it the way the
// program's subsystems do.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  CmdLine_Parse(text.c_str());
  int32_t values[2];
  char buffer[32];
  static const char* const kNames[] = {"-winsize", "-winpos", "ip", "-language", "-novid", "+connect_", "/x", "-"};
  for (const char* name : kNames) {
    uint32_t index = 0, offset = 0;
    CmdLine_HasOption(name, &index, &offset);
    CmdLine_GetIntValues(name, 0, values);
    CmdLine_GetStringValue(name, buffer);
  }
  CmdLine_Free();
  return 0;
}
