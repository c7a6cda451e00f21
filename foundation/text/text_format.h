// Bounded printf-style formatting into caller buffers (narrow and wide).
// Sizes count characters of the buffer's own kind, terminator included.
// In a narrow format %s is narrow and %S wide; in a wide format the roles of
// s/S and c/C are swapped. A null string prints "[NULL]"; "%n" does nothing.
#pragma once
#include <cstdint>

#include "foundation/text/format_args.h"

uint32_t String_VFormat(char* buffer, const char* format, uint32_t size, FormatArgList& values, uint8_t alwaysTerminate);
uint32_t String_VFormatWide(char16_t* buffer, const char16_t* format, uint32_t size, FormatArgList& values,
                            uint8_t alwaysTerminate);

template <class... T>
inline uint32_t String_Format(char* buffer, const char* format, uint32_t size, uint8_t alwaysTerminate,
                              const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  return String_VFormat(buffer, format, size, list, alwaysTerminate);
}

template <class... T>
inline uint32_t String_FormatWide(char16_t* buffer, const char16_t* format, uint32_t size, uint8_t alwaysTerminate,
                                  const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  return String_VFormatWide(buffer, format, size, list, alwaysTerminate);
}
