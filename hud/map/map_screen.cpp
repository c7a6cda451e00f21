/*
 * Holds one map object with a movable view inside the level's bounds and places icons on it by
 * world position. MapScreen_CreateLoadingMap replaces the old map, loads the bounds and collects
 * tagged, objective and player icons into three lists. The console commands zoom and pan the view,
 * and MapScreen_Render turns view and lists into texture coordinates, positions and angles on the
 * page's cached elements. Render does not collect the lists again; flag icons are the exception
 * and are worked out on each render. The functions that use the global map do nothing without one.
 */
#include "hud/map/map_screen.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/console_registry.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "entity/volumes/volume.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_header.h"
#include "gui/elements/menu_image.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "hud/core/hud_object.h"
#include "hud/markers/hud_marker.h"
#include "hud/markers/marker_data.h"
#include "hud/pages/in_game_pages.h"
#include "resources/blueprint.h"
#include "resources/textures/texture_streaming.h"

namespace {

constexpr uint32_t kHudKind = 0x000194F7u;  // "hud"
constexpr uint32_t kLevelSettings = 0x85253153u;
constexpr uint32_t kImageType = 1001;
constexpr uint32_t kCustomType = 1007;
// Indexes bounds and view, which are in world units: left and right are x, top and bottom are z,
// and top is the larger z.
enum { kLeft, kTop, kRight, kBottom };

MapScreen* g_map = nullptr;

void FreeLists(MapScreen* map) {
  Array_Free(map->tagged);
  Array_Free(map->objectives);
  Array_Free(map->players);
}

// The type check has to come before the callers' static_cast to MenuImage; a slot holding another
// type counts as missing.
MenuElement* Element(const MapScreen* map, uint32_t slot, uint32_t type) {
  MenuElement* e = InGamePage_GetCachedElement(slot, map->pageIndex, true);
  return e && e->typeId == type ? e : nullptr;
}

// The icon's kind doubles as the slot number of its page element. If the container, the map
// picture or that element is missing, the icon is skipped.
void DrawIcon(const MapScreen* map, const HudIcon& icon) {
  MenuElement* container = Element(map, 0, kCustomType);
  auto* picture = static_cast<MenuImage*>(Element(map, map->mapSlot, kImageType));
  auto* element = static_cast<MenuImage*>(Element(map, icon.kind, kImageType));
  if (!container || !picture || !element) return;
  const float w = element->rect[2] - element->rect[0], h = element->rect[3] - element->rect[1];
  float at[2];
  if (!MapScreen_PlaceIcon(map, container->rect, picture->angle, icon.x, icon.z, w, h, at)) return;
  element->MoveTo(at[0], at[1]);
  element->angle = MapScreen_IconRotation(icon.directionX, icon.directionZ);
  // Kinds 82 to 85, the flags, keep the colour their element already has. For the others the
  // lowest byte goes to colour[3] and the highest to colour[0]: 0x80FF0040 gives about 0.5, 1, 0
  // and 0.25.
  if (icon.kind < 82 || icon.kind > 85)
    for (int i = 0; i < 4; ++i) element->colour[3 - i] = float((icon.colour >> (8 * i)) & 0xFF) / 255.0f;
}

// Makes a command answer true without moving anything, either for a help request or while there is
// no map. The commands also answer true when the move itself is undone, because the comma drops
// its result.
bool Refused(bool help) { return help || !g_map; }
bool ZoomIn(bool help) { return Refused(help) || (MapScreen_Move(g_map, kMapZoomIn), true); }
bool ZoomOut(bool help) { return Refused(help) || (MapScreen_Move(g_map, kMapZoomOut), true); }
bool PanUp(bool help) { return Refused(help) || (MapScreen_Move(g_map, kMapPanUp), true); }
bool PanDown(bool help) { return Refused(help) || (MapScreen_Move(g_map, kMapPanDown), true); }
bool PanLeft(bool help) { return Refused(help) || (MapScreen_Move(g_map, kMapPanLeft), true); }
bool PanRight(bool help) { return Refused(help) || (MapScreen_Move(g_map, kMapPanRight), true); }

}  // namespace

