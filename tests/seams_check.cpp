// The seams rules as a check over the sources (see docs/seams.md).
//
//   orvex_seams_check ROOT            # check; exit 1 on a fault, one line each
//   orvex_seams_check --current ROOT  # print today's offenders in list form
//
// Four rules, over the library sources (every .h and .cpp below ROOT except
// build/, bench/, fuzz/, tools/ and any tests/ folder), comments and string
// literals left out:
//   seam     an interface with a Name_Install(Name*) holds at most 15 virtual
//            methods;
//   none     no constant is defined as 999 but kEntityGuidNone (the others
//            name it);
//   number   no case label or comparison writes a bare 32xxx number that a
//            message-kind or class constant names;
//   global   a file keeps its mutable file-level g_ state in one record (a
//            single definition of a plain record type).
// Today's exceptions are listed in ROOT/tests/seams_allowed.txt, one per line:
// "seam NAME METHODS", "global FILE DEFINITIONS", "none FILE NAME",
// "number FILE NUMBER COUNT". The list may only shrink: an offender that is
// not listed, or worse than its line, fails; so does a line that is better
// than its offender (the line must come down with it).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSeamMethods = 15;

struct Source {
  std::string path;  // relative to the root, with '/'
  std::string code;  // comments and string literals blanked, lines kept
};

std::string ReadFile(const fs::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with comments, string and character literals replaced by spaces
// (newlines kept, so line numbers hold). Raw strings are rare in the tree and
// are blanked up to their closing delimiter.
std::string Blank(const std::string& s) {
  std::string out = s;
  size_t i = 0;
  const size_t n = s.size();
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < n) {
    const char c = s[i];
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      size_t e = s.find('\n', i);
      if (e == std::string::npos) e = n;
      blank(i, e);
      i = e;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      e = e == std::string::npos ? n : e + 2;
      blank(i, e);
      i = e;
    } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' && (i == 0 || !(std::isalnum(uint8_t(s[i - 1])) || s[i - 1] == '_'))) {
      const size_t open = s.find('(', i + 2);
      if (open == std::string::npos) { ++i; continue; }
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      size_t e = s.find(close, open);
      e = e == std::string::npos ? n : e + close.size();
      blank(i, e);
      i = e;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(uint8_t(s[i - 1]))))) {
      // A quote after a hex digit is a digit separator (0x7FFF'FFFF).
      size_t e = i + 1;
      while (e < n && s[e] != c && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
      blank(i, std::min(n, e + 1));
      i = e + 1;
    } else {
      ++i;
    }
  }
  return out;
}

bool Skipped(const fs::path& rel) {
  auto it = rel.begin();
  if (it == rel.end()) return true;
  const std::string top = it->string();
  if (top == "build" || top == "bench" || top == "fuzz" || top == "tools" || top[0] == '.') return true;
  for (const auto& part : rel)
    if (part == "tests") return true;
  return false;
}

std::vector<Source> ReadSources(const fs::path& root) {
  std::vector<Source> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path rel = fs::relative(it->path(), root, ec);
    if (it->is_directory() && Skipped(rel)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    if (Skipped(rel)) continue;
    bool ok = false;
    const std::string text = ReadFile(it->path(), &ok);
    if (!ok) continue;
    out.push_back(Source{rel.generic_string(), Blank(text)});
  }
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
  return out;
}

int LineOf(const std::string& s, size_t offset) { return 1 + int(std::count(s.begin(), s.begin() + long(offset), '\n')); }

struct Offender {
  std::string rule, key;  // the list line without its count
  int count = 1;
  std::string where;      // file:line of the first place
  std::string note;       // what to write instead, where the rule knows
};

// ---- seam: the interfaces with an installer of their own type ----------------------------------

void CheckSeams(const std::vector<Source>& sources, std::map<std::string, Offender>* found) {
  static const std::regex install(R"(\b(\w+)_Install\s*\(\s*(\w+)\s*\*)");
  std::set<std::string> seams;
  for (const Source& s : sources)
    for (auto it = std::sregex_iterator(s.code.begin(), s.code.end(), install); it != std::sregex_iterator(); ++it)
      if ((*it)[1] == (*it)[2]) seams.insert((*it)[1]);
  static const std::regex classHead(R"(\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{)");
  for (const Source& s : sources) {
    if (s.path.size() < 2 || s.path.compare(s.path.size() - 2, 2, ".h") != 0) continue;
    for (auto it = std::sregex_iterator(s.code.begin(), s.code.end(), classHead); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1];
      if (!seams.count(name)) continue;
      // The body: from the opening brace to its match.
      size_t i = size_t(it->position(0) + it->length(0));
      int depth = 1, methods = 0;
      while (i < s.code.size() && depth > 0) {
        const char c = s.code[i];
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        else if (depth == 1 && s.code.compare(i, 7, "virtual") == 0 && (i == 0 || !std::isalnum(uint8_t(s.code[i - 1]))) &&
                 i + 7 < s.code.size() && !(std::isalnum(uint8_t(s.code[i + 7])) || s.code[i + 7] == '_')) {
          size_t j = i + 7;
          while (j < s.code.size() && std::isspace(uint8_t(s.code[j]))) ++j;
          if (j < s.code.size() && s.code[j] != '~') ++methods;
        }
        ++i;
      }
      if (methods <= kMaxSeamMethods) continue;
      Offender o{"seam", name, methods, s.path + ":" + std::to_string(LineOf(s.code, size_t(it->position(0)))), ""};
      (*found)["seam " + name] = o;
    }
  }
}

