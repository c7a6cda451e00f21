// Firing one bullet: the shooter's values gathered from the firearm, its
// holder and its ammunition, then the bullet flown to rest at once, its
// trace sent and its trail started.
#include "game/weapons/firing/fire_bullet.h"

#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/firing/weapon_fx.h"

#include "animation/services/vehicle_service.h"
#include "foundation/events/event_registry.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/character/character.h"
#include "game/weapons/combat_trace.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/firing/bullet_damage.h"
#include "game/weapons/firing/bullet_trail.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_def.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

FireBulletObserver g_fireBulletObserver = nullptr;

// The Character that fires through the holder: its own, its body's (of the
// same id), or the one manning the turret it belongs to; null for none.
Character* ShootingCharacter(const WeaponHolder* h, const BulletShooter& s) {
  if (h->character) return h->character;
  if (h->actor) return CharacterRegistry_Find(h->actor->guid);
  return s.passGuid != kEntityGuidNone ? CharacterRegistry_Find(s.passGuid) : nullptr;
}

// The player a shot's trace names (kNetNoPlayer: no trace is sent): the
// host relays it to every machine that does not host that player, and on
// the shooter's own machine the trail has started already. A player's
// shot names the player (a client's own body stands without a Character
// there); a soldier's the player of the machine that fires it (the
// host's own). A gun no Character fires sends none.
uint32_t TracePlayer(const WeaponHolder* h, const BulletShooter& s) {
  const Actor* body = h->actor ? h->actor : s.passGuid != kEntityGuidNone ? ActorRegistry_Find(s.passGuid) : nullptr;
  if (body && Actor_IsPlayerBody(body) && body->playerId != kEntityGuidNone) return body->playerId;
  const Character* c = ShootingCharacter(h, s);
  if (!c) return kNetNoPlayer;
  if (Character_IsPlayer(c) && c->playerInfoId != kEntityGuidNone) return c->playerInfoId;
  return NetGame_LocalPlayerId();
}

}  // namespace

void Firearm_SetFireBulletObserver(FireBulletObserver observer) { g_fireBulletObserver = observer; }

BulletShooter BulletShooter_FromFirearm(Firearm* f) {
  BulletShooter s;
  s.firearm = f;
  WeaponHolder* h = f->slot ? f->slot->holder : nullptr;
  if (h) {
    s.ownerGuid = h->ownerId;
    s.ownerId = h->ownerId;
    s.playerControlled = WeaponHolder_OwnerQueryA(h);
    // A turret's gun fires from its user's view, behind him: its rounds
    // pass over the gunner as they pass over the turret.
    if (!h->character && !h->actor) {
      VehicleService* v = VehicleService_Get();
      if (TurretBody* turret = v->TurretBodyRegistry_Find(h->ownerId)) s.passGuid = v->Turret_UserId(turret);
    }
  }
  s.weaponClass = f->weaponClass;
  s.weaponKind = f->weaponType;
  s.itemKey = f->id;
  s.penetration = Weapon_GetPenetration(f);
  s.muzzleVelocity = f->props.muzzleVelocity;
  s.damage = f->damage;
  s.maxHeadshotRange = f->props.maxHeadshotRange;
  s.spine02Radius = f->props.spine02Factor;
  s.spine01Radius = f->props.spine01Factor;
  s.explosion[0] = f->props.explosion[0];
  s.explosion[1] = f->props.explosion[1];
  s.radialNear = f->props.radialNear;
  s.radialFar = f->props.radialFar;
  s.silenced = (f->flagWord & kFirearmSilenced) != 0;
  s.scoreMultiplier = f->props.scoreMultiplier;
  s.endOfShotValue = f->props.endOfShotValue;
  s.nearMissRadius = f->nearMissRadius;
  s.nearMissRadiusB = f->nearMissRadiusB;
  s.damageType = f->props.ammoType;
  // Through the scope: the local player's firearm in aim mode 3.
  s.scoped = FiringWorld_Get()->LocalPlayerScoped(f);
  if (WeaponDef* def = h && h->definitions ? WeaponDefTable_Get(h->definitions, f->props.ammoType) : nullptr) {
    s.hasAmmoDefinition = true;
    s.damageType = def->damageType ? def->damageType : f->props.ammoType;
    s.hitKey = def->hitEffect;
    s.ricochetKey = def->ricochetEffect;
    s.exitKey = def->exitEffect;
    s.damageFactor = def->damageModifier;
    s.impulse = def->impulseStrength;
    s.windFactor = def->windFactor;
    s.gravity = def->gravity;
    const bool adversarial = GameType_IsAdversarial();
    s.trailEffect = adversarial ? def->trailAdversarialA : def->trailA;
    s.trailEffect2 = adversarial ? def->trailAdversarialB : def->trailB;
  }
  if (s.scoped) s.damageType = kDamageTypeScoped;
  const AttribSet* type = Blueprint_FindProperty(0x9643CB29u, s.damageType);
  s.explosive = type && AttribSet_GetBool(type, kAmmoTypeIsExplosive, false);
  if (s.playerControlled) s.shotTag = DelayedMessages_NextTag();
  s.bulletCamEnabled = WeaponDebug_BulletCamEnabled();
  // The local player's own shot: its body's player camera hands the view
  // to the bullet camera.
  if (Actor* body = WeaponHolder_Body(h)) {
    s.localPlayer = Actor_IsLocalPlayers(body);
    s.sourceBody = body->guid;
  }
  s.reports = !h || !NetGame_IsNetworked() || NetGame_IsHost() || WeaponHolder_IsOwnerLocal(h);
  return s;
}

