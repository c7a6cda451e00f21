// The game's contact effect (TimedPhysObject): a main particle effect,
// further effects, a sound and a decal where two things met, picked from
// contact-effect definitions (blueprint category 0xa3d05343), optionally
// through a contact-effect table (0xac705d67) that maps an effect key to a
// definition. It lives 2 s in the engine's timed list.
//
//   TimedPhysObject_SpawnAt(at, velocity, normal, effectKey, tableKey, 0, source, target, 4, -1, false);
//
// GameContactEffectHandler makes the objects of physics contacts.
#pragma once
#include <vector>

#include "network/contact_effects/contact_effect.h"

constexpr uint32_t kContactEffectDefinitions = 0xa3d05343u;
constexpr uint32_t kContactEffectTables = 0xac705d67u;

struct TimedPhysExtraEffect {
  uint32_t templateHash = 0;
  int32_t kind = 15;
  uint32_t liveId = 0;
  Vec3 direction{0, 0, 0};
};

class TimedPhysObject : public ContactEffect {
 public:
  void StartAtContact(const ContactRecord& contact) override;
  void Update(const ContactRecord& contact) override;
  void Stop(bool immediate) override;
  void StartAt(const Vec3& position, const Vec3& normal) override;
  void Kill() override;

  std::vector<TimedPhysExtraEffect> extraEffects;
  int32_t boneHash = -1;
  uint8_t noActorDecal = 0;
  uint8_t reverseNormal = 0;
  float startedAt = 0.0f;  // game time of the start (the trace's age at the stop)
};

uint32_t ContactEffectTable_Resolve(uint32_t effectKey, uint32_t tableKey);
// A game entity's definition key, or its table key when that is 0; else a
// live container's blueprint definition (0xa3d05343), or its table
// (0xac705d67) when that is 0; else 0.
uint32_t Entity_GetContactEffectKey(uint32_t guid);
// A surface material's contact-effect table: the material (remapped) names
// the table blueprint filed under its own id in the tables' category; 0
// when it has none or the material is unknown. The world's default table
// is the default material's (0 when there is none). SurfaceTableKey is the
// material's, else the default; 0 for an unknown material.
uint32_t Material_ContactEffectTableKey(uint32_t materialId);
uint32_t ContactEffects_DefaultTableKey();
uint32_t ContactEffects_SurfaceTableKey(uint32_t materialId);
// "Corvane.TraceContactEffects": a console line for each object a physics
// contact makes and each object stopped by the timed list.
void ContactEffects_RegisterTrace();
void ContactEffects_SetTrace(bool on);
void TimedPhysObject_Construct(TimedPhysObject* object, uint32_t mainEffect, uint32_t sound, int32_t boneHash,
                               bool noActorDecal, const DecalRequest* decal);
void TimedPhysObject_AddExtraEffects(TimedPhysObject* object, const std::vector<uint32_t>& templates);
// Built from its definition, not started or registered; null for an
// unresolved key or a missing definition.
TimedPhysObject* TimedPhysObject_Create(uint32_t effectKey, uint32_t tableKey, uint32_t decalSurface, uint32_t kind,
                                        int32_t boneHash, bool alternativeSound);
// The low behaviour flags and repeat delays of a kind.
void TimedPhysObject_SetKind(TimedPhysObject* object, uint32_t kind);
void TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3& normal, uint32_t effectKey,
                             uint32_t tableKey, uint32_t decalSurface, uint32_t source, uint32_t target, uint32_t kind,
                             int32_t boneHash, bool alternativeSound);

class GameContactEffectHandler : public ContactEffectHandler {
 public:
  // Minimum speed 0.01, no expiry pending, slides on.
  void Init() override;
  ContactEffect* CreateForContact(const ContactRecord& contact, uint32_t kind) override;
};
GameContactEffectHandler* GameContactEffectHandler_Get();