// Each whole-word number of the code: its text (without a u suffix) and offset.
struct NumberToken {
  std::string text;
  size_t offset;
};

std::vector<NumberToken> Numbers(const std::string& code, size_t digits, char first) {
  std::vector<NumberToken> out;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != first || (i > 0 && (std::isalnum(uint8_t(code[i - 1])) || code[i - 1] == '_' || code[i - 1] == '.')))
      continue;
    size_t e = i;
    while (e < code.size() && std::isdigit(uint8_t(code[e]))) ++e;
    if (e - i != digits) continue;
    size_t after = e;
    if (after < code.size() && (code[after] == 'u' || code[after] == 'U')) ++after;
    if (after < code.size() && (std::isalnum(uint8_t(code[after])) || code[after] == '_' || code[after] == '.')) continue;
    out.push_back(NumberToken{code.substr(i, e - i), i});
    i = after;
  }
  return out;
}

// The text of the statement around an offset: back to the last ';', '{', '}'
// or line start of a preprocessor line, forward to the next ';', ',' or '}'.
std::string StatementBefore(const std::string& code, size_t offset) {
  size_t b = offset;
  while (b > 0 && code[b - 1] != ';' && code[b - 1] != '{' && code[b - 1] != '}' && code[b - 1] != ',' &&
         !(code[b - 1] == '\n' && b < code.size() && code[b] == '#'))
    --b;
  return code.substr(b, offset - b);
}

