#include "tools/sample_data/sample_fx_level.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/cona_writer.h"
#include "tools/container_body_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/game_pickup_writer.h"
#include "tools/instances_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/skin_mesh_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/sample_data/sample_frame.h"

namespace {
constexpr const char* kDrift = "sample wind drift";
constexpr const char* kGlow = "sample far glow";
constexpr uint32_t kEmitterWindFlag = 0x1;
constexpr uint32_t kEmitterBurstFlag = 0x20;
constexpr uint32_t kParticleStaticFlag = 0x4000000;
constexpr uint32_t kPlacedEffectClass = 33;
// The placed effect's flag that puts its instance into the camera-relative
// layer.
constexpr uint32_t kPlacedEffectCameraRelative = 0x4;

void WindDrift(ChunkBuilder& b) {
  // Pale cyan motes 0.5 m across, alive for three seconds.
  ParticleDefWriter mote;
  mote.hash = NameHash_Compute("sample wind drift particle");
  mote.name = "sample wind drift particle";
  mote.lifetime = 3.0f;
  mote.colour = CurveWriter_Table(4, {0.2f, 1.0f, 1.0f, 1.0f, 0.2f, 1.0f, 1.0f, 1.0f});
  mote.size = CurveWriter_Table(2, {0.5f, 0.0f});
  mote.sizeVariance = CurveWriter_Table(1, {0.0f});
  mote.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, mote);
  // Born slowly, carried by the wind alone.
  EmitterDefWriter drift;
  drift.hash = NameHash_Compute("sample wind drift emitter");
  drift.name = "sample wind drift emitter";
  drift.particleDefId = mote.hash;
  drift.rate = 12.0f;
  drift.speed = 0.2f;
  drift.duration = 3.0f;
  drift.maxParticles = 48;
  drift.windFactor = 1.0f;
  drift.flags = kEmitterWindFlag;
  EmitterDefWriter_Write(b, drift);
  EffectTemplateWriter t;
  t.hash = NameHash_Compute(kDrift);
  t.name = kDrift;
  t.duration = 3.0f;
  // Not looping: the placed effect starts it again, its bounds taken anew
  // with the wind then blowing (the level's first start sees none yet).
  t.entries.resize(1);
  t.entries[0].definitionId = drift.hash;
  EffectTemplateWriter_Write(b, t);
  PfxEffectWriterBody fx;
  fx.templateHash = t.hash;
  fx.position[0] = kSampleWindDriftX;
  fx.position[1] = -kSampleWindDriftHeight;  // up is -y
  fx.position[2] = kSampleWindDriftZ;
  fx.planeNormal[1] = -1.0f;
  fx.minRestartDelay = 0.2f;
  fx.maxRestartDelay = 0.4f;
  TableChunkWriter_Entity(b, 0, kSampleWindDriftEntity, kPlacedEffectClass, PfxEffectWriter_Body(fx));
}

void FarGlow(ChunkBuilder& b) {
  // One still magenta disc that lives on (a static particle restarts its
  // age), soft against the scene depth.
  ParticleDefWriter glow;
  glow.hash = NameHash_Compute("sample far glow particle");
  glow.name = "sample far glow particle";
  glow.lifetime = 2.0f;
  glow.colour = CurveWriter_Table(4, {1.0f, 0.1f, 1.0f, 1.0f});
  glow.size = CurveWriter_Table(2, {kSampleFarGlowSize, 0.0f});
  glow.sizeVariance = CurveWriter_Table(1, {0.0f});
  glow.rotation = CurveWriter_Table(1, {0.0f});
  glow.flags = kParticleStaticFlag;
  glow.softDepthScale = 0.5f;
  glow.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, glow);
  EmitterDefWriter one;
  one.hash = NameHash_Compute("sample far glow emitter");
  one.name = "sample far glow emitter";
  one.particleDefId = glow.hash;
  one.speed = 0.0f;
  one.duration = 1000.0f;
  one.maxParticles = 1;
  one.flags = kEmitterBurstFlag;
  EmitterDefWriter_Write(b, one);
  EffectTemplateWriter t;
  t.hash = NameHash_Compute(kGlow);
  t.name = kGlow;
  t.duration = 1000.0f;
  t.entries.resize(1);
  t.entries[0].definitionId = one.hash;
  EffectTemplateWriter_Write(b, t);
  PfxEffectWriterBody fx;
  fx.templateHash = t.hash;
  fx.position[0] = kSampleFarGlowX;
  fx.position[1] = -kSampleFarGlowHeight;  // up is -y
  fx.position[2] = kSampleFarGlowZ;
  fx.flags = kPlacedEffectCameraRelative;
  TableChunkWriter_Entity(b, 0, kSampleFarGlowEntity, kPlacedEffectClass, PfxEffectWriter_Body(fx));
}
// The mannequin: a stone figure lying on its back along +x (head at +x),
// its skeleton the characters' 77-bone body layout, every bone a child of
// bone 0 with no turn, so each limb's first axis runs along the figure as
// the body fields' long axes do. Its mesh hangs on bone 0 alone.
struct MannequinBone {
  uint32_t bone;
  float x, height, z;
};
constexpr MannequinBone kMannequinBones[] = {
    {1, 0.0f, 0.12f, 0.0f},      {3, 0.45f, 0.12f, 0.0f},     {10, 0.65f, 0.12f, 0.0f},
    {11, 0.68f, 0.12f, 0.0f},    {6, 0.55f, 0.08f, 0.24f},    {7, 0.27f, 0.08f, 0.25f},
    {8, 0.0f, 0.08f, 0.26f},     {32, -0.12f, 0.08f, 0.26f},  {13, 0.55f, 0.08f, -0.24f},
    {14, 0.27f, 0.08f, -0.25f},  {15, 0.0f, 0.08f, -0.26f},   {42, -0.12f, 0.08f, -0.26f},
    {22, -0.05f, 0.1f, 0.1f},    {23, -0.5f, 0.1f, 0.11f},    {24, -0.92f, 0.1f, 0.12f},
    {48, -0.95f, 0.3f, 0.12f},   {25, -0.05f, 0.1f, -0.1f},   {26, -0.5f, 0.1f, -0.11f},
    {27, -0.92f, 0.1f, -0.12f},  {49, -0.95f, 0.3f, -0.12f},
};

