// Ragdoll definitions: how a character's skeleton falls as a ragdoll. A
// definition holds the physics bones (boxes or spheres with mass and
// damping), the mapping of each skeleton bone onto the physics bone that
// carries it, and the joints between physics bones with their swing and
// twist limits. Definitions come from "RAGD" chunks and are kept in one
// registry by the name hash of their name; the first chunk of a name wins.
//
//   RagdollDefs_Install();                       // the "RAGD" handler, at start-up
//   ...level files load...
//   const RagdollDef* def = RagdollDef_Find(NameHash_Compute("soldier"));
//   RagdollDefs_Clear();                         // at level unload
//
// "RAGD" body (after the 16-byte header; versions 0 to 19, the dispatcher
// skips later ones): string name, then from version 10
//   u32 mapping count, mappings: 3x3 local rotation, vector local offset,
//     u32 bone index, (15+) u32 second index, (17+) string;
//   u32 bone count, bones: 3x3 rotation, vector position, vector half
//     extents, u32 skeleton bone, u32 box flag, (14+) f32 inverse mass,
//     (19+) f32 linear damping, (16+) string;
//   u32 joint count, joints: (12+) 3x3 rotation A, (13+) 3x3 rotation B,
//     vector anchor A, vector anchor B, u32 bone A, u32 bone B, u32 third
//     word, (11+) 3x3 frame A, 3x3 frame B, u8 flag, f32 twist limit, f32
//     swing limit 1, f32 swing limit 2, (16+) string;
//   (17+) string, (18+) string.
// A 3x3 is three rows of three f32, a vector three f32 (w 0); the strings
// are read and dropped.
//
// Every index is checked against the arrays it names before a definition is
// kept: a chunk whose indices point outside them, or whose counts or records
// run past the chunk, is refused and its name left free.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ChunkReader;
struct ChunkHeader;

// Bone index words: no bone (a joint with it is ignored, a mapped skeleton
// bone is left to the animation), and a skeleton bone that follows its
// parent.
constexpr uint32_t kRagdollBoneNone = 0x7FFFFFFFu;
constexpr uint32_t kRagdollBoneFollowsParent = 0x7FFFFFFEu;

constexpr uint32_t kRagdollDefFirstVersion = 10;  // below: the definition stays empty
constexpr uint32_t kRagdollDefLastVersion = 19;
constexpr float kRagdollDefaultInverseMass = 1.0f;
constexpr float kRagdollDefaultDamping = 0.008f;
// Extents below this are raised to it for the inertia.
constexpr float kRagdollMinInertiaExtent = 0.01f;

// One skeleton bone of the model, in skeleton order.
struct RagdollBoneMapping {
  Matrix3 localRotation;  // the skeleton bone's axes in the axes of its physics bone
  Vec4 localOffset;       // its position relative to the physics bone (w 0)
  uint32_t boneIndex;     // the carrying physics bone, or one of the two words above
  uint32_t secondIndex;   // kRagdollBoneNone before version 15
};

// One rigid body of the ragdoll.
struct RagdollBoneDef {
  Matrix3 rotation;
  Vec4 position;
  Vec4 halfExtents;       // x, y, z; a sphere's radius is x
  uint32_t skeletonBone;  // the mapping that places this bone when a ragdoll is made
  uint32_t boxFlag;       // non-zero: box; zero: sphere
  float inverseMass;      // 1.0 before version 14
  float linearDamping;    // fraction of velocity lost per step; 0.008 before version 19
  Vec4 localInverseInertia;  // RagdollBoneDef_UpdateInertia
};

struct RagdollJointDef {
  Matrix3 rotationA;  // identity before version 12
  Matrix3 rotationB;  // = rotation A before version 13
  Matrix3 frameA;     // rows f, g, h of bone A (h the main axis); identity before 11
  Matrix3 frameB;     // rows l (twist reference), a second axis, m (main axis) of bone B
  Vec4 anchorA;       // the joint point in bone A's space
  Vec4 anchorB;       // and in bone B's
  uint32_t boneA;     // kRagdollBoneNone: the joint is ignored
  uint32_t boneB;
  uint32_t thirdWord;  // stored as read
  float twistLimit;    // radians, 0 before version 11
  float swingLimit1;
  float swingLimit2;
  uint8_t flag;  // 1 before version 11
};

// A definition owns its name and its three arrays (16-byte aligned, null
// when the count is 0). Joints are sorted by RagdollJointDef_CompareByBone.
struct RagdollDef {
  String name;
  uint32_t mappingCount = 0;
  RagdollBoneMapping* mappings = nullptr;
  uint32_t boneCount = 0;
  RagdollBoneDef* bones = nullptr;
  uint32_t jointCount = 0;
  RagdollJointDef* joints = nullptr;
};

// ---- reading -----------------------------------------------------------------

// Reads the body of a "RAGD" chunk after the name into an empty definition.
// Versions below 10 read nothing (true, the definition stays empty). False
// when the chunk is refused: a count or record past the chunk, a version
// above 19, a mapping bone index at or past the bone count (other than the
// two special words), a joint bone index at or past the bone count (other
// than kRagdollBoneNone), or a bone's skeleton index at or past the mapping
// count. A refused definition is left empty. An array that cannot be
// allocated is reported and left with count 0 (its records are read past).
bool RagdollDef_Read(RagdollDef* def, ChunkReader* reader, uint32_t version);
// One record each, with the defaults of the fields the version lacks. False
// when the stream failed (a record past the chunk).
bool RagdollBoneMapping_Read(RagdollBoneMapping* mapping, ChunkReader* reader, uint32_t version);
bool RagdollBoneDef_Read(RagdollBoneDef* bone, ChunkReader* reader, uint32_t version);
bool RagdollJointDef_Read(RagdollJointDef* joint, ChunkReader* reader, uint32_t version);
// The local inverse inertia from the inverse mass and half extents: a box
// 3 m' / (b^2 + c^2) and so on, a sphere 2.5 m' / r^2 on every axis, with
// every extent raised to at least 0.01.
void RagdollBoneDef_UpdateInertia(RagdollBoneDef* bone);
// Order of joints by the smaller of their two bone indices, compared as
// unsigned: -1, 0 or 1. A joint with a missing bone (0x7FFFFFFF) sorts by
// its other index, so it goes last only when that one is the largest.
int RagdollJointDef_CompareByBone(const RagdollJointDef* a, const RagdollJointDef* b);
// Frees the arrays (the name stays); counts 0.
void RagdollDef_FreeRecords(RagdollDef* def);

// ---- the registry --------------------------------------------------------------

// A new empty definition under the name's hash, holding a copy of the name;
// null when that hash is registered already (the first definition stays)
// or memory runs out.
RagdollDef* RagdollDef_Register(const char* name);
// The definition registered under the name hash, or null.
const RagdollDef* RagdollDef_Find(uint32_t nameHash);
uint32_t RagdollDefs_Count();
// Frees every definition and the registry (level unload).
void RagdollDefs_Clear();

// The "RAGD" handler: reads the name, registers it and reads the body. A
// name already registered skips the chunk (true); a refused body removes its
// definition again and answers false.
bool RagdollDef_HandleChunk(const ChunkHeader& header, ChunkReader* reader);
// Installs the handler with the chunk dispatcher and the registry's clear in
// the level-unload and shutdown sequences. The program calls it once before
// the shell starts.
bool RagdollDefs_Install();
