#include "render/core/text/console_view.h"

#include "app/console.h"
#include "app/input/input_device.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/glyph_batch.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/text/text.h"
#include "resources/fonts/font_chunks.h"

namespace {
bool g_open = false;
constexpr uint32_t kPanelColour = 0xA0000000u;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

float LineHeight(float scale) { return Text_MeasureHeight(u"A", nullptr, 1.0f, scale, 0); }
}  // namespace

void ConsoleView_Update() {
  // Most frames press no key: the toggle key is looked up only when one is.
  // The text layer's count: in a level the keyboard's poll has taken the
  // queue's own count before the frame is drawn, while its entries stay
  // until the next pump.
  const uint32_t count = Input_TextKeyQueueCount();
  if (count == 0) return;
  const uint32_t key = Input_FindConsoleKey();
  if (!key) return;
  const KeyDownEntry* queue = Input_KeyQueue();
  for (uint32_t i = 0; queue && i < count; ++i)
    if (queue[i].virtualKey == key) g_open = !g_open;
}

bool ConsoleView_IsOpen() { return g_open; }

// Drawn inside a frame, under the render lock the frame holds: a caller
// past its frame's end (the front end draws its movie after the frame) has
// had the console drawn by that end already, and a draw there would touch
// the device without the lock.
void ConsoleView_Draw() {
  if (!g_open || !Fonts_Ready() || !RenderMutex_HeldHere()) return;
  const RenderDevice* rd = RenderDevice_Get();
  const float width = float(rd->renderWidth), panel = float(rd->renderHeight) * 0.5f;
  QuadRenderer_AddQuad(RenderQuad_Rect(0.0f, 0.0f, width, panel, kPanelColour, -1, 1));
  const int32_t saved = Fonts_CurrentIndex();
  Font_Select(Console_FontIndex());
  const float scale = Console_FontScale();
  const float h = LineHeight(scale);
  const float x = Console_TextBorder() * Text_CharWidth(' ', scale);
  const uint32_t held = Console_RingLineCount();
  const uint32_t fit = h > 0.0f ? uint32_t(panel / h) : 0;
  const uint32_t first = held > fit ? held - fit : 0;
  // Oldest shown line at the top; the newest ends at the panel's foot.
  float y = panel - float(held - first) * h;
  for (uint32_t i = first; i < held; ++i, y += h) {
    const char16_t* line = Console_RingLine(i);
    if (line && *line) Text_DrawStringInRect(line, nullptr, x, y, 1.0f, scale, kTextColour, 0, nullptr, nullptr);
  }
  GlyphBatch_End();
  QuadRenderer_Flush();
  LineRenderer_Flush();
  Font_Select(saved);
}
