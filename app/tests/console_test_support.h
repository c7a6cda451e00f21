// Shared helpers of the console tests: a fixture that starts and stops the
// console, UTF-8 views of wide text and captures of printed lines.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console.h"
#include "foundation/text/utf8.h"

inline std::string U8(const char16_t* text) {
  if (!text) return "(null)";
  std::string out(4096, '\0');
  uint32_t n = Wide_ToUtf8(text, out.data(), uint32_t(out.size()));
  out.resize(n);
  return out;
}

inline void CaptureLine(const char16_t* line, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(U8(line));
}

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Console_Init();
    ClearRing();
  }
  void TearDown() override { Console_Shutdown(); }

  static void ClearRing() { Console_Execute(u"Clear", 0, 0, nullptr, nullptr, kConsoleSourceProgram); }

  // Lines held by the ring, oldest first.
  static std::vector<std::string> Ring() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < Console_RingLineCount(); ++i) lines.push_back(U8(Console_RingLine(i)));
    return lines;
  }

  // Runs a line as a program caller and returns what it printed (captured).
  struct Run {
    bool handled = false;
    uint8_t result = 0xEE;
    std::vector<std::string> lines;
  };
  static Run Capture(const char16_t* line, int32_t source = kConsoleSourceProgram) {
    Run r;
    r.handled = Console_Execute(line, 0, 0, &r.result, &CaptureLine, source, &r.lines);
    return r;
  }
  // Runs a line without a hook and returns what reached the ring.
  static Run Plain(const char16_t* line, int32_t source = kConsoleSourceProgram) {
    ClearRing();
    Run r;
    r.handled = Console_Execute(line, 0, 0, &r.result, nullptr, source);
    r.lines = Ring();
    return r;
  }
};
