#include "app/command_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/text_util.h"
#include "platform/sys.h"

namespace {
constexpr uint32_t kMaxQueried = 128;
constexpr const char* kConnectPrefix = "+connect_";

struct CmdLineStore {
  std::vector<std::string> tokens;
  bool parsed = false;
  NameHash queried[kMaxQueried];
  uint32_t queriedCount = 0;
  bool known = false;
  CmdLineConnectHandler connectHandler = nullptr;
  std::vector<std::string> connectTokens;
  char lastDebug[300] = {};
  bool lastEndedWithNewline = false;
};

CmdLineStore& Store() {
  static CmdLineStore s;
  return s;
}

bool IsPrefix(char c) { return c == '+' || c == '-' || c == '/'; }

void RecordQuery(NameHash h) {
  CmdLineStore& s = Store();
  if (!s.known && s.queriedCount < kMaxQueried) s.queried[s.queriedCount++] = h;
}

// Moves "+connect_" tokens out of the list, to the lobby join or the store.
void TakeConnectTokens() {
  CmdLineStore& s = Store();
  std::vector<std::string> kept;
  for (std::string& t : s.tokens) {
    if (t.compare(0, std::strlen(kConnectPrefix), kConnectPrefix) == 0) {
      s.connectTokens.push_back(t);
      if (s.connectHandler) s.connectHandler(t.c_str());
    } else {
      kept.push_back(std::move(t));
    }
  }
  s.tokens = std::move(kept);
}

void FinishParse() {
  CmdLineStore& s = Store();
  s.parsed = true;
  s.queriedCount = 0;
  s.known = false;
}
}  // namespace

bool CmdLine_Parse(const char* text) {
  CmdLineStore& s = Store();
  if (s.parsed || !s.tokens.empty()) return true;
  const char* p = text ? text : "";
  while (*p && Char_IsSpace(uint8_t(*p))) ++p;
  if (!*p) {
    FinishParse();
    return true;
  }
  bool inQuote = false;
  bool inToken = false;
  std::string cur;
  auto endToken = [&]() {
    if (cur.size() >= 2 && cur.front() == '"' && cur.back() == '"') cur = cur.substr(1, cur.size() - 2);
    s.tokens.push_back(cur);
    cur.clear();
    inToken = false;
  };
  for (; *p; ++p) {
    char c = *p;
    if (c == '"') {
      inQuote = !inQuote;
      inToken = true;
      cur += c;
    } else if (Char_IsSpace(uint8_t(c)) && !inQuote) {
      if (inToken) endToken();
    } else {
      inToken = true;
      cur += c;
    }
  }
  if (inToken) endToken();
  TakeConnectTokens();
  if (inQuote) {
    PlatSys_MessageBox("Error", "Error in parsing commandline, make sure it doesnt have missmatched \"'s", 0);
    return false;
  }
  FinishParse();
  return true;
}

bool CmdLine_ParseArgs(int count, const char* const* tokens) {
  CmdLineStore& s = Store();
  if (s.parsed || !s.tokens.empty()) return true;
  for (int i = 0; i < count; ++i)
    if (tokens && tokens[i] && tokens[i][0]) s.tokens.emplace_back(tokens[i]);
  TakeConnectTokens();
  FinishParse();
  return true;
}

void CmdLine_Free() {
  CmdLineStore& s = Store();
  s.tokens.clear();
  s.tokens.shrink_to_fit();
  s.connectTokens.clear();
  s.parsed = false;
  s.queriedCount = 0;
  s.known = false;
}

bool CmdLine_HasOption(const char* name, uint32_t* tokenIndex, uint32_t* valueOffset) {
  CmdLineStore& s = Store();
  if (s.tokens.empty() || !name) return false;
  NameHash h = NameHash_Compute(name);
  s.known = false;
  for (uint32_t i = 0; i < s.queriedCount; ++i)
    if (s.queried[i] == h) s.known = true;
  bool namePrefixed = IsPrefix(name[0]);
  for (uint32_t t = 0; t < s.tokens.size(); ++t) {
    const std::string& tok = s.tokens[t];
    size_t start = 0;
    if (!namePrefixed && !tok.empty() && IsPrefix(tok[0])) start = 1;
    if (start < tok.size() && tok[start] == '=') continue;
    size_t ti = start, ni = 0;
    while (name[ni] && ti < tok.size() && Char_ToLowerAscii(tok[ti]) == Char_ToLowerAscii(name[ni])) {
      ++ti;
      ++ni;
    }
    if (name[ni]) continue;
    bool ends = ti == tok.size();
    bool atEquals = !ends && tok[ti] == '=';
    if (!ends && !atEquals) continue;
    if (tokenIndex) *tokenIndex = t;
    if (atEquals && ti + 1 < tok.size() && valueOffset) *valueOffset = uint32_t(ti + 1);
    RecordQuery(h);
    return true;
  }
  RecordQuery(h);
  return false;
}

