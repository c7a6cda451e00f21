#include "tools/sample_data/sample_footsteps.h"

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/sample_data/sample_body_points.h"
#include "tools/sample_data/sample_shots.h"

namespace {
// The body's footstep keys of the left foot (event bit 0) and the right
// (bit 1), by intensity: prone, crouched or in cover, walking, running,
// sprinting.
constexpr uint32_t kStepLeft[5] = {0xBEC2FEC1u, 0x036DF3BDu, 0x3FF8B48Cu, 0xBFFFB368u, 0x1EA0801Du};
constexpr uint32_t kStepRight[5] = {0xDB283DAAu, 0x73B091F4u, 0x61EB7483u, 0x87499891u, 0x8EE31E54u};
// The dust rises at the foot that comes down (the body's points on the
// feet, bones 17 and 20).
constexpr const char* kDustEvents[2] = {"sample footstep dust event", "sample footstep dust event right"};
constexpr uint32_t kEventBoneKey = 0xBF8C943Au;
}  // namespace

void SampleFootsteps_Effects(ChunkBuilder& b) {
  // Pale sand thrown up round the boot and settling in half a second, a
  // foot across at first and twice that as it thins.
  ParticleDefWriter dust;
  dust.hash = NameHash_Compute("sample footstep dust particle");
  dust.name = "sample footstep dust particle";
  dust.lifetime = 0.5f;
  dust.colour = CurveWriter_Table(4, {1.0f, 0.95f, 0.82f, 1.0f, 0.9f, 0.86f, 0.76f, 0.0f});
  dust.size = CurveWriter_Table(2, {0.3f, 0.0f, 0.6f, 0.0f});
  dust.frames.texture = "Textures\\smoke.tga";
  ParticleDefWriter_Write(b, dust);
  EmitterDefWriter puff = SampleShots_Burst("sample footstep dust emitter", dust.hash, 6, 0.5f, 0.8f, 0.5f);
  puff.direction = {0.0f, -1.0f, 0.0f};  // up (y grows downwards)
  EmitterDefWriter_Write(b, puff);
  EffectTemplateWriter t;
  t.hash = NameHash_Compute(kSampleFootstepDust);
  t.name = kSampleFootstepDust;
  t.duration = 0.5f;
  t.entries.resize(1);
  t.entries[0].definitionId = puff.hash;
  EffectTemplateWriter_Write(b, t);
}

void SampleFootsteps_AddEvents(BlueprintWriterBlueprint* events) {
  const char* feet[2] = {kSampleLeftFootPoint, kSampleRightFootPoint};
  for (uint32_t foot = 0; foot < 2; ++foot) {
    BlueprintWriterProperty& p = events->properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(kDustEvents[foot]);
    p.set.name = kDustEvents[foot];
    p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Continue(NameHash_Compute("pfx"), ".01"),
                                                    AttribWriterValue::Hash(NameHash_Compute(kSampleFootstepDust))));
    p.set.entries.push_back(AttribWriterEntry::Make(kEventBoneKey, AttribWriterValue::Hash(NameHash_Compute(feet[foot]))));
  }
}

void SampleFootsteps_AddToBody(AttribWriterSet* body) {
  const uint32_t* keys[2] = {kStepLeft, kStepRight};
  for (uint32_t foot = 0; foot < 2; ++foot)
    for (uint32_t i = 0; i < 5; ++i)
      body->entries.push_back(
          AttribWriterEntry::Make(keys[foot][i], AttribWriterValue::Hash(NameHash_Compute(kDustEvents[foot]))));
}
