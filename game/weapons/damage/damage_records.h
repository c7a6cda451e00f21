// The damage family's records and their two payload forms: the raw
// little-endian copy a single-player game posts and the bit-packed form of
// network games (most significant bit first, optional fields behind a
// presence bit).
//
//   uint8_t buf[kDamagePackedLimit[kDamageFamilyImpact] + 64];
//   uint32_t n = DamageFamily_Encode(kDamageFamilyImpact, &impact, packed, buf, sizeof buf);
//   ImpactRecord back;
//   DamageFamily_Decode(kDamageFamilyImpact, &back, packed, buf, n);
#pragma once
#include <cstdint>

#include "game/flow/services/damage_record.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/game_message_kinds.h"

// The root every record of the tree starts with.
struct DamageInfoBase {
  uint32_t damageType = 0;
  uint32_t sourceDef = 0;
  uint32_t instigator = kEntityGuidNone;
  uint32_t owner = kEntityGuidNone;
  uint32_t shotId = 0;
  float amount = 0.0f;
};

struct HitInfo {
  DamageInfoBase base;
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t impactDef = 0;
};

struct ImpactRecord {
  HitInfo hit;
  uint32_t materialId = 0;
  uint16_t surfaceWord = 0;
  uint32_t shakeDef = 0;
};

struct BodyHitRecord {
  HitInfo hit;
  uint32_t target = kEntityGuidNone;
  float health = 0.0f;
  float amount2 = 0.0f;
  uint32_t hitKind = 0;
  float impulse = 0.0f;
  int32_t hitZone = -1;
  int32_t hitZone2 = -1;
  int32_t code1 = 0;
  int32_t code2 = 0;
  int32_t partKey = -1;
  uint8_t flagA = 0, flagB = 0, flagC = 0;
  float range = -1.0f;
};

struct ExitRecord {
  HitInfo hit;
  uint32_t target = kEntityGuidNone;
  uint32_t hitKind = 0;
};

struct AreaDamageRequest {
  DamageInfoBase base;
  uint32_t sourceBone = 0;
  float impulse = 0.0f;
  uint32_t excludedId = kEntityGuidNone;
  uint32_t impactDef = 0;
  float innerRadius = 0.0f;
  float outerRadius = 0.0f;
  uint8_t lineOfSight = 0;
  float centre[3] = {};
  uint8_t flag3 = 0;
};

constexpr uint32_t kShotTraceMaxPoints = 20;
struct ShotTrace {
  uint32_t count = 0;
  uint32_t trailCode = 0;
  float direction[3] = {};
  float points[kShotTraceMaxPoints][3] = {};
  uint32_t trailEffect = 0;
  uint32_t trailEffect2 = 0;
  float speed = 0.0f;
};

// The records, in the order of the tables below.
enum DamageFamilyKind : uint32_t {
  kDamageFamilyDamage = 0,   // DamageRecord
  kDamageFamilyBodyHit = 1,  // BodyHitRecord
  kDamageFamilyImpact = 2,   // ImpactRecord
  kDamageFamilyArea = 3,     // AreaDamageRequest
  kDamageFamilyTrace = 4,    // ShotTrace
  kDamageFamilyExit = 5,     // ExitRecord
  kDamageFamilyCount = 6,
};
// Raw payload sizes, packed buffer limits (bytes) and message types.
constexpr uint32_t kDamageRawSize[kDamageFamilyCount] = {120, 120, 88, 88, 272, 80};
constexpr uint32_t kDamagePackedLimit[kDamageFamilyCount] = {120, 120, 88, 88, 272, 136};
constexpr uint16_t kDamageRawType[kDamageFamilyCount] = {kGameMsgDamageRaw, kGameMsgBodyHitRaw, kGameMsgImpactRaw,
    kGameMsgAreaDamageRaw, kGameMsgShotTraceRaw, kGameMsgHitInfoRaw};
constexpr uint16_t kDamagePackedType[kDamageFamilyCount] = {kGameMsgDamagePacked, kGameMsgBodyHitPacked,
    kGameMsgImpactPacked, kGameMsgAreaDamagePacked, kGameMsgShotTracePacked, kGameMsgHitInfoPacked};
// The largest buffer any record needs: the limit plus the writer's slack.
constexpr uint32_t kDamageBufferMax = 272 + 64;

// The kind and form of a message type; false for a type outside the family.
bool DamageFamily_KindOf(uint32_t messageType, DamageFamilyKind* kind, bool* packed);

// Writes the record into out (capacity bytes, at least the limit plus 64
// for the packed form, the raw size for the raw form); the payload length,
// 0 when the buffer is too small or the kind unknown.
uint32_t DamageFamily_Encode(DamageFamilyKind kind, const void* record, bool packed, uint8_t* out, uint32_t capacity);
// Fills a fresh record of the kind from a payload. The raw form takes only
// a payload of exactly the raw size; the packed form reads at most the
// payload's bits and never past the record's limit, fields beyond the end
// taking their absent values. False (record left fresh) for a raw payload
// of another size, a trace of more than 20 points or an unknown kind.
bool DamageFamily_Decode(DamageFamilyKind kind, void* record, bool packed, const void* payload, uint32_t size);
// Puts a fresh record of the kind into record.
void DamageFamily_Reset(DamageFamilyKind kind, void* record);
// Field-by-field equality (floats by value), for tests and re-encodings.
bool DamageFamily_Equal(DamageFamilyKind kind, const void* a, const void* b);

// ---- sending: the payload in the form the single-player flag selects, in
// a message of the record's type with the target and destination words,
// posted through the delayed queue (delay in seconds, tag the hit's path
// index). Nothing is sent without a message pool. The body hit goes at
// once to kind 2 (flag bit 0 when reliable); area requests and shot traces
// go to the server (kind 0), traces without delay.
void DamageRecord_Post(const DamageRecord& record, uint32_t targetWord, uint32_t destWord, float delaySeconds,
                       uint32_t tag, bool reliable);
void ImpactRecord_Send(const ImpactRecord& record, uint32_t targetWord, uint32_t destWord, float delaySeconds,
                       uint32_t tag);
void ExitRecord_Send(const ExitRecord& record, uint32_t targetWord, uint32_t destWord, float delaySeconds,
                     uint32_t tag);
void AreaDamage_Send(const AreaDamageRequest& request, uint32_t targetWord, float delaySeconds, uint32_t tag);
void ShotTrace_Send(const ShotTrace& record, uint32_t targetWord);
void BodyHitRecord_Send(const BodyHitRecord& record, uint32_t targetWord, bool reliable);
// The message type of the record for the current game kind.
uint16_t BodyHitRecord_MessageType();
// The damage record a body-hit record carries back, every field it has.
void BodyHitRecord_ToDamageRecord(const BodyHitRecord& record, DamageRecord* out);
uint16_t ExitRecord_MessageType();

struct NetMessage;
// Whether a message was made on this machine (the raw forms never leave it).
bool DamageFamily_FromThisMachine(const NetMessage& message);
// The sender checks of an area-damage request: run on the host only, from
// the machine owning its instigator, with finite radii (0 <= inner <=
// outer), amount and impulse. False (with a message) drops it.
bool AreaDamageRequest_Accept(const NetMessage& message, const AreaDamageRequest& request);
// Decodes a received 32861 / 32862 (the raw form only from this machine)
// and checks it; false when it is dropped.
bool AreaDamageRequest_Receive(NetMessage* message, AreaDamageRequest* out);
