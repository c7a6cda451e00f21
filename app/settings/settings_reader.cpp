/*
 * Loads a settings text file on first use and looks up its values by section and key, ignoring
 * letter case. Loading keeps the whole file in one buffer, masks NUL bytes and cuts the text in
 * place, so section names and texts are pointers into that buffer and live only as long as it
 * does. A lookup scans the text of the currently selected section afresh, so a section is selected
 * first and then its keys are read. Named numbers from the "Enumerations" section are collected
 * during loading, which lets integer lookups accept a name in place of a number.
 */
#include "app/settings/settings_reader.h"

#include <cstdio>
#include <cstring>

#include "app/user_files.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/text_util.h"

namespace {
bool SettingsIsBlank(char c) { return c == ' ' || c == '\t'; }
bool SettingsIsLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }

// The start of the line after the one at p (the terminator when none).
char* SettingsNextLine(char* p) {
  while (!SettingsIsLineEnd(*p)) ++p;
  // CR LF counts as one line end and a lone CR or LF as one too, so the line numbers kept by the
  // parser do not count a CR LF pair twice.
  if (*p == '\r') {
    ++p;
    if (*p == '\n') ++p;
  } else if (*p == '\n') {
    ++p;
  }
  return p;
}
const char* SettingsNextLine(const char* p) { return SettingsNextLine(const_cast<char*>(p)); }

// Frees everything below the section but not the section itself, because the root is a member of
// the reader and not a heap object. The sibling link is read before the delete that destroys it.
void SettingsFreeSections(SettingsSection* s) {
  SettingsSection* c = s->firstChild;
  while (c) {
    SettingsSection* next = c->nextSibling;
    SettingsFreeSections(c);
    delete c;
    c = next;
  }
  s->firstChild = s->lastChild = nullptr;
}

// Appends at the tail so that siblings keep file order, which lookups rely on when names repeat.
// At the section limit the header is dropped, yet the caller has already ended the preceding text
// there, so the keys under it belong to no section.
void SettingsAddSection(SettingsReader* r, SettingsSection* parent, const char* name, const char* text,
                        uint32_t line) {
  if (r->sectionCount >= kSettingsMaxSections) return;
  SettingsSection* s = new SettingsSection{nullptr, nullptr, nullptr, name, text, line, parent};
  if (parent->lastChild) parent->lastChild->nextSibling = s;
  else parent->firstChild = s;
  parent->lastChild = s;
  r->sectionCount++;
}

// Walks the lines (nesting bounded by kSettingsMaxDepth, which also bounds
// the recursion that frees the tree): headers become sections of the current group, "{" makes
// the group's newest section the group, "}" returns to the group's parent
// (a stray one at the root stays at the root).
void SettingsParse(SettingsReader* r) {
  SettingsSection* group = &r->root;
  uint32_t depth = 0;
  char* p = r->text;
  uint32_t line = 1;
  while (*p) {
    char* next = SettingsNextLine(p);
    char* q = p;
    // Loops because several braces may lead one line, also in front of a header, as in "} [Next]".
    // Each is blanked, so a key after it is still found: "{ a = 1" is later read as "  a = 1".
    // Braces further along a line are left as ordinary text.
    for (;;) {
      while (SettingsIsBlank(*q)) ++q;
      if (*q == '{') {
        *q = ' ';
        if (group->lastChild && depth < kSettingsMaxDepth) {
          group = group->lastChild;
          ++depth;
        }
        continue;
      }
      if (*q == '}') {
        *q = ' ';
        if (group->parent) {
          group = group->parent;
          --depth;
        }
        continue;
      }
      break;
    }
    // A section's text runs to the next header at whatever depth, so its own keys have to stand
    // before any nested header.
    if (*q == '[') {
      *q = 0;  // the text of the section before ends here
      char* name = q + 1;
      char* end = name;
      while (*end != ']' && !SettingsIsLineEnd(*end)) ++end;
      // The next line start is already known, so cutting the line end (when
      // there is no "]") loses nothing.
      if (*end) *end = 0;
      SettingsAddSection(r, group, name, next, line);
    }
    p = next;
    ++line;
  }
}

// Copies the next non-empty line of the current section into the line
// buffer, comments cut ("#" inside double quotes kept); false at the end.
bool SettingsReadLine(SettingsReader* r) {
  while (r->cursor && *r->cursor) {
    const char* start = r->cursor;
    const char* end = start;
    while (!SettingsIsLineEnd(*end)) ++end;
    r->cursor = SettingsNextLine(start);
    uint64_t len = uint64_t(end - start);
    if (len + 1 > r->lineCapacity) {
      // Rounds up to a multiple of 16 that still holds the terminator: length 64 gives 80, and
      // length 79 gives 80 as well. The old contents need no copying since the line is written
      // from its start below.
      uint64_t want = (len + 16) & ~uint64_t(15);
      char* grown = static_cast<char*>(Heap_Alloc(want));
      if (!grown) return false;
      Heap_Free(r->lineBuffer);
      r->lineBuffer = grown;
      r->lineCapacity = uint32_t(want);
    }
    bool quoted = false;
    uint32_t n = 0;
    for (const char* c = start; c < end; ++c) {
      if (*c == '"') quoted = !quoted;
      if (*c == '#' && !quoted) break;
      r->lineBuffer[n++] = *c;
    }
    r->lineBuffer[n] = 0;
    const char* s = r->lineBuffer;
    while (SettingsIsBlank(*s)) ++s;
    if (*s) return true;
  }
  return false;
}

