/*
 * Serialises ragdoll definitions into versioned chunks and makes ready definitions to serialise.
 * Data runs from a RagdollWriterDef through RagdollDefWriter_Body, which lays out mappings, bones
 * and joints in that order, each list behind its count. The version is not part of the body:
 * RagdollDefWriter_Chunk puts it in the chunk header, and the body uses it to choose fields.
 */
#include "tools/ragdoll_def_writer.h"

#include "tools/chunk_builder.h"

namespace {
void RagdollWriteVector(ChunkBuilder& b, const float* v) { b.Vector(v[0], v[1], v[2]); }

// Zero is a real override: with two records and a stored count of 0, the word is 0 and both
// records still follow. Only a negative value falls back to the true number.
uint32_t RagdollWriterCount(int64_t stored, size_t actual) {
  return stored >= 0 ? uint32_t(stored) : uint32_t(actual);
}
}  // namespace

void RagdollDefWriter_Body(ChunkBuilder& b, const RagdollWriterDef& def) {
  const uint32_t v = def.version;
  b.String(def.name.c_str());
  // Before version 10 the body is the name alone; the lists are ignored even when filled.
  if (v < 10) return;
  b.U32(RagdollWriterCount(def.mappingCount, def.mappings.size()));
  for (const RagdollWriterMapping& m : def.mappings) {
    b.Matrix3(m.rotation);
    RagdollWriteVector(b, m.offset);
    b.U32(m.boneIndex);
    if (v >= 15) b.U32(m.secondIndex);
    if (v >= 17) b.String(m.name.c_str());
  }
  b.U32(RagdollWriterCount(def.boneCount, def.bones.size()));
  for (const RagdollWriterBone& bone : def.bones) {
    b.Matrix3(bone.rotation);
    RagdollWriteVector(b, bone.position);
    RagdollWriteVector(b, bone.halfExtents);
    b.U32(bone.skeletonBone).U32(bone.boxFlag);
    if (v >= 14) b.F32(bone.inverseMass);
    if (v >= 19) b.F32(bone.linearDamping);
    if (v >= 16) b.String(bone.name.c_str());
  }
  b.U32(RagdollWriterCount(def.jointCount, def.joints.size()));
  for (const RagdollWriterJoint& j : def.joints) {
    // The newer rotations come ahead of the anchors that every version from 10 on has, so the
    // version checks do not rise down the record. Version 11 has the two frames but neither
    // rotation.
    if (v >= 12) b.Matrix3(j.rotationA);
    if (v >= 13) b.Matrix3(j.rotationB);
    RagdollWriteVector(b, j.anchorA);
    RagdollWriteVector(b, j.anchorB);
    b.U32(j.boneA).U32(j.boneB).U32(j.thirdWord);
    if (v >= 11) {
      b.Matrix3(j.frameA).Matrix3(j.frameB).U8(j.flag);
      b.F32(j.twistLimit).F32(j.swingLimit1).F32(j.swingLimit2);
    }
    if (v >= 16) b.String(j.name.c_str());
  }
  if (v >= 17) b.String(def.trailer1.c_str());
  if (v >= 18) b.String(def.trailer2.c_str());
}

ChunkBuilder& RagdollDefWriter_Chunk(ChunkBuilder& b, const RagdollWriterDef& def) {
  b.Begin("RAGD", def.version, 0);
  RagdollDefWriter_Body(b, def);
  return b.End();
}

// The version stays at the struct's default. Three joined bones give joints 0-1 and 1-2; zero
// bones give an empty definition.
RagdollWriterDef RagdollDefWriter_Chain(const char* name, uint32_t bones, float inverseMass, bool joined) {
  RagdollWriterDef def;
  def.name = name;
  for (uint32_t i = 0; i < bones; ++i) {
    RagdollWriterMapping m;
    m.boneIndex = i;
    def.mappings.push_back(m);
    RagdollWriterBone bone;
    bone.skeletonBone = i;
    bone.boxFlag = 0;
    bone.inverseMass = inverseMass;
    def.bones.push_back(bone);
    // The first bone has none before it, and this test also keeps i - 1 from wrapping.
    if (!joined || i == 0) continue;
    RagdollWriterJoint joint;
    joint.boneA = i - 1;
    joint.boneB = i;
    def.joints.push_back(joint);
  }
  return def;
}

RagdollWriterDef RagdollDefWriter_Sample(uint32_t version, const char* name) {
  RagdollWriterDef def;
  def.version = version;
  def.name = name;
  def.mappings.resize(3);
  def.mappings[0].boneIndex = 0;
  def.mappings[1].boneIndex = 1;
  // One below the 0x7FFFFFFF that an unset mapping holds, so this entry is distinct from a default
  // one.
  def.mappings[2].boneIndex = 0x7FFFFFFEu;
  def.mappings[1].offset[1] = 0.25f;
  def.bones.resize(2);
  def.bones[0].skeletonBone = 0;
  def.bones[1].skeletonBone = 1;
  // Bone 0 keeps the default flag of 1, so the sample holds both values.
  def.bones[1].boxFlag = 0;
  def.bones[1].halfExtents[0] = 0.05f;
  def.bones[1].position[2] = 0.5f;
  def.joints.resize(1);
  def.joints[0].boneA = 0;
  def.joints[0].boneB = 1;
  return def;
}

std::vector<std::vector<uint8_t>> RagdollDefWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Version 9 lies below the body's limit, so its seed has only a name in the chunk; the other ten
  // carry the lists.
  for (uint32_t v = 9; v <= 19; ++v) {
    ChunkBuilder b;
    b.FileHeader();
    RagdollDefWriter_Chunk(b, RagdollDefWriter_Sample(v, "seed"));
    b.EndMarker();
    seeds.push_back(b.Take());
  }
  return seeds;
}
