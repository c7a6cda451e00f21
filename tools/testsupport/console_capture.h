// Runs a console line in a test and answers what it printed, one line of
// narrow text after another.
#pragma once
#include <cstdint>
#include <string>

#include "app/console.h"

inline std::string& ConsoleCapture_Text() {
  static std::string printed;
  return printed;
}

inline void ConsoleCapture_Line(const char16_t* line, void*) {
  for (const char16_t* c = line; *c; ++c) ConsoleCapture_Text() += char(*c);
  ConsoleCapture_Text() += '\n';
}

inline std::string ConsoleCapture_Run(const char16_t* line, uint8_t* result = nullptr) {
  ConsoleCapture_Text().clear();
  uint8_t ok = 0;
  Console_Execute(line, 0, 0, result ? result : &ok, &ConsoleCapture_Line, kConsoleSourceProgram);
  return ConsoleCapture_Text();
}
