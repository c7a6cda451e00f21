// The steps of the body's game object that the drawing side runs: the
// object step of a drawn body, its drawing step and its model's transform;
// and what the body's game object answers: its model's events, its
// contacts and its aim point.
#include <cmath>

#include "animation/services/camera_service.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "animation/services/game_player_local.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "animation/model/model_instance.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/services/renderer_services.h"

namespace {
// Decides for a body whether its per-frame object work and drawing happen at all, and passes the
// rest on to GameEntityBody. The Actor overrides at the end forward to the free functions here,
// which call the base versions by qualified name; an unqualified call would come back to the
// override and recurse without end. The hiding tests come first in the object step and the drawing
// step, so a hidden body neither spots, steps its items nor submits its model. Item steps and
// model events also reach the items in the weapon holder, if those items take body steps.
constexpr uint32_t kObjPageScope = 0xC4C126C5u;
constexpr uint32_t kObjPageBinoculars = 0x9656E430u;
constexpr uint32_t kObjFlag15 = 1u << 15;

// A player's body, or a body a player's body carries.
bool ObjIsPlayersOrCarriedByOne(const Actor* a) {
  // Carrying is followed one level: the holder must itself be a player body. A holder id that the
  // registry no longer knows counts as not carried.
  if (Actor_IsPlayerBody(a)) return true;
  if (a->heldState != 2) return false;
  const Actor* holder = ActorRegistry_Find(a->holderId);
  return holder && Actor_IsPlayerBody(holder);
}

bool ObjHiddenByPhotoMode(const Actor* a) {
  RendererServices* r = RendererServices_Get();
  if (!r->PhotoMode_IsActive()) return false;
  // Each hide option covers its own group, so a player body that is not controlled here stays
  // visible under both.
  return (r->PhotoMode_HidesPlayer() && Actor_IsPlayerControlled(a)) ||
         (r->PhotoMode_HidesEnemies() && Actor_IsAIBody(a));
}

// A player's body in the scope or binocular view while that view's page is
// open is not drawn (outside the local player's special view).
bool ObjHiddenByOwnView(const Actor* a) {
  if (!Actor_IsPlayerControlled(a) || GamePlayerLocal_Get()->LocalPlayer_InSpecialView()) return false;
  PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
  if (!pc) return false;
  const int32_t mode = GamePlayerControllers_Get()->Controller_ViewMode(pc);
  GuiService* gui = GuiService_Get();
  // View mode and page must agree: mode 3 with the binoculars page open, or mode 3 with no page
  // open yet, leaves the body drawn.
  return (mode == 3 && gui->GUIMenu_IsPageOpen(kObjPageScope)) ||
         (mode == 4 && gui->GUIMenu_IsPageOpen(kObjPageBinoculars));
}

bool ObjTeamGameType(uint32_t type) {
  return type == 4 || type == 6 || type == 8 || type == 10 || type == 11 || type == 12 || type == 13;
}

// The spotting test: a client in an adversarial game with the option on
// marks an enemy player's body it aims at through a scope.
void ObjSpot(Actor* a) {
  // On success this starts spotTimer, and a timer still above 0 blocks a restart, so a body held
  // in view is not marked afresh each frame. The cheap tests run before the camera and head
  // lookups.
  if (NetGame_IsHost() || !GameType_IsAdversarial() || !GameMultiplayerServerSettings_Get()->ServerSettings_Spotting())
    return;
  if (!Actor_IsPlayerBody(a) || Actor_IsPlayerControlled(a) || Actor_IsDead(a) || a->spotTimer > 0.0f) return;
  if (!(a->flags & kActorFlag5)) return;
  WeaponHolder* holder = nullptr;
  // The weapon and its holder are those of the observed body, not of the local player; the local
  // side contributes the camera and the team.
  const uint32_t weapon = Actor_GetWeaponItemOf(a, &holder);
  if (!weapon || GameWeaponsItemState_Get()->WeaponItem_ModeWord(holder, weapon) != 1) return;
  if (ObjTeamGameType(GameType_Current())) {
    uint32_t own = 0, local = 0;
    // The body is skipped only when both team lookups succeed and match. If either fails, it is
    // treated as an enemy.
    if (GameEntitiesPlayerTeams_Get()->PlayerInfo_TeamIndex(a->playerId, &own) &&
        GameEntitiesPlayerTeams_Get()->PlayerInfo_TeamIndex(GamePlayerLocal_Get()->LocalPlayerEntityId(),
                                                            &local) &&
        own == local)
      return;
  }
  Vec3 camera{0, 0, 0};
  Matrix3 view = Matrix3_Identity();
  if (!CameraService_Get()->CurrentCameraTransform(&camera, &view)) return;
  Vec3 head{0, 0, 0};
  Actor_GetBodyTargetPoint(a, &head, true);
  Vec3 toHead = Vec3_Sub(head, camera);
  // A head exactly at the camera gives no direction, and normalising a zero vector would divide by
  // zero.
  if (Vec3_Length(toHead) <= 0.0f) return;
  Vec3_Normalize(&toHead);
  // Both vectors are unit length, so the dot product is the cosine of the angle off the view axis:
  // 1 is dead centre, 0 is square to it. Raising kSpottingCosine narrows the cone.
  if (Vec3_Dot(toHead, Matrix3_Column(view, 2)) >= kSpottingCosine &&
      GameWeaponsSights_Get()->WeaponItem_ScopeSpots(holder, weapon))
    a->spotTimer = kSpottingTime;
}

void ObjItemStep(WeaponHolder* holder, uint32_t item) {
  GameWeaponsItemBodies* weapons = GameWeaponsItemBodies_Get();
  // Item 0 means an empty slot and is never passed to the service.
  if (item && weapons->WeaponItem_TakesBodySteps(holder, item)) weapons->WeaponItem_BodyStep(holder, item);
}
}  // namespace

