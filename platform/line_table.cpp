/*
 * Finds the source file and line of a code address by walking the units of a line table in place.
 * For each unit, LineTable_Find bounds the bytes, ParseHeader notes where the directory and file
 * tables lie, and RunProgram replays the row-building opcodes until two neighbouring rows bracket
 * the address. Only then does ResolveFile decode the file and directory entries it needs and write
 * the path into the caller's buffer. Reads of unit data go through LineReader, whose `ok` flag
 * stays false once cleared, so several reads can be made before a single check.
 */
#include "platform/line_table.h"

namespace {

// Attribute forms and content codes the file tables use.
constexpr uint32_t kFormBlock2 = 0x03, kFormBlock4 = 0x04, kFormData2 = 0x05, kFormData4 = 0x06,
                   kFormData8 = 0x07, kFormString = 0x08, kFormBlock = 0x09, kFormBlock1 = 0x0a,
                   kFormData1 = 0x0b, kFormSdata = 0x0d, kFormStrp = 0x0e, kFormUdata = 0x0f,
                   kFormSecOffset = 0x17, kFormStrx = 0x1a, kFormData16 = 0x1e, kFormLineStrp = 0x1f,
                   kFormStrx1 = 0x25, kFormStrx2 = 0x26, kFormStrx3 = 0x27, kFormStrx4 = 0x28;
constexpr uint32_t kContentPath = 1, kContentDirectory = 2;
// Sizes the fixed arrays of EntryFormat, which keeps a unit's header on the stack; ReadFormats
// refuses a table that declares more.
constexpr uint32_t kMaxFormats = 16;

// A bounded cursor: a read past the end clears `ok` and yields zero.
struct LineReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  // Compares against the bytes left instead of computing `p + n`, so a huge length taken from the
  // data cannot overflow the pointer. It relies on `p` never passing `end`.
  bool Has(uint64_t n) const { return ok && uint64_t(end - p) >= n; }
  uint64_t Fixed(uint32_t n) {
    if (!Has(n)) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    // Little-endian whatever the host: bytes 34 12 give 0x1234. `n` must not exceed 8, or the
    // shift would pass the width of `v`.
    for (uint32_t i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
    p += n;
    return v;
  }
  void Skip(uint64_t n) {
    if (!Has(n)) {
      ok = false;
      return;
    }
    p += n;
  }
  uint64_t Uleb() {
    uint64_t v = 0;
    // Seven bits per byte, lowest group first, with the top bit meaning that more follow: 80 01
    // gives 0 | 1 << 7 = 128. Bits past the 64th are dropped, but their bytes are still consumed
    // so the cursor ends on the next field.
    for (uint32_t shift = 0; ok; shift += 7) {
      if (!Has(1)) ok = false;
      if (!ok) break;
      const uint8_t b = *p++;
      if (shift < 64) v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return 0;
  }
  int64_t Sleb() {
    uint64_t v = 0;
    uint32_t shift = 0;
    uint8_t b = 0;
    do {
      if (!Has(1)) {
        ok = false;
        return 0;
      }
      b = *p++;
      if (shift < 64) v |= uint64_t(b & 0x7f) << shift;
      shift += 7;
    } while (b & 0x80);
    // Bit 6 of the last byte is the sign and is spread upwards: the single byte 7f leaves v = 0x7f
    // and shift = 7, and setting the bits from 7 up makes -1. A ten-byte value has already filled
    // all 64 bits (shift is 70), and shifting that far would be undefined.
    if (shift < 64 && (b & 0x40)) v |= ~uint64_t(0) << shift;
    return int64_t(v);
  }
  // A NUL-terminated string in place.
  const char* String() {
    // The result points into the section itself, so it lives only as long as the caller's mapping.
    const uint8_t* s = p;
    while (p < end && *p) ++p;
    if (p >= end) {
      ok = false;
      return nullptr;
    }
    ++p;
    return reinterpret_cast<const char*>(s);
  }
};

// A string at an offset of a string section; null when out of bounds or
// unterminated.
const char* SectionString(const uint8_t* section, uint64_t size, uint64_t offset) {
  // The terminator is looked for before the pointer is handed out, so callers can walk the text
  // without knowing the section's size.
  if (!section || offset >= size) return nullptr;
  for (uint64_t i = offset; i < size; ++i)
    if (section[i] == 0) return reinterpret_cast<const char*>(section + offset);
  return nullptr;
}

// Describes the layout of a version 5 entry: field i holds what content[i] says, encoded as
// form[i]. Only the first `count` slots are set.
struct EntryFormat {
  uint32_t count = 0;
  uint32_t content[kMaxFormats];
  uint32_t form[kMaxFormats];
};

// What ParseHeader learns about a unit. The pointers refer to the section's own bytes; the tables
// stay encoded, and later readers start at `dirs` or `files` and stop at `tablesEnd`.
struct UnitHeader {
  uint32_t version = 0;
  bool is64 = false;
  uint32_t addressSize = 8;
  uint32_t minInstruction = 1;
  int32_t lineBase = 0;
  uint32_t lineRange = 0;
  uint32_t opcodeBase = 0;
  const uint8_t* opcodeLengths = nullptr;
  EntryFormat dirFormat, fileFormat;
  const uint8_t* dirs = nullptr;  // first directory entry
  uint64_t dirCount = 0;
  const uint8_t* files = nullptr;  // first file entry
  uint64_t fileCount = 0;
  const uint8_t* tablesEnd = nullptr;  // the header's end
};

// Reads one value of a form; a string form gives its text (null when it
// names none this reader can resolve). False when the form is unknown or
// the value does not fit.
bool ReadForm(LineReader& r, const LineTableSections& s, const UnitHeader& h, uint32_t form, const char** text,
              uint64_t* number) {
  // Both outputs are cleared first, so a skipped form reports no text and the number 0.
  if (text) *text = nullptr;
  if (number) *number = 0;
  uint64_t v = 0;
  switch (form) {
    case kFormString: {
      const char* str = r.String();
      if (text) *text = str;
      return r.ok;
    }
    case kFormLineStrp:
    case kFormStrp:
    case kFormSecOffset:
      // Offsets take 8 bytes in a 64-bit unit and 4 otherwise; the wrong width would misplace
      // every field after this one.
      v = r.Fixed(h.is64 ? 8 : 4);
      // An offset that leads to no string leaves the text null but still succeeds: its bytes were
      // consumed, so the walk can go on.
      if (text && form == kFormLineStrp) *text = SectionString(s.lineStr, s.lineStrSize, v);
      if (text && form == kFormStrp) *text = SectionString(s.str, s.strSize, v);
      break;
    case kFormUdata: v = r.Uleb(); break;
    case kFormSdata: v = uint64_t(r.Sleb()); break;
    case kFormData1: v = r.Fixed(1); break;
    case kFormData2: v = r.Fixed(2); break;
    case kFormData4: v = r.Fixed(4); break;
    case kFormData8: v = r.Fixed(8); break;
    case kFormData16: r.Skip(16); break;
    // The length is read first and then that many bytes are passed over. If reading it fails, `ok`
    // is already false and Skip does not move.
    case kFormBlock: r.Skip(r.Uleb()); break;
    case kFormBlock1: r.Skip(r.Fixed(1)); break;
    case kFormBlock2: r.Skip(r.Fixed(2)); break;
    case kFormBlock4: r.Skip(r.Fixed(4)); break;
    // Indexes into a string-offset table this reader is not handed.
    case kFormStrx: r.Uleb(); break;
    case kFormStrx1: r.Skip(1); break;
    case kFormStrx2: r.Skip(2); break;
    case kFormStrx3: r.Skip(3); break;
    case kFormStrx4: r.Skip(4); break;
    // The size of an unknown form is unknown too, so nothing behind it could be located.
    default: return false;
  }
  if (number) *number = v;
  return r.ok;
}

bool ReadFormats(LineReader& r, EntryFormat* f) {
  f->count = uint32_t(r.Fixed(1));
  // The count is one byte and can reach 255, so it is checked before the loop writes to the
  // arrays.
  if (!r.ok || f->count > kMaxFormats) return false;
  for (uint32_t i = 0; i < f->count; ++i) {
    f->content[i] = uint32_t(r.Uleb());
    f->form[i] = uint32_t(r.Uleb());
  }
  return r.ok;
}

// Entry `index` of a version-5 table: its path and directory index.
bool FindEntry5(const LineTableSections& s, const UnitHeader& h, const uint8_t* first, uint64_t count,
                const EntryFormat& f, uint64_t index, const uint8_t* end, const char** path, uint64_t* dir) {
  // Entries vary in length, so entry 3 is reached only by decoding 0, 1 and 2 before it. The
  // caller must pass `*path` as null, since the final test takes a non-null path as found.
  if (index >= count) return false;
  LineReader r{first, end};
  for (uint64_t e = 0; e <= index; ++e) {
    for (uint32_t i = 0; i < f.count; ++i) {
      const char* text = nullptr;
      uint64_t number = 0;
      if (!ReadForm(r, s, h, f.form[i], &text, &number)) return false;
      // Earlier entries are decoded just to move the cursor.
      if (e != index) continue;
      if (f.content[i] == kContentPath) *path = text;
      if (f.content[i] == kContentDirectory) *dir = number;
    }
  }
  return *path != nullptr;
}

// Uses two cursors: `r` belongs to the caller and ends up at the line program, while `t` is
// confined to the header so that a broken table cannot read into the program.
bool ParseHeader(LineReader& r, const uint8_t* unitEnd, UnitHeader* h, const LineTableSections& s) {
  h->version = uint32_t(r.Fixed(2));
  if (!r.ok || h->version < 2 || h->version > 5) return false;
  if (h->version >= 5) {
    h->addressSize = uint32_t(r.Fixed(1));
    r.Fixed(1);  // segment selector size
  }
  const uint64_t headerLength = r.Fixed(h->is64 ? 8 : 4);
  if (!r.ok || headerLength > uint64_t(unitEnd - r.p)) return false;
  h->tablesEnd = r.p + headerLength;
  LineReader t{r.p, h->tablesEnd};
  h->minInstruction = uint32_t(t.Fixed(1));
  if (h->version >= 4) t.Fixed(1);  // operations per instruction
  t.Fixed(1);                       // default is_stmt
  // The byte is signed and must pass through int8_t before widening: fb means -5, not 251.
  h->lineBase = int32_t(int8_t(t.Fixed(1)));
  h->lineRange = uint32_t(t.Fixed(1));
  h->opcodeBase = uint32_t(t.Fixed(1));
  // RunProgram divides by lineRange, and an opcodeBase of 0 would make the `opcodeBase - 1` below
  // wrap to a huge count.
  if (!t.ok || h->lineRange == 0 || h->opcodeBase == 0) return false;
  // One operand count for each opcode from 1 to opcodeBase - 1, so opcode `op` is found at [op -
  // 1]. An opcodeBase of 13 means 12 bytes.
  h->opcodeLengths = t.p;
  t.Skip(h->opcodeBase - 1);
  if (!t.ok) return false;
  if (h->version >= 5) {
    if (!ReadFormats(t, &h->dirFormat)) return false;
    h->dirCount = t.Uleb();
    h->dirs = t.p;
    // The directories have to be walked even though nothing is kept, because the file table's
    // format begins right after the last one.
    for (uint64_t e = 0; t.ok && e < h->dirCount; ++e)
      for (uint32_t i = 0; i < h->dirFormat.count; ++i)
        if (!ReadForm(t, s, *h, h->dirFormat.form[i], nullptr, nullptr)) return false;
    if (!ReadFormats(t, &h->fileFormat)) return false;
    h->fileCount = t.Uleb();
    h->files = t.p;
  } else {
    h->dirs = t.p;
    // Before version 5 the list has no count: an empty string ends it, and the Skip(1) after the
    // loop steps over that byte.
    while (t.ok && t.Has(1) && *t.p) {
      t.String();
      ++h->dirCount;
    }
    t.Skip(1);
    h->files = t.p;
  }
  if (!t.ok) return false;
  // The program starts where the header's length says, not where `t` stopped, so header bytes left
  // unread are passed over.
  r.p = h->tablesEnd;
  return true;
}

// Folds "name/../" and "./" out of an absolute path, in place ("../" at
// the root stays: nothing is above it to fold into).
void NormalisePath(char* path) {
  // Rewrites in place: `w` never overtakes `r`, so unread characters are not overwritten. With
  // "/a/b/../c", "/a/b" is written (w = 4), ".." takes w back to 2, and "/c" follows, giving
  // "/a/c". Runs of slashes become one.
  if (path[0] != '/') return;
  uint32_t w = 0;
  for (uint32_t r = 0; path[r];) {
    // At a component's start (after a '/').
    if (path[r] == '/') {
      while (path[r] == '/') ++r;
      const bool dot = path[r] == '.' && (path[r + 1] == '/' || !path[r + 1]);
      const bool dotdot = path[r] == '.' && path[r + 1] == '.' && (path[r + 2] == '/' || !path[r + 2]);
      if (dot) {
        ++r;
        continue;
      }
      if (dotdot && w > 0) {
        while (w > 0 && path[w - 1] != '/') --w;
        if (w > 0) --w;  // the '/' before the dropped component
        r += 2;
        continue;
      }
      path[w++] = '/';
      continue;
    }
    path[w++] = path[r++];
  }
  // Everything folded away, as with "/a/..", so the root is left.
  if (w == 0) path[w++] = '/';
  path[w] = 0;
}

// The file of a row: its path, joined to its directory unless absolute.
void ResolveFile(const LineTableSections& s, const UnitHeader& h, uint64_t index, char* out, uint32_t size) {
  // An early return leaves `out` as LineTable_Find cleared it: the row still counts as found, with
  // its line and an empty file name.
  const char* path = nullptr;
  const char* dirPath = nullptr;
  const char* compDir = nullptr;
  uint64_t dir = 0;
  if (h.version >= 5) {
    if (!FindEntry5(s, h, h.files, h.fileCount, h.fileFormat, index, h.tablesEnd, &path, &dir)) return;
    uint64_t unused = 0;
    // The result is ignored on purpose of the null check below: without a directory, the file's
    // own name is still given.
    FindEntry5(s, h, h.dirs, h.dirCount, h.dirFormat, dir, h.tablesEnd, &dirPath, &unused);
    // A relative directory is one of the compilation's own (entry 0).
    if (dirPath && dirPath[0] != '/' && dir != 0)
      FindEntry5(s, h, h.dirs, h.dirCount, h.dirFormat, 0, h.tablesEnd, &compDir, &unused);
  } else {
    // Files count from 1; directory 0 is the compilation's own, not listed.
    if (index == 0) return;
    LineReader r{h.files, h.tablesEnd};
    for (uint64_t e = 1; r.ok; ++e) {
      if (!r.Has(1) || *r.p == 0) return;
      const char* name = r.String();
      // After the name come the directory index and two more numbers, which are read only to reach
      // the next entry.
      const uint64_t d = r.Uleb();
      r.Uleb();
      r.Uleb();
      if (r.ok && e == index) {
        path = name;
        dir = d;
        break;
      }
    }
    if (!path) return;
    if (dir > 0 && dir <= h.dirCount) {
      LineReader d{h.dirs, h.tablesEnd};
      // Directories count from 1 here, so dirPath is overwritten on each pass until number `dir`
      // is read.
      for (uint64_t e = 1; d.ok && e <= dir; ++e) dirPath = d.String();
      if (!d.ok) dirPath = nullptr;
    }
  }
  uint32_t n = 0;
  auto put = [&](const char* text) {
    // One byte is kept for the terminator: a size of 260 takes at most 259 characters, and a
    // longer path is cut. `size` must be at least 1.
    for (; text && *text && n + 1 < size; ++text) out[n++] = *text;
  };
  auto join = [&](const char* part) {
    if (!part || !part[0]) return;
    if (n > 0 && out[n - 1] != '/' && part[0] != '/' && n + 1 < size) out[n++] = '/';
    put(part);
  };
  if (path[0] != '/') {
    // Outermost part first: "/src", "lib" and "a.c" become "/src/lib/a.c". compDir is null before
    // version 5, so a relative directory stays relative there.
    if (dirPath && dirPath[0] != '/') join(compDir);
    join(dirPath);
  }
  join(path);
  out[n] = 0;
  NormalisePath(out);
}

// Runs one unit's line program; true with the row when it covers `target`.
bool RunProgram(const LineTableSections& s, const UnitHeader& h, const uint8_t* program, const uint8_t* unitEnd,
                uint64_t target, char* file, uint32_t fileSize, uint32_t* lineOut) {
  LineReader r{program, unitEnd};
  uint64_t address = 0, fileIndex = 1;
  int64_t line = 1;
  bool havePrev = false;
  uint64_t prevAddress = 0, prevFile = 0;
  int64_t prevLine = 0;
  // A new row: the one before it covers [its address, this address).
  auto row = [&](bool endSequence) -> bool {
    if (havePrev && prevAddress <= target && target < address) {
      ResolveFile(s, h, prevFile, file, fileSize);
      *lineOut = prevLine > 0 ? uint32_t(prevLine) : 0;
      return true;
    }
    // After the end of a sequence there is no previous row, so the gap before the next sequence is
    // not credited to the last line.
    havePrev = !endSequence;
    prevAddress = address;
    prevFile = fileIndex;
    prevLine = line;
    return false;
  };
  auto reset = [&] {
    address = 0;
    fileIndex = 1;
    line = 1;
  };
  while (r.ok && r.p < unitEnd) {
    const uint32_t op = uint32_t(r.Fixed(1));
    if (op >= h.opcodeBase) {
      // One opcode moves both address and line. With opcodeBase 13, lineBase -5 and lineRange 14,
      // opcode 75 gives 62: the address moves 62 / 14 = 4 instructions and the line by -5 + 62 %
      // 14 = 1.
      const uint32_t adjusted = op - h.opcodeBase;
      address += uint64_t(adjusted / h.lineRange) * h.minInstruction;
      line += h.lineBase + int32_t(adjusted % h.lineRange);
      if (row(false)) return true;
      continue;
    }
    switch (op) {
      case 0: {  // extended
        const uint64_t length = r.Uleb();
        if (!r.ok || length == 0 || !r.Has(length)) return false;
        // Taken from the declared length, so an extended opcode not handled here is passed over
        // whole.
        const uint8_t* next = r.p + length;
        const uint32_t sub = uint32_t(r.Fixed(1));
        if (sub == 1) {
          if (row(true)) return true;
          reset();
        } else if (sub == 2) {
          // The length includes the sub-opcode byte; what remains is the address, whose width is
          // taken from here and not from the header.
          const uint64_t bytes = length - 1;
          if (bytes == 0 || bytes > 8) return false;
          address = r.Fixed(uint32_t(bytes));
        }
        r.p = next;
        break;
      }
      case 1:
        if (row(false)) return true;
        break;
      case 2: address += r.Uleb() * h.minInstruction; break;
      case 3: line += r.Sleb(); break;
      case 4: fileIndex = r.Uleb(); break;
      case 5: r.Uleb(); break;
      case 6:
      case 7:
      case 10:
      case 11: break;
      // Moves the address as special opcode 255 would, but leaves the line alone and adds no row:
      // with base 13 and range 14 that is 242 / 14 = 17 instructions.
      case 8: address += uint64_t((255 - h.opcodeBase) / h.lineRange) * h.minInstruction; break;
      // A plain 16-bit amount, the one advance not scaled by minInstruction.
      case 9: address += r.Fixed(2); break;
      default:
        // An opcode this reader does not know: skip its operands as the
        // header counts them.
        for (uint32_t i = 0; i < h.opcodeLengths[op - 1]; ++i) r.Uleb();
        break;
    }
  }
  return false;
}

}  // namespace

bool LineTable_Find(const LineTableSections& s, uint64_t address, char* file, uint32_t fileSize, uint32_t* line) {
  // Cleared before the arguments are checked, so a refused call also leaves empty results wherever
  // it can write them.
  if (file && fileSize) file[0] = 0;
  if (line) *line = 0;
  if (!s.line || !file || fileSize == 0 || !line) return false;
  LineReader units{s.line, s.line + s.lineSize};
  while (units.ok && units.Has(4)) {
    UnitHeader h;
    uint64_t length = units.Fixed(4);
    // This value announces a 64-bit unit, whose real length follows in 8 bytes.
    if (length == 0xffffffffu) {
      h.is64 = true;
      length = units.Fixed(8);
    } else if (length >= 0xfffffff0u) {
      return false;  // reserved lengths: nothing after can be trusted
    }
    if (!units.ok || length > uint64_t(units.end - units.p)) return false;
    const uint8_t* unitEnd = units.p + length;
    LineReader r{units.p, unitEnd};
    // The order matters: ParseHeader fills `h` and leaves `r` at the first opcode for RunProgram.
    if (ParseHeader(r, unitEnd, &h, s) &&
        RunProgram(s, h, r.p, unitEnd, address, file, fileSize, line))
      return true;
    file[0] = 0;
    *line = 0;
    // Steps by the unit's own length whether or not it could be read, so a unit of another version
    // or with a damaged header costs only itself.
    units.p = unitEnd;
  }
  return false;
}
