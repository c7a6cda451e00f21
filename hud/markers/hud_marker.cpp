#include "hud/markers/hud_marker.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_voice.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "render/effects/base/fx_system.h"
#include "foundation/containers/hash_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_alert.h"
#include "game/characters/actor/actor_points.h"
#include "foundation/math/angle.h"
#include "foundation/math/screen_vector.h"
#include "hud/markers/tagging.h"
#include "game/entities/base/game_entity_body.h"
#include "game/player/manager/local_player_manager.h"
#include "gui/elements/menu_element.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_update.h"
#include "hud/markers/marker_data.h"
#include "hud/pages/in_game_pages.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/weapons/items/weapon_holder.h"

namespace {

uint32_t Mk_MarkerKey(const void* item) { return static_cast<const HudMarker*>(item)->target; }

// A registry of markers by target id; static initialisation makes its 32
// buckets and static destruction frees them.
struct Mk_MarkerSet {
  Mk_MarkerSet() { HashSet_Init(&set, 32, &Mk_MarkerKey); }
  ~Mk_MarkerSet() { HashSet_Destroy(&set); }
  HashSet set;
};
Mk_MarkerSet Mk_g_all, Mk_g_characters, Mk_g_vehicles, Mk_g_pings;

HudMarkerWorld Mk_g_world;
float Mk_g_currentTagDistance = 1.0f;

bool Mk_GamePlayerPosition(Vec3* out) {
  LocalPlayerManager* m = LocalPlayerManager_Get();
  Actor* a = m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
  if (!a) return false;
  *out = static_cast<GameObject*>(a)->GetPosition();
  return true;
}

// The element's event animation length; negative without children.
float Mk_GameEventLength(MenuElement* e, uint32_t eventId) {
  if (!e || e->GetChildCount() == 0) return -1.0f;
  return e->GetEventDuration(eventId);
}

void Mk_GamePlaySound(uint32_t key) {
  if (SoundDef* def = key ? SoundDef_Find(key) : nullptr) Sound_Play(def, nullptr, nullptr, 1.0f, 999);
}

// A ping's effect stands on the surface, oriented by its normal.
uint32_t Mk_GameSpawnEffect(uint32_t key, const Vec3& position, const Vec3& normal) {
  Matrix3 orientation;
  Matrix3_FromDirection(&orientation, normal);
  return Fx_SpawnEffect(position, orientation, key, nullptr, kPingEffectKind, kPingEffectOwner, nullptr);
}
bool Mk_GameEffectRunning(uint32_t id) { return Fx_FindEffect(id) != nullptr; }

void Mk_PlaySound(uint32_t key) {
  if (!key) return;
  if (Mk_g_world.playSound) Mk_g_world.playSound(key);
  else Mk_GamePlaySound(key);
}

uint32_t Mk_AttribHash(const char* name) {
  const AttribSet* settings = Tagging_SettingsRecord();
  return settings ? AttribSet_GetHash(settings, NameHash_Compute(name), 0) : 0;
}

bool Mk_PlayerPosition(Vec3* out) { return Mk_g_world.playerPosition ? Mk_g_world.playerPosition(out) : Mk_GamePlayerPosition(out); }
float Mk_EventLength(MenuElement* e, uint32_t id) { return Mk_g_world.eventLength ? Mk_g_world.eventLength(e, id) : Mk_GameEventLength(e, id); }

uint32_t Mk_CountOf(HashSet* set) {
  uint32_t n = 0;
  HashSetWalk walk(set);
  while (walk.Next()) ++n;
  return n;
}

bool Mk_RegisterIn(HashSet* set, HudMarker* m) {
  if (!m || HashSet_Find(&Mk_g_all.set, m->target) || HashSet_Find(set, m->target)) return false;
  HashSet_Add(&Mk_g_all.set, m);
  HashSet_Add(set, m);
  m->registered = true;
  if (GameEntityBody* body = GameEntityBodyRegistry_Find(m->target)) body->bodyFlags |= kMarkerBodyHasMarker;
  return true;
}

}  // namespace

void HudMarker_SetWorld(const HudMarkerWorld* world) { Mk_g_world = world ? *world : HudMarkerWorld{}; }
float& HudMarker_CurrentTagDistance() { return Mk_g_currentTagDistance; }
float HudMarker_DistanceFactor(float distance) {
  const float f = distance * 0.02f;
  return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}
float HudMarker_AnimLength(float length, float speed) { return speed == 0.0f ? 0.0f : std::fabs(length / speed); }

// ---- the base