bool Actor_IsHiddenFromView(const Actor* a) {
  if (ObjHiddenByPhotoMode(a)) return true;
  return GuiService_Get()->GUIMenu_FullScreenPageCount() != 0 && ObjIsPlayersOrCarriedByOne(a);
}

void Actor_UpdateObject(Actor* a) {
  // Stamped before the hiding tests, so a hidden body still counts as updated.
  a->lastUpdateTime = FrameClock_Get().realTotal;
  if (ObjHiddenByOwnView(a) || Actor_IsHiddenFromView(a)) return;
  ObjSpot(a);
  if (WeaponHolder* holder = a->weaponHolder) {
    ObjItemStep(holder, GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupItem));
    WeaponHolder* weaponHolder = nullptr;
    const uint32_t weapon = Actor_GetWeaponItemOf(a, &weaponHolder);
    // Uses the holder returned with the weapon, since the item number is looked up in that holder.
    ObjItemStep(weaponHolder, weapon);
  }
  a->GameEntityBody::SyncModel();
}

void Actor_UpdateVisibility(Actor* a) {
  if (Actor_IsHiddenFromView(a)) return;
  a->GameEntityBody::SubmitForRender();
}

void Actor_UpdateModelTransform(Actor* a) {
  // A body with a parent is left alone here; its model is not placed from its own position.
  if (a->parentGuid != kEntityGuidNone) return;
  ObjectModel* mesh = a->renderModel.modelInstance;
  if (!mesh) return;
  const bool animationDriven = (a->objectFlags & kGameObjUpdateForAnim) != 0;
  if (animationDriven && !(a->flags & kObjFlag15)) {
    // The animation component moves the model: it only takes the place.
    ObjectModel_SetTransform(mesh, a->GetPosition(), a->GetOrientation());
    // The transform is set first so that this update, with a step of 0, works from the new place.
    ObjectModel_Update(mesh, 0.0f);
    mesh->eventFrame = int32_t(FrameClock_Get().frameCounter);
    return;
  }
  // The game object's own model step: placed, advanced by the frame, its
  // events processed once a frame and heard by the body.
  a->GameEntityBody::UpdateModel();
}

void Actor_OnModelEvent(Actor* a, uint32_t eventId) {
  // The base body hears the event first, even when there is no holder or item to pass it to.
  a->GameEntityBody::OnModelEvent(eventId);
  WeaponHolder* holder = a->weaponHolder;
  if (!holder) return;
  const uint32_t item = GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupItem);
  if (item && GameWeaponsItemBodies_Get()->WeaponItem_TakesBodySteps(holder, item))
    GameWeaponsItemBodies_Get()->WeaponItem_BodyModelEvent(holder, item, eventId);
}

void Actor_ProcessModelEventsOnce(Actor* a, ModelInstance* model) {
  if (!model) return;
  // Must stay a named local: it lives until the function returns, whereas a temporary would be
  // gone before the events are processed.
  GameObjectModelEvents hear(a, model);
  ModelInstance_ProcessAnimEventsOnce(model);
}

bool Actor_OnContact(Actor* a, const ObjectContact* contact, GameObject* other) {
  if (!contact || !other) return false;
  if (!HudMarkers_Get()->MarkerTrajectoryProbe_Active()) return GameEntityBody_OnContact(a, contact, other);
  // The contact is const and belongs to the caller, so the probe flag goes on a copy that lasts
  // for this call.
  ObjectContact probe = *contact;
  probe.flags |= kObjectContactProbe;
  return GameEntityBody_OnContact(a, &probe, other);
}

Vec3* Actor_GetAimPoint(Actor* a, Vec3* out, const Vec3* reference, uint32_t argument) {
  if (!(a->spawnFlags & (kActorAimShiftLeft | kActorAimShiftRight)))
    return a->GameEntityBody::GetAimPoint(out, reference, argument);
  const Vec3 position = a->GetPosition();
  const Matrix3 orientation = a->GetOrientation();
  const Vec3 side = Matrix3_Column(orientation, 0);
  const Vec3 forward = Matrix3_Column(orientation, 2);
  // Replaces the caller's reference with a point one side step and one forward step from the body.
  // With position (10, 0, 5) and identity orientation, left gives (9, 0, 6) and right gives (11,
  // 0, 6). If both bits are set, left wins.
  const Vec3 shifted = (a->spawnFlags & kActorAimShiftLeft) ? Vec3_Add(Vec3_Sub(position, side), forward)
                                                            : Vec3_Add(Vec3_Add(position, side), forward);
  return a->GameEntityBody::GetAimPoint(out, &shifted, argument);
}

void Actor::SyncModel() { Actor_UpdateObject(this); }
void Actor::SubmitForRender() { Actor_UpdateVisibility(this); }
void Actor::UpdateModel() { Actor_UpdateModelTransform(this); }
void Actor::OnModelEvent(uint32_t eventId) { Actor_OnModelEvent(this, eventId); }
bool Actor::OnContact(const ObjectContact* contact, GameObject* other) { return Actor_OnContact(this, contact, other); }
Vec3* Actor::GetAimPoint(Vec3* out, const Vec3* reference, uint32_t argument) {
  return Actor_GetAimPoint(this, out, reference, argument);
}
bool Actor::XRayCapable() { return GetModelInstance() != nullptr; }
uint32_t Actor::XRayModelKey() {
  // A non-zero key on the body overrides the blueprint's; 0 is returned when neither supplies one.
  if (extraModelKey) return extraModelKey;
  const AttribSet* set = Blueprint_FindProperty(blueprintKey, blueprintEntry);
  return set ? AttribSet_GetHash(set, kActorExtraModelKey, 0) : 0;
}
