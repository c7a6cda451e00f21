/*
 * Collects glyph quads for one text style at a time and draws them together. GlyphBatch_Begin
 * makes a style current and applies its blend state, texture and shader; GlyphBatch_Append adds
 * quads already converted to clip space; GlyphBatch_Flush hands them to the quad renderer.
 * Changing the style, filling the batch or ending it causes a flush. The two shared styles and the
 * distance-field shader with its constants live from TextStyles_Create to TextStyles_Release.
 */
#include "render/core/draw2d/glyph_batch.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "resources/fonts/font_chunks.h"

namespace {
GlyphBatch g_glyphs;
TextStylePlain* g_plain = nullptr;
TextStyleDistanceField* g_distanceField = nullptr;
GpuShader* g_dfShader = nullptr;
GpuConstantBuffer* g_dfConstants = nullptr;
// What the last apply uploaded: a disabled effect's fields keep their bytes.
uint8_t g_dfBytes[kDistanceFieldConstantsBytes] = {};

// The apply functions return early on this, so styles can be applied without a device and simply
// bind nothing.
bool GlyphReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }

// memcpy writes the four bytes at any offset without needing an aligned or typed buffer.
void PutFloat(uint8_t* out, uint32_t offset, float v) { std::memcpy(out + offset, &v, 4); }
void PutWord(uint8_t* out, uint32_t offset, uint32_t v) { std::memcpy(out + offset, &v, 4); }

void SetPixelShader(GpuShader* s) {
  if (gpu::Context* c = RenderDevice_Get()->context) c->SetShader(gpu::kStagePixel, s ? s->shader : nullptr);
}
}  // namespace

GlyphBatch* GlyphBatch_Get() { return &g_glyphs; }
TextStylePlain* TextStyles_Plain() { return g_plain; }
TextStyleDistanceField* TextStyles_DistanceField() { return g_distanceField; }
GpuShader* TextStyles_DistanceFieldShader() { return g_dfShader; }
GpuConstantBuffer* TextStyles_DistanceFieldConstants() { return g_dfConstants; }

void TextStyleDistanceField::SetOutline(uint8_t on, float halfThickness, const float colour[4]) {
  Set(&outline, on);
  Set(&outlineHalfThickness, halfThickness);
  for (int i = 0; i < 4; ++i) Set(&outlineColour[i], colour[i]);
}

void TextStyleDistanceField::SetOuterGlow(uint8_t on, float min, float max, const float colour[4]) {
  Set(&outerGlow, on);
  Set(&glowMin, min);
  Set(&glowMax, max);
  for (int i = 0; i < 4; ++i) Set(&glowColour[i], colour[i]);
}

void DistanceField_Init() {
  const RenderShaderBlob b = RenderShader_Blob(kShaderDistanceFieldPs);
  g_dfShader = GpuShader_CreatePixel(b.code, b.size);
  g_dfConstants = GpuConstantBuffer_Create(kDistanceFieldConstantsBytes);
}

// Makes only what is missing, so a repeated call keeps the existing objects. The constant bytes
// are cleared each time, so an effect that has not been enabled since then uploads zeros.
void TextStyles_Create() {
  if (!g_plain) g_plain = new TextStylePlain();
  if (!g_distanceField) g_distanceField = new TextStyleDistanceField();
  if (!g_dfShader) DistanceField_Init();
  std::memset(g_dfBytes, 0, sizeof g_dfBytes);
}

void TextStyles_Release() {
  // The fonts go with the styles that draw them; text draws nothing after.
  Fonts_ReleaseAll();
  // Pending glyphs are thrown away, not drawn, and the active pointer is cleared before the
  // deletes because it may point at one of these styles.
  g_glyphs.count = 0;
  g_glyphs.active = nullptr;
  delete g_plain;
  g_plain = nullptr;
  delete g_distanceField;
  g_distanceField = nullptr;
  GpuObject_Release(g_dfShader);
  g_dfShader = nullptr;
  GpuObject_Release(g_dfConstants);
  g_dfConstants = nullptr;
}

void QuadMaterial_Apply(const TextStylePlain& style) {
  if (!GlyphReady()) return;
  if (style.blend != RenderFrame_Get()->blendIndex) Render_SetBlendState(style.blend);
  // An index without a texture leaves the slot as it was. Index -1 also selects the untextured
  // shader below.
  if (GpuTexture* t = Texture_GetByIndex(style.texture)) Render_BindShaderResource(kGpuStagePixel, 0, t);
  QuadRenderer* q = QuadRenderer_Get();
  SetPixelShader(style.texture == -1 ? q->untexturedShader : q->pointSampling ? q->pointShader : q->texturedShader);
}

void TextStylePlain::Apply() {
  dirty = 0;
  QuadMaterial_Apply(*this);
}

// Writes fixed byte offsets: outline colour at 0, glow colour at 16, texture size at 32, glow
// range at 40, outline half thickness at 48, then three more floats and the three flags up to byte
// 76. The values of a disabled effect are not written; its flag of 0 marks it as off.
void TextStyleDistanceField_FillConstants(const TextStyleDistanceField& s, uint8_t* out) {
  if (s.outline) {
    for (int i = 0; i < 4; ++i) PutFloat(out, uint32_t(i) * 4, s.outlineColour[i]);
    PutFloat(out, 48, s.outlineHalfThickness);
  }
  if (s.outerGlow) {
    for (int i = 0; i < 4; ++i) PutFloat(out, 16 + uint32_t(i) * 4, s.glowColour[i]);
    PutFloat(out, 40, s.glowMin);
    PutFloat(out, 44, s.glowMax);
  }
  PutFloat(out, 32, float(s.textureWidth));
  PutFloat(out, 36, float(s.textureHeight));
  if (s.antiAlias) PutFloat(out, 52, s.antiAliasDistance);
  PutFloat(out, 56, s.innerAlpha);
  PutFloat(out, 60, s.tolerance);
  PutWord(out, 64, s.outline ? 1u : 0u);
  PutWord(out, 68, s.antiAlias ? 1u : 0u);
  PutWord(out, 72, s.outerGlow ? 1u : 0u);
}

