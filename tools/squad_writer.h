// Writer of the "ENTI" bodies of the squad and the AI markup classes built on
// the engine nodes: the squad with its member and threat records in every
// stored version, the anchor point, the game's guard zone and cover point.
// For tests, the sample level and fuzz seeds; hostile counts are written as
// given.
//
//   SquadWriter w; w.members.push_back({}); w.members[0].member = 7;
//   std::vector<uint8_t> body = SquadWriter_Squad(w);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/engine_class_writer.h"
#include "tools/volume_writer.h"

struct SquadWriterMember {
  uint32_t version = 2;  // 1: two words and a byte after the target
  uint32_t member = 999, target = 999;
  float valueA = 1e30f, valueB = 1e30f;
  float targetPosition[3] = {0, 0, 0};
  int32_t value = -1;
};

struct SquadWriterThreat {
  uint32_t version = 5;  // 1..3: two words after the threat; 3: direction; 2: reporter; 5: value
  uint32_t threat = 999;
  float time = 0.0f;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};
  int32_t kind = -1;
  uint32_t reporter = 999;
  uint32_t value = 0;
};

struct SquadWriter {
  uint32_t version = 5;
  EntityBaseWriterBlock base;
  std::vector<SquadWriterMember> members;
  int64_t memberCountOverride = -1;  // a stored count other than members.size()
  uint32_t flags = 0x40;
  std::vector<SquadWriterThreat> threats;
  int64_t threatCountOverride = -1;
  std::vector<int32_t> limits = {0, -1, -1, -1, 0};  // versions 0, 1: the first is stored as limit 0
  uint32_t faction = 0;      // version 1 and above
  float countdown = 0.0f;    // version 3 and above
  uint8_t useAlternateSet = 0;  // version 4 and above, with the two alternate limits
  int32_t alternateCloseLimit = 0, alternateFarLimit = 0;
};

std::vector<uint8_t> SquadWriter_Squad(const SquadWriter& s);
void SquadWriter_Member(std::vector<uint8_t>& out, const SquadWriterMember& m);
void SquadWriter_Threat(std::vector<uint8_t>& out, const SquadWriterThreat& t);

struct SquadWriterAnchor {
  uint32_t version = 100;  // below 100: the word alone; above: the node block only
  EngineClassWriterNode node;
  std::vector<uint32_t> users;
  int64_t userCountOverride = -1;
  VolumeRecord volume;
  int32_t mode = 0;
  uint8_t useVolume = 0;
  float radius = 10.0f;
  uint8_t exposedFlag = 1;
};
std::vector<uint8_t> SquadWriter_Anchor(const SquadWriterAnchor& a);

// The game's guard zone: its own leading word, the engine body, extraValue.
struct SquadWriterGuardZone {
  uint32_t version = 1000;
  EngineClassWriterGuardZone zone;
  uint32_t extraValue = 0;
};
std::vector<uint8_t> SquadWriter_GuardZone(const SquadWriterGuardZone& g);
// The game's cover point: a version word (0) and the engine body.
std::vector<uint8_t> SquadWriter_Coverpoint(const EngineClassWriterCoverpoint& c, uint32_t version = 0);

// Seeds of the squad_markup_fuzz target: a selector byte (0 squad, 1 anchor
// point, 2 guard zone, 3 cover point) followed by the body.
std::vector<std::vector<uint8_t>> SquadWriter_FuzzSeeds();

// ---- the infantry squad: its version word, the squad body (written whole
// by SquadWriter_Squad) and the infantry block of its version (shares from
// 2 and 3, the four event bytes from 4).
struct InfantrySquadWriter {
  uint32_t version = 4;
  SquadWriter squad;
  float turretShare = 1.0f;
  float alternateTurretShare = 1.0f;
  uint8_t events[4] = {1, 0, 0, 0};
};
std::vector<uint8_t> SquadWriter_InfantrySquad(const InfantrySquadWriter& s);
