// Reader of the text settings files kept in the user folder: sections in
// square brackets (grouped with "{" and "}"), "key = value" lines, "#"
// comments, typed values and named integers from a section "Enumerations".
// The file is read once, on the first query, and kept in memory while the
// reader lives.
//
//   SettingsReader r;
//   SettingsReader_Construct(&r, "Quillfen/Settings_DAZ.ini");
//   int32_t w;
//   if (SettingsReader_SelectSection(&r, "Display Settings") && SettingsReader_GetInt(&r, "Resolution_Width", &w)) ...
//   SettingsReader_Destroy(&r);
//
// Nothing is printed: a missing file makes every query fail and the caller
// keeps its defaults; failReason says what was there instead of a file.
#pragma once
#include <cstdint>

// Largest file read (bigger files are refused as not loaded).
constexpr uint32_t kSettingsMaxFileBytes = 1u << 20;
// Characters of a value that a query sees (longer values are cut).
constexpr uint32_t kSettingsMaxValue = 207;
// Characters of an enumeration name (longer names are not listed).
constexpr uint32_t kSettingsMaxEnumName = 63;
// Sections a file may hold (the rest are not listed).
constexpr uint32_t kSettingsMaxSections = 4096;
// Deepest "{" nesting followed (deeper "{" are ignored).
constexpr uint32_t kSettingsMaxDepth = 32;

struct SettingsSection {
  SettingsSection* firstChild;
  SettingsSection* lastChild;
  SettingsSection* nextSibling;
  const char* name;  // points into the reader's text
  const char* text;  // the line after the header
  uint32_t line;
  SettingsSection* parent;
};

struct SettingsEnumeration {
  char* name;  // owned
  int32_t value;
};

struct SettingsReader {
  char* path = nullptr;  // owned copy of the relative path
  char* text = nullptr;  // the whole file and a NUL; headers are cut with NULs
  uint8_t loaded = 0;
  uint8_t failed = 0;  // a file that failed to open is not retried
  char* lineBuffer = nullptr;
  uint32_t lineCapacity = 0;
  const char* cursor = nullptr;  // line reader position in the current section
  SettingsSection root{};
  uint32_t sectionCount = 0;
  SettingsSection* group = nullptr;
  SettingsSection* current = nullptr;
  SettingsEnumeration* enums = nullptr;
  uint32_t enumCount = 0;
  uint32_t enumCapacity = 0;
  // Why the file did not load, for the caller's message: "absent", "a
  // FIFO", "a folder", "a link to a device", "a file that cannot be read",
  // "too big (N bytes, at most M)". Empty while loaded (an empty file loads).
  char failReason[80] = {};
  // NUL bytes in the file (a flipped bit makes one): each one and the rest
  // of its line are read as a comment, so that the lines after it are
  // still read. The line of the first (from 1), 0 when none.
  uint32_t nulCount = 0;
  uint32_t firstNulLine = 0;
  // The file's last line has no line end (the program's own file always
  // ends with one): a file cut short. Its line number, 0 when it ends whole.
  uint32_t unendedLine = 0;
};

void SettingsReader_Construct(SettingsReader* reader, const char* relPath);
void SettingsReader_Destroy(SettingsReader* reader);
// Loads on first use (every query calls it); false when the file is missing,
// unreadable or larger than kSettingsMaxFileBytes.
bool SettingsReader_Load(SettingsReader* reader);
// Selects the child section of the current group with that name (no case);
// returns its text, or null (no section is current then).
const char* SettingsReader_SelectSection(SettingsReader* reader, const char* name);
// Typed reads of a key of the current section; the output is written only
// on success.
bool SettingsReader_GetInt(SettingsReader* reader, const char* key, int32_t* out);
bool SettingsReader_GetFloat(SettingsReader* reader, const char* key, float* out);
bool SettingsReader_GetBool(SettingsReader* reader, const char* key, uint8_t* out);
// The raw value (at most kSettingsMaxValue characters) into out (at least
// kSettingsMaxValue + 1 bytes); false when absent or empty.
bool SettingsReader_GetValue(SettingsReader* reader, const char* key, char* out);
// Makes the root the current group and section again.
void SettingsReader_SelectRoot(SettingsReader* reader);
