// Writer of the AI markup records (the "ENTI" class data of the sniper
// point, the tactical node, the shoot-at node, the sound masker and the
// viewpoint) for tests, fuzz seeds and the sample level.
// Every field is written as given, so older versions and hostile counts
// can be made too.
//
//   AIMarkupWriterSniperPoint p;
//   p.oriented.node.position[2] = 4.0f;
//   p.links = {7001, 7002};
//   std::vector<uint8_t> body = AIMarkupWriter_SniperPoint(p);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/engine_class_writer.h"
#include "tools/entity_base_writer.h"
#include "tools/volume_writer.h"

struct AIMarkupWriterSector {
  int32_t index = 0;
  float a[3] = {0, 0, 1};
  float b[3] = {0, 0, 1};
  uint8_t enabled = 1;
};

struct AIMarkupWriterSniperPoint {
  uint32_t version = 10;
  EngineClassWriterOrientedNode oriented;
  float penalty = 0.0f;                    // from version 3
  float baseScore = 20.0f;                 // from version 8
  // From version 4, written as given; empty: the reset sectors, 8 for
  // version 4 and 24 from version 5.
  std::vector<AIMarkupWriterSector> sectors;
  uint8_t restrict = 0;                    // from version 6, with blocked
  uint8_t blocked[8] = {};
  std::vector<uint32_t> links;             // from version 7
  int64_t linkCountOverride = -1;          // a stored count other than links.size()
  uint8_t stanceDisabled[3] = {};          // from version 10
};

struct AIMarkupWriterTacticalNode {
  uint32_t version = 2;
  EngineClassWriterNode node;
  std::vector<uint32_t> links;   // from version 1
  std::vector<uint32_t> second;  // from version 2
  int64_t linkCountOverride = -1;
};

struct AIMarkupWriterOrientedNode {
  uint32_t version = 2;
  EngineClassWriterOrientedNode oriented;
  int32_t a = 1, b = 1;
  float c = 10.0f, d = 5.0f;
  uint32_t flagWord = 0;
  uint32_t droppedWord = 0;  // version 1 only, before E
  int32_t e = 0;
};

struct AIMarkupWriterMarkupVolume {
  uint32_t version = 1;
  EntityBaseWriterBlock base;
  float position[3] = {0, 0, 0};
  int32_t setting = 0;
  VolumeRecord volume;
};

std::vector<uint8_t> AIMarkupWriter_OrientedNode(const AIMarkupWriterOrientedNode& n);
std::vector<uint8_t> AIMarkupWriter_MarkupVolume(const AIMarkupWriterMarkupVolume& v);

struct AIMarkupWriterShootAt {
  uint32_t version = 1;
  EngineClassWriterNode node;
  uint8_t flagA = 0, flagB = 0;
  uint32_t target = 999;
};

struct AIMarkupWriterSoundMasker {
  EngineClassWriterNode node;
  uint32_t version = 0;  // any other: nothing follows
  VolumeRecord volume;
  int32_t mode = 0;
  uint8_t useVolume = 0;
  float radius = 1.0f;
  uint32_t follow = 999;
  uint32_t maskBits = 0;
};

struct AIMarkupWriterViewPoint {
  uint32_t version = 1;
  EntityBaseWriterBlock base;
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t flag = 0;  // from version 1
};

std::vector<uint8_t> AIMarkupWriter_ViewPoint(const AIMarkupWriterViewPoint& v);
std::vector<uint8_t> AIMarkupWriter_ShootAt(const AIMarkupWriterShootAt& n);
std::vector<uint8_t> AIMarkupWriter_SoundMasker(const AIMarkupWriterSoundMasker& m);
std::vector<uint8_t> AIMarkupWriter_SniperPoint(const AIMarkupWriterSniperPoint& p);
std::vector<uint8_t> AIMarkupWriter_TacticalNode(const AIMarkupWriterTacticalNode& n);
// The reset sectors of one stance as a v10 point stores them.
std::vector<AIMarkupWriterSector> AIMarkupWriter_ResetSectors();
// Inputs of the fuzz target: a u16 class id, then the record; every
// version of each class and a few hostile counts.
std::vector<std::vector<uint8_t>> AIMarkupWriter_FuzzSeeds();
