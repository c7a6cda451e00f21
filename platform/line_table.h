// Source lines of code addresses from a program's line tables (the
// ".debug_line" section of its file, versions 2 to 5, with the string
// sections version 5 names its files from). Used by crash reports: the
// lookup allocates nothing, takes no lock and only reads the bytes it is
// given, so a fault handler may call it over a mapping made beforehand.
// Every offset, length and count read from the sections is checked against
// what is left; a table that does not hold together ends its unit's walk.
//
//   LineTableSections s{line, lineSize, lineStr, lineStrSize, str, strSize};
//   char file[260]; uint32_t line;
//   if (LineTable_Find(s, address - loadBias, file, sizeof file, &line)) ...
#pragma once
#include <cstdint>

struct LineTableSections {
  const uint8_t* line = nullptr;  // .debug_line
  uint64_t lineSize = 0;
  const uint8_t* lineStr = nullptr;  // .debug_line_str (may be absent)
  uint64_t lineStrSize = 0;
  const uint8_t* str = nullptr;  // .debug_str (may be absent)
  uint64_t strSize = 0;
};

// The row covering `address` (an address as the program file lays it out):
// its file, joined to its directory unless absolute, and its line. False
// when no sequence of the tables covers it; `file` is then empty.
bool LineTable_Find(const LineTableSections& sections, uint64_t address, char* file, uint32_t fileSize,
                    uint32_t* line);