bool HudIconArray_Reserve(HudIconArray& icons, uint32_t n) { return Array_Reserve(icons, n); }
bool HudIconArray_Reserve(Array<MapIconRecord>& icons, uint32_t n) { return Array_Reserve(icons, n); }
// Never grows the array: an icon past the capacity is dropped silently, so callers reserve an
// upper bound first.
void HudIconArray_Append(HudIconArray& icons, const HudIcon& icon) {
  if (icons.count < icons.capacity) icons.items[icons.count++] = icon;
}

MapScreen* MapScreen_Get() { return g_map; }
bool MapScreen_Exists() { return g_map != nullptr; }

// If the allocation fails the global pointer is left null, as after MapScreen_Destroy, and the old
// map is gone too.
bool MapScreen_CreateLoadingMap() {
  MapScreen_Destroy();
  g_map = new (std::nothrow) MapScreen;
  if (!g_map) return false;
  g_map->mapPicture = Level_MapHash();
  MapScreen_LoadBounds(g_map);
  MapScreen_AddObjectiveIcons(g_map);
  MapScreen_AddTaggedIcons(g_map);
  MapScreen_AddPlayerIcons(g_map);
  return true;
}

void MapScreen_SetDisplayMode(uint32_t mode) {
  if (g_map) g_map->displayMode = mode;
}

void MapScreen_Destroy() {
  if (!g_map) return;
  FreeLists(g_map);
  delete g_map;
  g_map = nullptr;
}

// A level header that has a map wins over the level's settings blueprint. If neither gives one,
// bounds and steps stay zero, and MapScreen_Render then draws nothing.
void MapScreen_LoadBounds(MapScreen* map) {
  const uint32_t level = Level_CurrentId();
  float b[4] = {};
  float zoom = 0, pan = 0;
  bool first = true;
  if (const LevelHeaderEntry* e = LevelHeaders_Find(level); e && e->hasMap) {
    for (int i = 0; i < 4; ++i) b[i] = e->mapBounds[i];
    zoom = e->mapZoomStep;
    pan = e->mapPanStep;
    first = e->mapFirstElement;
  } else if (const AttribSet* settings = Blueprint_FindProperty(kLevelSettings, level)) {
    const uint32_t mapKey = AttribSet_GetHash(settings, NameHash_Compute("Map"), 0);
    if (const AttribSet* m = mapKey ? Blueprint_FindProperty(kHudKind, mapKey) : nullptr) {
      b[kLeft] = AttribSet_GetFloat(m, 0xADD6100Au, 0.0f);
      b[kTop] = AttribSet_GetFloat(m, 0xADD6100Bu, 0.0f);
      b[kRight] = AttribSet_GetFloat(m, 0x817A50BFu, 0.0f);
      b[kBottom] = AttribSet_GetFloat(m, 0x817A50C0u, 0.0f);
      zoom = pan = AttribSet_GetFloat(m, 0x62C403C5u, 10.0f);
      first = AttribSet_GetBool(m, 0xA1307D6Au, true);
    }
  }
  // The view starts equal to the bounds, so the whole map shows until the first zoom.
  for (int i = 0; i < 4; ++i) map->bounds[i] = map->view[i] = b[i];
  map->zoomStep = zoom;
  map->panStep = pan;
  map->firstMapElement = first ? 1 : 0;
  // The picture sits in slot 1 or slot 2 of the page; DrawIcon and MapScreen_Render both look it
  // up through mapSlot.
  map->mapSlot = first ? 1 : 2;
}