void Firearm_FireBullet(Firearm* firearm, const Vec3& direction) {
  if (g_fireBulletObserver) g_fireBulletObserver(firearm, direction);
  if (!firearm || !firearm->slot || !firearm->slot->holder) return;
  if (WeaponHolder_OwnerQueryA(firearm->slot->holder)) EventRegistry_FireValue(kHookUseWeapon, firearm->weaponType);
  // Thrown weapons leave the hand instead of firing.
  if (firearm->weaponType == 5) {
    firearm->Throw(direction);
    return;
  }
  const BulletShooter shooter = BulletShooter_FromFirearm(firearm);
  // The bullet starts at the firearm's muzzle point (kept on the camera's
  // axis for players outside adversarial network games).
  Vec3 muzzle;
  Firearm_GetMuzzlePoint(firearm, &muzzle, false);
  // Soldiers hear a shot as gunfire posted at the muzzle, with sound or
  // without: the weapon's sounds play with their own stimulus (none for the
  // shot), so the audio's sound-heard hook never tells it a second time.
  if (!shooter.silenced)
    if (AiService* ai = AiService_Get()) ai->AIStimulus_Post(shooter.ownerId, muzzle, kFirearmGunfireStimulus, 10.0f);
  BulletShot shot;
  Bullet_Simulate(shooter, muzzle, direction, &shot);
  // The path starts where the presentation shows the muzzle (the flight
  // itself starts at the muzzle point, which may lie on the camera's axis).
  if (WeaponFx* fx = static_cast<WeaponFx*>(firearm->GetFx())) {
    Vec3 at;
    Matrix3 basis;
    if (WeaponFx_GetMuzzleTransform(fx, &at, &basis)) shot.path[0].position = at;
  }
  WeaponHolder* h = firearm->slot->holder;
  const float score = BulletShot_Score(shooter, shot, h->shotStreak);
  shot.bulletCamStarted = BulletShot_DecideBulletCam(shooter, &shot, score);
  if (shooter.playerControlled) {
    uint8_t summary[kShotSummarySize];
    ShotSummary_Payload(shooter, shot, score, summary);
    if (NetMessage* m = NetMessage_Alloc(kMsgShotSummary, sizeof summary, 0, summary)) {
      m->destination = h->ownerId;
      m->target = h->ownerId;
      NetMessage_Route(m, true, true);
    }
  }
  BulletShot_Finish(shooter, shot, h);
  if (!shooter.hasAmmoDefinition) return;
  BulletTargets::NearMissCandidate near[16];
  const uint32_t n = BulletTargets_Get()->NearMissCandidates(shooter.ownerGuid, near, 16);
  for (uint32_t i = 0; i < n && i < 16; ++i)
    Firearm_NotifyNearMiss(shooter, near[i].guid, near[i].eyes, near[i].controlQueryB, shot.path, shot.count, 0);
  ShotTrace trace;
  trace.direction[0] = direction.x;
  trace.direction[1] = direction.y;
  trace.direction[2] = direction.z;
  trace.trailEffect = shooter.trailEffect;
  trace.trailEffect2 = shooter.trailEffect2;
  trace.speed = shooter.muzzleVelocity;
  trace.count = shot.count;
  if (trace.trailEffect == 0) return;
  trace.trailCode = BulletPath_CopyToTrace(shot.path, shot.count, &trace);
  // A shot the bullet camera shows on every machine draws its own trail.
  if (shot.candidateKey && shot.bulletCamPriority) return;
  // The host relays the trace to the machines that do not host the player
  // it names: here, on the shooter's machine, the trail starts now.
  if (!shooter.playerControlled || WeaponHolder_IsOwnerLocal(h))
    if (BulletTrail_Spawn(trace) > 0) CombatTrace_Trail(shooter.ownerId, trace);
  // Played alone, no other machine draws it.
  if (!shooter.reports || !NetGame_IsNetworked()) return;
  const uint32_t player = TracePlayer(h, shooter);
  if (player != kNetNoPlayer) ShotTrace_Send(trace, player);
}
