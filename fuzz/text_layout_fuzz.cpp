// Lays out arbitrary UTF-16 text with arbitrary flags (layout only) on
// fonts read from the input through the chunk dispatcher ("FONT" and
// "FNTK" chunks), then reads the rest as a serialised text animation.
// Input: u32 flags, u32 language, u16 font-bytes length, the font file's
// chunks, then the text up to a zero unit, then the animation bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/platform_glue/platform_glue.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "render/core/text/text.h"
#include "render/core/text/text_buttons.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/chunk_dispatcher.h"
#include "resources/fonts/font_chunks.h"
#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"

namespace {

void Dispatch(const uint8_t* data, uint32_t size) {
  MemReadStream s(data, size);
  if (!ChunkReader_ReadFileHeader(&s)) return;
  while (Chunk_Dispatch(&s, -1)) {
  }
}

// A font of ' '..'z' so that every input has glyphs to lay out.
void LoadFixtureFont() {
  FontWriterPage page = FontWriter_DensePage("fuzz.dds", 0x20, 0x7A, 256);
  page.glyphs[1].kerningIndex = 0;
  ChunkBuilder b;
  b.FileHeader();
  FontWriter_Chunk(b, 5, "Fuzz", 12.0f, 0, 1.0f, {page});
  FontWriter_Kerning(b, {2, 'A', uint16_t(-2), 'V', 3});
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  Dispatch(file.data(), uint32_t(file.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    LogHook_Install([](const char*) {});
    AssetChunks_InstallHandlers();
    ButtonGlyphs_Install();
    return true;
  }();
  (void)once;
  if (size < 10) return 0;
  uint32_t flags, language;
  uint16_t fontBytes;
  std::memcpy(&flags, data, 4);
  std::memcpy(&language, data + 4, 4);
  std::memcpy(&fontBytes, data + 8, 2);
  data += 10;
  size -= 10;
  Fonts_ReleaseAll();
  LoadFixtureFont();
  const uint32_t fontSize = fontBytes < size ? fontBytes : uint32_t(size);
  Dispatch(data, fontSize);
  data += fontSize;
  size -= fontSize;
  Platform_SetCurrentLanguage(language % 40);
  std::vector<char16_t> text;
  size_t i = 0;
  for (; i + 1 < size; i += 2) {
    const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  text.push_back(0);
  const TextRect rect{0, 0, float(flags >> 24) * 4.0f + 1.0f, 720};
  const uint32_t cursor = uint32_t(text.size() / 2);
  Text_DrawStringInRect(text.data(), &rect, 3, 4, 1.25f, 1.0f, 0xFFFFFFFFu, flags | kTextFlagLayoutOnly, &cursor,
                        nullptr);
  Text_MeasureWidth(text.data(), &rect, 1.0f, flags);
  Text_MeasureHeight(text.data(), &rect, 1.0f, 1.0f, flags);
  Text_MeasureString(text.data(), 1.0f, 255);
  TextAnim anim;
  const size_t rest = i + 2 < size ? i + 2 : size;
  MemReadStream s(data + rest, uint32_t(size - rest));
  anim.TextAnim_Read(&s);
  anim.active = 1;
  anim.time = 1.0f;
  // No text style exists here: glyphs are laid out and refused.
  Text_DrawAnimated(text.data(), &rect, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, flags, anim);
  Fonts_ReleaseAll();
  return 0;
}
