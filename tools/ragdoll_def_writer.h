// Writer of "RAGD" ragdoll definition chunks (versions 0 to 19) on a
// ChunkBuilder: the fixtures and fuzz seeds of the ragdoll definition
// reader. Fields a version lacks are not written; counts can be stored
// apart from the records (hostile data).
//
//   RagdollWriterDef def;
//   def.name = "soldier";
//   def.mappings.resize(2);
//   def.mappings[0].boneIndex = 0;
//   def.bones.resize(1);
//   ChunkBuilder b;
//   b.FileHeader();
//   RagdollDefWriter_Chunk(b, def);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct RagdollWriterMapping {
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float offset[3] = {0, 0, 0};
  uint32_t boneIndex = 0x7FFFFFFFu;
  uint32_t secondIndex = 0x7FFFFFFFu;  // version 15 and later
  std::string name = "mapping";        // version 17 and later
};

struct RagdollWriterBone {
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float position[3] = {0, 0, 0};
  float halfExtents[3] = {0.1f, 0.1f, 0.1f};
  uint32_t skeletonBone = 0;
  uint32_t boxFlag = 1;
  float inverseMass = 0.5f;     // version 14 and later
  float linearDamping = 0.02f;  // version 19 and later
  std::string name = "bone";    // version 16 and later
};

struct RagdollWriterJoint {
  float rotationA[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};  // version 12 and later
  float rotationB[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};  // version 13 and later
  float anchorA[3] = {0, 0.1f, 0};
  float anchorB[3] = {0, -0.1f, 0};
  uint32_t boneA = 0;
  uint32_t boneB = 0x7FFFFFFFu;
  uint32_t thirdWord = 5;
  // Version 11 and later:
  float frameA[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  float frameB[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};
  uint8_t flag = 2;
  float twistLimit = 0.5f, swingLimit1 = 0.75f, swingLimit2 = 1.0f;
  std::string name = "joint";  // version 16 and later
};

struct RagdollWriterDef {
  uint32_t version = 19;
  std::string name = "ragdoll";
  std::vector<RagdollWriterMapping> mappings;
  std::vector<RagdollWriterBone> bones;
  std::vector<RagdollWriterJoint> joints;
  std::string trailer1 = "rig", trailer2 = "notes";  // versions 17 and 18
  // >= 0: the count word stored instead of the number of records.
  int64_t mappingCount = -1, boneCount = -1, jointCount = -1;
};

// The body after the chunk header: name, then the records of the version.
void RagdollDefWriter_Body(ChunkBuilder& b, const RagdollWriterDef& def);
// A whole "RAGD" chunk of def.version.
ChunkBuilder& RagdollDefWriter_Chunk(ChunkBuilder& b, const RagdollWriterDef& def);
// A chain: one sphere on each of `bones` skeleton bones (physics bone i on
// skeleton bone i) of that inverse mass, each joined to the one before it
// when `joined`.
RagdollWriterDef RagdollDefWriter_Chain(const char* name, uint32_t bones, float inverseMass, bool joined);
// A small valid definition: three skeleton bones on two physics bones (the
// third follows its parent) and one joint between them.
RagdollWriterDef RagdollDefWriter_Sample(uint32_t version, const char* name);
// Seeds of fuzz_ragdoll_def_fuzz: chunk files of one definition of each
// version from 9 to 19.
std::vector<std::vector<uint8_t>> RagdollDefWriter_FuzzSeeds();
