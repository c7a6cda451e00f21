// Feeds arbitrary bytes to the number and switch parsers, the UTF-8
// conversions, the wildcard matcher and the formatter's string conversions.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/text/text_format.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const char* t = text.data();

  std::vector<char16_t> wide(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) wide[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
  const char16_t* w = wide.data();

  int32_t i32;
  float f;
  uint8_t b;
  Orvex_StringUtil::GetIntValue(t, &i32);
  WString_ParseInt(w, &i32);
  String_ParseFloat(t, &f);
  WString_ParseFloat(w, &f);
  String_ParseBool(t, &b);
  WString_ParseBool(w, &b);

  char utf8[64];
  char16_t back[32];
  Wide_ToUtf8(w, utf8, sizeof(utf8));
  Utf8_ToWide(t, back, 32);
  Utf8_ToWide(utf8, back, 32);

  // The first half is the text, the rest the pattern.
  size_t half = size / 2;
  std::vector<char> a(data, data + half), p(data + half, data + size);
  a.push_back(0);
  p.push_back(0);
  String_MatchWildcard(a.data(), p.data(), true);
  String_FindNoCase(a.data(), p.data(), nullptr);
  WString_ContainsNoCase(w, w + wide.size() / 2);

  char out[48];
  String_Format(out, "[%s|%-20.5s|%S|%c]", sizeof(out), 1, t, t, w, int(size ? data[0] : 0));
  char16_t wout[48];
  String_FormatWide(wout, u"[%s|%S|%8s]", 48, 1, w, t, w);
  return 0;
}
