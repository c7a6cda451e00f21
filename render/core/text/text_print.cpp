/*
 * Prepares text on the stack and hands it to Text_DrawStringInRect. The functions return false
 * without drawing when the fonts are not ready or the text is null. Wide formats are expanded
 * directly, while narrow ones are expanded as char and then go through Text_PrintNarrow for
 * widening.
 */
#include "render/core/text/text_print.h"

#include "foundation/text/text_format.h"
#include "resources/fonts/font_chunks.h"

bool Text_VPrint(float x, float y, float size, uint32_t colour, uint32_t flags, const char16_t* format,
                 FormatArgList& values) {
  if (!Fonts_Ready() || !format) return false;
  // One unit more than the limit, for the terminator. Without the format flag the text is passed
  // on directly, so the 255 limit does not touch it and `values` goes unread.
  char16_t buffer[kTextPrintMax + 1];
  const char16_t* text = format;
  if (flags & kTextFlagFormat) {
    String_VFormatWide(buffer, format, kTextPrintMax + 1, values, 1);
    text = buffer;
  }
  return Text_DrawStringInRect(text, nullptr, x, y, 1.0f, size, colour, flags, nullptr, nullptr);
}

bool Text_VPrintInRect(const TextRect* rect, float x, float y, float lineSpacing, float size, uint32_t colour,
                       uint32_t flags, const char16_t* format, FormatArgList& values) {
  if (!Fonts_Ready() || !format) return false;
  char16_t buffer[kTextPrintMax + 1];
  const char16_t* text = format;
  if (flags & kTextFlagFormat) {
    String_VFormatWide(buffer, format, kTextPrintMax + 1, values, 1);
    text = buffer;
  }
  // The rectangle form adds kTextFlagRelative itself, so callers need not pass it.
  return Text_DrawStringInRect(text, rect, x, y, lineSpacing, size, colour, flags | kTextFlagRelative, nullptr,
                               nullptr);
}

bool Text_PrintNarrow(const char* text, float x, float y, float size, uint32_t colour, uint32_t flags) {
  if (!Fonts_Ready() || !text) return false;
  char16_t wide[kTextPrintMax + 1];
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  String_FormatWide(wide, u"%S", kTextPrintMax + 1, 1, text);
  return Text_DrawStringInRect(wide, nullptr, x, y, 1.0f, size, colour, flags, nullptr, nullptr);
}

bool Text_VPrintNarrowFormat(float x, float y, float size, uint32_t colour, uint32_t flags, const char* format,
                             FormatArgList& values) {
  if (!Fonts_Ready() || !format) return false;
  char buffer[kTextPrintMax + 1];
  const char* text = format;
  if (flags & kTextFlagFormat) {
    String_VFormat(buffer, format, kTextPrintMax + 1, values, 1);
    text = buffer;
  }
  return Text_PrintNarrow(text, x, y, size, colour, flags);
}
