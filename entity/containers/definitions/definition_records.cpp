// The render, light and colour-curve definitions: bodies of their own with
// their own version words inside the definitions' stored forms.
#include <cstring>

#include "entity/containers/definitions/definition_types.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_body.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A record of a version its reader does not know: the stream would be read
// out of step behind it, so the definition is refused.
bool RefuseRecord(const char* what, uint32_t version) {
  Log_Printf("Container definition: %s of version %u refused\n", what, version);
  return false;
}

bool LoadRenderParams(RenderParams* p, ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version != 0) return RefuseRecord("render parameters", version);
  p->textureKey = ChunkBody_U32(s);
  p->valueA = ChunkBody_F32(s);
  p->valueB = ChunkBody_F32(s);
  for (float& v : p->colour) v = ChunkBody_F32(s);
  p->flags = ChunkBody_U32(s);
  return ChunkBody_Ok(s);
}

void SaveRenderParams(const RenderParams* p, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, p->textureKey);
  ChunkWriter_WriteF32(w, p->valueA);
  ChunkWriter_WriteF32(w, p->valueB);
  ChunkWriter_WriteVec4(w, p->colour);
  ChunkWriter_WriteU32(w, p->flags);
}

void LoadSet(RangedRenderSet* set, ChunkReader* s) {
  set->a = ChunkBody_F32(s);
  set->b = ChunkBody_F32(s);
  for (float& v : set->colour) v = ChunkBody_F32(s);
  set->c = ChunkBody_F32(s);
  set->d = ChunkBody_F32(s);
  set->e = ChunkBody_F32(s);
}

void SaveSet(const RangedRenderSet* set, ChunkWriter* w) {
  ChunkWriter_WriteF32(w, set->a);
  ChunkWriter_WriteF32(w, set->b);
  ChunkWriter_WriteVec4(w, set->colour);
  ChunkWriter_WriteF32(w, set->c);
  ChunkWriter_WriteF32(w, set->d);
  ChunkWriter_WriteF32(w, set->e);
}

// The detail record is the flare block in its stored form, read in checked
// steps that stay inside the body.
bool LoadDetail(AnamorphicFlare* d, ChunkReader* s) {
  d->enabled = ChunkBody_U32(s);
  d->textureHash = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  ChunkReader_ReadStringOwned(s, &d->textureName);
  for (float& v : d->values) v = ChunkBody_F32(s);
  for (float& v : d->colour) v = ChunkBody_F32(s);
  d->flicker = ChunkBody_U32(s);
  d->flickerSpeed = ChunkBody_F32(s);
  d->maxDistance = ChunkBody_F32(s);
  d->offset.x = ChunkBody_F32(s);
  d->offset.y = ChunkBody_F32(s);
  d->offset.z = ChunkBody_F32(s);
  d->depthBias = ChunkBody_F32(s);
  return ChunkBody_Ok(s);
}

void SaveDetail(const AnamorphicFlare* d, ChunkWriter* w) { AnamorphicFlare_Write(*d, w); }

// The end of both light forms: version 0 has no interaction record (its
// flags become 0), version 1 reads it; then the base record.
bool LoadLightTail(BlockDefinition* d, uint32_t version, LightInteraction* interaction, ChunkReader* s) {
  if (!ChunkBody_Ok(s)) return false;
  if (version == 0) {
    interaction->flags = 0;
  } else if (!LightInteraction_Read(interaction, s)) {
    return false;
  }
  return BlockDefinition_LoadBase(d, s);
}

}  // namespace

// ---- render: v0, one render-parameter record ----------------------------------

bool RenderDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 0) return true;
  return LoadRenderParams(&params, s) && BlockDefinition_LoadBase(this, s);
}

bool RenderDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  SaveRenderParams(&params, w);
  return BlockDefinition_SaveBase(this, w);
}

// ---- ranged render -------------------------------------------------------------
// v0: body {version 0..2; start set, end set; body values A, B; from v1 C,
// D; E; render parameters; from v2 the detail record}.

bool RangedRenderDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 0) return true;
  const uint32_t bodyVersion = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (bodyVersion > 2) return RefuseRecord("ranged render body", bodyVersion);
  LoadSet(&start, s);
  LoadSet(&end, s);
  bodyValues[0] = ChunkBody_F32(s);
  bodyValues[1] = ChunkBody_F32(s);
  if (bodyVersion >= 1) {
    bodyValues[2] = ChunkBody_F32(s);
    bodyValues[3] = ChunkBody_F32(s);
  }
  bodyValues[4] = ChunkBody_F32(s);
  if (!ChunkBody_Ok(s) || !LoadRenderParams(&params, s)) return false;
  if (bodyVersion >= 2 && !LoadDetail(&detail, s)) return false;
  return BlockDefinition_LoadBase(this, s);
}