HudMarker::HudMarker(uint32_t entityId, uint32_t ownerId, float life)
    : target(entityId), owner(ownerId), lifetime(life), classHash(NameHash_Compute(kTagDefaultClass)),
      createdAt(GameClock_Time()) {
  element = InGamePage_GetCachedElement(kMarkerSlotOwn, kMarkerPageIndex, true);
  appearSound = Mk_AttribHash(kTagAttrAppearSound);
  disappearSound = Mk_AttribHash(kTagAttrDisappearSound);
}

HudMarker::~HudMarker() {
  if (!registered) return;
  HashSet_Remove(&Mk_g_all.set, this);
  if (GameEntityBody* body = GameEntityBodyRegistry_Find(target)) body->bodyFlags &= ~kMarkerBodyHasMarker;
}

uint32_t HudMarker::LabelSlot() const { return kMarkerSlotLabel; }
uint32_t HudMarker::EdgeSlot() const { return kMarkerSlotEdge; }

void HudMarker::EnterAppearing() {
  Mk_PlaySound(appearSound);
  const float len = Mk_EventLength(element, kMarkerEventAppear);
  // Without children the timer stays as it is.
  if (len >= 0.0f) {
    stateTimer = len;
    if (element) element->FireEvent(kMarkerEventAppear, false);
  }
}

void HudMarker::LeaveAppearing() {
  if (element && element->GetChildCount()) MenuElement_ResetAnimations(element, true);
}

void HudMarker::EnterDisappearing() {
  Mk_PlaySound(disappearSound);
  const float len = Mk_EventLength(element, kMarkerEventDisappear);
  lifetime = len >= 0.0f ? len : 1.0f;
  if (len >= 0.0f && element) element->FireEvent(kMarkerEventDisappear, false);
}

namespace {
// Whether a point projects into the viewport, in front of the camera.
bool Mk_ProjectsOnScreen(Vec3 p) {
  ScreenPoint_ProjectMirrored(&p);
  int32_t width = 0, height = 0;
  ScreenServices_Get().ViewportSize(&width, &height);
  return p.z > 0.0f && p.x >= 0.0f && p.y >= 0.0f && p.x <= float(width) && p.y <= float(height);
}
}  // namespace

void HudMarker::Update(float dt) {
  lifetime -= dt;
  if (!(lifetime > 0.0f)) {
    if (state != 3) requestedState = 3;
    return;
  }
  if (IsFinished()) {
    if (state != 2) requestedState = 2;
    return;
  }
  GameEntityBody* body = GameEntityBodyRegistry_Find(target);
  if (!body) {
    requestedState = 3;
    return;
  }
  // A body with a model: the marker stands at the foot of the model's box,
  // centred, and is on screen while the box is in the camera's view. A body
  // without one: its place, on screen while that projects into the frame.
  GameObject* object = static_cast<GameObject*>(body);
  if (object->GetModelInstance()) {
    Aabb box;
    object->GetBounds(&box);
    position = Vec3{0.5f * (box.minX + box.maxX), box.minY, 0.5f * (box.minZ + box.maxZ)};
    onScreen = CameraService_Get()->Camera_IsBoxInFrustum(box) ? 1 : 0;
  } else {
    position = object->GetPosition();
    onScreen = Mk_ProjectsOnScreen(position) ? 1 : 0;
  }
  Vec3 player;
  if (Mk_PlayerPosition(&player)) distance = Vec3_Length(Vec3_Sub(position, player));
}

namespace {
// Places an element's rectangle with its left edge at x and its top at y,
// keeping its size, and draws it.
float Mk_Width(const MenuElement* e) {
  const float w = e->rect[2] - e->rect[0];
  return w > 0.0f ? w : e->bounds[2] - e->bounds[0];
}
float Mk_Height(const MenuElement* e) {
  const float h = e->rect[3] - e->rect[1];
  return h > 0.0f ? h : e->bounds[3] - e->bounds[1];
}
void Mk_DrawAt(MenuElement* e, float left, float top) {
  const float w = Mk_Width(e), h = Mk_Height(e);
  e->rect[0] = left;
  e->rect[1] = top;
  e->rect[2] = left + w;
  e->rect[3] = top + h;
  e->Draw(0xFFFFFFFFu, 0, nullptr);
}

// An edge arrow (an image) on the border of the screen frame (slot 55, or
// the viewport without one), turned towards the projected point (x, y).
void Mk_DrawEdge(MenuElement* edge, float x, float y, int32_t width, int32_t height) {
  if (!edge || edge->typeId != kMarkerImageType) return;
  float frame[4] = {0.0f, 0.0f, float(width), float(height)};
  if (MenuElement* f = InGamePage_GetCachedElement(kMarkerSlotFrame, kMarkerPageIndex, true))
    for (int i = 0; i < 4; ++i) frame[i] = f->rect[i];
  const HudMarkerEdge e = HudMarker_PlaceEdge(frame, Mk_Width(edge), Mk_Height(edge), x, y);
  static_cast<MenuImage*>(edge)->angle = e.rotation;
  Mk_DrawAt(edge, e.left, e.top);
}
}  // namespace