void DistanceFieldMaterial_Apply(const TextStyleDistanceField& style) {
  if (!GlyphReady()) return;
  Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(style.texture));
  // The bytes are filled and uploaded before the buffer is bound to slot 1, so the next draw sees
  // this style's values.
  TextStyleDistanceField_FillConstants(style, g_dfBytes);
  GpuConstantBuffer_Update(g_dfConstants, kDistanceFieldUploadBytes, g_dfBytes);
  Render_BindConstantBuffer(kGpuStagePixel, 1, g_dfConstants);
  SetPixelShader(g_dfShader);
}

void TextStyleDistanceField::Apply() {
  dirty = 0;
  if (blend != RenderFrame_Get()->blendIndex) Render_SetBlendState(blend);
  DistanceFieldMaterial_Apply(*this);
}

void GlyphBatch_Begin(TextStyle* style) {
  if (g_glyphs.active) {
    // The same unchanged style carries on with the open batch, which is what lets many glyphs
    // share one draw. A dirty style falls through: its waiting glyphs must be drawn with the state
    // applied earlier before Apply replaces it.
    if (g_glyphs.active == style && !style->dirty) return;
    GlyphBatch_Flush();
    g_glyphs.active->End();
    g_glyphs.active = nullptr;
  }
  // Quads and lines queued earlier are drawn first, so the text lands on top of them in call
  // order.
  QuadRenderer_Flush();
  LineRenderer_Flush();
  g_glyphs.active = style;
  QuadRenderer_ResetPipeline();
  if (style) style->Apply();
}

void GlyphBatch_AddGlyph(TextStyle* style, float x, float y, float width, float height, float u, float v, float du,
                         float dv, uint32_t colour) {
  GlyphBatch_Begin(style);
  GlyphBatch_Append(x, y, width, height, u, v, du, dv, colour);
}

void GlyphBatch_Append(float x, float y, float width, float height, float u, float v, float du, float dv,
                       uint32_t colour) {
  // A full batch is drawn to make room, which resets the count to 0.
  if (g_glyphs.count >= kGlyphBatchMax) GlyphBatch_Flush();
  // A flush without a style leaves the batch full: the glyph is dropped.
  if (g_glyphs.count >= kGlyphBatchMax) return;
  GlyphQuad_Set(&g_glyphs.quads[g_glyphs.count++], x, y, width, height, u, v, du, dv, colour);
}

// Maps pixels, with y pointing down, to clip space, with y pointing up. At a render size of 1920 x
// 1080 the point (960, 540) becomes (0, 0) and (0, 0) becomes (-1, 1). A render size of zero gives
// a scale of 0, so all corners fall on (-1, 1) and nothing is visible.
void BatchQuad_SetCorners(GlyphQuad* quad, float x, float y, float width, float height) {
  const RenderDevice* rd = RenderDevice_Get();
  const float sx = rd->renderWidth > 0 ? 2.0f / float(rd->renderWidth) : 0.0f;
  const float sy = rd->renderHeight > 0 ? 2.0f / float(rd->renderHeight) : 0.0f;
  // Two triangles: top left, top right, bottom right, then bottom right, bottom left, top left.
  // GlyphQuad_Set lists its texture coordinates in this same order, and the two must stay in step.
  const float xs[6] = {x, x + width, x + width, x + width, x, x};
  const float ys[6] = {y, y, y + height, y + height, y + height, y};
  for (int i = 0; i < 6; ++i) {
    quad->vertices[i].x = xs[i] * sx - 1.0f;
    quad->vertices[i].y = 1.0f - ys[i] * sy;
  }
}

void GlyphQuad_Set(GlyphQuad* quad, float x, float y, float width, float height, float u, float v, float du, float dv,
                   uint32_t colour) {
  BatchQuad_SetCorners(quad, x, y, width, height);
  const float us[6] = {u, u + du, u + du, u + du, u, u};
  const float vs[6] = {v, v, v + dv, v + dv, v + dv, v};
  for (int i = 0; i < 6; ++i) {
    quad->vertices[i].u = us[i];
    quad->vertices[i].v = vs[i];
    quad->vertices[i].colour = colour;
  }
}

void GlyphBatch_Flush() {
  // Without an active style the glyphs stay in the batch, since no state has been applied to draw
  // them with.
  if (g_glyphs.count == 0 || !g_glyphs.active) return;
  // Passes the first vertex and the number of quads, not vertices; the quads lie one after another
  // in the array.
  QuadRenderer_DrawVertices(g_glyphs.quads[0].vertices, g_glyphs.count);
  g_glyphs.count = 0;
}

void GlyphBatch_End() {
  // Has to come before End and before the style is cleared, because a flush without an active
  // style draws nothing.
  GlyphBatch_Flush();
  if (g_glyphs.active) g_glyphs.active->End();
  g_glyphs.active = nullptr;
}

// std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float Text_SnapToPixel(float value, bool snap) { return snap ? std::round(value) : value; }
