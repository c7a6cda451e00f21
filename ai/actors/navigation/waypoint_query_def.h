// Waypoint query definitions: the settings of a search as a behaviour-tree
// node stores them (constants, and parameter bindings for the points and
// distances that the running tree resolves when the search starts). Made by
// type id (NavService_CreateQueryDef), read and written in their stream
// form; every level of a definition starts with its own version word, and a
// word other than 0 stops the read at once.
//
//   WaypointQueryDef* d = NavService_CreateQueryDef(50);
//   if (d && !WaypointQueryDef_Read(d, reader)) ...   // the stream ran short
//   WaypointQueryDef_Write(d, writer);
//   delete d;
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_param.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
struct Vec3;

// How a level's read ended: the stream ran short, a version word other than
// 0 stopped it (the rest of the data is not read), or it was read whole.
enum WaypointQueryDefRead : int32_t { kQueryDefShort = -1, kQueryDefStopped = 0, kQueryDefRead = 1 };

class WaypointQueryDef {
 public:
  explicit WaypointQueryDef(uint32_t type) : typeId(type) {}
  virtual ~WaypointQueryDef() = default;
  WaypointQueryDef(const WaypointQueryDef&) = delete;
  WaypointQueryDef& operator=(const WaypointQueryDef&) = delete;
  // The base block: one version word, ignored.
  virtual WaypointQueryDefRead Read(ChunkReader* reader);
  virtual void Write(ChunkWriter* writer) const;
  // The own type id; each class adds its bases'.
  virtual bool IsA(uint32_t type) const { return type == typeId; }

  uint32_t typeId;
};

// The binding forms of the members: constant points start at the origin,
// constant distances at 0.
void BTParam_InitConstVec3(BTParam* param, const Vec3& value);

// The three cost sections of the modified searches (10, and 51 after its
// leave-radius part). A section that is off is stored as its flag alone.
struct PathModifierFields {
  PathModifierFields();
  ~PathModifierFields();
  PathModifierFields(const PathModifierFields&) = delete;
  PathModifierFields& operator=(const PathModifierFields&) = delete;
  WaypointQueryDefRead ReadSections(ChunkReader* reader);
  void WriteSections(ChunkWriter* writer) const;

  bool exposureEnabled = false;
  float exposureWeight = 1.0f;
  bool exposureWhenHidden = false;
  BTParam exposurePoint;  // vec3
  bool clearanceEnabled = false;
  float clearanceWeight = 1.0f;
  float clearanceReference = 0.0f;
  bool avoidEnabled = false;
  float avoidWeight = 1.0f;
  BTParam avoidRadius;  // float
  BTParam avoidPoint;   // vec3
};

// 10
class PathModifiersDef : public WaypointQueryDef, public PathModifierFields {
 public:
  PathModifiersDef() : WaypointQueryDef(10) {}
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
};

// 11
class PathBandDef : public WaypointQueryDef {
 public:
  PathBandDef();
  ~PathBandDef() override { BTParam_Destruct(&bandCentre); }
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  BTParam bandCentre;  // vec3
  float bandRadius = 5.0f;
  float weightInside = 1.0f;
  float weightOutside = 1.0f;
};

// 50, and the base of 51 to 53.
class LeaveRadiusDef : public WaypointQueryDef {
 public:
  explicit LeaveRadiusDef(uint32_t type = 50);
  ~LeaveRadiusDef() override { BTParam_Destruct(&centre); }
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  bool IsA(uint32_t type) const override { return type == 50 || WaypointQueryDef::IsA(type); }
  BTParam centre;  // vec3
  float radius = 20.0f;
};

// 51
class LeaveRadiusModifiersDef : public LeaveRadiusDef, public PathModifierFields {
 public:
  LeaveRadiusModifiersDef() : LeaveRadiusDef(51) {}
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
};

// 52
class LeaveInDirectionDef : public LeaveRadiusDef {
 public:
  LeaveInDirectionDef();
  ~LeaveInDirectionDef() override { BTParam_Destruct(&direction); }
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  BTParam direction;  // vec3
};

// 53
class LeaveRadiusTetheredDef : public LeaveRadiusDef {
 public:
  LeaveRadiusTetheredDef();
  ~LeaveRadiusTetheredDef() override { BTParam_Destruct(&tetherPoint); }
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  float tetherRadius = 20.0f;
  BTParam tetherPoint;  // vec3
};

// 100, and the base of 101 and 102.
class FloodDef : public WaypointQueryDef {
 public:
  explicit FloodDef(uint32_t type = 100) : WaypointQueryDef(type) {}
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  bool IsA(uint32_t type) const override { return type == 100 || WaypointQueryDef::IsA(type); }
  float maxCost = 20.0f;
};

// 101, and the base of 102.
class DirectedFloodDef : public FloodDef {
 public:
  explicit DirectedFloodDef(uint32_t type = 101);
  ~DirectedFloodDef() override { BTParam_Destruct(&direction); }
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  bool IsA(uint32_t type) const override { return type == 101 || FloodDef::IsA(type); }
  BTParam direction;  // vec3
};

// 102
class DirectedFloodExitDef : public DirectedFloodDef {
 public:
  DirectedFloodExitDef() : DirectedFloodDef(102) {}
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  float exitRadius = 20.0f;
};

// A new definition of an engine type (10, 11, 50-53, 100-102), else null.
WaypointQueryDef* WaypointQueryDef_Create(uint32_t type);
// False only when the stream ran short; a version word other than 0 ends
// the read with the values read so far (true).
bool WaypointQueryDef_Read(WaypointQueryDef* def, ChunkReader* reader);
void WaypointQueryDef_Write(const WaypointQueryDef* def, ChunkWriter* writer);
bool WaypointQueryDef_IsA(const WaypointQueryDef* def, uint32_t type);