void SettingsAddEnum(SettingsReader* r, const char* name, uint32_t nameLen, int32_t value) {
  if (r->enumCount == r->enumCapacity) {
    uint32_t cap = r->enumCapacity ? r->enumCapacity * 2 : 16;
    auto* grown = static_cast<SettingsEnumeration*>(Heap_AllocArray(sizeof(SettingsEnumeration), cap));
    if (!grown) return;
    if (r->enums) std::memcpy(grown, r->enums, sizeof(SettingsEnumeration) * r->enumCount);
    Heap_Free(r->enums);
    r->enums = grown;
    r->enumCapacity = cap;
  }
  // The name is copied because it points into the line buffer, which the next line overwrites.
  char* copy = static_cast<char*>(Heap_Alloc(nameLen + 1));
  if (!copy) return;
  std::memcpy(copy, name, nameLen);
  copy[nameLen] = 0;
  r->enums[r->enumCount++] = SettingsEnumeration{copy, value};
}

// "name = number" lines: the name is the first word before "=", the number
// the whole rest (decimal or 0x, in range).
void SettingsReadEnumerations(SettingsReader* r) {
  if (!SettingsReader_SelectSection(r, "Enumerations")) return;
  r->cursor = r->current->text;
  while (SettingsReadLine(r)) {
    char* eq = std::strchr(r->lineBuffer, '=');
    if (!eq) continue;
    *eq = 0;
    const char* name = r->lineBuffer;
    while (SettingsIsBlank(*name)) ++name;
    uint32_t len = 0;
    while (name[len] && !SettingsIsBlank(name[len])) ++len;
    if (len == 0 || len > kSettingsMaxEnumName) continue;
    int32_t value = 0;
    if (!Orvex_StringUtil::GetIntValue(eq + 1, &value)) continue;
    SettingsAddEnum(r, name, len, value);
  }
}

// Finds the key's line in the current section and copies its value.
bool SettingsFindValue(SettingsReader* r, const char* key, char* out) {
  if (!key || !*key || !SettingsReader_Load(r) || !r->current) return false;
  const uint32_t keyLen = String_Length(key);
  const char* p = r->current->text;
  while (p && *p) {
    const char* q = p;
    p = SettingsNextLine(p);
    while (SettingsIsBlank(*q)) ++q;
    if (*q == '#') continue;
    bool same = true;
    for (uint32_t i = 0; i < keyLen; ++i) {
      if (Char_ToLowerAscii(q[i]) != Char_ToLowerAscii(key[i]) || SettingsIsLineEnd(q[i])) {
        same = false;
        break;
      }
    }
    if (!same) continue;
    q += keyLen;
    // Rejects a key that is only the start of a longer one: looking for "Width" skips "Width2 =
    // 5".
    if (!SettingsIsBlank(*q) && *q != '=') continue;
    while (SettingsIsBlank(*q)) ++q;
    if (*q != '=') continue;
    ++q;
    while (SettingsIsBlank(*q)) ++q;
    uint32_t n = 0;
    while (!SettingsIsLineEnd(q[n]) && q[n] != '#') ++n;
    while (n > 0 && SettingsIsBlank(q[n - 1])) --n;
    if (n > kSettingsMaxValue) n = kSettingsMaxValue;
    std::memcpy(out, q, n);
    out[n] = 0;
    return n > 0;
  }
  return false;
}

// A NUL would end the text: it and the rest of its line become a comment.
void SettingsMarkNuls(SettingsReader* r, char* text, uint32_t n) {
  uint32_t line = 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (text[i] == '\n') ++line;
    if (text[i] != 0) continue;
    if (!r->nulCount++) r->firstNulLine = line;
    for (uint32_t j = i; j < n && text[j] != '\r' && text[j] != '\n'; ++j) {
      if (text[j] == 0 && j > i) ++r->nulCount;
      text[j] = '#';
    }
  }
  if (n > 0 && text[n - 1] != '\n' && text[n - 1] != '\r') r->unendedLine = line;
}

bool SettingsIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

void SettingsReader_Construct(SettingsReader* r, const char* relPath) {
  *r = SettingsReader();
  r->path = String_Duplicate(relPath ? relPath : "");
  r->lineBuffer = static_cast<char*>(Heap_Alloc(64));
  r->lineCapacity = r->lineBuffer ? 64 : 0;
}