void HudMarker::Draw() {
  Mk_g_currentTagDistance = HudMarker_DistanceFactor(distance);
  Vec3 player;
  if (!Tagging_Manager() || !Mk_PlayerPosition(&player)) return;
  // The update said whether the target is on screen; the projection gives
  // the pixels of the mark, or off screen (behind the camera too,
  // mirrored) those the edge arrow points to. A point behind the camera has
  // no place on screen however the target's box lies.
  Vec3 p = position;
  ScreenPoint_ProjectMirrored(&p);
  int32_t width = 0, height = 0;
  ScreenServices_Get().ViewportSize(&width, &height);
  if (!(p.z > 0.0f)) onScreen = 0;
  screenX = p.x;
  screenY = p.y;
  if (onScreen) {
    if (element) Mk_DrawAt(element, p.x - 0.5f * Mk_Width(element), p.y - Mk_Height(element));
    return;
  }
  // Off screen: the edge arrow on the border of the frame, towards the target.
  Mk_DrawEdge(InGamePage_GetCachedElement(EdgeSlot(), kMarkerPageIndex, true), p.x, p.y, width, height);
}

void HudMarker::DrawAppearing() {
  Draw();
  if (!onScreen) return;
  if (MenuElement* label = InGamePage_GetCachedElement(LabelSlot(), kMarkerPageIndex, true))
    Mk_DrawAt(label, screenX - 0.5f * Mk_Width(label), screenY - Mk_Height(label));
}

HudMarkerEdge HudMarker_PlaceEdge(const float frame[4], float ew, float eh, float x, float y) {
  const float halfW = 0.5f * (frame[2] - frame[0]), halfH = 0.5f * (frame[3] - frame[1]);
  const float cx = frame[0] + halfW, cy = frame[1] + halfH;
  float dx = x - cx, dy = y - cy;
  ScreenVector_ClampToBorder(&dx, &dy, Vec2_AngleTo(0.0f, -1.0f, dx, dy));
  dx = std::fmax(0.5f * ew - halfW, std::fmin(halfW - 0.5f * ew, dx));
  dy = std::fmax(0.5f * eh - halfH, std::fmin(halfH - 0.5f * eh, dy));
  HudMarkerEdge out;
  out.rotation = -Vec2_AngleTo(-0.5f * cx, -1.0f, dx, dy);
  out.left = dx + cx - 0.5f * ew;
  out.top = dy + cy - 0.5f * eh;
  return out;
}

void HudMarker_ApplyState(HudMarker* m) {
  if (m->requestedState == m->state) return;
  if (m->state == 0) m->LeaveAppearing();
  const int32_t next = m->requestedState;
  if (next == 0) m->EnterAppearing();
  else if (next == 2) m->EnterDisappearing();
  m->state = next;
}

void HudMarker_Step(HudMarker* m, float dt) {
  HudMarker_ApplyState(m);
  switch (m->state) {
    case 0:
      m->Update(dt);
      m->stateTimer -= dt;
      if (!(m->stateTimer > 0.0f) && m->requestedState == 0) m->requestedState = 1;
      break;
    case 1: case 2: m->Update(dt); break;
    default: break;
  }
}

void HudMarker_DrawState(HudMarker* m) {
  if (m->state == 0) m->DrawAppearing();
  else if (m->state == 1 || m->state == 2) m->Draw();
}

// ---- characters

CharacterTagMarker::CharacterTagMarker(uint32_t entityId, uint32_t ownerId, float life)
    : HudMarker(entityId, ownerId, life) {
  if (const Character* c = CharacterRegistry_Find(entityId)) {
    const AttribSet* set =
        Blueprint_FindProperty(c->blueprintKey ? c->blueprintKey : kCharacterBlueprintCategory, c->blueprintEntry);
    if (set) classHash = AttribSet_GetHash(set, NameHash_Compute(kTagAttrTargetClass), classHash);
  }
}

CharacterTagMarker::~CharacterTagMarker() {
  if (registered) HashSet_Remove(&Mk_g_characters.set, this);
}