std::string LastIdentifier(const std::string& text) {
  size_t e = text.size();
  while (e > 0 && !(std::isalnum(uint8_t(text[e - 1])) || text[e - 1] == '_')) --e;
  size_t b = e;
  while (b > 0 && (std::isalnum(uint8_t(text[b - 1])) || text[b - 1] == '_')) --b;
  return text.substr(b, e - b);
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(uint8_t(s[b]))) ++b;
  while (e > b && std::isspace(uint8_t(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool HasWord(const std::string& text, const std::string& word) {
  for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) {
    const bool left = p == 0 || !(std::isalnum(uint8_t(text[p - 1])) || text[p - 1] == '_');
    const size_t q = p + word.size();
    const bool right = q >= text.size() || !(std::isalnum(uint8_t(text[q])) || text[q] == '_');
    if (left && right) return true;
  }
  return false;
}

// True when the innermost open brace before `offset` opens an enum.
bool InEnum(const std::string& code, size_t offset) {
  int depth = 0;
  for (size_t i = offset; i-- > 0;) {
    if (code[i] == '}') ++depth;
    else if (code[i] == '{' && depth-- == 0) {
      size_t b = i;
      while (b > 0 && code[b - 1] != ';' && code[b - 1] != '}' && code[b - 1] != '{') --b;
      return HasWord(code.substr(b, i - b), "enum");
    }
  }
  return false;
}

// ---- none: constants defined as 999 ---------------------------------------------------------------

void CheckNones(const std::vector<Source>& sources, std::map<std::string, Offender>* found) {
  for (const Source& s : sources)
    for (const NumberToken& t : Numbers(s.code, 3, '9')) {
      if (t.text != "999") continue;
      std::string before = Trim(StatementBefore(s.code, t.offset));
      if (!before.empty() && before.back() == '(') before = Trim(before.substr(0, before.size() - 1));
      std::string name;
      if (before.rfind("#define", 0) == 0 || before.rfind("# define", 0) == 0) {
        std::istringstream w(before);
        std::string d;
        w >> d >> name;
        if (d == "#") w >> name;
      } else if (!before.empty() && (before.back() == '{' ||
                                     (before.back() == '=' &&
                                      (before.size() < 2 || std::string("=!<>").find(before[before.size() - 2]) == std::string::npos)))) {
        const std::string lhs = Trim(before.substr(0, before.size() - 1));
        const bool constant = HasWord(lhs, "const") || HasWord(lhs, "constexpr");
        // An enumerator: a lone name (the statement began at the enum's
        // brace or at the comma before it).
        const bool enumerator = !lhs.empty() && LastIdentifier(lhs) == lhs && InEnum(s.code, t.offset);
        if (constant || enumerator) name = LastIdentifier(lhs);
      }
      if (name.empty() || name == "kEntityGuidNone") continue;
      const std::string key = s.path + " " + name;
      found->emplace("none " + key, Offender{"none", key, 1, s.path + ":" + std::to_string(LineOf(s.code, t.offset)), ""});
    }
}

// ---- number: bare message-kind and class numbers --------------------------------------------------

void CheckNumbers(const std::vector<Source>& sources, std::map<std::string, Offender>* found) {
  std::map<std::string, std::string> names;  // number -> a constant naming it
  for (const Source& s : sources)
    for (const NumberToken& t : Numbers(s.code, 5, '3')) {
      std::string before = Trim(StatementBefore(s.code, t.offset));
      if (before.empty() || (before.back() != '=' && before.back() != '{')) continue;
      const std::string name = LastIdentifier(Trim(before.substr(0, before.size() - 1)));
      if (name.size() < 2 || name[0] != 'k') continue;
      if (name.find("Msg") == std::string::npos && name.find("Message") == std::string::npos &&
          name.find("Class") == std::string::npos)
        continue;
      names.emplace(t.text, name);
    }
  for (const Source& s : sources)
    for (const NumberToken& t : Numbers(s.code, 5, '3')) {
      auto n = names.find(t.text);
      if (n == names.end()) continue;
      // A case label, or either side of == and !=.
      size_t b = t.offset;
      while (b > 0 && std::isspace(uint8_t(s.code[b - 1]))) --b;
      size_t e = t.offset + t.text.size();
      if (e < s.code.size() && (s.code[e] == 'u' || s.code[e] == 'U')) ++e;
      while (e < s.code.size() && std::isspace(uint8_t(s.code[e]))) ++e;
      const bool caseLabel = b >= 4 && s.code.compare(b - 4, 4, "case") == 0 && e < s.code.size() && s.code[e] == ':';
      const bool left = b >= 2 && (s.code.compare(b - 2, 2, "==") == 0 || s.code.compare(b - 2, 2, "!=") == 0);
      const bool right = e + 1 < s.code.size() && (s.code.compare(e, 2, "==") == 0 || s.code.compare(e, 2, "!=") == 0);
      if (!caseLabel && !left && !right) continue;
      const std::string key = s.path + " " + t.text;
      auto f = found->find("number " + key);
      if (f != found->end()) {
        ++f->second.count;
        continue;
      }
      (*found)["number " + key] =
          Offender{"number", key, 1, s.path + ":" + std::to_string(LineOf(s.code, t.offset)), ": " + n->second};
    }
}

// ---- global: file-level mutable g_ definitions ------------------------------------------------------

// The definitions of g_ names at file level (namespaces are transparent),
// with their type text. Function bodies, classes and initialisers are
// skipped by brace depth.
struct GlobalDef {
  std::string type;
  bool array = false;
  size_t offset = 0;
};

std::vector<GlobalDef> FileGlobals(const std::string& code) {
  std::vector<GlobalDef> out;
  std::vector<bool> stack;  // true: a namespace (or extern "C") brace
  std::string statement;    // the text since the last ';', '{' or '}' at file level
  size_t statementStart = 0;
  auto fileLevel = [&]() {
    for (bool ns : stack)
      if (!ns) return false;
    return true;
  };
  static const std::regex def(
      R"(^\s*((?:(?:static|inline|thread_local|alignas\s*\([^)]*\))\s+)*)([A-Za-z_][\w:<>,\s\*&]*?[\w>\*&])\s*\b(g_\w+)\s*(\[[^\]]*\])*\s*(?:=|\{|;|$))");
  auto consider = [&](bool endsWithBrace) {
    std::smatch m;
    if (std::regex_search(statement, m, def)) {
      std::string type = m[2];
      const std::string first = type.substr(0, type.find_first_of(" \t\n*&<"));
      const bool constant = first == "const" || first == "constexpr" || first == "extern" || first == "using" ||
                            first == "typedef" || first == "return" || first == "friend" ||
                            type.find("const ") != std::string::npos;
      // `Type g_x {` opens an initialiser; `Type g_x(...) {` would be a function.
      const std::string after = statement.substr(size_t(m.position(0) + m.length(0)));
      (void)endsWithBrace;
      if (!constant && after.find('(') == std::string::npos)
        out.push_back(GlobalDef{type, m[4].matched, statementStart + size_t(m.position(3))});
    }
  };
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '#') {  // a preprocessor line ends a statement
      const size_t e = code.find('\n', i);
      i = e == std::string::npos ? code.size() : e;
      statement.clear();
      statementStart = i + 1;
      continue;
    }
    if (c == '{') {
      const bool atFile = fileLevel();
      const std::string head = Trim(statement);
      const bool ns = HasWord(head, "namespace") || head == "extern";
      if (atFile && !ns) consider(true);
      stack.push_back(ns);
      statement.clear();
      statementStart = i + 1;
    } else if (c == '}') {
      if (!stack.empty()) stack.pop_back();
      statement.clear();
      statementStart = i + 1;
    } else if (c == ';') {
      if (fileLevel()) consider(false);
      statement.clear();
      statementStart = i + 1;
    } else {
      statement += c;
    }
  }
  return out;
}