void Mannequin(ChunkBuilder& b) {
  SkinnedModelDesc model;
  model.name = kSampleMannequinModel;
  model.parents.assign(kSampleMannequinBones, 0);
  model.parents[0] = -1;
  model.locals.resize(kSampleMannequinBones);
  for (const MannequinBone& m : kMannequinBones) {
    model.locals[m.bone].position[0] = m.x;
    model.locals[m.bone].position[1] = -m.height;  // up is -y
    model.locals[m.bone].position[2] = m.z;
  }
  ModelWriter_Hskn(b, model);
  // Its body's box on bone 0 (x, then y, then z ranges; up is -y), the
  // other bones' unused (a box for every bone).
  std::vector<BoneBoxDesc> boxes(kSampleMannequinBones, BoneBoxDesc{{0, 0, 0, 0, 0, 0}, 0u});
  boxes[0] = BoneBoxDesc{{-1.0f, 0.9f, -0.3f, 0.0f, -0.3f, 0.3f}, 1u};
  ModelWriter_Hsbb(b, kSampleMannequinModel, boxes);
  // Torso, head, arms, legs and upturned feet, as {x, height, z} corners.
  const float parts[][6] = {{-0.05f, 0.02f, -0.18f, 0.6f, 0.24f, 0.18f},    {0.62f, 0.02f, -0.1f, 0.88f, 0.22f, 0.1f},
                            {-0.15f, 0.02f, 0.2f, 0.55f, 0.13f, 0.3f},     {-0.15f, 0.02f, -0.3f, 0.55f, 0.13f, -0.2f},
                            {-0.95f, 0.02f, 0.03f, -0.05f, 0.17f, 0.18f},  {-0.95f, 0.02f, -0.18f, -0.05f, 0.17f, -0.03f},
                            {-1.0f, 0.02f, 0.04f, -0.92f, 0.28f, 0.2f},    {-1.0f, 0.02f, -0.2f, -0.92f, 0.28f, -0.04f}};
  const uint32_t stone = NameHash_Compute(kSampleMannequinMaterial);
  SkinMeshDesc mesh;
  for (const float* p : parts) {
    const float lo[3] = {p[0], -p[4], p[2]}, hi[3] = {p[3], -p[1], p[5]};
    SkinMeshWriter_AddBox(&mesh, stone, lo, hi, 0);
  }
  SkinMeshWriter_Resource(b, kSampleMannequinModel, mesh);
  MaterialWriterRecord record{stone, 0, {}, 0, 0, 0, 0};
  const float albedo[4] = {0.82f, 0.8f, 0.74f, 0.0f};
  for (int k = 0; k < 4; ++k) record.albedo[k] = albedo[k];
  TableChunkWriter_Materials(b, 29, {record});
  // A container of one static body, shown from its creation on (0x4000 with
  // no delay) and drawn (display flags 0: in the render and model lists),
  // switched on where the level starts.
  ConaWriter_Body(b, 1, kSampleMannequinBody, NameHash_Compute(kSampleMannequinModel), 0x4000, 0);
  ConaWriter_Group(b, 1, kSampleMannequinGroup, {kSampleMannequinBody});
  ContainerBodyWriterBody body;
  body.definitionId = kSampleMannequinGroup;
  body.position[0] = kSampleMannequinX;
  body.position[2] = kSampleMannequinZ;
  body.states = {3551};
  TableChunkWriter_Entity(b, 0, kSampleMannequinEntity, 83, ContainerBodyWriter_Body(body));
}