bool CharacterTagMarker::IsFinished() {
  if (state == 2) return true;
  Actor* a = ActorRegistry_Find(target);
  if (!a) return false;
  return a->health <= 0.0f || Actor_IsDead(a);
}

void CharacterTagMarker::Draw() {
  if (!IsFinished())
    if (Actor* a = ActorRegistry_Find(target)) Actor_GetTagMarkerPoint(a, &position);
  HudMarker::Draw();
}

namespace {
const char16_t* Mk_MenuText(uint32_t key) { return key ? TextTable_Find(kTagTextTable, key) : nullptr; }

// A "menu" text used as a format with its key as the argument (texts
// without a conversion print as they are); nothing when it is missing.
void Mk_PrintKeyed(uint32_t key) {
  if (const char16_t* text = Mk_MenuText(key)) Console_Printf(text, key);
}

// The awareness row: one fixed text for each alert state 0 to 3.
void Mk_PrintAwareness(int32_t alert) {
  if (alert >= 0 && alert <= 3) Mk_PrintKeyed(NameHash_Compute(kTagAlertTexts[alert]));
}

void Mk_PrintDistance(float distance) {
  if (const char16_t* text = Mk_MenuText(NameHash_Compute(kTagDistanceText)))
    Console_Printf(text, double(std::pow(distance, kTagDistanceExponent)));
}
}  // namespace

void CharacterTagMarker::PrintInfoRow(int32_t row) {
  Actor* a = ActorRegistry_Find(target);
  if (state >= 2 || !a) return;
  switch (row) {
    case 0: {
      // The class record of the tagging blueprint names the class's text.
      const AttribSet* record = Blueprint_FindProperty(NameHash_Compute(kTagSettingsBlueprint), classHash);
      const uint32_t key = record ? AttribSet_GetHash(record, NameHash_Compute(kTagAttrClassText), 0) : 0;
      if (Mk_MenuText(key)) Mk_PrintKeyed(key);
      else Console_PrintfNarrow(" ");
      break;
    }
    case 1: {
      WeaponHolder* holder = nullptr;
      const uint32_t id = Actor_GetWeaponItemOf(a, &holder);
      WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
      if (const char16_t* name = item ? WeaponItem_GetDisplayName(item) : nullptr) Console_Printf(name);
      break;
    }
    case 2:
      // The body keeps no row code of its own: the row's text is missing.
      Console_PrintfNarrow("");
      break;
    case 3: Mk_PrintAwareness(Actor_GetAlertState(a)); break;
    case 4: Mk_PrintDistance(distance); break;
    default: break;
  }
}

// ---- vehicles

VehicleTagMarker::VehicleTagMarker(uint32_t id, uint32_t ownerId, float life, uint16_t vehicleClass)
    : HudMarker(id, ownerId, life) {
  element = InGamePage_GetCachedElement(kMarkerSlotVehicle, kMarkerPageIndex, true);
  if (vehicleClass == kTagClassTruck || vehicleClass == kTagClassCar) rows = {0, 1, 5};
  else if (vehicleClass == kTagClassTank || vehicleClass == kTagClassArmouredCar) rows = {0, 1, 2, 3, 4, 5};
}

VehicleTagMarker::~VehicleTagMarker() {
  if (registered) HashSet_Remove(&Mk_g_vehicles.set, this);
}

uint32_t VehicleTagMarker::LabelSlot() const { return kMarkerSlotVehicleLabel; }
uint32_t VehicleTagMarker::EdgeSlot() const { return kMarkerSlotVehicleEdge; }

bool VehicleTagMarker::IsFinished() {
  GameEntityBody* body = GameEntityBodyRegistry_Find(target);
  return !body || (body->bodyFlags & kBodyFlagDead) != 0;
}

namespace {
// The alert state of a vehicle's crew: its most alert living member, the
// riders on its seats and a tank's commander (-1: no one aboard).
int32_t Mk_CrewAlertState(uint32_t vehicleId) {
  Vehicle* v = Vehicle_Find(vehicleId);
  if (!v) return -1;
  int32_t alert = -1;
  auto consider = [&alert](EntityGuid id) {
    if (id == kEntityGuidNone) return;
    Actor* a = ActorRegistry_Find(id);
    if (!a || a->health <= 0.0f || Actor_IsDead(a)) return;
    const int32_t s = Actor_GetAlertState(a);
    if (s > alert) alert = s;
  };
  for (uint32_t i = 0; i < kVehicleSeatCount; ++i)
    if (!v->seatReleased[i]) consider(v->occupants[i]);
  if (v->classId == kVehicleClassTank) consider(static_cast<const Tank*>(v)->commanderId);
  return alert;
}
}  // namespace