uint32_t CmdLine_GetIntValues(const char* name, int32_t, int32_t* values) {
  CmdLineStore& s = Store();
  if (s.tokens.empty()) return 0;
  uint32_t index = 0, offset = 0;
  if (!CmdLine_HasOption(name, &index, &offset)) return 0;
  const std::string& tok = s.tokens[index];
  size_t pos = offset;
  uint32_t stored = 0;
  while (stored < 2) {
    size_t end = pos;
    while (end < tok.size() && tok[end] != ',' && !Char_IsSpace(uint8_t(tok[end]))) ++end;
    std::string piece = tok.substr(pos, end - pos);
    int32_t v = 0;
    if (!Orvex_StringUtil::GetIntValue(piece.c_str(), &v)) {
      Debug_Print(
          "Attempted to extract int value from token: '%s' using the string '%s', Orvex_StringUtil::GetIntValue "
          "returned false\n",
          tok.c_str(), piece.c_str());
      return stored;
    }
    if (values) values[stored] = v;
    ++stored;
    if (end >= tok.size() || tok[end] != ',') break;
    pos = end + 1;
    if (stored == 2) {
      Debug_Print("Attempted to extract %u int arguments from token, token: '%s' contains more values than that.\n",
                  2u, tok.c_str());
      return 2;
    }
  }
  if (stored < 2)
    Debug_Print("Attempted to extract %u int arguments from token, failed to find %u arguments in token: '%s'\n", 2u,
                2u - stored, tok.c_str());
  return stored;
}

uint32_t CmdLine_GetStringValue(const char* name, char* buffer) {
  CmdLineStore& s = Store();
  if (s.tokens.empty() || !buffer) return 0;
  uint32_t index = 0, offset = 0;
  if (!CmdLine_HasOption(name, &index, &offset)) return 0;
  const std::string& tok = s.tokens[index];
  if (offset == 0) {
    Debug_Print("Attempted to get string argument from token: '%s', could not find any arguments.\n", tok.c_str());
    return 0;
  }
  size_t pos = offset;
  size_t end = tok.size();
  if (tok[pos] == '"') {
    ++pos;
    size_t q = tok.find('"', pos);
    if (q != std::string::npos) end = q;
  }
  uint32_t n = 0;
  while (pos + n < end && n < 31) {
    buffer[n] = tok[pos + n];
    ++n;
  }
  buffer[n] = 0;
  return n + 1;
}

uint32_t CmdLine_TokenCount() { return uint32_t(Store().tokens.size()); }

const char* CmdLine_Token(uint32_t index) {
  CmdLineStore& s = Store();
  return index < s.tokens.size() ? s.tokens[index].c_str() : nullptr;
}

bool CmdLine_LastQueryKnown() { return Store().known; }
uint32_t CmdLine_QueriedCount() { return Store().queriedCount; }

void CmdLine_SetConnectHandler(CmdLineConnectHandler handler) { Store().connectHandler = handler; }
uint32_t CmdLine_ConnectTokenCount() { return uint32_t(Store().connectTokens.size()); }

const char* CmdLine_ConnectToken(uint32_t index) {
  CmdLineStore& s = Store();
  return index < s.connectTokens.size() ? s.connectTokens[index].c_str() : nullptr;
}

void Debug_VPrint(const char* format, FormatArgList& values) {
  CmdLineStore& s = Store();
  if (s.known) return;
  char text[300];
  uint32_t n = String_VFormat(text, format, 300, values, 1);
  if (n >= 299) text[298] = '\n';
  std::memcpy(s.lastDebug, text, sizeof(text));
  s.lastEndedWithNewline = n > 0 && text[n - 1] == '\n';
}

const char* Debug_LastMessage() { return Store().lastDebug; }
bool Debug_LastEndedWithNewline() { return Store().lastEndedWithNewline; }
void Debug_ClearLastMessage() { Store().lastDebug[0] = 0; }