// The net: one bone, one quad facing the sky (up is -y), its texture
// coordinates a unit a metre, in the leaves' material.
void Net(ChunkBuilder& b) {
  SkinnedModelDesc model;
  model.name = kSampleNetModel;
  model.parents = {-1};
  model.locals.resize(1);
  ModelWriter_Hskn(b, model);
  const float hx = (kSampleNetX1 - kSampleNetX0) * 0.5f, hz = (kSampleNetZ1 - kSampleNetZ0) * 0.5f;
  ModelWriter_Hsbb(b, kSampleNetModel,
                   {BoneBoxDesc{{-hx, hx, -kSampleNetHeight - 0.01f, -kSampleNetHeight + 0.01f, -hz, hz}, 1u}});
  const float y = -kSampleNetHeight;
  // Wound so that its front faces the sky.
  const float corners[4][3] = {{-hx, y, -hz}, {-hx, y, hz}, {hx, y, hz}, {hx, y, -hz}};
  const float uv[4][2] = {{0, 0}, {0, 2 * hz}, {2 * hx, 2 * hz}, {2 * hx, 0}};
  const float up[3] = {0, -1, 0};
  SkinMeshDesc mesh;
  SkinMeshWriter_AddQuad(&mesh, kSampleFrameLatticeMaterial, corners, uv, up, 0);
  SkinMeshWriter_Resource(b, kSampleNetModel, mesh);
  // A pickup shows it (a pickup's model is one of the frame's sun
  // casters), standing on the floor below the net's centre.
  GamePickupWriterRecord pickup;
  pickup.entity.physical.entity.blueprintKey = 0xDD8C4577u;
  pickup.entity.physical.entity.blueprintEntry = NameHash_Compute(kSampleNetModel);
  pickup.entity.physical.position[0] = (kSampleNetX0 + kSampleNetX1) * 0.5f;
  pickup.entity.physical.position[2] = (kSampleNetZ0 + kSampleNetZ1) * 0.5f;
  pickup.kind = 2;
  TableChunkWriter_Entity(b, 0, kSampleNetEntity, 92, GamePickupWriter_Record(pickup));
}

}  // namespace

GamePickupWriterDefinition SampleFxLevel_NetDefinition() {
  GamePickupWriterDefinition net;
  net.key = NameHash_Compute(kSampleNetModel);
  net.kind = 2;
  net.extra = {AttribWriterEntry::Make(0x0035E57Du, AttribWriterValue::Hash(NameHash_Compute(kSampleNetModel)))};
  return net;
}

void SampleFxLevel_Scenery(ChunkBuilder& b) {
  InstancesWriter w = InstancesWriter_Sample();
  // The slab's type: the rocks' stone on the simple mesh's quad (1 m wide
  // and 1 m up its plane, facing -z), drawn two-sided, with a collision quad
  // over the same face.
  const uint32_t type = uint32_t(w.types.size());
  w.types.push_back({64, 1, uint32_t(w.parts.size()), 0, 150.0f, 1.0f});
  w.parts.push_back({0x11110001u, 6, 0, 0, 0, 0x7FFFFFFF, 4 | 2});
  InstancesWriterCollision face;
  face.vertices = {-0.5f, 0, 0, 0.5f, 0, 0, 0.5f, -1, 0, -0.5f, -1, 0};
  face.triangles = {{0, 1, 2, 3, 0x22220001u, 1}};
  w.collision.resize(w.types.size());
  w.collision[type] = face;
  // Laid flat: the quad's up (-y) along -z, its face (-z) to the sky (a
  // mirror, so its front faces, the decals' side, are seen from above).
  InstancesWriterInstance slab;
  const float s = kSampleSlabSide;
  const float rows[9] = {s, 0, 0, 0, 0, s, 0, s, 0};
  for (int k = 0; k < 9; ++k) slab.matrix[k] = rows[k];
  slab.position[0] = kSampleSlabX;
  slab.position[1] = -kSampleSlabHeight;
  slab.position[2] = kSampleSlabZ + 0.5f * s;
  slab.type = type;
  slab.radius = s;
  slab.sh[3] = 0.55f, slab.sh[7] = 0.5f, slab.sh[11] = 0.45f;
  slab.sh[1] = slab.sh[5] = slab.sh[9] = 0.2f;
  w.sets[0].instances.push_back(slab);
  w.sets[1].instances.push_back(slab);
  const std::vector<uint8_t> body = InstancesWriter_Body(w);
  b.Begin("INST", 2, 0).Bytes(body.data(), uint32_t(body.size())).End();
}

void SampleFxLevel_Write(ChunkBuilder& b) {
  WindDrift(b);
  FarGlow(b);
  Mannequin(b);
  Net(b);
}