void VehicleTagMarker::PrintInfoRow(int32_t index) {
  if (index < 0 || size_t(index) >= rows.size() || state >= 2 || !GameEntityBodyRegistry_Find(target)) return;
  // The vehicle's definition (its name, count and weapons) is not reached
  // from the HUD: those rows print nothing.
  switch (rows[size_t(index)]) {
    case 4: Mk_PrintAwareness(Mk_CrewAlertState(target)); break;
    case 5: Mk_PrintDistance(distance); break;
    default: break;
  }
}

// ---- pings

PingMarker::PingMarker(uint32_t kind, const Vec3& at, const Vec3& n) : HudMarker(kind, kMarkerNoPlayer, 0.0f) {
  position = at;
  // A zero normal has no direction to orient the effect by: up is used.
  normal = Vec3_LengthSq(n) > 0.0f ? n : Vec3{0, 1, 0};
  element = InGamePage_GetCachedElement(kMarkerSlotPingEdge, kMarkerPageIndex, true);
  if (const uint32_t key = Mk_AttribHash(kind == kPingKindLocal ? kTagAttrPingEffect : kTagAttrRemotePingEffect))
    effectId = Mk_g_world.spawnEffect ? Mk_g_world.spawnEffect(key, position, normal)
                                      : Mk_GameSpawnEffect(key, position, normal);
}

PingMarker::~PingMarker() {
  if (registered) HashSet_Remove(&Mk_g_pings.set, this);
  // The smoke stops at once and goes (an effect that has ended by itself is
  // gone already).
  if (effectId && !Mk_g_world.spawnEffect && Mk_GameEffectRunning(effectId)) {
    Fx_QueueFinish(effectId, true);
    Fx_QueueRemove(&effectId);
  }
}

uint32_t PingMarker::EdgeSlot() const { return kMarkerSlotPingEdge; }

// A ping shows its smoke while its spot is on screen; only off screen does
// its own image (the ping's arrow) stand on the frame's border, pointing
// towards the spot.
void PingMarker::Draw() {
  Vec3 player;
  if (!Tagging_Manager() || !Mk_PlayerPosition(&player)) return;
  Vec3 p = position;
  ScreenPoint_ProjectMirrored(&p);
  int32_t width = 0, height = 0;
  ScreenServices_Get().ViewportSize(&width, &height);
  if (!(p.z > 0.0f)) onScreen = 0;
  screenX = p.x;
  screenY = p.y;
  if (!onScreen) Mk_DrawEdge(element, p.x, p.y, width, height);
}

void PingMarker::Update(float) {
  if (effectId && !(Mk_g_world.effectRunning ? Mk_g_world.effectRunning(effectId) : Mk_GameEffectRunning(effectId)))
    effectAlive = false;
  if (!effectAlive) requestedState = 3;
  onScreen = Mk_ProjectsOnScreen(position) ? 1 : 0;
  Vec3 player;
  if (Mk_PlayerPosition(&player)) distance = Vec3_Length(Vec3_Sub(position, player));
}

// ---- registries

bool HudMarker_Register(HudMarker* m) { return Mk_RegisterIn(&Mk_g_all.set, m); }
bool CharacterTagMarker_Register(HudMarker* m) { return Mk_RegisterIn(&Mk_g_characters.set, m); }
bool VehicleTagMarker_Register(HudMarker* m) { return Mk_RegisterIn(&Mk_g_vehicles.set, m); }
bool PingMarker_Register(HudMarker* m) { return Mk_RegisterIn(&Mk_g_pings.set, m); }

HudMarker* MarkerRegistry_Find(uint32_t id) { return static_cast<HudMarker*>(HashSet_Find(&Mk_g_all.set, id)); }
HudMarker* PingMarkerRegistry_Find(uint32_t kind) { return static_cast<HudMarker*>(HashSet_Find(&Mk_g_pings.set, kind)); }
uint32_t HudMarkerRegistry_Count() { return Mk_CountOf(&Mk_g_all.set); }
uint32_t CharacterTagRegistry_Count() { return Mk_CountOf(&Mk_g_characters.set); }

std::vector<HudMarker*> HudMarkerRegistry_List() {
  std::vector<HudMarker*> out;
  HashSetWalk walk(&Mk_g_all.set);
  while (void* item = walk.Next()) out.push_back(static_cast<HudMarker*>(item));
  return out;
}

void HudMarkerRegistry_Walk(void (*fn)(HudMarker*, void*), void* context) {
  HashSetWalk walk(&Mk_g_all.set);
  while (void* item = walk.Next()) fn(static_cast<HudMarker*>(item), context);
}
