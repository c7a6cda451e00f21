// The engine's parsers for numbers and switches in console arguments,
// command-line options and settings. Each returns true on success and writes
// its out value only then (a null out pointer is allowed: the text is still
// checked). Leading white space is skipped; the value must be followed by the
// end of the text or white space.
//
//   int32_t n;
//   if (Orvex_StringUtil::GetIntValue("0x1F", &n)) { /* n == 31 */ }
#pragma once
#include <cstdint>

class Orvex_StringUtil {
 public:
  // Decimal or "0x" hexadecimal with an optional sign; "012" (octal-looking
  // leading zeros) is refused. A decimal value must fit the signed 32-bit
  // range; a hexadecimal one must fit 32 bits and is taken as the bit
  // pattern ("0xFFFFFFFF" is -1). Values that do not fit are refused.
  static bool GetIntValue(const char* text, int32_t* out);
};

// Same syntax on wide text.
bool WString_ParseInt(const char16_t* text, int32_t* out);

// Digits with an optional "." and fraction, an optional sign and one optional
// trailing "f"; no exponent. Accumulated in 32-bit floats.
bool String_ParseFloat(const char* text, float* out);
bool WString_ParseFloat(const char16_t* text, float* out);

// "1" or "true" give 1, "0" or "false" give 0 (any case); the whole text after
// leading white space must be one of them ("true " is refused).
bool String_ParseBool(const char* text, uint8_t* out);
bool WString_ParseBool(const char16_t* text, uint8_t* out);

inline bool String_ParseBool(const char* text, bool* out) {
  uint8_t v = 0;
  if (!String_ParseBool(text, &v)) return false;
  if (out) *out = v != 0;
  return true;
}
inline bool WString_ParseBool(const char16_t* text, bool* out) {
  uint8_t v = 0;
  if (!WString_ParseBool(text, &v)) return false;
  if (out) *out = v != 0;
  return true;
}