void CheckGlobals(const std::vector<Source>& sources, std::map<std::string, Offender>* found) {
  static const std::regex record(R"(^[A-Z]\w*$)");
  for (const Source& s : sources) {
    const std::vector<GlobalDef> defs = FileGlobals(s.code);
    if (defs.empty()) continue;
    if (defs.size() == 1 && !defs[0].array && std::regex_match(defs[0].type, record)) continue;  // the module's record
    Offender o{"global", s.path, int(defs.size()), s.path + ":" + std::to_string(LineOf(s.code, defs[0].offset)), ""};
    (*found)["global " + s.path] = o;
  }
}

// ---- the list ----------------------------------------------------------------------------------------

// "rule key... count" lines; the count is the last word (1 for a "none" line).
std::map<std::string, int> ReadAllowed(const fs::path& file, bool* ok) {
  std::map<std::string, int> out;
  const std::string text = ReadFile(file, ok);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string x;
    while (words >> x) w.push_back(x);
    if (w.size() < 2) continue;
    int count = 1;
    size_t keyWords = w.size();
    if (w[0] != "none") {
      count = std::atoi(w.back().c_str());
      --keyWords;
    }
    std::string key;
    for (size_t i = 0; i < keyWords; ++i) key += (i ? " " : "") + w[i];
    out[key] = count;
  }
  return out;
}

std::string ListLine(const Offender& o) {
  return o.rule == "none" ? o.rule + " " + o.key : o.rule + " " + o.key + " " + std::to_string(o.count);
}

const char* Why(const std::string& rule) {
  if (rule == "seam") return "an interface holds at most 15 methods: split it by concept";
  if (rule == "none") return "a constant defined as 999: use kEntityGuidNone";
  if (rule == "number") return "a bare message-kind or class number: write the constant's name";
  return "mutable file-level globals: keep the module's state in one record";
}

}  // namespace

int main(int argc, char** argv) {
  bool current = false;
  std::string rootArg;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--current") current = true;
    else rootArg = a;
  }
  if (rootArg.empty()) {
    std::fprintf(stderr, "usage: orvex_seams_check [--current] ROOT\n");
    return 2;
  }
  const fs::path root(rootArg);
  const std::vector<Source> sources = ReadSources(root);
  if (sources.empty()) {
    std::fprintf(stderr, "seams: no sources under %s\n", rootArg.c_str());
    return 2;
  }
  std::map<std::string, Offender> found;
  CheckSeams(sources, &found);
  CheckNones(sources, &found);
  CheckNumbers(sources, &found);
  CheckGlobals(sources, &found);
  if (current) {
    for (const auto& [key, o] : found) std::printf("%s\n", ListLine(o).c_str());
    return 0;
  }
  bool ok = false;
  const fs::path listFile = root / "tests" / "seams_allowed.txt";
  const std::map<std::string, int> allowed = ReadAllowed(listFile, &ok);
  if (!ok) {
    std::fprintf(stderr, "seams: cannot read %s\n", listFile.string().c_str());
    return 2;
  }
  int faults = 0;
  for (const auto& [key, o] : found) {
    auto a = allowed.find(key);
    if (a == allowed.end()) {
      std::printf("%s: %s%s (%s)\n", o.where.c_str(), Why(o.rule), o.note.c_str(), ListLine(o).c_str());
      ++faults;
    } else if (o.count > a->second) {
      std::printf("%s: %s: %d, listed at %d\n", o.where.c_str(), Why(o.rule), o.count, a->second);
      ++faults;
    } else if (o.count < a->second) {
      std::printf("tests/seams_allowed.txt: \"%s %d\" is now %d: lower the line (the list only shrinks)\n", key.c_str(),
                  a->second, o.count);
      ++faults;
    }
  }
  for (const auto& [key, count] : allowed)
    if (!found.count(key)) {
      std::printf("tests/seams_allowed.txt: \"%s\" holds no more: remove the line (the list only shrinks)\n", key.c_str());
      ++faults;
    }
  std::printf("seams: %zu files, %zu listed exceptions, %d faults\n", sources.size(), allowed.size(), faults);
  return faults ? 1 : 0;
}