void MapScreen_AddObjectiveIcons(MapScreen* map) {
  // Counts an upper bound before filtering, so no append below can run out of room: objectives
  // with 0, 2 and 3 markers reserve 1 + 2 + 3 = 6.
  uint32_t targets = 0;
  for (uint32_t i = 0; i < ObjectiveList_Count(); ++i)
    if (ObjectiveRuntime* o = ObjectiveList_At(i)) targets += o->markers.count ? o->markers.count : 1;
  Array_Free(map->objectives);
  if (!HudIconArray_Reserve(map->objectives, targets)) return;
  // Ready objectives with both display flags; a single-target objective's
  // area markers are alternatives, and only the one its update selected
  // shows (kind 7).
  for (uint32_t i = 0; i < ObjectiveList_Count(); ++i) {
    ObjectiveRuntime* o = ObjectiveList_At(i);
    if (!o || o->state != 1 || o->hidden || !o->flagA || !o->flagB) continue;
    for (uint32_t k = 0; k < o->markers.count; ++k) {
      const EntityGuid id = EntityGuid(o->markers[k]);
      const ObjectiveMarkerRuntime* marker = ObjectiveMarkerRuntime_FindByGuid(id);
      if (!marker) continue;
      uint32_t kind = 6;
      // Only markers whose volume has shapes count as areas. A single-target objective's other
      // markers skip the target test and show as kind 6.
      if (ObjectiveRuntime_IsSingleTarget(o) && marker->volume && marker->volume->shapeCount != 0) {
        if (id != ObjectiveRuntime_CurrentTarget(o)) continue;
        kind = 7;
      }
      const Vec3& p = marker->position;
      HudIcon icon;
      icon.entityId = uint32_t(id);
      icon.x = p.x;
      icon.z = p.z;
      icon.directionX = icon.directionZ = 0.0f;
      icon.kind = kind;
      HudIconArray_Append(map->objectives, icon);
    }
  }
}

// The tagged characters and vehicles come from the world markers (pings
// have no icon): characters first, then vehicles, each where its body is
// and facing as it faces. The data names no special class yet, so every
// icon is kind 3.
void MapScreen_AddTaggedIcons(MapScreen* map) {
  Array_Free(map->tagged);
  const std::vector<HudMarker*> markers = HudMarkerRegistry_List();
  if (!HudIconArray_Reserve(map->tagged, uint32_t(markers.size()))) return;
  // Two passes over the same markers put the characters first. A marker matches in one pass at
  // most, so the marker count is room enough.
  for (bool vehicles : {false, true}) {
    for (HudMarker* m : markers) {
      // For a ping, target holds a ping kind and not the id of a body, so it must be sorted out
      // before the lookup.
      if (m->target == kPingKindLocal || m->target == kPingKindRemote) continue;
      GameEntityBody* body = GameEntityBodyRegistry_Find(m->target);
      const bool character = body && body->classId == kTagClassCharacter;
      const bool vehicle = body && (body->classId == kTagClassTruck || body->classId == kTagClassTank ||
                                    body->classId == kTagClassCar || body->classId == kTagClassArmouredCar);
      if ((!character && !vehicle) || vehicle != vehicles) continue;
      GameObject* object = body;
      const Vec3& p = object->GetPosition();
      const Matrix3& o = object->GetOrientation();
      HudIcon icon;
      icon.entityId = m->target;
      icon.x = p.x;
      icon.z = p.z;
      // The x and z of the orientation's third column serve as the facing; height plays no part on
      // the map.
      icon.directionX = o.m[0][2];
      icon.directionZ = o.m[2][2];
      icon.kind = 3;
      HudIconArray_Append(map->tagged, icon);
    }
  }
}

// The kind is written even when the answer is false. Outside adversarial games everyone shows; in
// a team game sameTeam decides, otherwise only the player controlled here passes.
bool MapScreen_PlayerIconKind(bool adversarial, bool teamGame, bool sameTeam, bool playerControlled,
                              uint32_t* kind) {
  *kind = playerControlled ? 4u : 5u;
  if (!adversarial) return true;
  return teamGame ? sameTeam : playerControlled;
}

