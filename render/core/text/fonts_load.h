// The start-up load of the two font files: "Fonts\fonts.ovx" (the text
// fonts) and "Fonts\buttons.ovx" (the button images), both into texture
// group 1. The default font is the one named "\fonts\Textezigasha".
#pragma once
#include <cstdint>

constexpr uint32_t kDefaultFontNameHash = 0xC9966885u;
constexpr int32_t kFontsTextureGroup = 1;

void Fonts_Load();
// Set until Fonts_Load has run: button images count as still loading.
bool Fonts_ButtonImagesLoading();
