// The print operations over Text_DrawStringInRect. With flag 0x1000 the
// text is a format string, formatted with the extra arguments into 255
// characters first. Only a constant format (a string literal) can be
// given: text from data (text tables, GUI pages, the console) is drawn
// with Text_DrawStringInRect or through "%s", so it is never read as a
// format.
//
//   Text_Print(10, 20, 1.0f, 0xFFFFFFFF, kTextFlagFormat, u"%d fps", fps);
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/text/format_args.h"
#include "render/core/text/text.h"

constexpr uint32_t kTextPrintMax = 255;

bool Text_VPrint(float x, float y, float size, uint32_t colour, uint32_t flags, const char16_t* format,
                 FormatArgList& values);
bool Text_VPrintInRect(const TextRect* rect, float x, float y, float lineSpacing, float size, uint32_t colour,
                       uint32_t flags, const char16_t* format, FormatArgList& values);
bool Text_VPrintNarrowFormat(float x, float y, float size, uint32_t colour, uint32_t flags, const char* format,
                             FormatArgList& values);
// Narrow text drawn as it is (converted with "%S").
bool Text_PrintNarrow(const char* text, float x, float y, float size, uint32_t colour, uint32_t flags);

template <size_t N, class... T>
inline bool Text_Print(float x, float y, float size, uint32_t colour, uint32_t flags, const char16_t (&format)[N],
                       const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  return Text_VPrint(x, y, size, colour, flags, format, list);
}

template <size_t N, class... T>
inline bool Text_PrintInRect(const TextRect* rect, float x, float y, float lineSpacing, float size, uint32_t colour,
                             uint32_t flags, const char16_t (&format)[N], const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  return Text_VPrintInRect(rect, x, y, lineSpacing, size, colour, flags, format, list);
}

template <size_t N, class... T>
inline bool Text_PrintNarrowFormat(float x, float y, float size, uint32_t colour, uint32_t flags,
                                   const char (&format)[N], const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  return Text_VPrintNarrowFormat(x, y, size, colour, flags, format, list);
}