// Every player whose body lives: this machine's own body (the only one it
// controls) as kind 4, the others as kind 5. An adversarial team game
// shows the own team only; any other adversarial game the own body only.
void MapScreen_AddPlayerIcons(MapScreen* map) {
  Array_Free(map->players);
  HudObject* hud = Hud_Current();
  Actor* local = hud ? hud->actor : nullptr;
  const PlayerInfo* localInfo = local ? PlayerInfo_FindById(local->playerId) : nullptr;
  if (!local || !localInfo) return;
  // Counts records and not living bodies, which makes it an upper bound in multiplayer; single
  // player reserves one place.
  uint32_t players = 0;
  if (GameType_IsSinglePlayer()) {
    players = 1;
  } else {
    EntitySetListWalk count(PlayerInfo_RecordSet(), true);
    while (count.Next()) ++players;
  }
  if (!HudIconArray_Reserve(map->players, players)) return;
  const bool adversarial = !GameType_IsSinglePlayer() && GameType_IsAdversarial();
  const bool teamGame = GameType_IsTeamGame(kGameTypeCampaign);
  const uint32_t localTeam = localInfo->record ? localInfo->record->team : kPlayerTeamNone;
  EntitySetListWalk walk(PlayerInfo_RecordSet(), true);
  while (void* member = walk.Next()) {
    // The walk hands out void pointers. Going through RuntimeObject first lets the second cast
    // adjust for where that base lies inside PlayerInfo.
    const PlayerInfo* info = static_cast<const PlayerInfo*>(static_cast<RuntimeObject*>(member));
    Actor* body = ActorRegistry_Find(EntityGuid(info->playerId));
    if (!body) continue;
    const bool sameTeam = info->record && info->record->team == localTeam;
    HudIcon icon;
    if (!MapScreen_PlayerIconKind(adversarial, teamGame, sameTeam, Actor_IsPlayerControlled(body), &icon.kind))
      continue;
    const Vec3& p = body->GetPosition();
    const Matrix3& m = body->GetOrientation();
    icon.entityId = body->guid;
    icon.x = p.x;
    icon.z = p.z;
    icon.directionX = m.m[0][2];
    icon.directionZ = m.m[2][2];
    HudIconArray_Append(map->players, icon);
  }
}

