#include "app/console_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"

namespace {
bool g_suggest = false;

uint32_t WideLength(const char16_t* s) {
  uint32_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Names compared as the registry orders them: ASCII letters without case.
int CompareNames(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    const char16_t ca = WChar_ToLowerAscii(*a), cb = WChar_ToLowerAscii(*b);
    if (ca != cb || !ca) return int(ca) - int(cb);
  }
}

std::string ToUtf8(const char16_t* text) {
  const uint32_t n = WideLength(text);
  std::string out(size_t(n) * 3 + 1, '\0');
  out.resize(Wide_ToUtf8(text ? text : u"", out.data(), uint32_t(out.size())));
  return out;
}

// Keeps the first line a hook receives.
struct FirstLine {
  std::string text;
  bool taken = false;
};
void KeepFirstLine(const char16_t* line, void* context) {
  FirstLine* first = static_cast<FirstLine*>(context);
  if (first->taken) return;
  first->taken = true;
  first->text = ToUtf8(line);
}

const char* CommandType(ConsoleCommandKind kind) {
  switch (kind) {
    case kConsoleCmdNoArg: return "command";
    case kConsoleCmdBool: return "command bool";
    case kConsoleCmdInt: return "command int";
    case kConsoleCmdUInt: return "command uint";
    case kConsoleCmdFloat: return "command float";
    case kConsoleCmdString:
    case kConsoleCmdWideString: return "command string";
    default: return "command";
  }
}

const char* VariableType(ConsoleVarType type) {
  switch (type) {
    case kConsoleVarBool: return "bool";
    case kConsoleVarInt: return "int";
    case kConsoleVarFloat: return "float";
    case kConsoleVarString: return "string";
    default: return "invalid";
  }
}

// Tabs and line ends in help or values would break the columns.
std::string OneCell(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

struct Entry {
  const char16_t* name;
  ConsoleCommand* command;
  ConsoleVariable* variable;
};
}  // namespace

void Console_SetSuggestNames(bool on) { g_suggest = on; }
bool Console_SuggestsNames() { return g_suggest; }

uint32_t Console_NameDistance(const char16_t* a, const char16_t* b) {
  const uint32_t n = WideLength(a), m = WideLength(b);
  std::vector<uint32_t> row(m + 1);
  for (uint32_t j = 0; j <= m; ++j) row[j] = j;
  for (uint32_t i = 1; i <= n; ++i) {
    uint32_t diagonal = row[0];
    row[0] = i;
    for (uint32_t j = 1; j <= m; ++j) {
      const uint32_t above = row[j];
      const uint32_t cost = WChar_ToLowerAscii(a[i - 1]) == WChar_ToLowerAscii(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[m];
}

uint32_t Console_ClosestNames(const char16_t* name, const char16_t** out, uint32_t max) {
  if (!name || !out || max == 0) return 0;
  struct Candidate {
    uint32_t distance;
    const char16_t* name;
  };
  std::vector<Candidate> all;
  for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next)
    if (c->name) all.push_back({Console_NameDistance(name, c->name), c->name});
  for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next)
    if (v->name) all.push_back({Console_NameDistance(name, v->name), v->name});
  const uint32_t count = uint32_t(std::min<size_t>(max, all.size()));
  std::partial_sort(all.begin(), all.begin() + count, all.end(), [](const Candidate& x, const Candidate& y) {
    if (x.distance != y.distance) return x.distance < y.distance;
    return CompareNames(x.name, y.name) < 0;
  });
  for (uint32_t i = 0; i < count; ++i) out[i] = all[i].name;
  return count;
}

void Console_PrintClosestNames(const char16_t* name) {
  const char16_t* closest[3];
  const uint32_t n = Console_ClosestNames(name, closest, 3);
  if (n == 0) return;
  Console_Printf(u"Closest registered names:");
  for (uint32_t i = 0; i < n; ++i) Console_Printf(u"    %s", closest[i]);
}

void Console_WriteNameListing(ConsoleListingSink sink, void* context) {
  if (!sink) return;
  std::vector<Entry> entries;
  for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next)
    if (c->name) entries.push_back({c->name, c, nullptr});
  for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next)
    if (v->name) entries.push_back({v->name, nullptr, v});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return CompareNames(a.name, b.name) < 0; });
  sink("name\ttype\tvalue\tmask\thelp", context);
  for (const Entry& e : entries) {
    const std::string name = ToUtf8(e.name);
    std::string type, value, help;
    int32_t mask = 0;
    if (e.command) {
      type = CommandType(e.command->kind);
      mask = e.command->contextMask;
      if (e.command->HasCallback() && WideLength(e.name) + 5 < kConsoleLineChars) {
        // What the command prints when asked for help; its first line.
        std::u16string line = u"Help ";
        line += e.name;
        FirstLine first;
        Console_Execute(line.c_str(), 0, 0, nullptr, &KeepFirstLine, kConsoleSourceProgram, &first);
        help = first.text;
      }
    } else {
      type = VariableType(e.variable->type);
      mask = e.variable->contextMask;
      // The value as the console shows it ("<name>: <value>", secrets masked).
      FirstLine first;
      Console_Execute(e.name, 0, 0, nullptr, &KeepFirstLine, kConsoleSourceProgram, &first);
      const std::string prefix = name + ": ";
      value = first.text.compare(0, prefix.size(), prefix) == 0 ? first.text.substr(prefix.size()) : first.text;
      if (e.variable->help) {
        help = e.variable->help;
        const size_t end = help.find('\n');
        if (end != std::string::npos) help.resize(end);
      }
    }
    std::string row = name + "\t" + type + "\t" + OneCell(value) + "\t" + std::to_string(mask) + "\t" + OneCell(help);
    sink(row.c_str(), context);
  }
}