void SettingsReader_Destroy(SettingsReader* r) {
  SettingsFreeSections(&r->root);
  for (uint32_t i = 0; i < r->enumCount; ++i) Heap_Free(r->enums[i].name);
  Heap_Free(r->enums);
  Heap_Free(r->lineBuffer);
  Heap_Free(r->text);
  Heap_Free(r->path);
  *r = SettingsReader();
}

bool SettingsReader_Load(SettingsReader* r) {
  if (r->failed) return false;
  if (r->loaded) return true;
  // Set before any work so that every early return leaves the failure in place, and later calls
  // answer false without touching the file again.
  r->failed = 1;
  if (!r->path) return false;
  UserFileInfo info;
  if (UserFile_Probe(r->path, &info) != kUserFileReadable) {
    std::snprintf(r->failReason, sizeof r->failReason, "%s", info.what);
    return false;
  }
  const int64_t size = info.size;
  if (size > int64_t(kSettingsMaxFileBytes)) {
    std::snprintf(r->failReason, sizeof r->failReason, "too big (%lld bytes, at most %u)",
                  static_cast<long long>(size), kSettingsMaxFileBytes);
    return false;
  }
  char* text = static_cast<char*>(Heap_Alloc(uint64_t(size) + 1));
  if (!text) return false;
  uint32_t n = 0;
  if (!UserFile_Read(uint32_t(size), text, r->path, &n)) {
    std::snprintf(r->failReason, sizeof r->failReason, "a file that cannot be read");
    Heap_Free(text);
    return false;
  }
  text[n] = 0;  // a file that shrank since the size was taken ends early
  SettingsMarkNuls(r, text, n);
  r->text = text;
  r->root = SettingsSection{nullptr, nullptr, nullptr, "", text, 1, nullptr};
  SettingsParse(r);
  // Both flags must be settled before the enumerations are read, because selecting a section calls
  // this function again and has to return at once.
  r->failed = 0;
  r->loaded = 1;
  SettingsReader_SelectRoot(r);
  SettingsReadEnumerations(r);
  // Reading the enumerations moved the selection, or cleared it when the section is absent, so the
  // root is selected again for the caller.
  SettingsReader_SelectRoot(r);
  return true;
}

void SettingsReader_SelectRoot(SettingsReader* r) {
  r->group = &r->root;
  r->current = &r->root;
  r->cursor = r->root.text;
}

// Searches only the direct children of the group, which stays unchanged, so successive calls pick
// among the same siblings. A miss leaves nothing selected, and lookups then fail instead of
// reading the section chosen before.
const char* SettingsReader_SelectSection(SettingsReader* r, const char* name) {
  if (!SettingsReader_Load(r)) return nullptr;
  r->current = nullptr;
  r->cursor = nullptr;
  if (!r->group) return nullptr;
  for (SettingsSection* s = r->group->firstChild; s; s = s->nextSibling) {
    if (String_EqualNoCase(s->name, name)) {
      r->current = s;
      r->cursor = s->text;
      return s->text;
    }
  }
  return nullptr;
}

bool SettingsReader_GetValue(SettingsReader* r, const char* key, char* out) { return SettingsFindValue(r, key, out); }

bool SettingsReader_GetInt(SettingsReader* r, const char* key, int32_t* out) {
  char value[kSettingsMaxValue + 1];
  if (!SettingsFindValue(r, key, value)) return false;
  // A leading letter marks an enumeration name, which ends at a blank or comma: "High, 2" is
  // looked up as "High". An unknown name returns false with the output untouched; "0x10" starts
  // with a digit and is parsed as a number.
  if (SettingsIsLetter(value[0])) {
    uint32_t n = 0;
    while (value[n] && value[n] != ' ' && value[n] != '\t' && value[n] != ',') ++n;
    value[n] = 0;
    for (uint32_t i = 0; i < r->enumCount; ++i) {
      if (String_EqualNoCase(r->enums[i].name, value)) {
        if (out) *out = r->enums[i].value;
        return true;
      }
    }
    return false;
  }
  return Orvex_StringUtil::GetIntValue(value, out);
}

bool SettingsReader_GetFloat(SettingsReader* r, const char* key, float* out) {
  char value[kSettingsMaxValue + 1];
  if (!SettingsFindValue(r, key, value)) return false;
  return String_ParseFloat(value, out);
}

// Besides the four words any integer is accepted: 2 gives 1, while 0 and -3 give 0. Other text
// returns false and leaves the output as it was, so a default set beforehand survives.
bool SettingsReader_GetBool(SettingsReader* r, const char* key, uint8_t* out) {
  char value[kSettingsMaxValue + 1];
  if (!SettingsFindValue(r, key, value)) return false;
  uint8_t v = 0;
  if (String_EqualNoCase(value, "yes") || String_EqualNoCase(value, "true")) {
    v = 1;
  } else if (String_EqualNoCase(value, "no") || String_EqualNoCase(value, "false")) {
    v = 0;
  } else {
    int32_t n = 0;
    if (!Orvex_StringUtil::GetIntValue(value, &n)) return false;
    v = n > 0 ? 1 : 0;
  }
  if (out) *out = v;
  return true;
}
