// The glyph batch and the two text styles. Text drawing appends glyph quads
// under a style; consecutive glyphs under the same unchanged style go out in
// one draw. A style binds the pixel shader, texture, blend and constants of
// its run; changing any of its settings marks it dirty, so the next glyph
// flushes the ones drawn under the old settings first.
//
//   GlyphBatch_AddGlyph(TextStyles_Plain(), x, y, w, h, u, v, du, dv, colour);
//   GlyphBatch_End();
#pragma once
#include <cstdint>

#include "render/core/draw2d/quad_renderer.h"

class GpuShader;
class GpuConstantBuffer;

struct GlyphQuad {
  QuadVertex vertices[6];
};
static_assert(sizeof(GlyphQuad) == 120, "a glyph quad is six quad vertices");

constexpr uint32_t kGlyphBatchMax = 1024;
constexpr uint32_t kDistanceFieldConstantsBytes = 80;
constexpr uint32_t kDistanceFieldUploadBytes = 76;

class TextStyle {
 public:
  virtual ~TextStyle() = default;
  // Binds the style and clears the dirty byte.
  virtual void Apply() = 0;
  // The style stops being active.
  virtual void End() {}
  uint8_t dirty = 1;

 protected:
  // Stores a setting; only a different value marks the style dirty.
  template <class T>
  void Set(T* field, T value) {
    if (*field == value) return;
    *field = value;
    dirty = 1;
  }
};

class TextStylePlain final : public TextStyle {
 public:
  void Apply() override;
  void SetBlend(int32_t v) { Set(&blend, v); }
  void SetTexture(int32_t v) { Set(&texture, v); }
  void SetGuiDrawing(uint8_t v) { Set(&guiDrawing, v); }
  int32_t blend = 0;
  int32_t texture = -1;
  uint32_t reserved = 0;
  uint8_t guiDrawing = 1;
};

class TextStyleDistanceField final : public TextStyle {
 public:
  void Apply() override;
  void SetBlend(int32_t v) { Set(&blend, v); }
  void SetTexture(int32_t v, uint32_t width, uint32_t height) {
    Set(&texture, v);
    Set(&textureWidth, width);
    Set(&textureHeight, height);
  }
  void SetOutline(uint8_t on, float halfThickness, const float colour[4]);
  void SetAntiAlias(uint8_t on, float distance) {
    Set(&antiAlias, on);
    Set(&antiAliasDistance, distance);
  }
  void SetOuterGlow(uint8_t on, float min, float max, const float colour[4]);
  void SetInner(float alpha, float tol) {
    Set(&innerAlpha, alpha);
    Set(&tolerance, tol);
  }
  int32_t blend = 0;
  int32_t texture = -1;
  uint32_t textureWidth = 0, textureHeight = 0;
  uint8_t outline = 0, antiAlias = 1, outerGlow = 0;
  float antiAliasDistance = 0.1f;
  float outlineHalfThickness = 0.015f;
  float outlineColour[4] = {0, 0, 0, 1};
  float glowMin = 0.3f, glowMax = 0.5f;
  float glowColour[4] = {0, 0, 0, 1};
  float innerAlpha = 1.0f;
  float tolerance = 0.5f;
  uint8_t guiDrawing = 1;
};

struct GlyphBatch {
  GlyphQuad quads[kGlyphBatchMax];
  uint32_t count = 0;
  TextStyle* active = nullptr;
};
GlyphBatch* GlyphBatch_Get();

void TextStyles_Create();
void TextStyles_Release();
TextStylePlain* TextStyles_Plain();
TextStyleDistanceField* TextStyles_DistanceField();
// The distance-field pixel shader and its 80-byte constant buffer.
void DistanceField_Init();
GpuShader* TextStyles_DistanceFieldShader();
GpuConstantBuffer* TextStyles_DistanceFieldConstants();

void QuadMaterial_Apply(const TextStylePlain& style);
void DistanceFieldMaterial_Apply(const TextStyleDistanceField& style);
// The 80 bytes of "DistanceFieldConstants" for the style; the fields of a
// disabled effect keep what `out` held.
void TextStyleDistanceField_FillConstants(const TextStyleDistanceField& style, uint8_t* out);

void GlyphBatch_Begin(TextStyle* style);
void GlyphBatch_AddGlyph(TextStyle* style, float x, float y, float width, float height, float u, float v, float du,
                         float dv, uint32_t colour);
void GlyphBatch_Append(float x, float y, float width, float height, float u, float v, float du, float dv,
                       uint32_t colour);
void BatchQuad_SetCorners(GlyphQuad* quad, float x, float y, float width, float height);
void GlyphQuad_Set(GlyphQuad* quad, float x, float y, float width, float height, float u, float v, float du, float dv,
                   uint32_t colour);
void GlyphBatch_Flush();
void GlyphBatch_End();

// The value rounded to the nearest whole number, halves away from zero,
// when `snap` is set.
float Text_SnapToPixel(float value, bool snap);