bool RangedRenderDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 2);
  SaveSet(&start, w);
  SaveSet(&end, w);
  for (float v : bodyValues) ChunkWriter_WriteF32(w, v);
  SaveRenderParams(&params, w);
  SaveDetail(&detail, w);
  return BlockDefinition_SaveBase(this, w);
}

// ---- light ---------------------------------------------------------------------
// Body {version 0..3; words 0..15; v0 one value for words 16 and 17, else
// both; word 18; v0 and v1 24 skipped bytes; the light mode; words 20, 21}.
// Definition v0: body (interaction flags 0); v1: body, interaction record.

LightDefinition::LightDefinition() {
  const float values[22] = {0,    0,    0.78539819f, 1.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.39269909f, 0,
                            1.0f, 0,    0,           0,    0,     4.0f, 4.0f, 1.0f, 0,    150.0f,      10.0f};
  for (uint32_t i = 0; i < 22; ++i) words[i] = Bits(values[i]);
  words[2] = 0x3F490FDBu;
  words[9] = 0x3EC90FDBu;
}

bool LightDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 1) return true;
  const uint32_t bodyVersion = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (bodyVersion > 3) return RefuseRecord("light body", bodyVersion);
  for (uint32_t i = 0; i < 16; ++i) words[i] = ChunkBody_U32(s);
  words[16] = ChunkBody_U32(s);
  words[17] = bodyVersion == 0 ? words[16] : ChunkBody_U32(s);
  words[18] = ChunkBody_U32(s);
  if (bodyVersion <= 1 && !ChunkBody_Skip(s, 24)) return false;
  uint32_t mode = ChunkBody_U32(s);
  if (bodyVersion <= 2) {
    if ((mode & 0xFF) >= 7) {
      mode = 0;
    } else if ((mode & 0xFF) != 2) {
      mode &= ~0xFFu;
    }
  }
  words[kLightBodyModeWord] = mode;
  words[20] = ChunkBody_U32(s);
  words[21] = ChunkBody_U32(s);
  return LoadLightTail(this, version, &interaction, s);
}

bool LightDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, 3);
  for (uint32_t word : words) ChunkWriter_WriteU32(w, word);
  LightInteraction_Write(interaction, w);
  return BlockDefinition_SaveBase(this, w);
}

// ---- box light: body {version 0; 24 words}, then as the light ---------------------

BoxLightDefinition::BoxLightDefinition() {
  const float values[24] = {1.0f,  1.0f, 1.0f,  10.0f, 1e30f,      -1e30f, 1e30f, -1e30f,
                            1e30f, -1e30f, 0,   0,     0,          1.0f,   0,     0,
                            0,     0,      5.0f, 0,    1.0f,       0,      150.0f, 10.0f};
  for (uint32_t i = 0; i < 24; ++i) words[i] = Bits(values[i]);
  words[14] = 0x40490FDBu;
  words[15] = 0x405F66F3u;
  words[21] = 8;
}

bool BoxLightDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 1) return true;
  const uint32_t bodyVersion = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (bodyVersion != 0) return RefuseRecord("box-light body", bodyVersion);
  for (uint32_t& word : words) word = ChunkBody_U32(s);
  return LoadLightTail(this, version, &interaction, s);
}

bool BoxLightDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, 0);
  for (uint32_t word : words) ChunkWriter_WriteU32(w, word);
  LightInteraction_Write(interaction, w);
  return BlockDefinition_SaveBase(this, w);
}

// ---- colour curve: v0, body {version 0; flags, period, colour curve,
// intensity curve}. The curves are written in their compact form. ------------------

bool ColourCurveDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 0) return true;
  const uint32_t bodyVersion = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (bodyVersion != 0) return RefuseRecord("colour-curve body", bodyVersion);
  curveFlags = ChunkBody_U32(s);
  period = ChunkBody_F32(s);
  if (!ChunkBody_Ok(s) || !Vec4Curve_Load(&colour, s) || !Curve_Load(&intensity, s)) return false;
  return BlockDefinition_LoadBase(this, s);
}

bool ColourCurveDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, curveFlags);
  ChunkWriter_WriteF32(w, period);
  Vec4Curve_SaveCompact(&colour, w);
  Curve_SaveCompact(&intensity, w);
  return BlockDefinition_SaveBase(this, w);
}