// Replaces the objective list with the given positions, each x, y, z, of which y is ignored. The
// shown flag and number are set even if the reserve fails, and the list is then empty.
void MapScreen_ShowObjective(uint32_t number, const float (*positions)[3], uint32_t count) {
  if (!g_map) return;
  g_map->objectiveShown = true;
  g_map->objectiveNumber = number;
  Array_Free(g_map->objectives);
  if (!HudIconArray_Reserve(g_map->objectives, count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    HudIcon icon;
    icon.x = positions[i][0];
    icon.z = positions[i][2];
    icon.directionX = icon.directionZ = 0.0f;
    icon.kind = 6;
    HudIconArray_Append(g_map->objectives, icon);
  }
}

// Replaces the player list, so icons gathered by MapScreen_AddPlayerIcons are gone afterwards. A
// record with a nonzero flag becomes kind 5, otherwise kind 4.
void MapScreen_ShowIcons(const MapIconRecord* records, uint32_t count) {
  if (!g_map) return;
  Array_Free(g_map->players);
  if (!HudIconArray_Reserve(g_map->players, count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    HudIcon icon;
    icon.x = records[i].position[0];
    icon.z = records[i].position[2];
    icon.directionX = records[i].direction[0];
    icon.directionZ = records[i].direction[2];
    icon.kind = records[i].flag != 0 ? 5 : 4;
    HudIconArray_Append(g_map->players, icon);
  }
}

// Answers whether the view changed as asked; a refused move puts back all four edges from the copy
// taken first.
bool MapScreen_Move(MapScreen* map, MapScreenMove move) {
  float* v = map->view;
  const float* b = map->bounds;
  const float z = map->zoomStep, p = map->panStep;
  const float before[4] = {v[0], v[1], v[2], v[3]};
  switch (move) {
    case kMapZoomIn:
    case kMapZoomOut: {
      // Each edge moves by the same step: with step 10, a view of left 0, top 100, right 100,
      // bottom 0 zooms in to 10, 90, 90, 10. Zooming out may pass the bounds, which
      // MapScreen_ClampView then corrects.
      const float s = move == kMapZoomIn ? z : -z;
      v[kLeft] += s, v[kTop] -= s, v[kRight] -= s, v[kBottom] += s;
      // A view with no width or height left would turn inside out.
      if (v[kRight] - v[kLeft] <= 0.0f || v[kTop] - v[kBottom] <= 0.0f) {
        std::memcpy(v, before, sizeof(before));
        return false;
      }
      MapScreen_ClampView(map);
      return true;
    }
    case kMapPanUp: v[kTop] += p, v[kBottom] += p; break;
    case kMapPanDown: v[kTop] -= p, v[kBottom] -= p; break;
    case kMapPanLeft: v[kLeft] -= p, v[kRight] -= p; break;
    case kMapPanRight: v[kLeft] += p, v[kRight] += p; break;
  }
  // Tests just the edge that leads the movement. A pan that would cross the bound is undone whole,
  // not shortened: a right edge at 95 with step 10 and bound 100 stays at 95.
  const bool undo = (move == kMapPanUp && v[kTop] > b[kTop]) || (move == kMapPanDown && v[kBottom] < b[kBottom]) ||
                    (move == kMapPanLeft && v[kLeft] < b[kLeft]) || (move == kMapPanRight && v[kRight] > b[kRight]);
  if (undo) std::memcpy(v, before, sizeof(before));
  return !undo;
}

// Cuts the view to the bounds, then slides it back inside so that it keeps its size where one side
// was cut. Heights are bottom minus top and so negative, as are both ratios.
void MapScreen_ClampView(MapScreen* map) {
  float* v = map->view;
  const float* b = map->bounds;
  const float W = v[kRight] - v[kLeft], H = v[kBottom] - v[kTop];
  if (v[kLeft] < b[kLeft]) v[kLeft] = b[kLeft];
  if (v[kRight] > b[kRight]) v[kRight] = b[kRight];
  if (v[kTop] > b[kTop]) v[kTop] = b[kTop];
  if (v[kBottom] < b[kBottom]) v[kBottom] = b[kBottom];
  const float w = v[kRight] - v[kLeft];
  // Both widths are divisors below, so a view without width stops here.
  if (W == 0.0f || w == 0.0f) return;
  const float ratio = H / W, clamped = (v[kBottom] - v[kTop]) / w;
  // The height lost more than the width. With bounds 0 to 100, a view of 20, 105, 80, 45 has its
  // top cut to 100, and the bottom becomes 100 - 60 = 40, so it is 60 high again.
  if (ratio < clamped) {
    if (v[kTop] != b[kTop]) v[kTop] = b[kBottom] - H;
    else v[kBottom] = b[kTop] + H;
  } else if (ratio > clamped) {
    if (v[kLeft] != b[kLeft]) v[kLeft] = b[kRight] - W;
    else v[kRight] = b[kLeft] + W;
  }
}

// Icons exactly on an edge count as inside. The z test runs from bottom up to top because top is
// the larger value.
bool MapScreen_InView(const MapScreen* map, float x, float z) {
  const float* v = map->view;
  return x >= v[kLeft] && x <= v[kRight] && z <= v[kTop] && z >= v[kBottom];
}

// Scales the world point into container c, turns it about the container's centre by a, and returns
// the icon's top left corner. With view 0, 100, 100, 0, a 200 by 200 container at the origin, no
// angle and a 20 by 20 icon, the point (75, 75) gives (140, 40). An empty view answers false and
// leaves out unwritten.
bool MapScreen_PlaceIcon(const MapScreen* map, const float c[4], float a, float x, float z, float w, float h,
                         float out[2]) {
  const float* v = map->view;
  if (v[kRight] == v[kLeft] || v[kBottom] == v[kTop]) return false;
  const float cx = (c[0] + c[2]) * 0.5f, cy = (c[1] + c[3]) * 0.5f;
  // e and f are offsets from the centre, because the rotation below must turn about the centre and
  // not about the container's corner.
  const float e = (x - v[kLeft]) / (v[kRight] - v[kLeft]) * (c[2] - c[0]) + c[0] - cx;
  const float f = (z - v[kTop]) / (v[kBottom] - v[kTop]) * (c[3] - c[1]) + c[1] - cy;
  out[0] = std::cos(a) * e - std::sin(a) * f + cx - w * 0.5f;
  out[1] = cy + std::sin(a) * e + std::cos(a) * f - h * 0.5f;
  return true;
}

// Angle from the +z axis, positive towards +x: (0, 1) gives 0 and (1, 0) gives pi/2. A zero vector
// skips the division.
float MapScreen_IconRotation(float dx, float dz) {
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len != 0.0f) dx /= len, dz /= len;
  // Rounding can leave dz slightly beyond 1 or -1, where acos would return NaN.
  if (dz > 1.0f) dz = 1.0f;
  if (dz < -1.0f) dz = -1.0f;
  const float r = std::acos(dz);
  return dx <= 0.0f ? -r : r;
}

// Bits 6 to 8 hold the team, and bit 4 is set for a flag at its base. Kinds 82 and 83 are the own
// and another team's flag there, 84 and 85 the same away from it. State 0x50 with local team 1
// gives 82; 0x40 with local team 2 gives 82 + 1 + 2 = 85.
uint32_t MapScreen_FlagIconKind(uint32_t flagState, uint32_t localTeam) {
  const uint32_t team = (flagState >> 6) & 7u;
  return 82u + (team != localTeam ? 1u : 0u) + ((flagState & 0x10u) == 0 ? 2u : 0u);
}

// The flag games' flags, drawn as they stand and not kept: each flag by its
// team and whether it is at its base; while fewer flags lie about than the
// game has teams, the players who carry one. Icons outside the view are
// left out as those of the lists are.
void MapScreen_DrawFlagIcons(const MapScreen* map) {
  HudObject* hud = Hud_Current();
  Actor* local = hud ? hud->actor : nullptr;
  const PlayerInfo* localInfo = local ? PlayerInfo_FindById(local->playerId) : nullptr;
  if (!localInfo) return;
  const uint32_t localTeam = localInfo->record ? localInfo->record->team : kPlayerTeamNone;
  constexpr uint32_t kMaxFlags = 64;
  CorvanePickupObjectBody* bodies[kMaxFlags];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, kMaxFlags);
  uint32_t drawn = 0;
  for (uint32_t i = 0; i < n; ++i) {
    CorvanePickupObjectBody* flag = bodies[i];
    if (flag->kind != kPickupKindFlag) continue;
    const Vec3& p = flag->GetPosition();
    HudIcon icon;
    icon.entityId = uint32_t(flag->guid);
    icon.x = p.x;
    icon.z = p.z;
    // Direction (0, 1) makes MapScreen_IconRotation return a zero angle, so the flag is drawn
    // unturned.
    icon.directionX = 0.0f;
    icon.directionZ = 1.0f;
    icon.kind = MapScreen_FlagIconKind(flag->bodyPickupFlags, localTeam);
    // Counted before the view test: a flag outside the view still lies in the world and must not
    // be taken for a carried one.
    ++drawn;
    if (MapScreen_InView(map, icon.x, icon.z)) DrawIcon(map, icon);
  }
  const uint32_t teams = GameType_IsTeamGame(GameType_Current()) ? 2u : 1u;
  if (drawn >= teams) return;
  EntitySetListWalk walk(PlayerInfo_RecordSet(), true);
  while (void* member = walk.Next()) {
    const PlayerInfo* info = static_cast<const PlayerInfo*>(static_cast<RuntimeObject*>(member));
    Actor* carrier = ActorRegistry_Find(EntityGuid(info->playerId));
    if (!carrier || !carrier->carriesFlag) continue;
    const Vec3& p = carrier->GetPosition();
    HudIcon icon;
    icon.entityId = uint32_t(carrier->guid);
    icon.x = p.x;
    icon.z = p.z;
    icon.directionX = 0.0f;
    icon.directionZ = 1.0f;
    const bool ownTeam = info->record && info->record->team == localTeam;
    // Matches MapScreen_FlagIconKind: a carrier of the own team shows as 85, another team's flag
    // away from base, and any other carrier as 84.
    icon.kind = ownTeam ? 85u : 84u;
    if (MapScreen_InView(map, icon.x, icon.z)) DrawIcon(map, icon);
  }
}

