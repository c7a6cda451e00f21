#include "render/core/text/fonts_load.h"

#include "app/console.h"
#include "render/core/text/text_buttons.h"
#include "resources/fonts/font_chunks.h"
#include "resources/resource_load.h"
#include "resources/textures/texture_streaming.h"
#include "resources/textures/wkxt_table.h"

namespace {

bool g_buttonImagesLoading = true;

// Loads the file with new textures in the fonts' group; the streaming
// index is rebuilt on each switch of the group.
void LoadInFontGroup(const char* path) {
  const int32_t previous = TextureStreaming_CurrentGroup();
  if (previous != kFontsTextureGroup) TextureStreaming_SetCurrentGroup(kFontsTextureGroup);
  Fonts_SetTextureGroup(kFontsTextureGroup);
  if (!Resource_LoadFile(path)) Console_PrintfNarrow("Fonts: \"%s\" could not be loaded", path);
  Fonts_SetTextureGroup(-1);
  if (previous != kFontsTextureGroup) TextureStreaming_SetCurrentGroup(previous);
}

}  // namespace

void Fonts_Load() {
  ButtonTables_Init();
  LoadInFontGroup("Fonts\\fonts.ovx");
  // The button images may be in place already (a second start-up load).
  const uint32_t key = Button_ImageKeyOf(0xE81A);
  if (!key || !WkxtTable_Find(key)) LoadInFontGroup("Fonts\\buttons.ovx");
  const int32_t font = Font_FindByNameHash(kDefaultFontNameHash);
  if (font >= 0) {
    Fonts_SetDefault(font);
    Font_Select(font);
  }
  Console_SetTextScale(1.25f);
  g_buttonImagesLoading = false;
}

bool Fonts_ButtonImagesLoading() { return g_buttonImagesLoading; }
