// The records the GameEntities seams hand over (see docs/seams.md).
#pragma once
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include <cstdint>

class ModelInstance;
class ObjectModel;
struct Matrix3;
class Entity;
struct Actor;
struct Quat;
struct PlaneProbe;
struct NetMessage;
struct SquadRecord;
struct SniperPointView;
struct ShootAtView;
// The level file name a restart gives every player-info record (64
// characters and the terminator).
constexpr uint32_t kPlayerInfoLevelFileLength = 65;

// One player-info record as the checkpoint reads it: the character (its
// health, state, placed position and facing), its controller's mode flags,
// its in-world body and the record's value.
struct PlayerInfoView {
  uint8_t characterExists = 0;
  float health = 0.0f;
  int32_t characterState = 0;
  uint8_t hasController = 0;
  uint32_t controllerFlags = 0;
  uint8_t bodyExists = 0;
  uint8_t bodyForbidsSave = 0;  // the body's move forbids saving
  uint32_t bodyFlags = 0;
  float position[3] = {};
  float facing[3] = {};
  uint32_t value = 0;
  // ---- what the entity-following camera walks the records for: the
  // record's entity and character (999 none), the character's two spawn
  // bytes and the record's team (4 none).
  uint32_t entityId = 999;
  uint32_t characterId = 999;
  uint8_t spawnedA = 0;
  uint8_t spawnedB = 0;
  uint32_t team = 4;
};

// A VIEWPOINT entity as the entity-following camera reads it.
struct ViewpointView {
  uint32_t id = 999;
  uint8_t enabledA = 0;
  uint8_t enabledB = 0;
  uint8_t wantsSubject = 0;  // the viewpoint looks at a subject
  float position[3] = {};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
};

struct Vec3;
struct PlayerInfoEntity;

// A network player record as the game flow's queries read it.
struct NetPlayerRecordView {
  uint32_t entityId = 999;
  uint8_t removed = 0;
  uint8_t paused = 0;
  uint8_t secondFlag = 0;
  uint8_t wantsPausePage = 0;
  uint8_t checkpointExists = 0;
  uint32_t pauseLevelId = 0;
};

// A saved player-info record: the player's id and the owned saved state of
// its PLAYERINFO entity (std::malloc'd; the store frees it).
struct PlayerInfoRecord {
  uint32_t id = 999;
  uint8_t* savedState = nullptr;
  uint32_t savedSize = 0;
};

// A pickup body as a Character taking it reads it: its kind (1 weapon, 2
// ammunition, 3 item, 4 nothing, 5 server item, 6 flag, 7 score item), its
// taken and at-base bits, the team index of a flag, the value, item,
// definition and ammunition words, count and force flag, and the owner and
// extra words of a score item.
struct PickupView {
  uint32_t kind = 4;
  bool taken = false;
  bool atBase = false;
  uint32_t teamIndex = 0;
  uint32_t value = 0;
  uint32_t itemKey = 0;
  uint32_t definition = 0;
  uint32_t ammoKey = 0;
  int32_t count = 0;
  bool forced = false;
  uint32_t ownerId = 999;
  uint32_t extra = 0;
};

// A pickup as the interaction search reads it: kind (1 weapon, 2
// ammunition, 3 item, 4 weapon crate, 5 free, 6 flag, 7 score item), its
// definition (weapon, item, ammunition key or crate weapon by kind), count,
// owner player id (score items), last use time (accumulated frame time),
// flag word (bit 1 blocked, 2 tested against box B, 3 ammunition without
// weapon, 4 team-locked, 5 claimed, 6-8 team), take sounds, transform
// (orientation rows) and model bounds; `accepted` when its tree node is
// accepted and it is not pending destruction.
struct PickupSearchView {
  uint32_t guid = 999;
  uint32_t kind = 0;
  uint32_t definition = 0;
  int32_t count = 0;
  uint32_t ownerPlayerId = 999;
  float lastUseTime = -1.0e30f;
  uint32_t flags = 0;
  uint32_t takeSound = 0;
  uint32_t remoteTakeSound = 0;
  Vec3 position{0, 0, 0};
  float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 boundsMin{0, 0, 0};
  Vec3 boundsMax{0, 0, 0};
  bool accepted = true;
};

// One live AIRLOCK entity as the player's movement reads it.
struct AirlockView {
  bool keepOut = false;
  bool open = false;
  bool disabled = false;
  bool hasVolume = false;
  Vec3 inward{0, 0, 1};
};

// A cover point entity as the AI's cover tasks read it: position, packed
// orientation (smallest three), flags (bit 0 low cover, bits 1-2 the
// number of standing positions, bit 3 a per-position range table), the eye
// height and per standing position its point and Euler angles.
struct CoverpointView {
  Vec3 position{0, 0, 0};
  uint32_t orientation = 0;
  uint32_t flags = 0;
  float eyeHeight = 0.0f;
  Vec3 points[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  Vec3 angles[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};
inline uint32_t Coverpoint_PositionCount(const CoverpointView& c) { return (c.flags >> 1) & 3u; }