void MapScreen_Render() {
  MapScreen* map = g_map;
  if (!map) return;
  const float* b = map->bounds;
  // A map whose bounds have no width or height has nothing to show.
  if (b[kRight] == b[kLeft] || b[kBottom] == b[kTop]) return;
  if (auto* picture = static_cast<MenuImage*>(Element(map, map->mapSlot, kImageType))) {
    const float* v = map->view;
    const float bw = b[kRight] - b[kLeft], bh = b[kBottom] - b[kTop];
    // The view as fractions of the bounds gives the part of the texture to show. For bounds 0,
    // 100, 100, 0 and view 10, 90, 90, 10 this is 0.1, 0.1, 0.9, 0.9; bh is negative, so the
    // values still grow from top to bottom.
    map->picture[0] = (v[kLeft] - b[kLeft]) / bw;
    map->picture[1] = (v[kTop] - b[kTop]) / bh;
    map->picture[2] = (v[kRight] - b[kLeft]) / bw;
    map->picture[3] = (v[kBottom] - b[kTop]) / bh;
    for (int i = 0; i < 4; ++i) picture->uvRect[i] = map->picture[i];
    // The slot is looked up on each render and not kept with the map.
    picture->textureSlot = TextureStreaming_FindSlot(map->mapPicture);
  }
  const HudIconArray* lists[3] = {&map->tagged, &map->objectives, &map->players};
  for (const HudIconArray* list : lists)
    for (const HudIcon& icon : *list)
      if (MapScreen_InView(map, icon.x, icon.z)) DrawIcon(map, icon);
  const uint32_t type = GameType_Current();
  // Only these two game types get flag icons, handled after the three lists.
  if (type == 8 || type == 12) MapScreen_DrawFlagIcons(map);
}

// A name that is already registered is skipped, so a second call adds nothing. The commands do not
// depend on a map existing, since Refused tests for it when they run.
void MapScreen_RegisterCommands() {
  struct Entry {
    const char16_t* name;
    ConsoleNoArgFn fn;
  };
  const Entry entries[] = {{u"Corvane.Map.ZoomIn", &ZoomIn},   {u"Corvane.Map.ZoomOut", &ZoomOut},
                           {u"Corvane.Map.PanUp", &PanUp},     {u"Corvane.Map.PanDown", &PanDown},
                           {u"Corvane.Map.PanLeft", &PanLeft}, {u"Corvane.Map.PanRight", &PanRight}};
  for (const Entry& e : entries)
    if (!Console_FindCommand(e.name))
      Console_RegisterNewCommand(e.name, ConsoleCommand_InitNoArg(new ConsoleCommand, e.name, e.fn));
}
