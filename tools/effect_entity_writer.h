// Writers of the placed effect classes' "ENTI" bodies in their stored
// versions (the fields tests look at; the rest default), for tests and fuzz
// seeds: the particle effect entity (versions 8 to 11, with its placement
// record of version 1), the light shaft (versions 0 to 6).
//
//   PfxEffectWriterBody b; b.version = 9; b.flags = 1;   // starts active
//   std::vector<uint8_t> body = PfxEffectWriter_Body(b);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/entity_base_writer.h"
#include "tools/volume_writer.h"

struct PfxEffectWriterBody {
  uint32_t version = 11;
  EntityBaseWriterBlock base;  // versions 9 and above
  uint32_t placementVersion = 1;  // versions 10 and above
  uint32_t templateHash = 0;
  float position[3] = {0, 0, 0};
  uint32_t packedRotation = 0;  // 0: identity is not 0; see PfxEffectWriter_IdentityRotation
  float planePoint[3] = {0, 0, 0};
  float planeNormal[3] = {0, 0, 0};
  uint32_t targetKind = 0;  // the spawn volume kind (its values written as zero floats)
  float minRestartDelay = 0.0f, maxRestartDelay = 0.0f;
  uint32_t flags = 0;
  float phase = 0.0f;  // versions 10 and above
};

// The packed form of the identity rotation.
uint32_t PfxEffectWriter_IdentityRotation();
std::vector<uint8_t> PfxEffectWriter_Body(const PfxEffectWriterBody& b);

struct LightShaftWriterBody {
  uint32_t version = 6;
  EntityBaseWriterBlock base;  // versions 3 and above
  float position[3] = {0, 0, 0};
  float nearRadius = 1.0f, farRadius = 2.0f;
  float nearDistance = 0.0f, farDistance = 5.0f;
  uint32_t textureHash[2] = {0, 0};
  float fadeOutStart = 100.0f, fadeOutRange = 50.0f;     // version 1 and above
  float fadeInDistance = 0.0f, fadeInRange = 10.0f;      // version 4 and above
  uint32_t glowTextureHash = 0;                          // version 2 and above
  float glowWidth = 3.0f;
  uint32_t flareEnabled = 0;                             // version 5 and above
  float flareLast = 0.0f;                                // version 6
  uint32_t flareTextureHash = 0;
  float flareMaxDistance = 50.0f;
  float flareOffset[3] = {0, 0, 0};
};

std::vector<uint8_t> LightShaftWriter_Body(const LightShaftWriterBody& b);

// The effect volume's effect set (version 2 unless set): effects by kind
// with their fields, then the falloff and core volumes.

struct EffectSetWriterEffect {
  uint32_t typeHash = 0;
  uint32_t kindVersion = 1;   // written before the common block (not by 0xE4FC33CE)
  uint32_t blockVersion = 1;
  std::vector<uint32_t> words;  // the kind's fields (0x85E30304: 12 words, flags from `flags`)
  uint8_t flags[2] = {0, 0};
  std::vector<uint8_t> bytes;   // written after the words (a colour curve set's stream)
};
// A fog colour-curve set: the fog settings stream of version 1, no curve.
std::vector<uint8_t> EffectSetWriter_FogBytes(const float colour[3], float start, float end, float density);
struct EffectSetWriterSet {
  uint32_t version = 2;
  float fadeIn = 0.0f, fadeOut = 0.0f;
  uint32_t priority = 5;
  std::vector<EffectSetWriterEffect> effects;
  VolumeRecord falloff;  // version 2
  VolumeRecord core;
};
std::vector<uint8_t> EffectSetWriter_Set(const EffectSetWriterSet& set);
// The effect volume body: version 1, the base block, the set.
std::vector<uint8_t> EffectVolumeWriter_Body(const EffectSetWriterSet& set, const EntityBaseWriterBlock& base = {});

// The cutscene controller body (versions 0 to 7): the name, flags (from 1),
// play time (from 4), event mask (from 5).
struct CutsceneControllerWriterBody {
  uint32_t version = 7;
  EntityBaseWriterBlock base;  // version 7
  const char* name = "intro";
  uint32_t flags = 1;
  float playTime = 0.0f;
  uint32_t eventMask = 0xFFFFFFFFu;
};
std::vector<uint8_t> CutsceneControllerWriter_Body(const CutsceneControllerWriterBody& b);

// Seeds of the state payload fuzz target ({u16 class id, payload}): an
// effect volume's set, a cutscene start, and cut states of the particle
// effect and the light shaft.
std::vector<std::vector<uint8_t>> EffectEntityWriter_StateSeeds();
