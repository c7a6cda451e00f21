// Generates the sample data that ./run.sh plays on, and the seed corpora of
// the fuzz targets:
//
//   orvex_sample_data GAME_ROOT                  the sample game root
//   orvex_sample_data --fuzz-seeds TARGET DIR    seeds of one fuzz target
//   orvex_sample_data --fuzz-seed-counts         every target and its seed count
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/streams/bit_stream.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "render/effects/particles/particle_shaders.h"
#include "resources/container_codec.h"
#include "tools/skin_mesh_writer.h"
#include "tools/turret_writer.h"
#include "tools/squad_writer.h"
#include "tools/world_objects_writer.h"
#include "tools/spawner_writer.h"
#include "tools/render_data_writer.h"
#include "tools/sample_data/sample_loading.h"
#include "tools/sample_data/sample_frame.h"
#include "tools/sample_data/sample_idle.h"
#include "tools/sample_data/sample_beacon.h"
#include "tools/sample_data/sample_fx_level.h"
#include "tools/sample_data/sample_shots.h"
#include "tools/fsfx_preset_writer.h"
#include "tools/instanced_mesh_writer.h"
#include "tools/instances_writer.h"
#include "tools/dynamic_light_writer.h"
#include "tools/input_state_writer.h"
#include "tools/asset_chunk_writer.h"
#include "tools/anim_asset_writer.h"
#include "tools/bit_stream_writer.h"
#include "tools/net_packet_writer.h"
#include "tools/system_message_seeds.h"
#include "foundation/streams/attrib_set.h"
#include "tools/blueprint_writer.h"
#include "tools/sample_data/sample_flow.h"
#include "tools/sample_data/sample_photo_mode.h"
#include "tools/sample_data/sample_hud.h"
#include "tools/sample_data/sample_hud_marks.h"
#include "tools/sample_data/sample_flag_model.h"
#include "tools/sample_data/sample_hud_tags.h"
#include "tools/sample_data/sample_hud_awareness.h"
#include "tools/sample_data/sample_hud_sights.h"
#include "tools/sample_data/sample_mp_hud.h"
#include "tools/sample_data/sample_indicators.h"
#include "tools/sample_data/sample_front_end.h"
#include "tools/sample_data/sample_career.h"
#include "tools/sample_data/sample_lobby_pages.h"
#include "tools/sample_data/sample_server_settings.h"
#include "tools/sample_data/sample_options.h"
#include "tools/character_writer.h"
#include "tools/wheeled_vehicle_writer.h"
#include "tools/armed_vehicle_writer.h"
#include "tools/entity_base_writer.h"
#include "tools/engine_class_writer.h"
#include "tools/chunk_builder.h"
#include "tools/collision_mesh_writer.h"
#include "tools/context_collision_writer.h"
#include "tools/container_writer.h"
#include "tools/cutscene_chunk_writer.h"
#include "tools/dds_writer.h"
#include "tools/wav_writer.h"
#include "tools/level_data_writer.h"
#include "tools/bt_tree_writer.h"
#include "tools/sample_data/sample_emitters.h"
#include "tools/sample_data/sample_soldiers.h"
#include "tools/sample_data/sample_dialogue.h"
#include "tools/sample_data/sample_music.h"
#include "tools/sample_data/sample_more_seeds.h"
#include "tools/sample_data/sample_net_seeds.h"
#include "tools/sample_data/sample_record_seeds.h"
#include "tools/sample_data/sample_net_menu.h"
#include "tools/sample_data/sample_match.h"
#include "tools/sample_data/sample_spawns.h"
#include "tools/sample_data/sample_sounds.h"
#include "tools/nav_records_writer.h"
#include "tools/ai_brain_writer.h"
#include "tools/ai_move_writer.h"
#include "foundation/streams/block_cipher.h"
#include "game/flow/levels/level_desc_check.h"
#include "tools/dispatcher_fuzz_input.h"
#include "tools/saved_state_writer.h"
#include "tools/component_state_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/sample_data/sample_footprints.h"
#include "tools/sample_data/sample_footsteps.h"
#include "tools/sample_data/sample_body_points.h"
#include "tools/sample_data/sample_tank_gun.h"
#include "tools/sample_data/sample_vehicles_play.h"
#include "tools/sample_data/sample_truck_crew.h"
#include "tools/sample_data/sample_prone.h"
#include "tools/sample_data/sample_turns.h"
#include "tools/model_chunk_writer.h"
#include "tools/ivf_writer.h"
// objectives
#include "tools/objective_writer.h"
#include "tools/ragdoll_def_writer.h"
#include "tools/anim_set_grid_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/font_page_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/occluder_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/expr_tree_writer.h"
#include "tools/face_chunk_writer.h"
#include "tools/message_script_writer.h"
#include "tools/object_state_writer.h"
#include "tools/lift_pickup_writer.h"
#include "tools/physical_object_writer.h"
#include "tools/logic_graph_writer.h"
#include "tools/sound_chunk_writer.h"
#include "tools/tag_writer.h"
#include "tools/world_collision_writer.h"
#include "tools/ai_markup_writer.h"
#include "tools/game_trigger_writer.h"
#include "tools/profile_slot_writer.h"
#include "tools/volume_writer.h"
#include "tools/waypoint_writer.h"
#include "tools/weapon_holder_writer.h"
#include "tools/game_physics_object_writer.h"
#include "tools/zone_camera_writer.h"
#include "tools/game_pickup_writer.h"
// Container definitions
#include "tools/cona_writer.h"
#include "tools/container_body_writer.h"
#include "tools/game_container_writer.h"
#include "tools/binding_writer.h"
#include "tools/container_message_writer.h"
// physical support
#include "tools/physical_support_writer.h"
#include "tools/menu_page_writer.h"
#include "tools/trap_writer.h"
#include "tools/sample_data/sample_combat.h"
#include "tools/sample_data/sample_battle.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {
// The blast effect of the trip mines' definition.
constexpr const char* kSampleTrapBlastEffect = "sample_trap_blast";
std::vector<TextWriterEntry> SampleMenuTextEntries();
bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    std::fprintf(stderr, "orvex_sample_data: cannot write %s\n", path.string().c_str());
    return false;
  }
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

// "Misc\Common.ovx": the level settings blueprint, a descriptor per sample
// level (enciphered under the default level-descriptor key) and their
// header entries.
Bytes CommonFile() {
  struct SampleLevel {
    const char* mission;
    const char* environment;
    int32_t mode;
  };
  static const SampleLevel kLevels[] = {{"Sample", "Sample", 14}, {"Village", "Village", 14},
                                       {"SampleTeam", "SampleTeam", 4}, {"SampleFlag", "SampleFlag", 8},
                                       {"SampleCoop", "SampleCoop", 2}};
  BlueprintWriterBlueprint bp;
  bp.key = NameHash_Compute("levels");
  bp.name = "levels";
  for (uint32_t i = 0; i < std::size(kLevels); ++i) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(kLevels[i].mission);
    p.set.name = kLevels[i].mission;
    p.set.entries.push_back(AttribWriterEntry::Make(0x3FBE818Cu, AttribWriterValue::Str(kLevels[i].mission)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xFAE13213u, AttribWriterValue::Str(kLevels[i].environment)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x96983C95u, AttribWriterValue::Int(kLevels[i].mode)));
  }
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
  SampleLoading_CommonBlueprints(b);
  SampleNetMenu_CommonBlueprints(b);
  TeaKey key{};
  for (uint32_t w = 0; w < 4; ++w)
    for (uint32_t j = 0; j < 4; ++j) key.k[w] |= uint32_t(uint8_t(kLevelDescDefaultKeyText[4 * w + j])) << (8 * j);
  for (uint32_t i = 0; i < std::size(kLevels); ++i) {
    LevelDescWriterRecord r;
    r.textKey = NameHash_Compute(kLevels[i].mission) ^ 0x7E57u;
    r.blueprintKey = bp.key;
    r.levelKey = NameHash_Compute(kLevels[i].mission);
    LevelDescWriter_Chunk(b, LevelDescWriter_Payload(r), key);
    LevelHeaderWriterEntry e;
    e.id = r.levelKey;
    e.name = kLevels[i].mission;
    e.displayTexts.push_back({u"Sample level", 0, -1});
    e.descriptions.push_back({u"A level of the sample data", 0, -1});
    e.environment = kLevels[i].environment;
    e.mission = kLevels[i].mission;
    e.gameMode = kLevels[i].mode;
    e.packNumber = 1;
    LevelHeaderWriter_Chunk(b, e, 2);
  }
  b.EndMarker();
  return b.Take();
}

// The gameplay pad bindings the player's controller loads (the gameplay
// context's pad set 0xE2B25465 of "controlmap"): the left stick moves,
// forward and back on slot 10 ("move_fb", 0x4A1F57EA), sideways on slot 11
// ("move_rl", 0x4A1F5968).
constexpr uint32_t kSamplePadMoveFb = 0x5A4D0001u;
constexpr uint32_t kSamplePadMoveRl = 0x5A4D0002u;

// ---- context movement: the pad's A button performs the offered context
// action (slot 37, "context_move"), its B button takes and leaves cover
// (slot 46, "cover"); the level's collision has a floor, a waist-high box
// before the player and a wall beside it.
constexpr uint32_t kSamplePadContextMove = 0x5A4D0003u;
constexpr uint32_t kSamplePadCover = 0x5A4D0004u;

void SampleContextBindings(AttribWriterSet* map) {
  map->entries.push_back(
      AttribWriterEntry::Make(NameHash_Compute("context_move"), AttribWriterValue::Hash(kSamplePadContextMove)));
  map->entries.push_back(AttribWriterEntry::Make(NameHash_Compute("cover"), AttribWriterValue::Hash(kSamplePadCover)));
}

// Button bindings (mapping type 1) of pad controls 0 (A), held, and 1 (B),
// active on the frame it is pressed (hold type 2): cover is taken and left
// by a press, so a button held down while cover is entered does not leave
// it again.
void SampleContextMappings(BlueprintWriterBlueprint* mappings) {
  for (const auto& [key, control] : {std::pair{kSamplePadContextMove, 0}, std::pair{kSamplePadCover, 1}}) {
    BlueprintWriterProperty& p = mappings->properties.emplace_back();
    p.key = p.set.key = key;
    p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("mappingtype"), AttribWriterValue::Int(1)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x00AFED57u, AttribWriterValue::Int(control)));
    if (key == kSamplePadCover)
      p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("holdtype"), AttribWriterValue::Int(2)));
  }
}

// The level's world collision, y down: a floor at y = 0 that the bodies
// stand on, a box 1 m high and 0.4 m deep 0.8 m before the player (who
// stands at the origin facing +z), marked as no cover so that only its
// vault is offered, and a wall 2 m high 0.8 m to the player's side along z;
// west of the soldiers' yard a second wall 2 m high (x -8.2 to -8, z 7 to
// 14), behind which the player hides from them.
void SampleContextCollision(ChunkBuilder& b) {
  PhenWriterLevel level;
  ContextCollision_AddFloor(&level, 30.0f);
  // The floor's material ("sample floor") names a contact-effect table
  // (SampleContactEffects).
  for (PhenWriterRecord& r : level.records) r.materialId = NameHash_Compute("sample floor");
  ContextCollision_AddBox(&level, {-0.5f, -1.0f, 0.8f}, {0.5f, 0.0f, 1.2f}, 0x4000);
  ContextCollision_AddBox(&level, {0.8f, -2.0f, -3.0f}, {1.0f, 0.0f, 3.0f});
  ContextCollision_AddBox(&level, {-13.2f, -2.0f, 15.0f}, {-13.0f, 0.0f, 19.5f});
  SampleTruckCrew_Ground(&level);
  PhenWriter_Chunk(b, level);
  BlueprintWriter_WriteChunk(b, 3, true, {ContextCollision_MovesBlueprint()});
}

BlueprintWriterBlueprint SamplePadControlMap() {
  BlueprintWriterBlueprint map;
  map.key = NameHash_Compute("controlmap");
  map.name = "controlmap";
  BlueprintWriterProperty& p = map.properties.emplace_back();
  p.key = p.set.key = 0xE2B25465u;
  p.set.entries.push_back(AttribWriterEntry::Make(0x4A1F57EAu, AttribWriterValue::Hash(kSamplePadMoveFb)));
  p.set.entries.push_back(AttribWriterEntry::Make(0x4A1F5968u, AttribWriterValue::Hash(kSamplePadMoveRl)));
  SampleContextBindings(&p.set);
  SampleVehiclesPlay_TurretBindings(p.set);
  SampleCombat_AddPadBindings(&p.set);
  map.properties.push_back(SampleCombat_KeyMouseMap());
  map.properties.push_back(SampleCombat_PhotoModeKeyMouseMap());
  map.properties.push_back(SampleCombat_PhotoModePadMap());
  return map;
}

// Axis bindings (mapping type 4) of the pad's left stick: controls 16/17
// up/down, 18/19 left/right.
BlueprintWriterBlueprint SamplePadControlMappings() {
  BlueprintWriterBlueprint mappings;
  mappings.key = NameHash_Compute("controlmapping");
  mappings.name = "controlmapping";
  struct Axis {
    uint32_t key;
    int32_t positive, negative;
  };
  for (const Axis& a : {Axis{kSamplePadMoveFb, 16, 17}, Axis{kSamplePadMoveRl, 19, 18}}) {
    BlueprintWriterProperty& p = mappings.properties.emplace_back();
    p.key = p.set.key = a.key;
    p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("mappingtype"), AttribWriterValue::Int(4)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xBA0BCAF9u, AttribWriterValue::Int(a.positive)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xD3255F3Du, AttribWriterValue::Int(a.negative)));
  }
  SampleContextMappings(&mappings);
  SampleVehiclesPlay_TurretMappings(mappings);
  SampleCombat_AddMappings(&mappings);
  return mappings;
}

// The shared resource file: a blueprint with the sample tuning values.
Bytes SharedFile() {
  BlueprintWriterBlueprint bp;
  bp.key = NameHash_Compute("sample");
  bp.name = "sample";
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = NameHash_Compute("settings");
  p.set.name = "settings";
  p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("frames"), AttribWriterValue::Int(5)));
  p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("gravity"), AttribWriterValue::Float(9.81f)));
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
  TagWriter_SampleChunks(b);
  b.EndMarker();
  return b.Take();
}

// ---- the characters' animations
// The clips the sample characters play on their skeleton: the
// bones held at their bind places, and a root track whose travel over the
// one-second clip is the body's root motion per second. The walks, runs and
// sprints go each way: forward (+z), back, to the left (-x) and right (+x).
constexpr const char* kSampleMoveTable = "sample moves";
constexpr const char* kSampleGaits[3] = {"walk", "run", "sprint"};
constexpr float kSampleGaitSpeeds[3] = {1.5f, 4.0f, 6.0f};
constexpr const char* kSampleWays[4] = {"forward", "left", "back", "right"};
constexpr float kSampleWayX[4] = {0, -1, 0, 1}, kSampleWayZ[4] = {1, 0, -1, 0};

std::string SampleGaitClip(uint32_t gait, uint32_t way) {
  return std::string("sample ") + kSampleGaits[gait] + " " + kSampleWays[way];
}

// The characters' skeleton: a root at the feet, a hip, a spine and a head,
// and the bones their hit parts hang on.
SkinnedModelDesc SampleCharacterSkeleton(std::vector<BoneBoxDesc>* hitParts) {
  SkinnedModelDesc skeleton;
  skeleton.name = "sample character";
  skeleton.parents = {-1, 0, 1, 2};
  skeleton.locals.resize(4);
  skeleton.locals[1].position[1] = 0.9f;
  skeleton.locals[2].position[1] = 0.5f;
  skeleton.locals[3].position[1] = 0.3f;
  std::vector<BoneBoxDesc> boxes = SampleCombat_HitParts(&skeleton);
  SampleBodyPoints_PlaceFeet(&skeleton);
  if (hitParts) *hitParts = std::move(boxes);
  return skeleton;
}

void SampleClip(ChunkBuilder& b, const std::string& name, float x, float z, float seconds,
                const std::vector<AnimMarkerDesc>& markers = {}, const std::vector<AnimTimedEventDesc>& events = {}) {
  const SkinnedModelDesc skeleton = SampleCharacterSkeleton(nullptr);
  const uint32_t bones = uint32_t(skeleton.locals.size());
  AnimationDesc d;
  d.name = name;
  d.timeValue = seconds;
  d.flags |= 0x10;  // the extra root track after the bones'
  for (uint32_t t = 0; t <= bones; ++t) {
    d.tracks.push_back(AnimTrackDesc{});
    AnimKeyDesc k0, k1;
    k1.time = 1.0f;
    if (t < bones) {
      for (int i = 0; i < 3; ++i) k0.position[i] = k1.position[i] = skeleton.locals[t].position[i];
    } else {
      k1.position[0] = x * seconds;
      k1.position[2] = z * seconds;
    }
    d.trackKeys.push_back({k0, k1});
  }
  d.markers = markers;
  d.timedEvents = events;
  ModelWriter_Hanm(b, d);
}

// The rifle-hold pose (an item pose: a run of poses a phase of which is
// held): the bones at their bind places at its start, from a twentieth of
// it on the whole body lower about its root (the sample's meshes hang on
// the root bone; the model's y points down); no root-motion track, so that
// it moves nobody.
constexpr uint32_t kAnimMarkerWeaponHold = 0x80000u;
void SampleRifleHoldClip(ChunkBuilder& b) {
  const SkinnedModelDesc skeleton = SampleCharacterSkeleton(nullptr);
  AnimationDesc d;
  d.name = SampleVehiclesPlay_RifleHoldClip();
  d.timeValue = 1.0f;
  for (size_t t = 0; t < skeleton.locals.size(); ++t) {
    d.tracks.push_back(AnimTrackDesc{});
    AnimKeyDesc k0, k1, k2;
    k1.time = 0.05f;
    k2.time = 1.0f;
    for (int i = 0; i < 3; ++i) k0.position[i] = k1.position[i] = k2.position[i] = skeleton.locals[t].position[i];
    if (t == 0) k1.position[1] = k2.position[1] = skeleton.locals[t].position[1] + kSampleRifleHoldDrop;
    d.trackKeys.push_back({k0, k1, k2});
  }
  ModelWriter_Hanm(b, d);
}

void SampleCharacterClips(ChunkBuilder& b) {
  SampleClip(b, "sample idle", 0, 0, 1.0f);
  // Each step of a gait: the left foot down at the start, the right at the
  // half, marked and heard.
  for (uint32_t gait = 0; gait < 3; ++gait)
    for (uint32_t way = 0; way < 4; ++way)
      SampleClip(b, SampleGaitClip(gait, way), kSampleWayX[way] * kSampleGaitSpeeds[gait],
                 kSampleWayZ[way] * kSampleGaitSpeeds[gait], 1.0f, SampleShots_WalkMarkers(), SampleShots_WalkEvents());
  SampleClip(b, "sample cover idle", 0, 0, 1.0f);
  SampleClip(b, "sample cover slide left", 1.2f, 0, 1.0f);
  SampleClip(b, "sample cover slide right", -1.2f, 0, 1.0f);
  SampleClip(b, "sample cover move", 0, 0, 0.6f);
  SampleClip(b, SampleVehiclesPlay_TurretClip(), 0, 0, 0.6f);
  // Out of the car's seat: a step to the right, onto the exit point, the
  // rifle held over its middle (the weapon-hold window).
  SampleClip(b, SampleVehiclesPlay_DismountClip(), 1.5f, 0, 1.0f,
             {{kAnimMarkerWeaponHold, kSampleRifleHoldWindow[0], kSampleRifleHoldWindow[1], 6}});
  SampleRifleHoldClip(b);
  for (const SampleTruckCrewClip& c : SampleTruckCrew_Clips()) SampleClip(b, c.name, c.x, c.z, c.seconds);
  for (const SampleItemClip& c : SampleCombat_GrenadeClips()) SampleClip(b, c.name, 0, 0, c.seconds, c.markers);
  for (const SampleItemClip& c : SampleCombat_TripMineClips()) SampleClip(b, c.name, 0, 0, c.seconds, c.markers);
  // The rifle's shot: the muzzle flash's event (bit 4) as it fires.
  SampleClip(b, kSampleRifleFireClip, 0, 0, 0.3f, {{0x10u, 0.0f, 0.0f, 6}});
  SampleShots_FootstepEvents(b, "sample character");
  SampleIdle_GestureClip(b, SampleCharacterSkeleton(nullptr));
  SampleIdle_TaggedClips(b, SampleCharacterSkeleton(nullptr));
  SampleProne_Clips(b, SampleCharacterSkeleton(nullptr));
  SampleTurns_Clips(b, SampleCharacterSkeleton(nullptr));
}

// One clip of a grid entry, naming the move table the body's keyed moves read.
PasdClipDesc SampleGridClip(const std::string& clip) {
  PasdClipDesc c;
  c.animation = NameHash_Compute(clip.c_str());
  c.word1 = c.word2 = NameHash_Compute(kSampleMoveTable);
  c.angleA = kSampleStandYawRange;  // the look's yaw range: 60 degrees, as a body without a cell has
  return c;
}

// The animation-set grid the characters walk by (grid 0: the grid of a body
// whose held item names none). In every upper-body state and posture the
// body stands, and walks, runs and sprints in the direction it moves: one
// region round the whole turn whose items, at the move angles 0, pi/2, pi,
// 3pi/2 and 2pi, go forward, left, back, right and forward again. In cover
// the body keeps still at the wall, and slides along it facing left (+x)
// or right (-x).
void SampleCharacterGrid(ChunkBuilder& b) {
  PasdGridDesc g;
  g.gridId = 0;
  for (uint32_t state = 0; state < 4; ++state)
    for (uint32_t posture = 0; posture < 11; ++posture)
      for (uint32_t speed = 0; speed < 4; ++speed) {
        PasdCellDesc c{state, posture, speed, {}};
        if (posture == 2) {
          SampleProne_GridEntry(speed, NameHash_Compute(kSampleMoveTable), &c.entry);
        } else if (posture >= 3 && posture <= 5) {
          c.entry.clip = SampleGridClip(speed == 0 || posture == 3 ? "sample cover idle"
                                        : posture == 4          ? "sample cover slide left"
                                                                : "sample cover slide right");
        } else if (speed == 0) {
          // Standing still: the idle, and the turns on the spot the look
          // starts when the view leaves its range.
          SampleTurns_StillEntry(SampleGridClip("sample idle"), &c.entry);
          // Standing neutral: the rifle-hold pose a move's weapon-hold
          // window lays over the body (held at rest here).
          if (state == 3 && posture == 0) c.entry.itemPoseAnim = NameHash_Compute(SampleVehiclesPlay_RifleHoldClip());
        } else {
          c.entry.kind = kPasdRegionSet;
          PasdRegionDesc region;
          region.coreMin = 0.0f;
          region.coreMax = 6.2831855f;
          for (uint32_t i = 0; i < 5; ++i) {
            PasdItemDesc item;
            item.keyAngle = 1.5707964f * float(i);
            item.clip = SampleGridClip(SampleGaitClip(speed - 1, i % 4));
            region.items.push_back(item);
          }
          c.entry.regions.push_back(region);
        }
        g.cells.push_back(c);
      }
  PasdWriter_Chunk(b, g);
}

// The move table the cells name: every animation key the cover moves pick
// (into cover, out of it, the steps to a wall's end and the emerges) plays
// the one cover clip.
BlueprintWriterBlueprint SampleMoveTables() {
  BlueprintWriterBlueprint tables;
  tables.key = 0x29B7D08Bu;  // the move animation tables
  tables.name = "moveanimtables";
  BlueprintWriterProperty& p = tables.properties.emplace_back();
  p.key = p.set.key = NameHash_Compute(kSampleMoveTable);
  p.set.name = kSampleMoveTable;
  const uint32_t coverKeys[] = {0x3689E7A5u, 0xC4E69A7Eu, 0x35CE3A71u, 0x1E45F257u, 0x07483209u, 0x35EB2523u,
                                0x5BB0369Au, 0xADB263C0u, 0x28E422EEu, 0x31A89E51u, 0xCC8ACC4Fu, 0x5656A6FBu,
                                0x960F1702u, 0x4F83447Fu, 0x83C359FFu, 0xB4347D04u, 0xFC836EEAu, 0x92E9FC98u,
                                0x566E1C85u, 0x6466A220u, 0xA782A5FDu};
  for (uint32_t key : coverKeys)
    p.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute("sample cover move"))));
  SampleVehiclesPlay_TurretMoves(p.set);
  SampleProne_MoveKeys(p.set);
  return tables;
}

// The blueprints the sample characters read: the soldiers' and the
// player's entries in "actor" (the soldiers' naming "Sample BT" as the tree
// their brains run), their loadout entries and the box shapes of both
// bodies.
extern uint32_t g_sampleBattleSoldiers;
// The Russian faction of the battle's squad behind the player.
constexpr uint32_t kSampleRussianFaction = 0x5CB7CF93u;

// The glass levels' variants of the sample level: the characters in glass
// bubble helmets (drawn in the skinned models' translucent pass), and in the
// second the ghost's dissolve a cut by a plane over every ghost's head.
enum class SampleGlass { kNone, kHelmets, kGhost };

void SampleCharacterBlueprints(ChunkBuilder& b, bool helmets = false) {
  std::vector<BoneBoxDesc> hitParts;
  const SkinnedModelDesc skeleton = SampleCharacterSkeleton(&hitParts);
  ModelWriter_Hskn(b, skeleton);
  ModelWriter_Hsbb(b, "sample character", hitParts);
  std::vector<LocatorDesc> points = SampleCombat_MuzzlePoints();
  points.push_back(SampleBodyPoints_Eyes());
  for (const LocatorDesc& foot : SampleBodyPoints_Feet()) points.push_back(foot);
  ModelWriter_Hmpt(b, "sample character", points);
  // Its skin meshes: a body and a head, two submeshes.
  SampleFrame_CharacterMesh(b, "sample character", helmets);
  SampleFrame_XRayModel(b, skeleton);
  SampleIdle_Assets(b);
  SampleCharacterClips(b);
  SampleCharacterGrid(b);
  // The characters' ragdoll: boxes on the body's parts, a mapping for every
  // bone of the skeleton.
  RagdollDefWriter_Chunk(b, SampleCombat_Ragdoll("sample character ragdoll"));
  BlueprintWriterBlueprint actor;
  actor.key = 0x0585A9F5u;  // "actor"
  actor.name = "actor";
  // The battle variant's Russian soldiers: the soldier's entry of their
  // own faction.
  // The soldier of a match (the adversarial entry, 0x71984555, that every
  // player's character of a match is made with) is a player's soldier.
  // The spawn controller's soldier is a soldier of his own entry, which
  // also names the class his spawn point makes.
  std::vector<const char*> entries = {"soldier", "player", "soldier 6001", "match soldier", "spawned soldier"};
  if (g_sampleBattleSoldiers) entries.push_back("soldier russian");
  for (const char* name : entries) {
    const bool russian = std::strcmp(name, "soldier russian") == 0;
    const bool match = std::strcmp(name, "match soldier") == 0;
    BlueprintWriterProperty& p = actor.properties.emplace_back();
    p.key = p.set.key = match ? 0x71984555u : NameHash_Compute(name);
    p.set.name = name;
    if (std::strcmp(name, "spawned soldier") == 0)
      p.set.entries.push_back(AttribWriterEntry::Make(0x16CA33E6u, AttribWriterValue::Int(32769)));
    const bool player = match || std::strcmp(name, "player") == 0;
    p.set.entries.push_back(AttribWriterEntry::Make(0x4DB5A07Cu, AttribWriterValue::Float(player ? 80.0f : 100.0f)));
    p.set.entries.push_back(
        AttribWriterEntry::Make(0x1410F8A8u, AttribWriterValue::Hash(NameHash_Compute(player ? "scout" : "rifleman"))));
    p.set.entries.push_back(AttribWriterEntry::Make(
        0x843F8D15u, AttribWriterValue::Hash(player ? 0xABAAAD87u : russian ? kSampleRussianFaction : 0xB587E586u)));
    // The body's model key: the sample character skeleton with its hit
    // parts, which the animation controller builds the body's model from.
    p.set.entries.push_back(AttribWriterEntry::Make(0xAC705D67u, AttribWriterValue::Hash(NameHash_Compute("sample character"))));
    if (player) SampleIdle_AddToBody(&p.set);
    if (player) SampleProne_NoIdleSet(&p.set);
    // The campaign's bodies' foot-falls kick up dust (played only within
    // 15 m of the camera); the battle variant's soldiers throw up none: its
    // dozens of walkers near the player would keep enough puffs live (some
    // 40 at 64 soldiers) to put the effects' update on the workers.
    if (!match && (std::strcmp(name, "player") == 0 || !g_sampleBattleSoldiers)) SampleFootsteps_AddToBody(&p.set);
    SampleShots_AddToBody(&p.set);
    // The soldiers' extra model, the X-ray model the bullet camera shows.
    if (!player)
      p.set.entries.push_back(
          AttribWriterEntry::Make(0x51A8C01Cu, AttribWriterValue::Hash(NameHash_Compute(kSampleFrameXRayModel))));
    // Its ragdoll ("Ragdoll").
    p.set.entries.push_back(
        AttribWriterEntry::Make(0x39E70F63u, AttribWriterValue::Hash(NameHash_Compute("sample character ragdoll"))));
    // A brain's default tree (the player's brain is stopped when it becomes
    // the player's).
    // The soldiers' senses, AI settings and tree ("Soldier BT").
    if (!player) SampleSoldiers_AddSenses(p);
    if (!player) SampleCombat_AddBulletCamKey(&p);
    // The soldiers' HUD class (the tag panel's class row): riflemen.
    if (!player)
      p.set.entries.push_back(
          AttribWriterEntry::Make(NameHash_Compute("HudClass"), AttribWriterValue::Hash(NameHash_Compute("rifleman"))));
    // The soldiers' body set and their dialogue entry.
    if (!player) {
      p.set.entries.push_back(AttribWriterEntry::Make(0x76B57373u, AttribWriterValue::Hash(NameHash_Compute("BodySet_Sample"))));
      p.set.entries.push_back(AttribWriterEntry::Make(0xAD80D026u, AttribWriterValue::Hash(NameHash_Compute("SampleVoices"))));
    }
  }
  // The characters blueprint: the soldiers' body set (two groups: g = 2)
  // and its head set of three heads, picked by entity id.
  BlueprintWriterBlueprint characters;
  characters.key = 0xD26329EFu;
  characters.name = "characters";
  BlueprintWriterProperty& bodySet = characters.properties.emplace_back();
  bodySet.key = bodySet.set.key = NameHash_Compute("BodySet_Sample");
  bodySet.set.name = "BodySet_Sample";
  for (const char* group : {"0", "1"}) {
    const std::string g = group;
    const auto add = [&](const std::string& key, const std::string& value) {
      bodySet.set.entries.push_back(
          AttribWriterEntry::Make(NameHash_Compute(key.c_str()), AttribWriterValue::Hash(NameHash_Compute(value.c_str()))));
    };
    add("Skin" + g, "sample_body_" + g);
    add("HeadSet" + g, "HeadSet_Sample");
    add("HatSet" + g, "HatSet_Sample");
    add("TaggingRankSet" + g, "RankSet_Sample");
  }
  BlueprintWriterProperty& headSet = characters.properties.emplace_back();
  headSet.key = headSet.set.key = NameHash_Compute("HeadSet_Sample");
  headSet.set.name = "HeadSet_Sample";
  for (const char* head : {"0", "1", "2"}) {
    const std::string h = head;
    headSet.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(("Skin" + h).c_str()),
                                                          AttribWriterValue::Hash(NameHash_Compute(("sample_head_" + h).c_str()))));
    headSet.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(("Face" + h).c_str()),
                                                          AttribWriterValue::Hash(NameHash_Compute(("sample_face_" + h).c_str()))));
  }
  // The dialogue entry of the soldiers: three dialogue sets, picked by
  // entity id.
  BlueprintWriterBlueprint dialogue;
  dialogue.key = 0xF20FD9D8u;
  dialogue.name = "dialogue";
  BlueprintWriterProperty& voices = dialogue.properties.emplace_back();
  voices.key = voices.set.key = NameHash_Compute("SampleVoices");
  voices.set.name = "SampleVoices";
  for (const char* set : {"0", "1", "2"}) {
    const std::string s = set;
    voices.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(("DialogueBP" + s).c_str()),
                                                         AttribWriterValue::Hash(NameHash_Compute(("Dialogue_Sample_" + s).c_str()))));
  }
  BlueprintWriterBlueprint loadout;
  loadout.key = 0x1410F8A8u;  // "Loadout"
  loadout.name = "Loadout";
  for (const char* name : {"rifleman", "scout"}) {
    BlueprintWriterProperty& p = loadout.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(name);
    p.set.name = name;
    p.set.entries.push_back(AttribWriterEntry::Make(0x73A104C6u, AttribWriterValue::Hash(NameHash_Compute("kar98"))));
    p.set.entries.push_back(AttribWriterEntry::Make(0x7398D996u, AttribWriterValue::Int(30)));
    SampleCombat_AddSidearm(&p);
    SampleCombat_AddGrenades(&p);
    if (std::string(name) == "scout") {
      SampleCombat_AddTripMines(&p);
      SampleCombat_AddBinoculars(&p);
    }
    // A rifleman's corpse leaves nothing for the searcher: no loot list,
    // and no share of rounds for the searcher's own weapon.
    if (std::string(name) == "rifleman")
      p.set.entries.push_back(AttribWriterEntry::Make(0x6DD64832u, AttribWriterValue::Float(0.0f)));
  }
  SampleLoading_AddLoadoutSets(&loadout);
  BlueprintWriterBlueprint boxes;
  boxes.key = 0x5BCDCA76u;  // the box-shape blueprint
  boxes.name = "boxshapes";
  // The soldier's and the standing player's boxes, and the crouching
  // player's, whose depth is also the body depth the context moves keep
  // from a wall (so that a body in cover, its physics against the wall,
  // still probes from in front of it).
  for (uint32_t key : {0x33E5E679u, 0xD1FC336Fu, 0x49FB7D25u}) {
    BlueprintWriterProperty& p = boxes.properties.emplace_back();
    p.key = p.set.key = key;
    p.set.entries.push_back(AttribWriterEntry::Make(0x47E96FB3u, AttribWriterValue::Float(-0.3f)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x47E96EC5u, AttribWriterValue::Float(0.3f)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x47E9E412u, AttribWriterValue::Float(key == 0x49FB7D25u ? -1.2f : -1.8f)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x47E9E324u, AttribWriterValue::Float(0.0f)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x47EA5871u, AttribWriterValue::Float(-0.3f)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x47EA5783u, AttribWriterValue::Float(0.3f)));
  }
  SampleProne_Box(boxes);
  // The vehicles' boxes.
  SampleVehiclesPlay_BoxShapes(boxes);
  // What the spawn point makes: crates the player gathers.
  const BlueprintWriterBlueprint spawns = SampleFlow_Spawns();
  // ---- damage volumes: the damage kind the sample's volume deals (an entry
  // of the damage kinds, so that its hits count).
  BlueprintWriterBlueprint damageKinds;
  damageKinds.key = 0x9643CB29u;
  damageKinds.name = "damagetypes";
  BlueprintWriterProperty& volumeKind = damageKinds.properties.emplace_back();
  volumeKind.key = volumeKind.set.key = 0x002E06D1u;
  volumeKind.set.entries.push_back(AttribWriterEntry::Make(0x16CA33E6u, AttribWriterValue::Int(0)));
  // The damage types the player's bullets carry (through the scope, at a
  // weak spot scoped and not), derived from the volume's kind, the base of
  // every damage type. They live in this one blueprint: a second blueprint
  // of the damage types would replace this one whole, and the volume's kind
  // would then deal nothing.
  for (uint32_t key : {0x9C83BF41u, 0x6B9A27BAu, 0x3B20F7B1u}) {
    BlueprintWriterProperty& p = damageKinds.properties.emplace_back();
    p.key = p.set.key = key;
    p.set.parentKey = 0x002E06D1u;
    p.set.entries.push_back(AttribWriterEntry::Make(0xE2AF55FBu, AttribWriterValue::Bool(false)));  // IsExplosive
  }
  // The death a vehicle's crew dies with it: a kind of its own, not a blast,
  // so that it reaches the tank's commander under a closed hatch.
  {
    BlueprintWriterProperty& p = damageKinds.properties.emplace_back();
    p.key = p.set.key = 0x41B0F569u;
    p.set.parentKey = 0x002E06D1u;
    p.set.entries.push_back(AttribWriterEntry::Make(0xE2AF55FBu, AttribWriterValue::Bool(false)));  // IsExplosive
  }
  SampleCombat_AddDamageTypes(&damageKinds, 0x002E06D1u);
  // "fall": the damage a body takes from a fall and the one "Player.Die"
  // sends its Character (an unknown kind would deal nothing).
  {
    BlueprintWriterProperty& p = damageKinds.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute("fall");
    p.set.parentKey = 0x002E06D1u;
    p.set.entries.push_back(AttribWriterEntry::Make(0xE2AF55FBu, AttribWriterValue::Bool(false)));  // IsExplosive
  }
  // The damage of the sample container's hit: 40 within 2 units, none past 6.
  BlueprintWriterBlueprint explosions;
  explosions.key = 0xB45FD2E8u;  // the explosion definitions
  explosions.name = "explosions";
  BlueprintWriterProperty& crateHit = explosions.properties.emplace_back();
  crateHit.key = crateHit.set.key = NameHash_Compute("sample crate hit");
  crateHit.set.name = "sample crate hit";
  crateHit.set.entries = {AttribWriterEntry::Make(0x6DD81B43u, AttribWriterValue::Float(40.0f)),
                          AttribWriterEntry::Make(0x911AC639u, AttribWriterValue::Float(2.0f)),
                          AttribWriterEntry::Make(0xD321C6E6u, AttribWriterValue::Float(6.0f))};
  // ---- traps: the weapon definitions hold the sample mine, a trap (weapon
  // type 8) with a 2 m box that arms after half a second and blasts lightly.
  BlueprintWriterBlueprint weapons;
  weapons.key = 0x2D6282F8u;  // the weapon definitions
  weapons.name = "weapons";
  BlueprintWriterProperty& mine = weapons.properties.emplace_back();
  mine.key = mine.set.key = NameHash_Compute("sample mine");
  mine.set.name = "sample mine";
  mine.set.entries = {AttribWriterEntry::Make(0x51DDE356u, AttribWriterValue::Int(8)),
                      AttribWriterEntry::Make(0x8060C0E6u, AttribWriterValue::Int(3)),
                      AttribWriterEntry::Make(0x46464AF8u, AttribWriterValue::Bool(true)),
                      AttribWriterEntry::Make(0x5CE659D4u, AttribWriterValue::Float(0.5f)),
                      AttribWriterEntry::Make(0x3E470834u, AttribWriterValue::Float(1.0f)),
                      AttribWriterEntry::Make(0xEAE512D6u, AttribWriterValue::Float(0.5f)),
                      AttribWriterEntry::Make(0x5C3EDFA5u, AttribWriterValue::Float(1.5f)),
                      AttribWriterEntry::Make(0xB735025Cu, AttribWriterValue::Float(10.0f))};
  const uint32_t boxKeys[6] = {0x47E96FB3u, 0x47E96EC5u, 0x47E9E412u, 0x47E9E324u, 0x47EA5871u, 0x47EA5783u};
  for (int i = 0; i < 6; ++i)
    mine.set.entries.push_back(AttribWriterEntry::Make(boxKeys[i], AttribWriterValue::Float(i % 2 ? 1.0f : -1.0f)));
  // The sample trip mine: a trip-mine definition (mode 1) whose blast (of
  // the grenade's kind) wounds within 2 m and shows and sounds as the blast
  // effect; its charge, anchor and wire models. It is also the trip-mine
  // item (weapon type 9) the player carries, laid by the animations of its
  // table and ordered after the grenade among his items (priority 1), so
  // that the grenade stays the one in hand; the HUD's item row shows its
  // picture while it is.
  BlueprintWriterProperty& tripMine = weapons.properties.emplace_back();
  tripMine.key = tripMine.set.key = NameHash_Compute("sample trip mine");
  tripMine.set.name = "sample trip mine";
  tripMine.set.entries = {AttribWriterEntry::Make(0x51DDE356u, AttribWriterValue::Int(9)),
                          AttribWriterEntry::Make(NameHash_Compute("Priority"), AttribWriterValue::Int(1)),
                          AttribWriterEntry::Make(0xB039C7ADu, AttribWriterValue::Hash(NameHash_Compute(kSampleTripMineAnims))),
                          AttribWriterEntry::Make(0x8060C0E6u, AttribWriterValue::Int(1)),
                          AttribWriterEntry::Make(0x5CE659D4u, AttribWriterValue::Float(0.5f)),
                          AttribWriterEntry::Make(0x3E470834u, AttribWriterValue::Float(20.0f)),
                          AttribWriterEntry::Make(0xEAE512D6u, AttribWriterValue::Float(1.0f)),
                          AttribWriterEntry::Make(0x5C3EDFA5u, AttribWriterValue::Float(2.0f)),
                          AttribWriterEntry::Make(0xB735025Cu, AttribWriterValue::Float(10.0f)),
                          AttribWriterEntry::Make(0xDE875A88u, AttribWriterValue::Hash(NameHash_Compute("grenade blast"))),
                          AttribWriterEntry::Make(0x4728CC13u, AttribWriterValue::Hash(NameHash_Compute(kSampleTrapBlastEffect))),
                          AttribWriterEntry::Make(0x0035E57Du, AttribWriterValue::Hash(NameHash_Compute("sample trip charge"))),
                          AttribWriterEntry::Make(0x7C0B8283u, AttribWriterValue::Hash(NameHash_Compute("sample trip anchor"))),
                          AttribWriterEntry::Make(0xC467CB82u, AttribWriterValue::Hash(NameHash_Compute("sample trip wire"))),
                          AttribWriterEntry::Make(0x602B7D68u, AttribWriterValue::Hash(NameHash_Compute(kSampleHudTripMineImage)))};
  SampleCombat_AddAmmunition(&weapons);
  SampleCombat_AddFirearmItems(&weapons);
  SampleCombat_AddGrenade(&weapons);
  // The rifle's shots show: its rounds' impact and tracer, its firing clip.
  const auto entry = [](BlueprintWriterBlueprint* bp, const char* name) -> AttribWriterSet* {
    for (BlueprintWriterProperty& p : bp->properties)
      if (p.key == NameHash_Compute(name)) return &p.set;
    return nullptr;
  };
  BlueprintWriterBlueprint firearms = SampleCombat_Weapons();
  BlueprintWriterBlueprint weaponAnims = SampleCombat_WeaponAnimTables();
  if (AttribWriterSet* rounds = entry(&weapons, "kar98 rounds")) SampleShots_AddToRounds(rounds);
  if (AttribWriterSet* rifle = entry(&firearms, "kar98")) SampleShots_AddToRifle(rifle);
  SampleShots_AddAnimTable(&weaponAnims);
  BlueprintWriter_WriteChunk(b, 3, true,
                             {actor, loadout, boxes, SamplePadControlMap(), SamplePadControlMappings(), spawns,
                              damageKinds, explosions, characters, dialogue, SampleMoveTables(), weapons,
                              SampleVehiclesPlay_WithVehicleSight(SampleSoldiers_Settings()), SampleHudMarks_NamedWeapons(firearms),
                              weaponAnims});
  // The player's camera and the bullet camera's rules.
  std::vector<BlueprintWriterBlueprint> cameras = SampleCombat_BulletCamRules();
  cameras.push_back(SampleCombat_PlayerBlueprint());
  BlueprintWriter_WriteChunk(b, 3, true, cameras);
}

// One Character of the sample level: a soldier (class 32769) or the player
// (class 32770, flagged as the player's with player-info id 1000, the host's
// first player).
// ---- damage volumes: a damageable one takes the hits of the damage volume
// over its place.
// A turned one faces -z.
void SampleCharacter(ChunkBuilder& b, uint32_t guid, bool player, float x, float z, bool damageable = false,
                     uint32_t squad = 0, uint32_t faction = 0, bool turned = false) {
  CharacterWriterBlock c;
  if (damageable) c.entity.physical.localFlags |= 0x1u;
  c.entity.physical.entity.blueprintKey = 0x0585A9F5u;
  c.entity.physical.entity.blueprintEntry = NameHash_Compute(player             ? "player"
                                                             : guid == 6001       ? "soldier 6001"
                                                             : faction == kSampleRussianFaction ? "soldier russian"
                                                                                                : "soldier");
  c.entity.physical.position[0] = x;
  c.entity.physical.position[2] = z;
  c.entity.physical.health = c.entity.physical.maxHealth = player ? 80.0f : 100.0f;
  c.entity.faction = faction ? faction : player ? 0xABAAAD87u : 0xB587E586u;
  c.stateFlags = player ? 0x2011u : 0x2001u;
  c.playerInfoId = player ? 1000u : 999u;
  // The three yard soldiers belong to the infantry squad 7502.
  c.squadId = guid == 6000 || guid == 6001 || guid == 6003 ? 7502u : 999u;
  if (squad) c.squadId = squad;
  c.homePosition[0] = x;
  c.homePosition[2] = z;
  if (turned) {
    c.entity.physical.rotation[1] = 1.0f;  // half a turn about y
    c.entity.physical.rotation[3] = 0.0f;
    c.homeOrientation[0] = c.homeOrientation[8] = -1.0f;
  }
  c.loadout.blueprintKey = NameHash_Compute(player ? "scout" : "rifleman");
  // A Character's body is made from its announcement, not from the chunk:
  // flag bit 1 skips the runtime step (the player announces itself while it
  // loads, and its body, of class 32769, would not match the chunk's 32770).
  TableChunkWriter_Entity(b, 2, guid, player ? 32770 : 32769, CharacterWriter_Block(c));
}

// Markup the AI walks: two patrol nodes joined by a spline, and a cover
// point with one lean-out side facing the soldiers.
void SampleNodes(ChunkBuilder& b) {
  EngineClassWriterNode a;
  a.position[0] = -6.0f;
  a.position[2] = 8.0f;
  a.links = {7102};
  TableChunkWriter_Entity(b, 0, 7100, 53, EngineClassWriter_Node(a));
  EngineClassWriterNode c = a;
  c.position[0] = 6.0f;
  TableChunkWriter_Entity(b, 0, 7101, 53, EngineClassWriter_Node(c));
  EngineClassWriterSpline path;
  path.startNode = 7100;
  path.endNode = 7101;
  path.points = {-6, 0, 8, 0, 0, 10, 6, 0, 8};
  TableChunkWriter_Entity(b, 0, 7102, 59, EngineClassWriter_Spline(path));
  EngineClassWriterCoverpoint cover;
  cover.oriented.node.position[2] = 4.0f;
  cover.coverFlags |= 0x9u;
  cover.sides.resize(1);
  cover.sides[0].offset[0] = 0.8f;
  TableChunkWriter_Entity(b, 0, 7103, 56, EngineClassWriter_Coverpoint(cover));
  // A spawn point making up to three crates (physical objects) at the GS2
  // node 7201, which a GS2 spline 7202 leaves towards the first node.
  EngineClassWriterSpawnPoint point;
  point.oriented.node.position[0] = 2.0f;
  point.oriented.node.position[2] = 6.0f;
  point.entries = {{1, NameHash_Compute("crate"), NameHash_Compute("spawns"), 1.0f, 0}};
  point.maxToSpawn = 3;
  point.gs2Node = 7201;
  TableChunkWriter_Entity(b, 0, 7200, 90, EngineClassWriter_SpawnPoint(point));
  EngineClassWriterGS2Node gs2;
  gs2.oriented.node.position[0] = 3.0f;
  gs2.oriented.node.position[2] = 6.0f;
  gs2.oriented.node.links = {7202};
  gs2.weights = {1.0f};
  TableChunkWriter_Entity(b, 0, 7201, 80, EngineClassWriter_GS2Node(gs2));
  EngineClassWriterGS2Spline route;
  route.spline.startNode = 7201;
  route.spline.endNode = 7100;
  route.spline.points = {3, 0, 6, -6, 0, 8};
  route.scale = 4.0f;
  TableChunkWriter_Entity(b, 0, 7202, 81, EngineClassWriter_GS2Spline(route));
}

// AI markup: a sniper point beside the wall at x = 0.8 (its sectors towards
// the wall close or narrow when it loads, after the collision), three
// tactical nodes linked in a ring, and a sound masker of footsteps around
// the soldiers.
void SampleAIMarkup(ChunkBuilder& b) {
  AIMarkupWriterSniperPoint sniper;
  sniper.oriented.node.position[0] = 0.3f;
  sniper.oriented.node.position[2] = -1.0f;
  sniper.links = {999};
  TableChunkWriter_Entity(b, 0, 7300, 32777, AIMarkupWriter_SniperPoint(sniper));
  for (uint32_t i = 0; i < 3; ++i) {
    AIMarkupWriterTacticalNode n;
    n.node.position[0] = -8.0f + 4.0f * float(i);
    n.node.position[2] = 14.0f;
    n.links = {7310 + (i + 1) % 3, 7310 + (i + 2) % 3};
    TableChunkWriter_Entity(b, 0, 7310 + i, 32783, AIMarkupWriter_TacticalNode(n));
  }
  AIMarkupWriterSoundMasker masker;
  masker.node.position[2] = 11.0f;
  masker.radius = 6.0f;
  masker.maskBits = 0x2;
  TableChunkWriter_Entity(b, 0, 7320, 32788, AIMarkupWriter_SoundMasker(masker));
}

// Squads and anchors: an anchor point around the soldiers, the game's guard
// zone naming the two patrol nodes and the game's cover point beside the
// engine's one.
void SampleSquadMarkup(ChunkBuilder& b) {
  SquadWriterAnchor anchor;
  anchor.node.position[2] = 11.0f;
  anchor.users = {6000, 6001};
  anchor.radius = 12.0f;
  TableChunkWriter_Entity(b, 0, 7400, 32782, SquadWriter_Anchor(anchor));
  SquadWriterGuardZone zone;
  zone.zone.node.position[2] = 8.0f;
  zone.zone.zoneNodes = {7100, 7101};
  zone.zone.radius = 6.0f;
  TableChunkWriter_Entity(b, 0, 7401, 32772, SquadWriter_GuardZone(zone));
  EngineClassWriterCoverpoint cover;
  cover.oriented.node.position[0] = -3.0f;
  cover.oriented.node.position[2] = 4.0f;
  cover.coverFlags |= 0x1u;
  TableChunkWriter_Entity(b, 0, 7402, 32773, SquadWriter_Coverpoint(cover));
}

// ---- contact effects: the floor's material "sample floor" (a material
// record and a contact-effect table filed under its id) maps the key of
// the dropped crate ("sample crate drop") to a definition with a sound and
// a particle effect; the crate (7505, a physics object awake 2 m above the
// floor beside the player) falls and its impact makes a timed object.
void SampleContactEffects(ChunkBuilder& b) {
  const uint32_t floor = NameHash_Compute("sample floor");
  MaterialWriterRecord m{floor, 0, {}, 0, 0, 0, 0};
  TableChunkWriter_Materials(b, 29, {m});
  const uint32_t crateKey = NameHash_Compute("sample crate drop");
  const uint32_t onFloor = NameHash_Compute("sample crate on floor");
  BlueprintWriterBlueprint definitions;
  definitions.key = 0xA3D05343u;
  BlueprintWriterProperty& d = definitions.properties.emplace_back();
  d.key = d.set.key = onFloor;
  d.set.name = "sample crate on floor";
  // The landing leaves a scorch mark of the level's decal set (SampleEffects).
  d.set.entries = {AttribWriterEntry::Make(0xA0D8F2BCu, AttribWriterValue::Hash(NameHash_Compute("crate thud"))),
                   AttribWriterEntry::Make(Attrib_NumberedKey(NameHash_Compute("PFX."), 1),
                                           AttribWriterValue::Hash(NameHash_Compute("dust puff"))),
                   AttribWriterEntry::Make(0x21446995u, AttribWriterValue::Hash(NameHash_Compute("sample scorch marks")))};
  // The crate's own definition (on surfaces whose table does not name it):
  // a thud at its landing, none for the smaller bounces and the settling.
  BlueprintWriterProperty& drop = definitions.properties.emplace_back();
  drop.key = drop.set.key = crateKey;
  drop.set.name = "sample crate drop";
  drop.set.entries = {AttribWriterEntry::Make(0xA0D8F2BCu, AttribWriterValue::Hash(NameHash_Compute("crate thud"))),
                      AttribWriterEntry::Make(0x90776DFBu, AttribWriterValue::Float(3.0f))};
  BlueprintWriterBlueprint tables;
  tables.key = 0xAC705D67u;
  BlueprintWriterProperty& t = tables.properties.emplace_back();
  t.key = t.set.key = floor;
  t.set.name = "sample floor";
  t.set.entries = {AttribWriterEntry::Make(crateKey, AttribWriterValue::Hash(onFloor))};
  SampleShots_AddContactEffects(&definitions, &tables);
  BlueprintWriterBlueprint crates;
  crates.key = NameHash_Compute("sample props");
  BlueprintWriterProperty& c = crates.properties.emplace_back();
  c.key = c.set.key = NameHash_Compute("dropped crate");
  c.set.name = "dropped crate";
  c.set.entries = {AttribWriterEntry::Make(0xA3D05343u, AttribWriterValue::Hash(crateKey))};
  BlueprintWriter_WriteChunk(b, 3, true, {definitions, tables, crates});
  GamePhysicsObjectWriterRecord crate;
  crate.entity.physical.entity.blueprintKey = crates.key;
  crate.entity.physical.entity.blueprintEntry = c.key;
  crate.entity.physical.position[0] = -4.0f;
  crate.entity.physical.position[1] = -2.0f;
  crate.entity.physical.position[2] = 3.0f;
  crate.entity.physical.asleep = 0;
  // A wooden crate keeps its body's own bounce and grip (the record's
  // defaults, 1.0 and 0.2, are those of an object without a body: a crate
  // with them would bounce on for good).
  crate.physics.restitution = 0.5f;
  crate.physics.friction = 1.0f;
  TableChunkWriter_Entity(b, 0, 7505, 7, GamePhysicsObjectWriter_Record(crate));
}
// ---- end of contact effects

// Physics objects and pickups: a loose prop of the game's physics object
// class beside the player, counting as a cover surface; on the team level
// a flag of the flag games besides.
void SampleGameObjects(ChunkBuilder& b, bool team, bool flags, bool fx) {
  GamePhysicsObjectWriterRecord prop;
  prop.entity.physical.position[0] = 2.0f;
  prop.entity.physical.position[2] = 3.0f;
  prop.surfaceB = 1;
  TableChunkWriter_Entity(b, 0, 7500, 7, GamePhysicsObjectWriter_Record(prop));
  // Pickups: an ammunition pickup (ten rifle rounds) beside the prop,
  // with its definition in the pickup category.
  GamePickupWriterDefinition ammo;
  ammo.key = NameHash_Compute("SampleAmmo");
  ammo.kind = 2;
  ammo.ammoKey = NameHash_Compute("kar98 rounds");  // the rifle's ammunition
  ammo.quantity = 10;
  // The flag the characters drop and carry ("Flag").
  GamePickupWriterDefinition flag;
  flag.key = NameHash_Compute("Flag");
  flag.kind = 6;
  // In the flag level a base whose flag is away is marked by smoke: the
  // own team's look and the others'. There the flag stands as a pole with
  // its cloth, in its side's colour, glowing while it stands at home.
  if (flags) {
    for (uint32_t look : {0x86608849u, 0xC28D08EAu})
      flag.extra.push_back(AttribWriterEntry::Make(look, AttribWriterValue::Hash(NameHash_Compute("sample_smoke"))));
    for (const AttribWriterEntry& entry : SampleFlag_ModelEntries()) flag.extra.push_back(entry);
  }
  std::vector<GamePickupWriterDefinition> pickups = {ammo, flag, SampleHudTags_Definition(),
                                                     SampleHudTags_DogTagDefinition()};
  if (fx) pickups.push_back(SampleFxLevel_NetDefinition());
  BlueprintWriter_WriteChunk(b, 3, true, {GamePickupWriter_Definitions(pickups)});
  GamePickupWriterRecord pickup;
  pickup.entity.physical.entity.blueprintKey = 0xDD8C4577u;
  pickup.entity.physical.entity.blueprintEntry = ammo.key;
  pickup.entity.physical.position[0] = 3.0f;
  pickup.entity.physical.position[2] = 3.0f;
  pickup.kind = 2;
  pickup.ammoKey = ammo.ammoKey;
  pickup.quantity = 10;
  TableChunkWriter_Entity(b, 0, 7504, 92, GamePickupWriter_Record(pickup));
  if (flags) {
    // The flag level's bases: two controlled zones between the sides' rows
    // of start points, 3 m in front of each; the first links to the second,
    // so team 0's flag stands at the first (z -3) and team 1's at the
    // second (z 3).
    for (uint32_t side = 0; side < 2; ++side) {
      ZoneCameraWriterZoneEntity zone;
      zone.zone.position[0] = 4.75f;
      zone.zone.position[2] = side == 0 ? -3.0f : 3.0f;
      zone.teamFlag = uint8_t(side);
      zone.linkedZone = side == 0 ? 7508u : 999u;
      TableChunkWriter_Entity(b, 0, 7507 + side, 32803, ZoneCameraWriter_ZoneEntity(zone));
    }
    return;
  }
  if (!team) return;
  SampleHudTags_PlaceTag(b);
  // The team level's flag stands in the yard's far corner, away from both
  // sides' rows.
  GamePickupWriterRecord standing;
  standing.entity.physical.entity.blueprintKey = 0xDD8C4577u;
  standing.entity.physical.entity.blueprintEntry = flag.key;
  standing.entity.physical.position[0] = -20.0f;
  standing.entity.physical.position[2] = 20.0f;
  standing.kind = 6;
  TableChunkWriter_Entity(b, 0, 7506, 92, GamePickupWriter_Record(standing));
}

// Wind, ghosts and markers: the level's wind (base speed 10, variation 2,
// no gusts) blowing along +x, and an ammunition marker beside the player.
// `glassGhost` makes the ghost's dissolve the glass ghost's plane cut.
void SampleWorldObjects(ChunkBuilder& b, bool glassGhost = false) {
  BlueprintWriterBlueprint wind;
  wind.key = 0x0037B008u;
  wind.properties.push_back(WorldObjectsWriter_WindSettings(NameHash_Compute("sample wind"), WindSettingsWriter{10, 2}));
  // The ghost image's shared dissolve definition: the timed dissolve through
  // the noise (mode 1) of the level's noise texture, its holes showing the
  // scene behind through the ripple distortion (shader option 1).
  BlueprintWriterBlueprint ghost;
  ghost.key = 0xBE07CD4Eu;
  BlueprintWriterProperty& dissolve = ghost.properties.emplace_back();
  dissolve.key = dissolve.set.key = 0x8DA90F41u;
  dissolve.set.entries.push_back(AttribWriterEntry::Make(0x87ab6833u, AttribWriterValue::Int(1)));
  dissolve.set.entries.push_back(AttribWriterEntry::Make(0x2f8b31ebu, AttribWriterValue::Int(1)));
  dissolve.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("texture"),
                                                         AttribWriterValue::Hash(NameHash_ComputeNoExtension("Textures\\ghost_noise.dds"))));
  if (glassGhost) {
    // The glass ghost: a plane cut (mode 2) by the plane 3 m up (normal
    // along the height, -y), behind which every ghost lies whole: a shown
    // ghost is fully transformed, drawn only by the scene-copy pass as a
    // refracting shape, rippled and tinted.
    dissolve.set.entries[0] = AttribWriterEntry::Make(0x87ab6833u, AttribWriterValue::Int(2));
    dissolve.set.entries.push_back(AttribWriterEntry::Make(0xb5742484u, AttribWriterValue::Float(-1.0f)));
    dissolve.set.entries.push_back(AttribWriterEntry::Make(0xb5742485u, AttribWriterValue::Float(0.0f)));
    dissolve.set.entries.push_back(AttribWriterEntry::Make(0xb3dc1065u, AttribWriterValue::Float(3.0f)));
  }
  BlueprintWriter_WriteChunk(b, 3, true, {wind, ghost});
  WindAffectorWriterBody affector;
  affector.base.blueprintEntry = NameHash_Compute("sample wind");
  affector.base.blueprintKey = 0x0037B008u;
  TableChunkWriter_Entity(b, 0, 7650, 32786, WorldObjectsWriter_Wind(affector));
  AmmoMarkerWriterBody ammo;
  ammo.position[0] = 2.0f;
  ammo.position[2] = 1.0f;
  TableChunkWriter_Entity(b, 0, 7651, 32799, WorldObjectsWriter_AmmoMarker(ammo));
}

// The sample level's logic: its message scripts (0 sends "Trigger" to the
// counter, 1 is an empty step that traces, 2 asks the spawn point for a
// crate), a counter of the looping
// timer's periods with thresholds at 2 and, repeatable, 4, and a looping
// timeline with keys at 0.25 and 0.75 seconds.
// The armed vehicles' patrol script: the one after the level flow's end
// scripts (0 to 7 here, then the four of the flow).
constexpr uint16_t kSamplePatrolScript = 12;
// The failure's scripts come last, after the six that follow the end's.
uint16_t SampleFailureScript() { return uint16_t(8 + SampleFlow_EndScripts().size() + 6); }

void SampleLevelLogic(ChunkBuilder& b) {
  MessageScriptWriterScript trigger;
  MessageScriptWriterEntry toCounter;
  toCounter.type = 5;
  toCounter.destination = 5102;  // destinations from 12 on are entity GUIDs
  trigger.entries.push_back(toCounter);
  const MessageScriptWriterScript step;
  // Script 2 asks the spawn point 7200 for one of its entries (message 121
  // without keys).
  MessageScriptWriterScript spawn;
  MessageScriptWriterEntry toPoint;
  toPoint.type = 121;
  toPoint.destination = 7200;
  toPoint.length = 20;
  toPoint.stored.assign(20, 0);
  toPoint.stored[12] = 0xE7;  // no named point: 999
  toPoint.stored[13] = 0x03;
  spawn.entries.push_back(toPoint);
  // Script 3 starts the lift 7870 (message 68, "Start Lift").
  MessageScriptWriterScript startLift;
  MessageScriptWriterEntry toLift;
  toLift.type = 68;
  toLift.destination = 7870;
  startLift.entries.push_back(toLift);
  // Script 4 hits the sample container 7880 (message 116: no offset, the
  // source 999 straight ahead at yaw 0 and pitch 0, the "sample crate hit"
  // damage).
  MessageScriptWriterScript hitCrate;
  MessageScriptWriterEntry toCrate;
  toCrate.type = 116;
  toCrate.destination = 7880;
  toCrate.length = 28;
  toCrate.stored.assign(32, 0);  // the stored form's version (1), then the 7 words
  toCrate.stored[0] = 1;
  const uint32_t hitWords[2] = {999, NameHash_Compute("sample crate hit")};
  std::memcpy(toCrate.stored.data() + 16, hitWords, sizeof hitWords);
  hitCrate.entries.push_back(toCrate);
  // Scripts 5 and 6 deactivate and activate again the gate container 7882.
  MessageScriptWriterScript closeGate, openGate;
  MessageScriptWriterEntry toGate;
  toGate.destination = 7882;
  toGate.type = 4;  // "Deactivate"
  closeGate.entries.push_back(toGate);
  toGate.type = 3;  // "Activate"
  openGate.entries.push_back(toGate);
  const std::vector<uint8_t> first = MessageScriptWriter_Script(trigger);
  const std::vector<uint8_t> second = MessageScriptWriter_Script(step);
  const std::vector<uint8_t> third = MessageScriptWriter_Script(spawn);
  const std::vector<uint8_t> fourth = MessageScriptWriter_Script(startLift);
  const std::vector<uint8_t> fifth = MessageScriptWriter_Script(hitCrate);
  const std::vector<uint8_t> sixth = MessageScriptWriter_Script(closeGate);
  const std::vector<uint8_t> seventh = MessageScriptWriter_Script(openGate);
  const std::vector<uint8_t> eighth = SampleFlow_CountScript();
  const std::vector<std::vector<uint8_t>> endScripts = SampleFlow_EndScripts();
  const std::vector<uint8_t> patrol = SampleVehiclesPlay_PatrolScript();  // after the end scripts
  const std::vector<uint8_t> dialogue = SampleDialogue_TriggerScript();
  const std::vector<uint8_t> music = SampleMusic_TriggerScript();
  const std::vector<uint8_t> suddenDeath = SampleMatch_SuddenDeathScript();
  const std::vector<uint8_t> hum = SampleEmitters_ActivateScript();
  const std::vector<uint8_t> musicZone = SampleMusic_ZoneScript();
  const std::vector<std::vector<uint8_t>> failure = SampleFlow_FailureScripts();  // after the music's zone
  const uint16_t failureScript = SampleFailureScript();
  b.Begin("SMSG", 9, 0, {uint32_t(failureScript + failure.size())})
      .Bytes(first.data(), uint32_t(first.size()))
      .Bytes(second.data(), uint32_t(second.size()))
      .Bytes(third.data(), uint32_t(third.size()))
      .Bytes(fourth.data(), uint32_t(fourth.size()))
      .Bytes(fifth.data(), uint32_t(fifth.size()))
      .Bytes(sixth.data(), uint32_t(sixth.size()))
      .Bytes(seventh.data(), uint32_t(seventh.size()))
      .Bytes(eighth.data(), uint32_t(eighth.size()));
  for (const std::vector<uint8_t>& script : endScripts) b.Bytes(script.data(), uint32_t(script.size()));
  b.Bytes(patrol.data(), uint32_t(patrol.size()));
  b.Bytes(dialogue.data(), uint32_t(dialogue.size()));  // the guard's dialogue, after the patrol's
  b.Bytes(music.data(), uint32_t(music.size()));        // the yard's music, after the dialogue's
  b.Bytes(suddenDeath.data(), uint32_t(suddenDeath.size()));  // the match's sudden death, after the music's
  b.Bytes(hum.data(), uint32_t(hum.size()));                  // the generator's hum, after the sudden death's
  b.Bytes(musicZone.data(), uint32_t(musicZone.size()));      // the music's zone, after the hum's
  for (const std::vector<uint8_t>& script : failure) b.Bytes(script.data(), uint32_t(script.size()));
  b.End();
  SampleDialogue_WriteLevel(b, uint16_t(8 + endScripts.size() + 1));
  SampleMusic_WriteLevel(b, uint16_t(8 + endScripts.size() + 2), uint16_t(8 + endScripts.size() + 5));
  SampleMusic_WriteAmbience(b);
  SampleMatch_WriteLevel(b, uint16_t(8 + endScripts.size() + 3));
  SampleEmitters_WriteLevel(b, uint16_t(8 + endScripts.size() + 4));
  // A one-shot timer that runs script 4 once, 1 s into the level.
  EngineClassWriterTimeTrigger crateHit;
  crateHit.duration = crateHit.remaining = 1.0f;
  crateHit.polled.trigger.base.links = {{2, 4}};
  TableChunkWriter_Entity(b, 0, 5105, 1, EngineClassWriter_TimeTrigger(crateHit));
  // One-shot timers that deactivate the gate 2 s into the level (script 5)
  // and activate it again at 3 s (script 6).
  for (int i = 0; i < 2; ++i) {
    EngineClassWriterTimeTrigger gate;
    gate.duration = gate.remaining = 2.0f + float(i);
    gate.polled.trigger.base.links = {{2, uint16_t(5 + i)}};
    TableChunkWriter_Entity(b, 0, 5106 + uint32_t(i), 1, EngineClassWriter_TimeTrigger(gate));
  }
  EngineClassWriterCountedTrigger counter;
  counter.thresholds = {{1, 2, 1, 1}, {2, 4, 1, 3}};
  TableChunkWriter_Entity(b, 0, 5102, 13, EngineClassWriter_CountedTrigger(counter));
  EngineClassWriterTimelineTrigger timeline;
  timeline.flags = 1;
  timeline.keys = {{1, 0.25f, 1, 1}, {2, 0.75f, 1, 1}};
  TableChunkWriter_Entity(b, 0, 5103, 42, EngineClassWriter_TimelineTrigger(timeline));
  // "Sample.Count": an int console variable mirroring the counter's count.
  EngineClassWriterConsoleVar count;
  count.type = 1;
  count.name = "Sample.Count";
  count.sourceGuid = 5102;
  TableChunkWriter_Entity(b, 0, 5104, 74, EngineClassWriter_ConsoleVar(count));
}

// The sample level's two objectives (texts in the objective text table):
// the first, ready, counts three crates; the second waits, pending. Both
// are primary (the first display flag): the HUD follows the one that runs.
void SampleObjectives(ChunkBuilder& b, uint16_t lostScript) {
  ObjectiveWriterBody first;
  first.flagA = 1;
  first.textKey = NameHash_Compute("sample_objective_crates");
  first.target = 3;
  first.markers = {kSampleObjectiveMarker};
  // Completed, each readies the next step: the exit, then the level's end.
  // Failed (the player walked out without them), it ends the level lost.
  first.base.links = {{13, kSampleFlowCratesGatheredScript}, {14, lostScript}};
  TableChunkWriter_Entity(b, 0, 5300, 79, ObjectiveWriter_Body(first));
  ObjectiveWriterBody second;
  second.state = 0;
  second.number = 1;
  second.flagA = 1;
  second.textKey = NameHash_Compute("sample_objective_leave");
  second.base.links = {{13, kSampleFlowWonScript}};
  TableChunkWriter_Entity(b, 0, 5301, 79, ObjectiveWriter_Body(second));
}

// ---- turrets and infantry squads: a third soldier, a mounted gun ahead of
// the soldiers (7501) and the infantry squad 7502 of the three soldiers.
void SampleTurretAndSquad(ChunkBuilder& b) {
  SampleCharacter(b, 6003, false, 0.0f, 14.0f);
  GameEntityWriterBlock gun;
  gun.physical.position[2] = 16.0f;
  gun.faction = 0xB587E586u;
  SampleVehiclesPlay_TurretRecord(gun);
  SampleVehiclesPlay_TurretBlueprint(b);
  std::vector<uint8_t> turret = {1, 0, 0, 0};  // the turret's record version
  const std::vector<uint8_t> entity = GameEntityWriter_Block(gun, 4);
  turret.insert(turret.end(), entity.begin(), entity.end());
  turret.resize(turret.size() + 8, 0);  // reuse delay and time
  TableChunkWriter_Entity(b, 0, 7501, 32792, turret);
  InfantrySquadWriter squad;
  squad.squad.faction = 0xB587E586u;
  for (uint32_t id : {6000u, 6001u, 6003u}) {
    SquadWriterMember m;
    m.member = id;
    squad.squad.members.push_back(m);
  }
  TableChunkWriter_Entity(b, 0, 7502, 32784, SquadWriter_InfantrySquad(squad));
}

// A damage volume of the game (class 32) over the second soldier's place,
// taking 1.0 of its health once a second.
void SampleDamageVolume(ChunkBuilder& b) {
  ZoneCameraWriterDamageVolume d;
  const float box[6] = {-5.0f, -3.0f, -2.0f, 2.0f, 11.0f, 13.0f};
  d.engine.volume = EngineClassWriter_BoxVolume(box);
  d.engine.subclassFlags = 0x2u;  // enabled
  const float amount = 1.0f;
  std::memcpy(&d.engine.subclassWord, &amount, 4);
  d.interval = 1.0f;
  TableChunkWriter_Entity(b, 0, 7503, 32, ZoneCameraWriter_DamageVolume(d));
}
// ---- traps: the sample mine (7900) of the player's side under the first
// soldier's feet; it arms, the soldier sets it off, and it goes.
void SampleTrap(ChunkBuilder& b) {
  TrapWriterRecord t;
  t.entity.physical.entity.blueprintKey = 0x2D6282F8u;
  t.entity.physical.entity.blueprintEntry = NameHash_Compute("sample mine");
  t.entity.physical.position[0] = 4.0f;
  t.entity.physical.position[2] = 10.0f;
  t.entity.physical.health = t.entity.physical.maxHealth = 10.0f;
  t.entity.faction = 0xABAAAD87u;
  t.hasBox = 1;
  const float box[6] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
  std::memcpy(t.box, box, sizeof box);
  t.innerRadius = 0.5f;
  t.outerRadius = 1.5f;
  t.blastDamage = 1.0f;
  t.armingDelay = 0.5f;
  TableChunkWriter_Entity(b, 0, 7900, 32781, TrapWriter_Record(t));
}

// ---- the trip mine 7901 of the player's side north-east of the yard: a
// waypoint of its own (15 17), linked with the yard's (6 6), leads off
// the soldiers' walks round the yard, and the mine's wire lies across that
// link, along x at z 11.5 from the charge to the anchor. Its three models:
// a small box of a charge, a post whose top holds the wire's point, and a
// thin wire along z (the length of this mine's) whose far bone is pinned
// to the anchor's point.
constexpr float kTripCharge[3] = {9.2f, 0.0f, 11.5f};
constexpr float kTripAnchor[3] = {12.5f, 0.0f, 11.5f};
constexpr float kTripWaypoint[2] = {15.0f, 17.0f};
void SampleTripMine_Waypoint(NavChunkSpec* nav) {
  if (nav->waypoints.size() < 5 || g_sampleBattleSoldiers) return;
  const uint16_t index = uint16_t(nav->waypoints.size()), yard = 4;  // the cover waypoint (6 6)
  WaypointSpec w;
  w.x = kTripWaypoint[0];
  w.z = kTripWaypoint[1];
  w.radius = 2.0f;
  w.normalIndex = 252;
  nav->waypoints.push_back(w);
  const WaypointSpec& c = nav->waypoints[yard];
  const float cost = std::sqrt((c.x - w.x) * (c.x - w.x) + (c.z - w.z) * (c.z - w.z));
  NavRecordsWriter_AddLink(nav, yard, index, cost);
  NavRecordsWriter_AddLink(nav, index, yard, cost);
}
constexpr float kTripWireHeight = 0.15f;  // the wire runs this high (y grows down)
constexpr float kEnemyTripCharge[3] = {-1.65f, 0.0f, -26.5f};
constexpr float kEnemyTripAnchor[3] = {1.65f, 0.0f, -26.5f};
// A trip mine of the sample's definition on a side, its charge at one
// point and its wire's anchor at another (as far apart as the wire model
// is long), the charge's model drawn or not.
void SampleTripMine_Entity(ChunkBuilder& b, uint32_t guid, uint32_t faction, const float charge[3],
                           const float anchor[3], bool chargeModel) {
  TrapWriterRecord t;
  t.entity.physical.entity.blueprintKey = 0x2D6282F8u;
  t.entity.physical.entity.blueprintEntry = NameHash_Compute("sample trip mine");
  for (int k = 0; k < 3; ++k) t.entity.physical.position[k] = charge[k];
  // The body shows the charge: its definition's model.
  t.entity.physical.models = {chargeModel ? NameHash_Compute("sample trip charge") : 0u, 0, 0};
  t.entity.physical.health = t.entity.physical.maxHealth = 10.0f;
  t.entity.faction = faction;
  t.innerRadius = 1.0f;
  t.outerRadius = 2.0f;
  t.blastDamage = 20.0f;
  t.armingDelay = 0.5f;
  t.mode = 1;
  std::vector<uint8_t> record = {0, 0, 0, 0};  // the trip mine's own version
  const std::vector<uint8_t> trap = TrapWriter_Record(t, 4);
  record.insert(record.end(), trap.begin(), trap.end());
  ChunkBuilder end;
  for (int k = 0; k < 3; ++k) end.F32(anchor[k]);
  end.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
  const std::vector<uint8_t> tail = end.Take();
  record.insert(record.end(), tail.begin(), tail.end());
  TableChunkWriter_Entity(b, 0, guid, 32789, record);
}
void SampleTripMine(ChunkBuilder& b) {
  // The battle variant's squads fight on ground of their own: no mine there.
  if (g_sampleBattleSoldiers) return;
  const uint32_t metal = NameHash_Compute("sample trip metal"), wire = NameHash_Compute("sample trip cord");
  const auto oneBone = [&](const char* name, const float lo[3], const float hi[3], uint32_t material) {
    SkinnedModelDesc model;
    model.name = name;
    model.parents = {-1};
    model.locals.resize(1);
    ModelWriter_Hskn(b, model);
    SkinMeshDesc mesh;
    SkinMeshWriter_AddBox(&mesh, material, lo, hi, 0);
    SkinMeshWriter_Resource(b, name, mesh);
  };
  const float chargeLo[3] = {-0.15f, -0.2f, -0.15f}, chargeHi[3] = {0.15f, 0.0f, 0.15f};
  oneBone("sample trip charge", chargeLo, chargeHi, metal);
  const float postLo[3] = {-0.06f, -0.5f, -0.06f}, postHi[3] = {0.06f, 0.0f, 0.06f};
  oneBone("sample trip anchor", postLo, postHi, metal);
  LocatorDesc point;
  point.name = "wire";
  point.bone = 0;
  point.position[1] = -kTripWireHeight;
  ModelWriter_Hmpt(b, "sample trip anchor", {point});
  // The wire: two bones, the second at its far end, which carries the far
  // face of its box (a wire laid longer or shorter stretches to its end).
  const float length = kTripAnchor[0] - kTripCharge[0];
  SkinnedModelDesc cord;
  cord.name = "sample trip wire";
  cord.parents = {-1, 0};
  cord.locals.resize(2);
  cord.locals[1].position[2] = length;
  ModelWriter_Hskn(b, cord);
  SkinMeshDesc cordMesh;
  const float cordLo[3] = {-0.03f, -0.03f, 0.0f}, cordHi[3] = {0.03f, 0.03f, length};
  SkinMeshWriter_AddSpan(&cordMesh, wire, cordLo, cordHi, 0, 1, length);
  SkinMeshWriter_Resource(b, "sample trip wire", cordMesh);
  MaterialWriterRecord metalRecord{metal, 0, {}, 0, 0, 0, 0}, wireRecord{wire, 0, {}, 0, 0, 0, 0};
  const float grey[4] = {0.55f, 0.55f, 0.6f, 0.0f}, red[4] = {0.9f, 0.1f, 0.1f, 0.0f};
  for (int k = 0; k < 4; ++k) {
    metalRecord.albedo[k] = grey[k];
    wireRecord.albedo[k] = red[k];
  }
  TableChunkWriter_Materials(b, 29, {metalRecord, wireRecord});
  SampleTripMine_Entity(b, 7901, 0xABAAAD87u, kTripCharge, kTripAnchor, true);
  // The soldiers' own trip mine 7902, far behind the player's start where
  // no soldier goes (and none of theirs would set it off): its wire of the
  // same length runs along x at z -26.5, near the floor's back edge, across
  // the way of a player coming from there. Its anchor's post and its wire
  // show, its charge does not: one more placed model in the level's query
  // tree changes how the soldiers' searches in the yard play out
  // (tests/soldiers_combat_test.sh).
  SampleTripMine_Entity(b, 7902, 0xB587E586u, kEnemyTripCharge, kEnemyTripAnchor, false);
}

// ---- physical support: a running conveyor (7850) out of everyone's way,
// and a one-body joint (7851) holding the loose prop 7500 where it stands.
void SamplePhysicalSupport(ChunkBuilder& b) {
  PhysicalSupportWriterConveyor conveyor;
  conveyor.volume.position[0] = 40.0f;
  conveyor.volume.position[2] = 40.0f;
  conveyor.velocity[2] = 1.5f;
  conveyor.boxes.emplace_back();
  TableChunkWriter_Entity(b, 0, 7850, 72, PhysicalSupportWriter_Conveyor(conveyor));
  PhysicalSupportWriterOneBody joint;
  joint.body = 7500;
  joint.joint.point[0] = 2.0f;
  joint.joint.point[2] = 3.0f;
  TableChunkWriter_Entity(b, 0, 7851, 94, PhysicalSupportWriter_OneBody(joint));
}

// ---- wheeled vehicles: a passenger car (7600) with its driver (7602) and
// a truck (7601) with three soldiers (7603 to 7605), their vehicle entries
// and the seat set with one seat definition for every seat.
// Off with --without-riders: the soldiers stand beside the vehicles instead
// of sitting in them, so that nothing forbids a checkpoint.
bool g_sampleVehicleRiders = true;

// The battle variant's soldiers (--soldiers=N; none in the plain level).
uint32_t g_sampleBattleSoldiers = 0;

void SampleWheeledVehicles(ChunkBuilder& b) {
  constexpr uint32_t kVehicleEntities = 0x350046D6u, kVehicleDefinitions = 0x14638F2Cu;
  const uint32_t seatSet = NameHash_Compute("sample seats"), seat = NameHash_Compute("sample seat");
  BlueprintWriterBlueprint entries;
  entries.key = kVehicleEntities;
  for (const char* name : {"car", "truck"}) {
    BlueprintWriterProperty& p = entries.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(name);
    p.set.name = name;
    const bool truck = std::strcmp(name, "truck") == 0;
    p.set.entries.push_back(
        AttribWriterEntry::Make(0x8C67E927u, AttribWriterValue::Hash(truck ? SampleTruckCrew_SeatSet() : seatSet)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xFCB85BA1u, AttribWriterValue::Hash(SampleVehiclesPlay_BoxKey(name))));
    if (truck) SampleVehiclesPlay_TruckEntry(p.set);
    SampleVehiclesPlay_German(p.set);
  }
  // Both show a one-bone model: the level's render queue gets a rigid
  // model entry every frame one is in view. Its seat and exit points are
  // where the occupants sit and get out, so the riders take their seats.
  for (BlueprintWriterProperty& p : entries.properties)
    p.set.entries.push_back(
        AttribWriterEntry::Make(0x0035E57Du, AttribWriterValue::Hash(NameHash_Compute("sample car"))));
  SkinnedModelDesc carModel;
  carModel.name = "sample car";
  carModel.parents = {-1};
  carModel.locals.resize(1);
  ModelWriter_Hskn(b, carModel);
  // Its one bone's box (min and max per axis) bounds it.
  ModelWriter_Hsbb(b, "sample car", {BoneBoxDesc{{-1.0f, 1.0f, -1.5f, 0.0f, -2.0f, 2.0f}, 1u}});
  {
    const float lo[3] = {-1.0f, -1.5f, -2.0f}, hi[3] = {1.0f, 0.0f, 2.0f};
    SampleFrame_VehicleMesh(b, "sample car", lo, hi);
  }
  LocatorDesc seatPoint, exitPoint;
  seatPoint.name = "seat";
  seatPoint.bone = 0;
  seatPoint.position[1] = -1.0f;
  exitPoint.name = "exit";
  exitPoint.bone = 0;
  exitPoint.position[0] = 1.5f;
  std::vector<LocatorDesc> carPoints = {seatPoint, exitPoint};
  for (const LocatorDesc& p : SampleTruckCrew_Points()) carPoints.push_back(p);
  ModelWriter_Hmpt(b, "sample car", carPoints);
  BlueprintWriterBlueprint definitions;
  definitions.key = kVehicleDefinitions;
  BlueprintWriterProperty& set = definitions.properties.emplace_back();
  set.key = set.set.key = seatSet;
  for (uint32_t i = 0; i < 8; ++i)
    set.set.entries.push_back(AttribWriterEntry::Make(0x992C9C1Bu + i, AttribWriterValue::Hash(seat)));
  BlueprintWriterProperty& def = definitions.properties.emplace_back();
  def.key = def.set.key = seat;
  def.set.entries.push_back(AttribWriterEntry::Make(0x25071620u, AttribWriterValue::Hash(NameHash_Compute("seat"))));
  // The exit point (getting out) and the sitting move (the idle clip).
  def.set.entries.push_back(AttribWriterEntry::Make(0xD72F1582u, AttribWriterValue::Hash(NameHash_Compute("exit"))));
  def.set.entries.push_back(
      AttribWriterEntry::Make(0x2C62D79Bu, AttribWriterValue::Hash(NameHash_Compute("sample idle"))));
  SampleVehiclesPlay_SeatDismount(def.set);
  // The tank's two tracks: parts of a bare one-bone model.
  SampleVehiclesPlay_TrackParts(b, definitions);
  SampleTruckCrew_SeatDefinitions(definitions);
  SampleVehiclesPlay_WeakSpotPart(b, definitions);
  BlueprintWriter_WriteChunk(b, 3, false, {entries, definitions});
  auto vehicle = [&](uint32_t guid, uint16_t classId, const char* name, float x, std::vector<uint32_t> riders) {
    WheeledVehicleWriterBlock v;
    v.entity.physical.entity.blueprintKey = kVehicleEntities;
    v.entity.physical.entity.blueprintEntry = NameHash_Compute(name);
    v.entity.physical.position[0] = x;
    v.entity.physical.position[2] = 20.0f;
    v.entity.physical.health = v.entity.physical.maxHealth = 1000.0f;
    if (g_sampleVehicleRiders) v.occupants = std::move(riders);
    // The truck drives its road.
    if (classId == 32790) SampleVehiclesPlay_Truck(v);
    TableChunkWriter_Entity(b, 0, guid, classId,
                            classId == 32797 ? WheeledVehicleWriter_PassengerCar(v) : WheeledVehicleWriter_Truck(v));
  };
  SampleVehiclesPlay_Road(b);
  vehicle(7600, 32797, "car", -8.0f, {7602});
  vehicle(7601, 32790, "truck", 8.0f, {7603, 7604, 7605});
  for (uint32_t i = 0; i < 4; ++i) SampleCharacter(b, 7602 + i, false, i == 0 ? -8.0f : 8.0f, 20.0f);
}
// ---- end of wheeled vehicles
// ---- dynamic lights: a warm point light (7830) beside the player's start
// whose colour curve pulses it every 2 s from the game time and which
// drives the light shaft 7841, and the sun (7831) shining down at a slant.
// A uniform 8 x 8 image of one colour (RGBA), a cube of six such faces when
// `cube` is set.
std::vector<uint8_t> SampleLightImage(const uint8_t rgba[4], bool cube) {
  DdsDesc d;
  d.width = d.height = 8;
  if (cube) d.caps2 = 0xFE00, d.slices = 6;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  for (size_t at = 128; at + 4 <= image.size(); at += 4) std::memcpy(image.data() + at, rgba, 4);
  return image;
}
// The caustics' alpha: 32 x 32 white texels whose alpha ripples as the
// cube of the product of two waves across and down, narrow bright crests
// on dark troughs.
std::vector<uint8_t> SampleCausticsImage() {
  constexpr uint32_t kSide = 32;
  DdsDesc d;
  d.width = d.height = kSide;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const float u = (float(x) + 0.5f) / kSide, v = (float(y) + 0.5f) / kSide;
      const float wave = 0.5f + 0.5f * std::sin(6.2831853f * u) * std::sin(6.2831853f * v);
      const float a = wave * wave * wave;
      uint8_t* t = image.data() + 128 + (size_t(y) * kSide + x) * 4;
      t[0] = t[1] = t[2] = 0xFF;
      t[3] = uint8_t(a * 255.0f + 0.5f);
    }
  return image;
}
void SampleDynamicLights(ChunkBuilder& b, bool caustics) {
  // The wall lamp's projection cube, a rose glass that lets the red through
  // and a third of the green and blue, and the projector's magenta slide.
  const uint8_t rose[4] = {255, 85, 85, 255}, magenta[4] = {255, 40, 255, 255};
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\lamp_cube.dds", SampleLightImage(rose, true));
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\slide.tga", SampleLightImage(magenta, false));
  DynamicLightWriterBody lamp;
  lamp.kind = 0;
  lamp.flags = 0x1108u | 0x10u;  // free-running phase, the curve tints
  lamp.position[1] = -3.0f;
  lamp.position[2] = 6.0f;
  lamp.radius = 8.0f;
  lamp.intensity = 2.0f;
  lamp.cyclePeriod = 2.0f;
  lamp.colourSamples = {1.0f, 0.5f, 0.2f, 1.0f, 0.1f, 0.05f, 0.02f, 1.0f, 1.0f, 0.5f, 0.2f, 1.0f};
  lamp.lightShaftGuid = 7841;
  // Its shaft (the light's local z) slants down and away to the floor at
  // (-1, 0, 9), in the start view between the player's head and the
  // soldier beyond.
  const float slant[9] = {0.9486833f, 0.2176429f, -0.2294157f, 0, 0.7254763f, 0.6882472f, 0.3162278f, -0.6529286f, 0.6882472f};
  for (int i = 0; i < 9; ++i) lamp.rotation[i] = slant[i];
  TableChunkWriter_Entity(b, 0, 7830, 71, DynamicLightWriter_Body(lamp));
  DynamicLightWriterBody sun;
  sun.kind = 4;
  sun.radius = 200.0f;
  sun.colour[0] = 1.0f;
  sun.colour[1] = 0.95f;
  sun.colour[2] = 0.8f;
  // Forward (the third column) points down (+y) and along +z.
  const float r[9] = {1, 0, 0, 0, 0.7071068f, 0.7071068f, 0, -0.7071068f, 0.7071068f};
  for (int i = 0; i < 9; ++i) sun.rotation[i] = r[i];
  TableChunkWriter_Entity(b, 0, 7831, 71, DynamicLightWriter_Body(sun));
  // A warm lamp (7832) high on the wall's face near its far end, in the
  // player's view, and a cold spot light (7833) 3.5 m above the floor left
  // of the box, its cone (30 to 50 degrees) pointing straight down.
  DynamicLightWriterBody wallLamp;
  wallLamp.position[0] = 0.45f;
  wallLamp.position[1] = -1.8f;
  wallLamp.position[2] = 2.0f;
  wallLamp.radius = 1.4f;
  wallLamp.intensity = 4.0f;
  wallLamp.colour[0] = 1.0f;
  wallLamp.colour[1] = 0.55f;
  wallLamp.colour[2] = 0.2f;
  wallLamp.cubeHashes[0] = NameHash_ComputeNoExtension("Textures\\lamp_cube.dds");
  TableChunkWriter_Entity(b, 0, 7832, 71, DynamicLightWriter_Body(wallLamp));
  DynamicLightWriterBody spot;
  spot.flags = 0x1108u | 0x4000u;  // the spot cone
  spot.position[0] = -3.0f;
  spot.position[1] = -3.5f;
  spot.position[2] = 5.5f;
  spot.radius = 5.0f;
  spot.intensity = 3.0f;
  spot.colour[0] = 0.35f;
  spot.colour[1] = 0.6f;
  spot.colour[2] = 1.0f;
  spot.spotAngles[0] = 0.5235988f;
  spot.spotAngles[1] = 0.8726646f;
  // Forward (the third column) straight down (+y).
  const float down[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  for (int i = 0; i < 9; ++i) spot.rotation[i] = down[i];
  TableChunkWriter_Entity(b, 0, 7833, 71, DynamicLightWriter_Body(spot));
  // A projector (7834) 3 m above the floor left of the box (clear of the
  // pool beyond it), pointing
  // straight down: its magenta slide, once over its 40-degree frustum, out
  // to 5 m. In the effects level it casts the shadows of models and
  // scenery (a soldier in its footprint throws one onto the floor).
  DynamicLightWriterBody projector;
  projector.kind = 1;
  projector.position[0] = -3.5f;
  projector.position[1] = -3.0f;
  projector.position[2] = 9.5f;
  projector.intensity = 3.0f;
  projector.projectorFov = 0.6981317f;
  projector.projectorNear = 0.1f;
  projector.projectorFar = 5.0f;
  projector.projectorTiling[0] = projector.projectorTiling[1] = 1.0f;
  projector.projectorTextureHash = NameHash_ComputeNoExtension("Textures\\slide.tga");
  for (int i = 0; i < 9; ++i) projector.rotation[i] = down[i];
  DynamicLightWriterBody slide = projector;
  if (caustics) slide.interactionFlags = 0x12u;
  TableChunkWriter_Entity(b, 0, 7834, 71, DynamicLightWriter_Body(slide));
  // The effects level's caustics projector (7835) 3 m above the floor
  // behind the player's start (out of the start view), pointing straight
  // down: a pale blue light over its 40-degree frustum whose caustics (two
  // layers of a rippled alpha, five tiles across, drifting) lay a moving
  // net of light and shade on the floor. One more light in the level's
  // query tree changes how its visibility walk draws random numbers, so
  // the campaign's yard keeps its four.
  if (!caustics) return;
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\caustics.dds", SampleCausticsImage());
  DynamicLightWriterBody net = projector;
  net.position[0] = -3.0f;
  net.position[2] = -6.0f;
  net.colour[0] = 0.6f;
  net.colour[1] = 0.85f;
  net.colour[2] = 1.0f;
  net.intensity = 30.0f;
  net.projectorTextureHash = 0;
  net.causticsOn = true;
  net.causticsTextureHash = NameHash_ComputeNoExtension("Textures\\caustics.dds");
  net.causticsValues[0] = 0.2f;
  net.causticsValues[1] = -0.3f;
  net.causticsValues[2] = 0.2f;
  TableChunkWriter_Entity(b, 0, 7835, 71, DynamicLightWriter_Body(net));
}
// The corona's sprite: 32 x 32, white (the corona's colour tints it), its
// alpha a round glow, full at the centre and falling smoothly to nothing at
// the rim, clear in the corners.
std::vector<uint8_t> SampleCoronaImage() {
  constexpr uint32_t kSide = 32;
  DdsDesc d;
  d.width = d.height = kSide;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  uint8_t* texels = image.data() + 128;  // past the header
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const float dx = (float(x) + 0.5f) / kSide * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kSide * 2.0f - 1.0f;
      const float r2 = dx * dx + dy * dy, a = r2 >= 1.0f ? 0.0f : (1.0f - r2) * (1.0f - r2);
      uint8_t* t = texels + (size_t(y) * kSide + x) * 4;
      t[0] = t[1] = t[2] = 0xFF;
      t[3] = uint8_t(a * 255.0f + 0.5f);
    }
  }
  return image;
}
// The level's own corona list ("CRNA"): a small warm glow at the lamp (its
// colour, times the facing intensity of up to 255 over 255, is what it adds
// to the HDR scene: a few times the lit wall's). A corona names its sprite
// by its index in the file's texture list ("TEXT"); without a list every
// index falls to texture slot 0, whichever texture was registered first.
// The ghost image's dissolve noise (the list's second texture, found by its
// name): 64 x 64 texels of smooth value noise over a wrapping 8 x 8
// lattice, grey, opaque.
std::vector<uint8_t> SampleGhostNoiseImage() {
  constexpr uint32_t kSide = 64, kCells = 8, kCell = kSide / kCells;
  DdsDesc d;
  d.width = d.height = kSide;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  uint8_t* texels = image.data() + 128;  // past the header
  auto lattice = [](uint32_t i, uint32_t j) {
    uint32_t h = (i % kCells) * 374761393u + (j % kCells) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFu) / 255.0f;
  };
  auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const uint32_t i = x / kCell, j = y / kCell;
      const float fx = smooth((float(x % kCell) + 0.5f) / kCell), fy = smooth((float(y % kCell) + 0.5f) / kCell);
      const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * fx;
      const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * fx;
      uint8_t* t = texels + (size_t(y) * kSide + x) * 4;
      t[0] = t[1] = t[2] = uint8_t((top + (bottom - top) * fy) * 255.0f + 0.5f);
      t[3] = 0xFF;
    }
  }
  return image;
}
constexpr const char* kSampleGhostNoise = "Textures\\ghost_noise.dds";

void SampleCoronas(ChunkBuilder& b) {
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\corona.dds", SampleCoronaImage());
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\ghost_noise.dds", SampleGhostNoiseImage());
  TableChunkWriter_TextureList(b, {"Textures\\corona.dds", kSampleGhostNoise});
  CoronaDesc glow;
  const float colour[3] = {2.0f, 1.6f, 1.0f}, size = 0.3f, position[3] = {0.0f, -3.0f, 6.0f},
              axis[3] = {0.0f, 0.0f, 1.0f};
  std::memcpy(&glow.words[0], colour, sizeof colour);
  std::memcpy(&glow.words[3], &size, sizeof size);
  glow.words[4] = 0;  // the list's first texture: its sprite
  std::memcpy(&glow.words[6], position, sizeof position);
  std::memcpy(&glow.words[9], axis, sizeof axis);
  ModelWriter_Crna(b, 4, {glow});
}
// ---- end of dynamic lights
// ---- armed vehicles: an armoured car (7800) and a German tank (7801)
// with its commander (7802), each with two weapons.
void SampleArmedVehicles(ChunkBuilder& b) {
  // A category of their own beside the wheeled vehicles' entries.
  const uint32_t kVehicleEntities = NameHash_Compute("armed vehicles");
  BlueprintWriterBlueprint entries;
  entries.key = kVehicleEntities;
  auto hash = [](uint32_t key, const char* value) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(value)));
  };
  for (const char* name : {"armoured car", "tank"}) {
    BlueprintWriterProperty& p = entries.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(name);
    p.set.name = name;
    // The first key arms the coaxial slot, the second the main one (the
    // holder's weapon slot): the tank's main gun fires shells, its coaxial
    // gun rifle rounds, as do both guns of the armoured car.
    p.set.entries.push_back(hash(0xE8B0EDFCu, "sample vehicle gun"));
    p.set.entries.push_back(hash(0x038C3B11u, std::strcmp(name, "tank") == 0 ? kSampleTankGun : "sample vehicle gun"));
    p.set.entries.push_back(AttribWriterEntry::Make(0xFCB85BA1u, AttribWriterValue::Hash(SampleVehiclesPlay_BoxKey(name))));
    SampleVehiclesPlay_ArmedEntry(p.set, std::strcmp(name, "tank") != 0);
    SampleVehiclesPlay_TurretEntry(p.set, std::strcmp(name, "tank") == 0);
    if (std::strcmp(name, "tank") != 0) {
      // The armoured car's wreck: a container of the sample group 7000.
      p.set.entries.push_back(AttribWriterEntry::Make(0x5CEA8288u, AttribWriterValue::Hash(SampleVehiclesPlay_WreckDefinition())));
      SampleVehiclesPlay_WeakSpotEntry(p.set);
      continue;
    }
    p.set.entries.push_back(AttribWriterEntry::Make(0x843F8D15u, AttribWriterValue::Hash(0xB587E586u)));  // german
    p.set.entries.push_back(hash(0xEC083DE0u, "commander"));
    p.set.entries.push_back(hash(0xE829CC5Bu, "commander idle"));
    p.set.entries.push_back(hash(0x0035E57Du, "sample tank"));
  }
  BlueprintWriter_WriteChunk(b, 3, false, {entries});
  SampleVehiclesPlay_ArmedSight(b);
  // The tank's hull and turret with the commander's point on top and the
  // gun's points.
  SkinnedModelDesc hull;
  hull.name = "sample tank";
  SampleVehiclesPlay_TurretSkeleton(hull, 2.0f);
  ModelWriter_Hskn(b, hull);
  ModelWriter_Hsbb(b, "sample tank",
                   {BoneBoxDesc{{-1.5f, 1.5f, -2.0f, 0.0f, -3.0f, 3.0f}, 1u}, BoneBoxDesc{{0, 0, 0, 0, 0, 0}, 0u},
                    BoneBoxDesc{{0, 0, 0, 0, 0, 0}, 0u}});
  {
    const float lo[3] = {-1.5f, -2.0f, -3.0f}, hi[3] = {1.5f, 0.0f, 3.0f};
    SampleFrame_VehicleMesh(b, "sample tank", lo, hi);
  }
  LocatorDesc commander;
  commander.name = "commander";
  commander.bone = 0;
  commander.position[1] = -2.0f;
  std::vector<LocatorDesc> points = SampleVehiclesPlay_GunPoints(2.0f, 4.0f);
  points.insert(points.begin(), {commander, SampleVehiclesPlay_HullPoint()});
  ModelWriter_Hmpt(b, "sample tank", points);
  SampleVehiclesPlay_TurretTurn(b, 2.0f);
  SampleVehiclesPlay_StillClip(b);
  auto entity = [&](const char* name, float x) {
    WheeledVehicleWriterBlock v;
    v.entity.physical.entity.blueprintKey = kVehicleEntities;
    v.entity.physical.entity.blueprintEntry = NameHash_Compute(name);
    v.entity.physical.position[0] = x;
    v.entity.physical.position[2] = 30.0f;
    v.entity.physical.health = v.entity.physical.maxHealth = 1000.0f;
    // Both keep their brain, which sees for them.
    v.entity.physical.localFlags |= 0x8u;
    v.entity.physical.behaviourBlock = SampleVehiclesPlay_BrainBlock(SampleVehiclesPlay_PatrolStart(name));
    return v;
  };
  TableChunkWriter_Entity(b, 0, 7800, 32798, ArmedVehicleWriter_ArmouredCar(entity("armoured car", -16.0f)));
  ArmedVehicleWriterTank tank;
  tank.vehicle = entity("tank", 16.0f);
  // The tank faces just south of the turret 7501 (135 degrees round from
  // the yard's far end), which its narrow field of fire covers; the yard's
  // west side, where the soldiers fight the player (at -4 20, 20 degrees
  // round from its facing), stays outside it. The armoured car faces the
  // far end, where nobody stands.
  tank.vehicle.entity.physical.rotation[1] = -0.9239f;
  tank.vehicle.entity.physical.rotation[3] = 0.3827f;
  if (g_sampleVehicleRiders) tank.commanderId = 7802;
  TableChunkWriter_Entity(b, 0, 7801, 32791, ArmedVehicleWriter_Tank(tank));
  SampleCharacter(b, 7802, false, 16.0f, 30.0f);
  SampleVehiclesPlay_Patrols(b, kSamplePatrolScript);
}
// ---- end of armed vehicles
void SampleSpawners(ChunkBuilder& b);
void SampleEffects(ChunkBuilder& b);
void SampleEffectRecords(ChunkBuilder& b);

// ---- game triggers: a volume trigger (7860) around the player's start
// that the player's Character (6002, mask bit 0) sets off, and a state
// trigger (7861) of mask 0x1 (a game played alone), active from the start.
// Both fire event links 2 to the empty script 1, once each.
void SampleTriggers(ChunkBuilder& b) {
  GameTriggerWriterVolumeTrigger volume;
  const float box[6] = {-2.0f, 2.0f, -2.0f, 4.0f, -2.0f, 2.0f};
  volume.engine.volume = EngineClassWriter_BoxVolume(box);
  volume.engine.referenceGuid = 6002;
  volume.engine.polled.trigger.base.links = {{2, 1}};
  volume.triggerMask = 0x1u;
  TableChunkWriter_Entity(b, 0, 7860, 78, GameTriggerWriter_VolumeTrigger(volume));
  GameTriggerWriterStateTrigger state;
  state.polled.trigger.base.links = {{2, 1}};
  state.conditionMask = 0x1u;
  TableChunkWriter_Entity(b, 0, 7861, 32793, GameTriggerWriter_StateTrigger(state));
}
// ---- end of game triggers
// ---- lifts: the game's lift (7870) resting at the start of a lift spline
// (7873) that runs 6 units along +x in 3 s from the lift node 7871 to the
// node 7872, and a state trigger (7874) of a game played alone whose event
// links 2 run script 3, which starts the lift.
void SampleLifts(ChunkBuilder& b) {
  EngineClassWriterLiftNode from;
  from.oriented.node.position[0] = -6.0f;
  from.oriented.node.position[2] = -6.0f;
  from.oriented.node.links = {7873};
  TableChunkWriter_Entity(b, 0, 7871, 63, EngineClassWriter_LiftNode(from));
  EngineClassWriterLiftNode to;
  to.oriented.node.position[0] = 0.0f;
  to.oriented.node.position[2] = -6.0f;
  to.liftFlags = 0x1;  // the lift stops here
  TableChunkWriter_Entity(b, 0, 7872, 63, EngineClassWriter_LiftNode(to));
  EngineClassWriterLiftSpline spline;
  spline.spline.startNode = 7871;
  spline.spline.endNode = 7872;
  spline.spline.points = {-6.0f, 0.0f, -6.0f, 0.0f, 0.0f, -6.0f};
  spline.timingFlags = 0x4;  // the duration is the travel time
  spline.duration = 3.0f;
  TableChunkWriter_Entity(b, 0, 7873, 64, EngineClassWriter_LiftSpline(spline));
  GameLiftWriterRecord lift;
  lift.lift.spline = 7873;
  lift.entity.physical.position[0] = -6.0f;
  lift.entity.physical.position[2] = -6.0f;
  TableChunkWriter_Entity(b, 0, 7870, 21, GameLiftWriter_Record(lift));
  GameTriggerWriterStateTrigger start;
  start.polled.trigger.base.links = {{2, 3}};
  start.conditionMask = 0x1u;
  TableChunkWriter_Entity(b, 0, 7874, 32793, GameTriggerWriter_StateTrigger(start));
}
// ---- end of lifts

// The battle variant's soldiers (damageable: their bullets wound and kill
// one another), squads and their nodes.
void SampleBattle(ChunkBuilder& b) {
  if (!g_sampleBattleSoldiers) return;
  const std::vector<SampleBattleSoldier> soldiers = SampleBattle_Layout(g_sampleBattleSoldiers);
  for (const SampleBattleSoldier& s : soldiers)
    SampleCharacter(b, s.guid, false, s.x, s.z, true, s.squad, s.faction, s.turned);
  SampleBattle_SquadsAndNodes(b, soldiers);
}

// The sample level "Envs\Sample\Sample.pc" that "Core.StartGame
// Sample\Sample" starts: a few entity chunks, two soldiers and the player
// with the blueprints they read. Its streaming companion ".ts" holds no
// textures yet.
// The sample level; as the team level "SampleTeam\\SampleTeam" with four
// start points on each side and the match difficulty's blueprint.
// The flag level "SampleFlag\\SampleFlag" is the team level with the flags'
// bases (controlled zones) in place of the standing flag.
// The effects level "SampleFx\\SampleFx" is the sample level with the placed
// effects of SampleFxLevel_Write besides.
// The glass levels "SampleGlass\\SampleGlass" and "SampleGlass\\SampleGlassGhost"
// are the sample level in its glass variants (SampleGlass).
Bytes SampleLevelFile(bool team = false, bool flags = false, bool fx = false, SampleGlass glass = SampleGlass::kNone) {
  ChunkBuilder b;
  b.FileHeader();
  SampleCharacterBlueprints(b, glass != SampleGlass::kNone);
  SampleLoading_ObjectiveInfo(b);
  for (uint32_t i = 0; i < 3; ++i) {
    // Class 1 is the time trigger: stopped one-shot timers.
    EngineClassWriterTimeTrigger blk;
    blk.polled.trigger.base.blueprintKey = NameHash_Compute("sample");
    blk.polled.trigger.base.ownState = 0;
    TableChunkWriter_Entity(b, 0, 5000 + i, 1, EngineClassWriter_TimeTrigger(blk));
  }
  // A looping half-second timer, running from the start, and an action
  // trigger waiting for the "sample action" key.
  EngineClassWriterTimeTrigger timer;
  timer.duration = timer.remaining = 0.5f;
  timer.flags = 1;
  // Each period: script 0, "Trigger" to the counter, and script 2, a spawn
  // request to the spawn point.
  timer.polled.trigger.base.links = {{2, 0}, {2, 2}};
  TableChunkWriter_Entity(b, 0, 5100, 1, EngineClassWriter_TimeTrigger(timer));
  SampleLevelLogic(b);
  EngineClassWriterActionTrigger action;
  action.key = NameHash_Compute("sample action");
  action.once = 0;
  TableChunkWriter_Entity(b, 0, 5101, 97, EngineClassWriter_ActionTrigger(action));
  SampleNodes(b);
  SampleSquadMarkup(b);
  // Wind, ghosts and markers.
  SampleWorldObjects(b, glass == SampleGlass::kGhost);
  SampleHud_Tuning(b);
  SampleHudSights_TagClasses(b);
  SampleCharacter(b, 6000, false, 4.0f, 10.0f);
  SampleCharacter(b, 6001, false, -4.0f, 12.0f, true);
  SampleCharacter(b, 6002, true, 0.0f, 0.0f, true);
  SampleBattle(b);
  // ---- damage volumes: one over the second soldier's place, 1.0 a second.
  SampleDamageVolume(b);
  // ---- traps: the sample mine under the first soldier.
  SampleTrap(b);
  SampleContextCollision(b);
  // The level's occluders: the collision's wall.
  OccluderWriter_SampleChunk(b);
  // AI markup
  SampleAIMarkup(b);
  SampleSoldiers_TacticalNodes(b);
  // Physics objects and pickups
  SampleGameObjects(b, team, flags, fx);
  // Contact effects: the floor's material and table, a dropped crate.
  SampleContactEffects(b);
  // Players and spawners: a spawn controller with its spawn point.
  SampleSpawners(b);
  if (team) SampleSpawns_TeamStartPoints(b);
  else SampleSpawns_StartPoints(b);
  // Game triggers: a volume trigger round the player and a state trigger.
  SampleTriggers(b);
  SampleHud_InteractionTrigger(b);
  // Lifts: a lift on its spline and the trigger that starts it.
  SampleLifts(b);
  // Placed effects: a particle effect, a light shaft, an effect volume and
  // a cutscene controller.
  SampleEffects(b);
  // Effect records: the smoke template with its emitter, particle and
  // trail definitions, and the effect-groups blueprint that caps it.
  SampleEffectRecords(b);
  // What a shot shows: the muzzle flash, the tracer and the impact.
  SampleShots_Effects(b);
  // The signal beacon's flame and the placed effect that plays it.
  SampleBeacon_Records(b);
  SampleBeacon_Level(b);
  if (fx) SampleFxLevel_Write(b);
  // The level's behaviour-tree library: one tree whose root is a priority
  // selector over two guarded branches, each a sequence of a condition and
  // an idle leaf: a has-threat condition, and a compare condition (3 < 5).
  // The soldiers run "Soldier BT".
  BTTreeWriter_Chunk(b, {BTTreeSpec{3, NameHash_Compute("Sample BT"), kBTTreeWriterSampleNodeCount,
                                    BTTreeWriter_SampleTree()},
                         SampleSoldiers_Tree(), SampleVehiclesPlay_DriveTree(), SampleVehiclesPlay_GunTree()});
  // The level's waypoints with the navigation service's extra records (and
  // the battle's squads' ground).
  NavChunkSpec nav = NavRecordsWriter_SampleSpec();
  SampleSoldiers_CoverWaypoint(&nav);
  SampleTripMine_Waypoint(&nav);
  if (g_sampleBattleSoldiers) SampleBattle_Waypoints(&nav);
  WaypointWriter_Chunk(b, nav);
  // Volume textures, the yard's drawn geometry, material rows and the
  // default material.
  SampleFrame_RenderData(b, fx);
  SampleFrame_Materials(b);
  if (glass != SampleGlass::kNone) SampleFrame_HelmetMaterial(b);
  SampleHudAwareness_Model(b);
  // The bullet camera's round, after the level's own materials.
  SampleCombat_BulletModel(b);
  // The flag level's flag model, after the level's own materials.
  if (flags) SampleFlag_Model(b);
  // The trip mines lie in the campaign's yard only: a team match's running
  // players would set them off where the matches' runs put them.
  if (!team) SampleTripMine(b);
  SampleObjectives(b, uint16_t(SampleFailureScript() + 1));
  SampleIndicators_ObjectiveMarker(b);
  SampleFlow_Crates(b);
  SampleFlow_ExitAndCheckpoint(b);
  // The campaign's failure; a match on the team level has no objectives to fail.
  if (!team) SampleFlow_EarlyExit(b, SampleFailureScript());
  // ---- turrets and infantry squads
  SampleTurretAndSquad(b);
  // Instanced scenery and its two meshes.
  InstancedMeshWriter_Resource(b, "Scenery\\instanced full", InstancedMeshWriter_Quad(0, 256));
  InstancedMeshWriter_Resource(b, "Scenery\\instanced simple", InstancedMeshWriter_Quad(1, 256));
  // The effects level's scenery holds its slab besides.
  if (fx) SampleFxLevel_Scenery(b);
  else InstancesWriter_SampleChunk(b);
  // A full-screen effect preset, and the photo-mode looks with theirs.
  FsfxPresetWriter_SampleChunk(b);
  SampleCombat_BinocularsFocusPreset(b);
  FsfxPresetWriter_SampleLookChunk(b, kSampleColourTableName);
  SamplePhotoMode_Looks(b);
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\colour_ramp.dds", FsfxPresetWriter_RampImage());
  FsfxPresetWriter_SampleLensChunks(b);
  // The container bodies' one-bone models, so the sample container's blocks
  // carry models and bodies.
  for (const char* name : {"sample crate", "sample lid", "sample gate"}) {
    SkinnedModelDesc model;
    model.name = name;
    model.parents = {-1};
    model.locals.resize(1);
    ModelWriter_Hskn(b, model);
    ModelWriter_Hsbb(b, name, {BoneBoxDesc{{-0.5f, 0.5f, 0.0f, 1.0f, -0.5f, 0.5f}, 1u}});
  }
  // Container definitions: a group of two bodies, a health block and a sound.
  ConaWriter_SampleChunks(b);
  // A container entity (7880) of the sample group 7000, switched on, after
  // its definitions.
  TableChunkWriter_Entity(b, 0, 7880, 83, ContainerBodyWriter_Sample(24.0f, -24.0f));
  // A collectible of the game's containers (7881: collectible 3) of the same
  // group beside it.
  GameContainerWriterBody collectible;
  collectible.engine.definitionId = 7000;
  collectible.engine.position[0] = 28.0f;
  collectible.engine.position[2] = -24.0f;
  collectible.engine.states = {3551};
  collectible.collectibleIndex = 3;
  TableChunkWriter_Entity(b, 0, 7881, 83, GameContainerWriter_Body(collectible));
  // A gate container (7882 of group 7010) halfway along the waypoint link
  // from waypoint 0 to 1, stored with the two links it blocks (its body,
  // path 1: link 1 of waypoint 0 and link 0 of waypoint 1).
  ContainerBodyWriterBody gate;
  gate.definitionId = 7010;
  gate.position[0] = 4.0f;
  gate.states = {3551};
  gate.navLinks = {{1, 0, 1}, {1, 1, 0}};
  TableChunkWriter_Entity(b, 0, 7882, 83, ContainerBodyWriter_Body(gate));
  // ---- wheeled vehicles
  SampleWheeledVehicles(b);
  // The parked car beside the player's start.
  SampleVehiclesPlay(b, g_sampleVehicleRiders,
                     [](ChunkBuilder& c, uint32_t guid, float x, float z) { SampleCharacter(c, guid, false, x, z); });
  // ---- physical support: a conveyor and a joint on the prop
  SamplePhysicalSupport(b);
  // ---- dynamic lights
  SampleDynamicLights(b, fx);
  SampleCoronas(b);
  SampleArmedVehicles(b);
  // ---- fog and sky: a grey-blue fog from 20 to 200 units at density 0.8
  // (the yard's far wall at 120 stands deep in it), and the sky's settings
  // block with its first sun up in the east.
  const float fog[10] = {0.55f, 0.6f, 0.7f, 0.0f, 20.0f, 200.0f, 0.8f, 1.0f, 0.5f, 0.5f};
  FogWriter_Write(b, 1, 1, fog);
  // ---- weather: one set, "sample rain", whose effect (the smoke template)
  // falls round the camera 2 units below it while a volume chooses it.
  WeatherWriter weather;
  WeatherWriterZone rain;
  rain.name = "sample rain";
  const float rainValues[13] = {1.0f, 1.0f, 5.0f, 10.0f, 0.0f, 0.25f, 2.0f, 0.0f, 0.25f, 0.0f, 2.0f, 0.0f, 2.0f};
  for (int i = 0; i < 13; ++i) std::memcpy(&rain.params[i], &rainValues[i], 4);
  rain.params[4] = rain.params[7] = 16;
  rain.params[11] = NameHash_Compute("sample_smoke");
  weather.zones = {rain};
  WeatherWriter_Write(b, weather);
  SkyWriterChunk sky;
  sky.tag = "SKYS";
  sky.version = 15;  // no name slots, the settings block and the sky byte
  SkyWriterSettings skySettings;
  // Linear colours: a blue zenith, a paler haze towards the horizon and a
  // warm glow round the sun.
  const float skyBase[3] = {0.16f, 0.30f, 0.62f};
  const float skyHaze[6] = {0.50f, 0.62f, 0.80f, 0.62f, 0.70f, 0.82f};
  const float skySun[6] = {1.40f, 1.25f, 1.00f, 0.90f, 0.75f, 0.55f};
  std::memcpy(skySettings.baseColour, skyBase, sizeof skyBase);
  std::memcpy(skySettings.hazeColours, skyHaze, sizeof skyHaze);
  std::memcpy(skySettings.sunColours, skySun, sizeof skySun);
  skySettings.sunFlags[0] = 0;
  skySettings.sunDirections[0] = 1.0f;
  skySettings.sunDirections[1] = 0.3f;
  SkyWriter_PackSettings(skySettings, sky.settings);
  SkyWriter_Chunk(b, sky);
  SampleHud_WeaponImages(b);
  SampleHudMarks_ItemImages(b);
  b.EndMarker();
  return b.Take();
}

Bytes SampleLevelCompanion() {
  ChunkBuilder b;
  b.FileHeader();
  b.EndMarker();
  return b.Take();
}

std::vector<Bytes> TextSeeds(std::initializer_list<const char*> texts) {
  std::vector<Bytes> seeds;
  for (const char* s : texts) seeds.emplace_back(s, s + std::strlen(s));
  return seeds;
}

// Messages for the body and Character handlers: {handler, type index,
// sender} and a payload of the longest fixed layout, zero-filled.
std::vector<Bytes> BodyMessageSeeds() {
  std::vector<Bytes> seeds;
  for (uint8_t handler = 0; handler < 2; ++handler)
    for (uint8_t type = 0; type < 65; ++type) {
      Bytes seed = {handler, type, uint8_t(type % 4)};
      seed.resize(3 + 60, 0);
      seeds.push_back(seed);
    }
  return seeds;
}

// Damage-family payloads: {record kind, form} and, per kind, a zeroed raw
// record of its size (damage, body hit, impact, area, trace, exit) and a
// packed stream with every presence bit set.
std::vector<Bytes> DamageFamilySeeds() {
  static const uint32_t kRawSizes[] = {120, 120, 88, 88, 272, 80};
  std::vector<Bytes> seeds;
  for (uint8_t kind = 0; kind < 6; ++kind) {
    Bytes raw = {kind, 0};
    raw.resize(2 + kRawSizes[kind], 0);
    seeds.push_back(raw);
    Bytes packed = {kind, 1};
    packed.resize(2 + 64, 0xA5);
    seeds.push_back(packed);
  }
  return seeds;
}

// Projectile records: a create record, a throw request, a launch and the
// two trap placements of their full sizes from the host and the thrower's machine, identity
// rotations and a damage scale of 1.
std::vector<Bytes> ProjectileSeeds() {
  static const uint32_t kSizes[] = {104, 60, 56};
  std::vector<Bytes> seeds;
  for (uint8_t kind = 0; kind < 3; ++kind) {
    for (uint8_t sender : {uint8_t(1), uint8_t(2)}) {
      Bytes b = {kind, sender};
      b.resize(2 + kSizes[kind], 0);
      const float one = 1.0f;
      const uint32_t wOffset = kind == 0 ? 12 : (kind == 1 ? 36 : 32);  // the quaternion's w
      const uint32_t scaleOffset = kind == 0 ? 84 : (kind == 1 ? 40 : 48);
      std::memcpy(b.data() + 2 + wOffset, &one, 4);
      std::memcpy(b.data() + 2 + scaleOffset, &one, 4);
      if (kind == 2) {
        const uint16_t classId = 32779;
        std::memcpy(b.data() + 2, &classId, 2);
      }
      seeds.push_back(b);
    }
  }
  for (uint32_t size : {32u, 60u}) {  // trap placements
    Bytes b = {3, 2};
    b.resize(2 + size, 0);
    seeds.push_back(b);
  }
  return seeds;
}

// Replicated body and player states: blocks with a byte count (fitting,
// zero and too long), 176-byte update records and both forms of the
// player state, zero-filled and all ones.
std::vector<Bytes> NetStateSeeds(uint32_t kind) {
  std::vector<Bytes> seeds;
  for (uint8_t fill : {uint8_t(0), uint8_t(0xFF)}) {
    if (kind == 0) {
      for (uint32_t length : {0u, 24u, 120u, 400u}) {
        Bytes seed = {uint8_t(length), uint8_t(length >> 8), 0, 0};
        seed.resize(4 + (length > 200 ? 40 : length), fill);
        seeds.push_back(seed);
      }
    } else {
      for (uint32_t length : kind == 1 ? std::vector<uint32_t>{175, 176} : std::vector<uint32_t>{20, 71, 72, 88}) {
        Bytes seed(length, fill);
        seeds.push_back(seed);
      }
    }
  }
  return seeds;
}

// Fly-camera slot files: ten slots written as the game writes them, a file
// with a bad line, an empty line and a line without an orientation, and one
// with bare line feeds.
std::vector<Bytes> FlyCamSlotSeeds() {
  std::string whole;
  char line[256];
  for (int i = 0; i < 10; ++i) {
    std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f", i, 1.0 * i, -2.5, 10.25 + i);
    whole += line;
    for (int k = 0; k < 9; ++k) {
      std::snprintf(line, sizeof line, " %.4f", (k % 4 == 0) ? 1.0 : 0.0);
      whole += line;
    }
    whole += "\r\n";
  }
  const std::string odd = "12 1 2 3\n4 x 2 3\n6 7 8 9\n\n8 1 1 1\n";
  const std::string bare = "3 1 2 3 0 1 0 -1 0 0 0 0 1\n5 4 5 6";
  return {Bytes(whole.begin(), whole.end()), Bytes(odd.begin(), odd.end()), Bytes(bare.begin(), bare.end())};
}

// Shot records as the sender encodes them: an empty one, one with an
// event of every kind (an entity entry with a detail and an entry), organs
// and a snapshot, and one with a full path of 20 muzzle events.
std::vector<Bytes> BulletCamRecordSeeds() {
  std::vector<Bytes> seeds;
  for (int form = 0; form < 3; ++form) {
    BulletCamShotRecord r;
    if (form == 1) {
      r.shooterId = 12;
      r.pointCount = 6;
      for (uint32_t k = 1; k <= 6; ++k) {
        r.points[k - 1].position = Vec3{float(k), 1.5f, -2.0f};
        BulletPathEvent_SetKind(&r.points[k - 1], k, k == 5 ? 4 : kBulletPathNoHitPart);
        r.points[k - 1].word = k == 6 ? 999 : 0x100u + k;
      }
      BulletHitDetail* d = new BulletHitDetail;
      d->hitPartA = 3;
      d->hitKey = 0xABCDu;
      BulletHitEntry entry;
      entry.surfaceKey = 9;
      entry.hitPart = 4;
      BulletHitDetail_Append(d, entry);
      r.points[4].detail = d;
      r.score = 55.0f;
      r.ruleSetKey = NameHash_Compute("Sample.Rules");
      r.sequenceNumber = 2;
      r.startupNumber = r.travelNumber = r.hitNumber = 1;
      r.dropFirst = 1;
      r.organCount = 2;
      r.organs[0] = NameHash_Compute("Heart");
      r.snapshotCount = 1;
      r.snapshots[0].posture = 2;
    } else if (form == 2) {
      r.pointCount = kBulletPathMax;
      for (BulletPathEvent& e : r.points) BulletPathEvent_SetKind(&e, kBulletPathMuzzle, kBulletPathNoHitPart);
    }
    Bytes buffer(kBulletCamRecordBytes, 0);
    BitWriter w;
    BitWriter_Init(&w, buffer.data(), uint32_t(buffer.size()), false);
    if (!BulletCamShotRecord_Write(&w, r)) continue;
    buffer.resize(BitWriter_BytesUsed(&w));
    seeds.push_back(buffer);
  }
  return seeds;
}

// Traps and trip mines: placements of 32 and 60 bytes with identity
// rotations, a trap record and a trip-mine record around the game entity's
// seed, and a short state stream.
std::vector<Bytes> TrapSeeds() {
  std::vector<Bytes> seeds;
  const float one = 1.0f;
  uint8_t record[60] = {};
  std::memcpy(record + 24, &one, 4);
  std::memcpy(record + 56, &one, 4);
  for (uint32_t size : {32u, 60u}) {
    Bytes b = {0};
    b.insert(b.end(), record, record + size);
    seeds.push_back(b);
  }
  const std::vector<Bytes> entity = CharacterWriter_FuzzSeeds("game_entity");
  if (!entity.empty()) {
    Bytes trap = {1, 1, 0, 0, 0};
    trap.insert(trap.end(), entity[0].begin(), entity[0].end());
    trap.resize(trap.size() + 12 + 24 + 3 + 28, 0);
    seeds.push_back(trap);
    Bytes mine = {2, 0, 0, 0, 0};
    mine.insert(mine.end(), trap.begin() + 1, trap.end());
    mine.resize(mine.size() + 28, 0);
    seeds.push_back(mine);
  }
  Bytes state = {3, 16, 0, 0, 0};
  state.resize(state.size() + 16, 0);
  seeds.push_back(state);
  return seeds;
}

// Datagrams of the transport behind a receiver selector (none, a host's
// connection before and after acceptance, a client's, a closed one):
// control packets with their checksums and a game message.
std::vector<Bytes> NetDatagramSeeds() {
  auto datagram = [](uint8_t selector, uint16_t sequence, std::vector<uint8_t> body) {
    const uint16_t sum = SampleSeeds_NetChecksum(body.data(), body.size());
    Bytes d = {selector, uint8_t(sequence), uint8_t(sequence >> 8), uint8_t(sum), uint8_t(sum >> 8)};
    d.insert(d.end(), body.begin(), body.end());
    return d;
  };
  std::vector<Bytes> seeds;
  std::vector<uint8_t> request(68, 0);
  request[0] = 0x02, request[1] = 0xF0, request[2] = 0x0F, request[3] = 0x06, request[4] = 0x0F, request[5] = 0x06;
  request[6] = 1;
  for (uint8_t selector = 0; selector < 5; ++selector) {
    seeds.push_back(datagram(selector, 3, request));
    seeds.push_back(datagram(selector, 2, {0x0A, 0xF0, 0x0F, 0x06, 0, 0, 0, 0, 0, 0, 0, 0}));
    seeds.push_back(datagram(selector, 0, {0x05, 0xF0, 0x0F, 0x06, 0x01, 0x00}));
    seeds.push_back(datagram(selector, 0, {0x07, 0xF0, 0x0F, 0x06, 1, 2, 3, 4}));
    seeds.push_back(datagram(selector, 0, {0x09, 0xF0, 0x0F, 0x06, 2, 0, 3, 0}));
    seeds.push_back(datagram(selector, 0, {0x0B, 0xF0, 0x0F, 0x06, 7, 0, 0, 0, 0, 0, 0, 0}));
    seeds.push_back(datagram(selector, 0, {0x11, 0xF0, 0x0F, 0x06, 0xE8, 3, 0, 0, 10, 0, 0, 0}));
    seeds.push_back(datagram(selector, 5, {0x9D, 0, 0, 0, 11, 0, 0, 0, 0xE9, 3, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x80,
                                           0xE9, 3, 0, 0}));
  }
  return seeds;
}

std::vector<Bytes> NetAddressSeeds() {
  std::vector<Bytes> seeds;
  for (const char* text : {"127.0.0.11", "127.0.0.11:3658", "192.168.1.7:70000", "host:27015", "1.2.3.4:"}) {
    seeds.emplace_back(text, text + std::strlen(text));
  }
  return seeds;
}

// One row per fuzz target: its name and the one function that makes its
// seeds. A name may appear once; SeedTable_Check refuses a table that
// repeats one, so a second row can never hide behind the first.
struct SeedRow {
  const char* target;
  std::vector<Bytes> (*seeds)();
};

const std::vector<SeedRow>& SeedTable() {
  static const std::vector<SeedRow> rows = {
    {"fuzz_actor_net_state_fuzz", []() -> std::vector<Bytes> { return NetStateSeeds(0); }},
    {"fuzz_actor_net_update_fuzz", []() -> std::vector<Bytes> { return NetStateSeeds(1); }},
    {"fuzz_player_net_state_fuzz", []() -> std::vector<Bytes> { return NetStateSeeds(2); }},
    {"fuzz_bit_reader_fuzz", []() -> std::vector<Bytes> { return BitStreamWriter_FuzzSeeds(); }},
    {"fuzz_net_message_fuzz", []() -> std::vector<Bytes> { return NetPacketWriter_FuzzSeeds(); }},
    // Byte 0 even: a field list (index 0, index 17, then 63 and the values);
    // odd: packed bytes.
    {"fuzz_replication_messages_fuzz", []() -> std::vector<Bytes> { return SystemMessageWriter_FuzzSeeds(); }},
    {"fuzz_net_fields_fuzz",
     []() -> std::vector<Bytes> {
       return {{0, 0x00, 0x7F, 0x44, 0x0F, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A},
               {2, 0xFC, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C},
               {1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE},
               {3}};
     }},
    {"fuzz_net_dispatch_fuzz", []() -> std::vector<Bytes> { return NetDatagramSeeds(); }},
    {"fuzz_net_address_fuzz", []() -> std::vector<Bytes> { return NetAddressSeeds(); }},
    {"fuzz_dds_fuzz", []() -> std::vector<Bytes> { return DdsWriter_FuzzSeeds(); }},
    {"fuzz_wav_fuzz", []() -> std::vector<Bytes> { return WavWriter_FuzzSeeds(); }},
    {"fuzz_ivf_fuzz", []() -> std::vector<Bytes> { return IvfWriter_FuzzSeeds(); }},
    {"fuzz_text_layout_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_TextLayout(); }},
    {"fuzz_lobby_messages_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_LobbyMessages(); }},
    // What other machines and the store send: local-network datagrams, the
    // store's packets, the lobby's records and events, votes, chat lines,
    // leaderboard replies, system messages and a checkpoint's conditions.
    {"fuzz_lan_discovery_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_LanDiscovery(); }},
    {"fuzz_store_packets_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_StorePackets(); }},
    {"fuzz_lobby_events_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_LobbyEvents(); }},
    {"fuzz_vote_messages_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_VoteMessages(); }},
    {"fuzz_chat_feed_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_ChatFeed(); }},
    {"fuzz_leaderboard_entries_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_LeaderboardEntries(); }},
    {"fuzz_game_system_message_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_GameSystemMessages(); }},
    {"fuzz_level_achievement_state_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_LevelAchievementState(); }},
    // Records with a writer of their own: snapshots, constraint blocks,
    // settings records, statistics blocks and the vehicles'.
    {"fuzz_anim_snapshot_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_AnimSnapshot(); }},
    {"fuzz_constraint_blocks_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_ConstraintBlocks(); }},
    {"fuzz_settings_records_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_SettingsRecords(); }},
    {"fuzz_stats_block_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_StatsBlocks(); }},
    {"fuzz_vehicle_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_Vehicle(); }},
    {"fuzz_wheeled_vehicle_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_WheeledVehicle(); }},
    {"fuzz_settings_file_fuzz", []() -> std::vector<Bytes> { return SampleSeeds_SettingsFile(); }},
    {"fuzz_texture_stream_fuzz", []() -> std::vector<Bytes> { return DdsWriter_TextureStreamSeeds(); }},
    {"fuzz_character_fuzz", []() -> std::vector<Bytes> { return CharacterWriter_FuzzSeeds("character"); }},
    {"fuzz_body_message_fuzz", []() -> std::vector<Bytes> { return BodyMessageSeeds(); }},
    {"fuzz_game_entity_fuzz", []() -> std::vector<Bytes> { return CharacterWriter_FuzzSeeds("game_entity"); }},
    {"fuzz_loadout_fuzz", []() -> std::vector<Bytes> { return CharacterWriter_FuzzSeeds("loadout"); }},
    {"fuzz_input_state_fuzz", []() -> std::vector<Bytes> { return InputStateWriter_FuzzSeeds(); }},
    {"fuzz_body_state_fuzz", []() -> std::vector<Bytes> { return CharacterWriter_FuzzSeeds("body_state"); }},
    {"fuzz_weapon_holder_fuzz", []() -> std::vector<Bytes> { return WeaponHolderWriter_FuzzSeeds("holder"); }},
    {"fuzz_item_messages_fuzz", []() -> std::vector<Bytes> { return WeaponHolderWriter_FuzzSeeds("messages"); }},
    {"fuzz_damage_family_fuzz", []() -> std::vector<Bytes> { return DamageFamilySeeds(); }},
    {"fuzz_bulletcam_record_fuzz", []() -> std::vector<Bytes> { return BulletCamRecordSeeds(); }},
    {"fuzz_projectile_payloads_fuzz", []() -> std::vector<Bytes> { return ProjectileSeeds(); }},
    {"fuzz_trap_fuzz", []() -> std::vector<Bytes> { return TrapSeeds(); }},
    {"fuzz_flycam_slots_fuzz", []() -> std::vector<Bytes> { return FlyCamSlotSeeds(); }},
    {"fuzz_blueprint_fuzz", []() -> std::vector<Bytes> { return BlueprintWriter_FuzzSeeds(); }},
    {"fuzz_lift_block_fuzz", []() -> std::vector<Bytes> { return LiftBlockWriter_FuzzSeeds(); }},
    {"fuzz_pickup_block_fuzz", []() -> std::vector<Bytes> { return PickupBlockWriter_FuzzSeeds(); }},
    {"fuzz_curve_fuzz", []() -> std::vector<Bytes> { return CurveWriter_FuzzSeeds(); }},
    {"fuzz_expr_tree_fuzz", []() -> std::vector<Bytes> { return ExprTreeWriter_FuzzSeeds(); }},
    {"fuzz_nav1_fuzz", []() -> std::vector<Bytes> { return WaypointWriter_FuzzSeeds(); }},
    {"fuzz_bvh4_fuzz", []() -> std::vector<Bytes> { return WaypointWriter_TreeFuzzSeeds(); }},
    {"fuzz_profile_slot_fuzz", []() -> std::vector<Bytes> { return ProfileRecordWriter_FuzzSeeds(); }},
    {"fuzz_checkpoint_slot_fuzz", []() -> std::vector<Bytes> { return CheckpointSlotWriter_FuzzSeeds(); }},
    {"fuzz_lobby_filter_fuzz", []() -> std::vector<Bytes> { return SampleServerSettings_FilterSeeds(); }},
    {"fuzz_physical_object_fuzz", []() -> std::vector<Bytes> { return PhysicalObjectWriter_FuzzSeeds(); }},
    {"fuzz_volume_fuzz", []() -> std::vector<Bytes> { return VolumeWriter_FuzzSeeds(); }},
    {"fuzz_region_set_fuzz", []() -> std::vector<Bytes> { return RegionSetWriter_FuzzSeeds(); }},
    {"fuzz_packed_tree_fuzz", []() -> std::vector<Bytes> { return PackedTreeWriter_FuzzSeeds(); }},
    {"fuzz_collision_mesh_fuzz", []() -> std::vector<Bytes> { return CollisionMeshWriter_FuzzSeeds(); }},
    {"fuzz_dispatcher_fuzz", []() -> std::vector<Bytes> { return DispatcherFuzzInput_Seeds(); }},
    {"fuzz_effect_chunks_fuzz", []() -> std::vector<Bytes> { return EffectChunkWriter_FuzzSeeds(); }},
    {"fuzz_sound_chunks_fuzz", []() -> std::vector<Bytes> { return SoundChunkWriter_FuzzSeeds(); }},
    {"fuzz_uimp_fuzz", []() -> std::vector<Bytes> {
       std::vector<Bytes> seeds = MenuPageWriter_FuzzSeeds();
       for (Bytes& list : MenuPageWriter_ListFuzzSeeds()) seeds.push_back(std::move(list));
       for (Bytes& grid : MenuPageWriter_ContainerFuzzSeeds()) seeds.push_back(std::move(grid));
       return seeds;
     }},
    {"fuzz_uian_fuzz", []() -> std::vector<Bytes> { return MenuPageWriter_TrackFuzzSeeds(); }},
    {"fuzz_ragdoll_def_fuzz", []() -> std::vector<Bytes> { return RagdollDefWriter_FuzzSeeds(); }},
    {"fuzz_anim_set_grid_fuzz", []() -> std::vector<Bytes> { return PasdWriter_FuzzSeeds(); }},
    {"fuzz_objective_info_fuzz", []() -> std::vector<Bytes> { return ObjectInfoWriter_FuzzSeeds(); }},
    {"fuzz_tag_message_fuzz", []() -> std::vector<Bytes> { return SampleHud_TagMessageSeeds(); }},
    {"fuzz_shot_score_fuzz", []() -> std::vector<Bytes> { return SampleIndicators_ShotScoreSeeds(); }},
    {"fuzz_world_collision_fuzz", []() -> std::vector<Bytes> { return PhenWriter_FuzzSeeds(); }},
    {"fuzz_container_cmp_fuzz", []() -> std::vector<Bytes> { return ContainerWriter_FuzzSeeds(kCodecHuffman); }},
    {"fuzz_container_zlb_fuzz", []() -> std::vector<Bytes> { return ContainerWriter_FuzzSeeds(kCodecZlib); }},
    {"fuzz_container_zbb_fuzz", []() -> std::vector<Bytes> { return ContainerWriter_FuzzSeeds(kCodecZlibBlocks); }},
    {"fuzz_container_lzm_fuzz", []() -> std::vector<Bytes> { return ContainerWriter_FuzzSeeds(kCodecLzma); }},
    {"fuzz_chunk_walk_fuzz", []() -> std::vector<Bytes> { return {SharedFile()}; }},
    {"fuzz_saved_state_fuzz", []() -> std::vector<Bytes> { return SavedStateWriter_FuzzSeeds(); }},
    {"fuzz_dialogue_state_fuzz", []() -> std::vector<Bytes> { return SampleDialogue_FuzzSeeds(); }},
    {"fuzz_music_state_fuzz", []() -> std::vector<Bytes> { return SampleMusic_FuzzSeeds(); }},
    {"fuzz_face_chunks_fuzz", []() -> std::vector<Bytes> { return FaceWriter_FuzzSeeds(); }},
    {"fuzz_cutscene_chunks_fuzz", []() -> std::vector<Bytes> { return CutsceneWriter_FuzzSeeds(); }},
    {"fuzz_entity_fuzz", []() -> std::vector<Bytes> { return EntityBaseWriter_FuzzSeeds(); }},
    {"fuzz_engine_class_body_fuzz", []() -> std::vector<Bytes> { return EngineClassWriter_FuzzSeeds(); }},
    {"fuzz_engine_message_fuzz", []() -> std::vector<Bytes> { return EngineClassWriter_MessageFuzzSeeds(); }},
    {"fuzz_engine_state_payload_fuzz", []() -> std::vector<Bytes> { return EngineClassWriter_StateFuzzSeeds(); }},
    {"fuzz_message_script_fuzz", []() -> std::vector<Bytes> { return MessageScriptWriter_FuzzSeeds(); }},
    {"fuzz_game_message_blocks_fuzz", []() -> std::vector<Bytes> { return GameMessageBlocks_FuzzSeeds(); }},
  // AI markup
    {"fuzz_ai_markup_fuzz", []() -> std::vector<Bytes> { return AIMarkupWriter_FuzzSeeds(); }},
    {"fuzz_world_effects_fuzz", []() -> std::vector<Bytes> { return LogicGraphWriter_FuzzSeeds(); }},
    {"fuzz_object_state_fuzz", []() -> std::vector<Bytes> { return ObjectStateWriter_FuzzSeeds(); }},
    {"fuzz_material_fuzz", []() -> std::vector<Bytes> { return TableChunkWriter_FuzzSeeds("MARE"); }},
    {"fuzz_text_table_fuzz", []() -> std::vector<Bytes> { return TableChunkWriter_FuzzSeeds("HTXT"); }},
    {"fuzz_streamed_texture_fuzz", []() -> std::vector<Bytes> { return TableChunkWriter_FuzzSeeds("TXST"); }},
    {"fuzz_skinned_model_fuzz", []() -> std::vector<Bytes> { return ModelWriter_FuzzSeeds("fuzz_skinned_model_fuzz"); }},
    {"fuzz_animation_fuzz", []() -> std::vector<Bytes> { return ModelWriter_FuzzSeeds("fuzz_animation_fuzz"); }},
    {"fuzz_region_table_fuzz", []() -> std::vector<Bytes> { return ModelWriter_FuzzSeeds("fuzz_region_table_fuzz"); }},
    {"fuzz_anim_asset_fuzz", []() -> std::vector<Bytes> { return AnimAssetWriter_FuzzSeeds(); }},
    {"fuzz_bt_library_fuzz", []() -> std::vector<Bytes> { return BTTreeWriter_LibraryFuzzSeeds(); }},
    {"fuzz_bt_instance_state_fuzz", []() -> std::vector<Bytes> { return BTTreeWriter_StateFuzzSeeds(); }},
    {"fuzz_nav_records_fuzz", []() -> std::vector<Bytes> { return NavRecordsWriter_FuzzSeeds(); }},
    {"fuzz_waypoint_query_def_fuzz", []() -> std::vector<Bytes> { return BTTreeWriter_QueryDefFuzzSeeds(); }},
    {"fuzz_ai_brain_stream_fuzz", []() -> std::vector<Bytes> { return AIBrainWriter_FuzzSeeds(); }},
    {"fuzz_render_resource_fuzz", []() -> std::vector<Bytes> { return RenderDataWriter_FuzzSeeds(); }},
    {"fuzz_skin_mesh_fuzz", []() -> std::vector<Bytes> { return SkinMeshWriter_FuzzSeeds(); }},
    {"fuzz_ai_task_stream_fuzz", []() -> std::vector<Bytes> { return AIMoveWriter_FuzzSeeds(); }},
    {"fuzz_instances_fuzz", []() -> std::vector<Bytes> { return InstancesWriter_FuzzSeeds(); }},
    {"fuzz_instanced_mesh_fuzz", []() -> std::vector<Bytes> { return InstancedMeshWriter_FuzzSeeds(); }},
    {"fuzz_occluders_fuzz", []() -> std::vector<Bytes> { return OccluderWriter_FuzzSeeds(); }},
    {"fuzz_fsfx_presets_fuzz", []() -> std::vector<Bytes> { return FsfxPresetWriter_FuzzSeeds(); }},
  // Squads and anchors.
    {"fuzz_squad_markup_fuzz", []() -> std::vector<Bytes> { return SquadWriter_FuzzSeeds(); }},
  // Physics objects and pickups: both writers' seeds.
    {"fuzz_objects_pickups_fuzz", []() -> std::vector<Bytes> {
       std::vector<Bytes> seeds = GamePhysicsObjectWriter_FuzzSeeds();
       for (Bytes& seed : GamePickupWriter_FuzzSeeds()) seeds.push_back(std::move(seed));
       return seeds;
     }},
  // Wind, ghosts and markers.
    {"fuzz_world_objects_fuzz", []() -> std::vector<Bytes> { return WorldObjectsWriter_FuzzSeeds(); }},
  // Game triggers.
    {"fuzz_trigger_fuzz", []() -> std::vector<Bytes> { return GameTriggerWriter_FuzzSeeds(); }},
    {"fuzz_move_message_fuzz", []() -> std::vector<Bytes> {
         // {u16 type, u32 sender, payload}: a start, a stop and a short start.
         const Bytes start = {186, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
         const Bytes stop = {187, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
         const Bytes shortStart = {186, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0};
         // A 60-byte start of the game move 1 sent over the network, and a
         // 56-byte start of the anim-template move (0x591CE83D) with both target
         // bytes set.
         Bytes gameStart = {186, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0};
         gameStart.resize(6 + 60, 0);
         gameStart[6 + 10] = 0x80;  // position.x = 1.0f
         gameStart[6 + 11] = 0x3F;
         Bytes templateStart = {186, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x3D, 0xE8, 0x1C, 0x59, 0, 0, 0, 0};
         templateStart.resize(6 + 56, 0);
         templateStart[6 + 52] = 1;
         templateStart[6 + 53] = 1;
         return {start, stop, shortStart, gameStart, templateStart};
     }},
    {"fuzz_text_parse_fuzz", []() -> std::vector<Bytes> { return TextSeeds({"0x1F", "-42", "1.5f", "true", "%s %d %5.2f", "a*b?c", "\xE2\x82\xAC"}); }},
    {"fuzz_console_fuzz", []() -> std::vector<Bytes> { return TextSeeds({"Fuzz.Int 0x10\nFuzz.Int 4294967297\nFuzz.Text abcdefghijklmnopq", "Help Fuzz.Int\nListVars\n\\\\ comment\nFuzz.Float .5f", "Fuzz.Bool true\nFuzz.UInt -1\nFuzz.String h\xC3\xA9"}); }},
    {"fuzz_command_line_fuzz", []() -> std::vector<Bytes> { return TextSeeds({"-winsize=1280,720 \"-language=german\" ip=127.0.0.2", "+connect_123 -novid /x=\"a b\"", "-winpos=1,2,3 -language=\"unterminated"}); }},
    {"fuzz_store_connect_fuzz", []() -> std::vector<Bytes> { return TextSeeds({"123", "0x7B", " +0", "-0", "00ff", "18446744073709551615 ", "12a"}); }},
    // The store stand-in's settings files as the end-to-end runs write them.
    {"fuzz_store_settings_fuzz", []() -> std::vector<Bytes> {
         return TextSeeds({"client_id=10000000000000017\nclient_secret=0123456789abcdef\npersona=Wren\nuser_id=4200\nhub=0\n",
                           "client_id=42\r\nclient_secret=abc\r\npersona=Moss\r\nuser_id=500\r\nsign_in=fail\r\n",
                           "# a comment\nsign_in=never\ndelay=3\nnat=2\nlanguage=german\n",
                           "board=Kills,4200,17,Wren\nboard=Kills,4201,9\nachievement=WIN,Winner,Win a match\n"});
     }},
    // Whole GUI files: the sample's in-game, multiplayer, loading and front
    // end pages, and a sound table.
    {"fuzz_gui_file_fuzz", []() -> std::vector<Bytes> {
         return {SampleHud_InGameFile(), SampleMpHud_File(), SampleLoading_PageFile(), SampleFrontEnd_GuiFile(),
                 MenuPageWriter_SoundFile({0x1234u, 0, 0x89ABCDEFu})};
     }},
    // Byte 0 even: the sample's sound file as a chunk file; odd: one WAV
    // image as a resident wave asset (byte 1 its flags, 1 looping).
    {"fuzz_audio_data_fuzz", []() -> std::vector<Bytes> {
         std::vector<Bytes> seeds;
         Bytes file = {0};
         const Bytes sounds = SampleSounds_GameSoundFile();
         file.insert(file.end(), sounds.begin(), sounds.end());
         seeds.push_back(file);
         uint8_t flags = 0;
         for (const Bytes& wav : WavWriter_FuzzSeeds()) {
           Bytes asset = {1, flags};
           flags ^= 1;
           asset.insert(asset.end(), wav.begin(), wav.end());
           seeds.push_back(asset);
         }
         return seeds;
     }},
    // A chat record "hi" of user 2000 (36 bytes before the text), delivered
    // by its writer, by another member and as lobby message 12.
    {"fuzz_chat_receive_fuzz", []() -> std::vector<Bytes> {
         Bytes record(1 + 36 + 6, 0);
         record[1 + 8] = 128;                     // capacity
         record[1 + 12] = 2;                      // length
         record[1 + 16] = uint8_t(2000 & 0xFF);   // sender
         record[1 + 17] = uint8_t(2000 >> 8);
         record[1 + 36] = 'h';
         record[1 + 38] = 'i';
         Bytes other = record, server = record;
         other[0] = 1;
         server[0] = 3;
         server[1 + 33] = 1;  // the from-server flag
         return {record, other, server};
     }},
    // The player manager's broadcasts: a prompt (32797, 16 bytes), its
    // retirement (32798) and a tag (32878, 36 bytes) from the host.
    {"fuzz_player_manager_message_fuzz", []() -> std::vector<Bytes> {
         Bytes prompt(4 + 16, 0), retire(4 + 4, 0), tag(4 + 36, 0);
         prompt[0] = 1, prompt[2] = 0x80, prompt[3] = 1, prompt[4] = 31;
         retire[0] = 2, retire[2] = 0x80, retire[4] = 31;
         tag[0] = 8, tag[2] = 0, tag[4 + 4] = 0xEA, tag[4 + 5] = 0x03;
         return {prompt, retire, tag};
     }},
  // ---- players and spawners: a state, an announce, a hit report and a
  // saved record of a player; a spawn point, controller and entry block.
    {"fuzz_player_info_fuzz", []() -> std::vector<Bytes> {
         Bytes state(1 + 16, 0), announce(1 + 92, 0), hit(1 + 34, 0);
         announce[0] = 1;
         announce[1 + 16] = 'A';
         hit[0] = 2;
         hit[1 + 4] = 9;
         hit[1 + 10] = 0x80;  // amount 1.0f
         hit[1 + 11] = 0x3F;
         const Bytes saved = {3, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
         return {state, announce, hit, saved};
     }},
    {"fuzz_spawner_fuzz", []() -> std::vector<Bytes> {
         const Bytes point = {0, 0xEA, 0x03, 0, 0, 4, 0, 0, 0};
         Bytes controller = {1, 0xEE, 0x03, 0, 0, 6, 0, 0, 0};
         controller.resize(controller.size() + 40, 0);
         const Bytes entry = {2, 0xE9, 0x03, 0, 0, 1, 0, 0, 0, 21, 0, 0, 0, 22, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0};
         const Bytes unknown = {2, 0xEA, 0x03, 0, 0, 1, 0, 0, 0};
         return {point, controller, entry, unknown};
     }},
  // ---- turrets: the turret body's state stream and a 152 after one.
    {"fuzz_turret_state_fuzz", []() -> std::vector<Bytes> { return TurretWriter_FuzzSeeds(); }},
  // ---- armed vehicles: saved records, class records and state streams.
    {"fuzz_armed_vehicle_fuzz", []() -> std::vector<Bytes> { return ArmedVehicleWriter_FuzzSeeds(); }},
  // ---- damage volumes, zones and camera volumes
    {"fuzz_zone_camera_fuzz", []() -> std::vector<Bytes> { return ZoneCameraWriter_FuzzSeeds(); }},
  // ---- container definitions: "CONA" chunks and state tables and vectors.
    {"fuzz_cona_fuzz", []() -> std::vector<Bytes> { return ConaWriter_FuzzSeeds(); }},
    {"fuzz_state_table_fuzz", []() -> std::vector<Bytes> { return ConaWriter_StateFuzzSeeds(); }},
  // ---- container event bindings: binding lists of every class.
    {"fuzz_binding_list_fuzz", []() -> std::vector<Bytes> { return BindingWriter_FuzzSeeds(); }},
  // ---- container saved state: blocks of every record kind.
    {"fuzz_component_state_fuzz", []() -> std::vector<Bytes> { return ComponentStateWriter_FuzzSeeds(); }},
    {"fuzz_path_id_fuzz", []() -> std::vector<Bytes> { return ComponentStateWriter_PathIdSeeds(); }},
  // ---- container entities: stored bodies of every version.
    {"fuzz_container_body_fuzz", []() -> std::vector<Bytes> { return ContainerBodyWriter_FuzzSeeds(); }},
  // ---- container objects: message lists with every type and sender.
    {"fuzz_container_message_fuzz", []() -> std::vector<Bytes> { return ContainerMessageWriter_FuzzSeeds(); }},
    {"fuzz_container_snapshot_fuzz", []() -> std::vector<Bytes> { return ContainerMessageWriter_SnapshotSeeds(); }},
  // ---- game containers: stored bodies, model block definitions, body states.
    {"fuzz_game_container_fuzz", []() -> std::vector<Bytes> { return GameContainerWriter_FuzzSeeds(); }},
  };
  return rows;
}

// The first target named twice, or null.
const char* SeedTable_Duplicate() {
  std::set<std::string> names;
  for (const SeedRow& row : SeedTable())
    if (!names.insert(row.target).second) return row.target;
  return nullptr;
}

std::vector<Bytes> SeedsFor(const std::string& target, bool* known) {
  for (const SeedRow& row : SeedTable())
    if (target == row.target) {
      *known = true;
      return row.seeds();
    }
  *known = false;
  return {};
}

int WriteSeeds(const std::string& target, const fs::path& dir) {
  if (const char* twice = SeedTable_Duplicate()) {
    std::fprintf(stderr, "orvex_sample_data: two seed rows for %s\n", twice);
    return 1;
  }
  bool known = false;
  std::vector<Bytes> seeds = SeedsFor(target, &known);
  if (!known) {
    std::fprintf(stderr, "orvex_sample_data: no seeds for %s\n", target.c_str());
    return 1;
  }
  for (size_t i = 0; i < seeds.size(); ++i)
    if (!WriteFile(dir / ("seed" + std::to_string(i)), seeds[i])) return 1;
  return 0;
}

// Every target with the number of its seeds, one "name count" per line.
int PrintSeedCounts() {
  if (const char* twice = SeedTable_Duplicate()) {
    std::fprintf(stderr, "orvex_sample_data: two seed rows for %s\n", twice);
    return 1;
  }
  for (const SeedRow& row : SeedTable()) std::printf("%s %zu\n", row.target, row.seeds().size());
  return 0;
}

// The files start-up and a level's load list read that hold nothing the
// sample needs yet: the sound banks, the GUI files, the English text tables
// (so the language stays English) and the loading screens. Each is an empty chunk file, the smallest
// the resource files allow.
bool WriteEmptyStartupFiles(const fs::path& root) {
  static const char* const kFiles[] = {
      "Sounds/StreamingSounds.ssm",
      "GUIMenu/GUIAudio.ovx",
      "GUIMenu/loading.gui",
      "Text/Objectives/Objectives_en.ovx",
      "Text/Menu/Platform/Platform_Menu_en.ovx",
      "GUIMenu/global.gui",
  };
  for (const char* name : kFiles) {
    ChunkBuilder b;
    b.FileHeader().EndMarker();
    if (!WriteFile(root / name, b.Take())) return false;
  }
  if (!WriteFile(root / "Text/Network/Network_en.ovx", SampleNetMenu_NetworkTextFile())) return false;
  // The options pages: every level loads them beside the front end, so the
  // pause page's OPTIONS reaches them.
  if (!WriteFile(root / "GUIMenu/Options.gui", SampleOptions_GuiFile())) return false;
  // The loading screen's page (its hints' texts join the HUD's "Menu" table).
  if (!WriteFile(root / "GUIMenu/Loadout.gui", SampleLoading_PageFile())) return false;
  // The in-game menu file holds the on-screen "hud" page.
  if (!WriteFile(root / "GUIMenu/in_game.gui", SampleHud_InGameFile())) return false;
  // The multiplayer menu file holds network play's in-game page (the kill feed).
  if (!WriteFile(root / "GUIMenu/multiplayer.gui", SampleMpHud_File())) return false;
  // The game's sound bank holds the rifle's shot.
  if (!WriteFile(root / "Sounds/GmSnd.ovx", SampleSounds_GameSoundFile())) return false;
  // The common menu file holds the sample's page "sample".
  {
    // It also holds the two pages of buttons and the animation tracks their
    // bindings name, and the sample page's picture ahead of the page, so
    // that its image finds it.
    std::vector<MenuPageSpec> menuPages = MenuPageWriter_SampleButtonPages();
    menuPages.insert(menuPages.begin(), MenuPageWriter_SamplePage());
    menuPages.push_back(MenuPageWriter_SampleListPage());
    menuPages.push_back(MenuPageWriter_SampleGridPage());
    // The dialog page shows the head box's question above its buttons.
    MenuPageSpec messageBox = MenuPageWriter_MessageBoxPage();
    messageBox.drawn.push_back(SampleHudSights_MessageBoxQuestion());
    SampleNetMenu_MessageBoxButtons(&messageBox);
    menuPages.push_back(messageBox);
    menuPages.push_back(MenuPageWriter_SampleOptionsPage());
    menuPages.push_back(MenuPageWriter_SampleMoviePage());
    menuPages.push_back(MenuPageWriter_SampleModelPage());
    ChunkBuilder b;
    b.FileHeader();
    ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\GUI\\sample_quarters.dds", MenuPageWriter_QuartersImage());
    // The figure the model view page shows: the characters' skeleton and
    // meshes under a name of its own (the levels load theirs).
    SkinnedModelDesc figure = SampleCharacterSkeleton(nullptr);
    figure.name = "sample figure";
    ModelWriter_Hskn(b, figure);
    SampleFrame_CharacterMesh(b, "sample figure");
    MenuPageWriter_AppendTracks(b, {"sample_fade", "sample_glow"}, 0.5f);
    for (const MenuPageSpec& page : menuPages) {
      const std::vector<uint8_t> body = MenuPageWriter_Body(page);
      b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
    }
    b.EndMarker();
    if (!WriteFile(root / "GUIMenu/GUIMenuCommon.ovx", b.Take())) return false;
  }
  // The start-up's cutscene file holds one small cutscene: a crate that
  // slides along a straight path for three seconds.
  return WriteFile(root / "Text/Cutscene/Cutscene_en.ovx", CutsceneWriter_File(CutsceneWriter_Sample()));
}

// Fonts: the text font (its name is the default font's) with one page of
// the printable ASCII characters in 16 x 16 cells, its page image ahead of
// it in the file (so the page finds its texture loaded), and the button
// atlas with the images of the first 16 pad buttons ("Pad_<id>").
// The text font and the subtitles' font over one page image.
Bytes FontsFile() { return FontPageWriter_FontsFile(); }

Bytes ButtonsFile() {
  std::vector<WkxtWriterRect> rects;
  for (uint32_t id = 0; id < 16; ++id) {
    const std::string name = "Pad_" + std::to_string(id);
    const float u = float(id % 4) / 4.0f, v = float(id / 4) / 4.0f;
    rects.push_back({u, v, u + 0.25f, v + 0.25f, 64.0f, 64.0f, name, NameHash_Compute(name.c_str())});
  }
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_Wkxt(b, 3, "Fonts\\buttons.dds", NameHash_Compute("Fonts\\buttons"), rects);
  b.EndMarker();
  return b.Take();
}

// ---- Players and spawners: the game's spawn controller 7710 sends one
// soldier (class 32769, the soldier's settings) from its spawn point 7711
// beside the tactical nodes; the soldier joins the controller's squad (the
// infantry squad 7502) and takes its anchor point 7400 (the point names
// neither), and the controller waits 2 to 4 s after the first wave.
void SampleSpawners(ChunkBuilder& b) {
  SpawnerWriterPoint point;
  point.engine.oriented.node.position[0] = 8.0f;
  point.engine.oriented.node.position[2] = 14.0f;
  TableChunkWriter_Entity(b, 0, 7711, 90, SpawnerWriter_Point(point));
  SpawnerWriterController controller;
  controller.engine.node.position[0] = 8.0f;
  controller.engine.node.position[2] = 12.0f;
  controller.engine.maxInPlay = 1;
  controller.engine.maxToSpawn = 1;
  // His definition: the actor blueprint's "spawned soldier" (his model,
  // ragdoll, senses and class).
  controller.engine.entries = {{1, NameHash_Compute("spawned soldier"), 0x0585A9F5u, 1.0f, 0}};
  controller.engine.points = {{7711, 1.0f, 0.0f}};
  controller.squad = 7502;
  controller.anchorPoint = 7400;
  controller.minPause = 2.0f;
  controller.maxPause = 4.0f;
  TableChunkWriter_Entity(b, 0, 7710, 89, SpawnerWriter_Controller(controller));
}

// ---- Placed effects: a particle effect 7840 that restarts 1 to 3 s after it
// ends (left of the player's view at the start, clear of the wall), a light shaft 7841 above the start (its flare ahead
// of the view), an effect volume 7842 whose sphere grades a full-screen preset in around the start, a storm volume 7844
// behind it, and a cutscene
// controller 7843 for a cutscene the level does not hold (it stays idle).
void SampleEffects(ChunkBuilder& b) {
  PfxEffectWriterBody fx;
  fx.templateHash = NameHash_Compute("sample_smoke");
  fx.position[0] = -8.0f;
  fx.position[2] = 10.0f;
  fx.planeNormal[1] = -1.0f;
  fx.minRestartDelay = 1.0f;
  fx.maxRestartDelay = 3.0f;
  TableChunkWriter_Entity(b, 0, 7840, 33, PfxEffectWriter_Body(fx));
  // The shaft's two textures: a plain pale warm 8 x 8 (the cone's light
  // comes from its colours and the lamp's).
  const uint8_t shaftGlow[4] = {255, 240, 215, 255};
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\shaft.dds", SampleLightImage(shaftGlow, false));
  LightShaftWriterBody shaft;
  shaft.position[1] = -6.0f;
  shaft.farDistance = 6.0f;
  shaft.nearRadius = 0.15f;
  shaft.farRadius = 0.45f;
  shaft.textureHash[0] = shaft.textureHash[1] = NameHash_ComputeNoExtension("Textures\\shaft.dds");
  // Its flare lies ahead of the player, low behind the ground from the start
  // view: queued and drawn, hidden by the scene.
  shaft.flareEnabled = 1;
  shaft.flareTextureHash = NameHash_ComputeNoExtension("Textures\\smoke.tga");
  shaft.flareOffset[1] = 4.5f;
  shaft.flareOffset[2] = 8.0f;
  TableChunkWriter_Entity(b, 0, 7841, 75, LightShaftWriter_Body(shaft));
  EffectSetWriterSet set;
  set.fadeIn = set.fadeOut = 1.0f;
  // Its preset is the level's look (the colour table).
  EffectSetWriterEffect preset;
  preset.typeHash = 0xC9BB4ED6u;
  preset.words = {1, NameHash_Compute(kFsfxSampleLookName), 0};
  set.effects = {preset};
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0.0f, 0.0f, 0.0f, 8.0f};
  set.falloff.shapes = {sphere};
  set.core.shapes = {sphere};
  TableChunkWriter_Entity(b, 0, 7842, 87, EffectVolumeWriter_Body(set));
  // A volume 7844 behind the start, off the yard's tested views: inside it
  // the fog thickens (from 6, full at 70) and the weather turns to the
  // level's rain, fading in over 1 s.
  EffectSetWriterSet storm;
  storm.fadeIn = storm.fadeOut = 1.0f;
  storm.priority = 6;
  EffectSetWriterEffect fog;
  fog.typeHash = 0xABAB24E5u;
  const float mist[3] = {0.45f, 0.5f, 0.58f};
  fog.bytes = EffectSetWriter_FogBytes(mist, 6.0f, 70.0f, 0.95f);
  EffectSetWriterEffect rain;
  rain.typeHash = 0xB341AEDDu;
  rain.words = {NameHash_Compute("sample rain")};
  storm.effects = {fog, rain};
  VolumeShapeRecord stormCore;
  stormCore.type = 2;
  stormCore.fields = {-20.0f, 0.0f, -10.0f, 8.0f};
  storm.core.shapes = {stormCore};
  TableChunkWriter_Entity(b, 0, 7844, 87, EffectVolumeWriter_Body(storm));
  CutsceneControllerWriterBody cutscene;
  cutscene.name = "sample_intro";
  TableChunkWriter_Entity(b, 0, 7843, 3, CutsceneControllerWriter_Body(cutscene));
  // Decals: one material drawn with the scorch's render material (its
  // atlas in SampleFrame_Materials) and a set of two scorch marks (the
  // second mirrored along U), rolled at random.
  DecalWriterType scorch;
  scorch.name = "sample scorch";
  scorch.materialId = NameHash_Compute("sample scorch");
  scorch.renderMaterialId = NameHash_Compute(kSampleFrameScorchMaterial);
  scorch.capacity = 32;
  DecalWriterSet marks;
  marks.name = "sample scorch marks";
  marks.materialId = scorch.materialId;
  marks.setId = NameHash_Compute("sample scorch marks");
  marks.randomRoll = 1;
  marks.rects = {{0.0f, 0.0f, 0.5f, 0.5f, 0, 0.4f, 0.4f}, {0.5f, 0.0f, 0.5f, 0.5f, 1, 0.3f, 0.3f}};
  // Wounds: the blood-decal blueprint below names this set; a hit leaves
  // one on the body its ray from the wound meets first (the body hit).
  DecalWriterType blood;
  blood.name = "sample blood";
  blood.materialId = NameHash_Compute("sample blood");
  blood.renderMaterialId = NameHash_Compute(kSampleFrameBloodMaterial);
  blood.capacity = 16;
  DecalWriterSet wounds;
  wounds.name = "sample wounds";
  wounds.materialId = blood.materialId;
  wounds.setId = NameHash_Compute("sample wounds");
  wounds.rects = {{0.0f, 0.5f, 0.5f, 0.5f, 0, 0.25f, 0.25f}};
  DecalWriter_Chunk(b, 5, {scorch, blood, SampleFootprints_DecalType(scorch.renderMaterialId)},
                    {marks, wounds, SampleShots_HoleSet(scorch.materialId), SampleFootprints_DecalSet()});
  SampleFootprints_Blueprint(b);
  // The blood decal a hit leaves: the set above, how far the ray from the
  // hit looks, and the roll.
  BlueprintWriterBlueprint bloodDecal;
  bloodDecal.key = 0xBCA00068u;
  bloodDecal.name = "blood decal";
  BlueprintWriterProperty& entry = bloodDecal.properties.emplace_back();
  entry.key = entry.set.key = 0xBCA00068u;
  entry.set.name = "blood decal";
  entry.set.entries.push_back(AttribWriterEntry::Make(0x05B097ADu, AttribWriterValue::Hash(NameHash_Compute("sample wounds"))));
  entry.set.entries.push_back(AttribWriterEntry::Make(0x37EB1E87u, AttribWriterValue::Float(3.0f)));
  entry.set.entries.push_back(AttribWriterEntry::Make(0x44A340B9u, AttribWriterValue::Float(30.0f)));
  BlueprintWriter_WriteChunk(b, 3, true, {bloodDecal});
}

// ---- Effect records: "sample_smoke" (the placed effect 7840 plays it) has a
// grey smoke column rising from a sphere around it and a burst of sparks
// thrown up at each start, falling back with a ribbon trail behind each; the
// effect-groups blueprint lets at most four smoke effects run, asking the
// oldest to stop from the third on.
// The smoke puff: 32 x 32, light grey, opaque at the centre and fading to
// nothing at the rim (a soft disc).
std::vector<uint8_t> SmokeTextureImage() {
  constexpr uint32_t kSide = 32;
  DdsDesc d;
  d.width = d.height = kSide;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  uint8_t* texels = image.data() + 128;  // past the header
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const float dx = (float(x) + 0.5f) / kSide * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kSide * 2.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = r >= 1.0f ? 0.0f : 1.0f - r * r;
      uint8_t* t = texels + (size_t(y) * kSide + x) * 4;
      t[0] = t[1] = t[2] = 0xD0;
      t[3] = uint8_t(a * 255.0f + 0.5f);
    }
  }
  return image;
}

void SampleEffectRecords(ChunkBuilder& b) {
  const uint32_t smoke = NameHash_Compute("sample_smoke");
  // The smoke's texture, loaded before the definitions that name it (the
  // chunk's name carries the texture folder's prefix before the name).
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\smoke.tga", SmokeTextureImage());
  // The sparks' texture, before the sparks and their trails name it.
  SampleShots_SparkTexture(b);
  // The particle pixel programs, one per permutation key.
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> permutations;
  for (uint64_t key = 0; key < kPfxPermutationCount; ++key) permutations.emplace_back(key, PfxPixelBlob(key));
  ResourceChunkWriter_Write(b, 1, 0, 0, 17, "Shaders\\particles", ParticleShaderWriter_Block(permutations));
  // The emitters' own z axis (along which the default direction of half a
  // turn sends the particles backwards) turned to point down (world +y, the
  // level's y grows downwards): up is where they go.
  const float upward[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  ParticleDefWriter particle;
  particle.hash = NameHash_Compute("sample_smoke_particle");
  particle.name = "sample_smoke_particle";
  particle.lifetime = 2.0f;
  particle.colour = CurveWriter_Table(4, {0.55f, 0.55f, 0.55f, 0.8f, 0.45f, 0.45f, 0.45f, 0.0f});
  particle.size = CurveWriter_Table(2, {0.25f, 0.0f, 0.7f, 0.0f});
  particle.frames.texture = "Textures\\smoke.tga";
  particle.frames.frames = {{0, 0, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0.5f, 0.5f}};
  ParticleDefWriter_Write(b, particle);
  EmitterDefWriter emitter;
  emitter.hash = NameHash_Compute("sample_smoke_emitter");
  emitter.name = "sample_smoke_emitter";
  emitter.particleDefId = particle.hash;
  emitter.rate = 20.0f;
  emitter.speed = 0.8f;
  emitter.spread = {0.08f, 0.08f, 0.0f};
  emitter.duration = 4.0f;
  emitter.maxParticles = 64;
  EmitterDefWriter_Write(b, emitter);
  ParticleDefWriter spark;
  spark.hash = NameHash_Compute("sample_spark_particle");
  spark.name = "sample_spark_particle";
  spark.lifetime = 1.2f;
  spark.colour = CurveWriter_Table(4, {1.0f, 0.7f, 0.2f, 1.0f, 1.0f, 0.3f, 0.05f, 0.0f});
  spark.size = CurveWriter_Table(2, {0.05f, 0.0f});
  spark.sizeVariance = CurveWriter_Table(1, {0.0f});  // every spark its full size
  spark.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, spark);
  EmitterDefWriter sparks;
  sparks.hash = NameHash_Compute("sample_spark_emitter");
  sparks.name = "sample_spark_emitter";
  sparks.particleDefId = spark.hash;
  sparks.speed = 3.0f;
  sparks.spread = {0.2f, 0.2f, 1.0f};
  sparks.acceleration = 6.0f;
  sparks.accelDirection[1] = 1.0f;  // down
  sparks.duration = 4.0f;
  sparks.maxParticles = 6;
  sparks.flags = 0x20 | 0x400;  // a burst, pulled down
  EmitterDefWriter_Write(b, sparks);
  TrailDefWriter trail;
  trail.hash = NameHash_Compute("sample_spark_trail");
  trail.name = "sample_spark_trail";
  trail.colour = CurveWriter_Table(4, {1.0f, 0.8f, 0.3f, 0.0f, 1.0f, 0.6f, 0.1f, 1.0f});
  trail.alpha = 1.0f;
  trail.width = 0.06f;
  trail.frames.texture = "Textures\\spark.tga";
  // widthWaveSpeed, widthWaveFrequency, length, segmentLength, duration,
  // trailLifetime, pointRate, near and far fades.
  trail.tail[2] = 1.2f;
  trail.tail[3] = 0.15f;
  trail.tail[5] = 1.2f;
  trail.flags = 0x1 | 0x10;  // spaced by distance, facing the camera
  TrailDefWriter_Write(b, trail);
  EffectTemplateWriter effect;
  effect.hash = smoke;
  effect.name = "sample_smoke";
  effect.duration = 4.0f;
  effect.flags = 0x2;  // looping
  effect.entries.resize(3);
  effect.entries[0].definitionId = emitter.hash;
  effect.entries[0].spawnVolume = FxTarget{kFxTargetSphere, {0.5f}, 0};
  std::copy(upward, upward + 9, effect.entries[0].rotation);
  effect.entries[1].definitionId = trail.hash;
  effect.entries[1].trail = true;
  effect.entries[2].definitionId = sparks.hash;
  effect.entries[2].parentIndex = 1;  // one spark trail per spark
  effect.entries[2].offset[1] = -0.3f;  // 0.3 m above the floor (up is -y)
  std::copy(upward, upward + 9, effect.entries[2].rotation);
  EffectTemplateWriter_Write(b, effect);
  // A ping's smoke (the tagging settings name it): the same column, played
  // once: it rises for 6 s and has thinned out by 8 s, when the effect ends
  // and the ping with it. The effect stands on the pinged surface with its
  // z along the surface's normal; the emitter's turned half a turn about x
  // sends the particles out along the normal.
  EmitterDefWriter pingEmitter = emitter;
  pingEmitter.hash = NameHash_Compute("sample_ping_smoke_emitter");
  pingEmitter.name = "sample_ping_smoke_emitter";
  pingEmitter.duration = 6.0f;
  EmitterDefWriter_Write(b, pingEmitter);
  EffectTemplateWriter ping;
  ping.hash = NameHash_Compute(kSamplePingEffect);
  ping.name = kSamplePingEffect;
  ping.duration = 8.0f;
  ping.entries.resize(1);
  ping.entries[0].definitionId = pingEmitter.hash;
  ping.entries[0].spawnVolume = FxTarget{kFxTargetSphere, {0.3f}, 0};
  const float outward[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  std::copy(outward, outward + 9, ping.entries[0].rotation);
  EffectTemplateWriter_Write(b, ping);
  // A trap's blast (the trip mine's definition names it): a burst of
  // fire-orange smoke that grows, greys in its last third and is gone in
  // under two seconds, with the blast's sound.
  ParticleDefWriter blastPuff = particle;
  blastPuff.hash = NameHash_Compute("sample_blast_particle");
  blastPuff.name = "sample_blast_particle";
  blastPuff.lifetime = 1.5f;
  blastPuff.colour = CurveWriter_Table(4, {1.0f, 0.5f, 0.1f, 1.0f, 1.0f, 0.45f, 0.1f, 0.9f, 0.3f, 0.3f, 0.3f, 0.0f});
  blastPuff.size = CurveWriter_Table(2, {1.0f, 0.0f, 2.2f, 0.0f});
  ParticleDefWriter_Write(b, blastPuff);
  EmitterDefWriter blastBurst = emitter;
  blastBurst.hash = NameHash_Compute("sample_blast_emitter");
  blastBurst.name = "sample_blast_emitter";
  blastBurst.particleDefId = blastPuff.hash;
  blastBurst.speed = 1.2f;
  blastBurst.spread = {0.4f, 0.4f, 0.0f};
  blastBurst.duration = 1.5f;
  blastBurst.maxParticles = 48;
  blastBurst.flags = 0x20;  // a burst
  EmitterDefWriter_Write(b, blastBurst);
  EffectTemplateWriter blast;
  blast.hash = NameHash_Compute(kSampleTrapBlastEffect);
  blast.name = kSampleTrapBlastEffect;
  blast.duration = 2.0f;
  blast.soundId = NameHash_Compute(kSampleTrapBlastSound);
  blast.entries.resize(1);
  blast.entries[0].definitionId = blastBurst.hash;
  blast.entries[0].spawnVolume = FxTarget{kFxTargetSphere, {0.4f}, 0};
  std::copy(upward, upward + 9, blast.entries[0].rotation);
  EffectTemplateWriter_Write(b, blast);
  BlueprintWriter_WriteChunk(b, 3, true, {FxGroupsWriter_Blueprint({{4, 2, {smoke}}})});
}

int WriteSampleRoot(const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root / "bin", ec);
  if (ec) {
    std::fprintf(stderr, "orvex_sample_data: cannot create %s: %s\n", root.string().c_str(), ec.message().c_str());
    return 1;
  }
  Bytes shared = SharedFile();
  if (!WriteFile(root / "Misc" / "Shared.ovx", ContainerWriter_Encode(kCodecZlib, shared))) return 1;
  if (!WriteFile(root / "Misc" / "Common.ovx", CommonFile())) return 1;
  if (!WriteEmptyStartupFiles(root)) return 1;
  if (!WriteFile(root / "Fonts" / "fonts.ovx", FontsFile())) return 1;
  if (!WriteFile(root / "Fonts" / "buttons.ovx", ButtonsFile())) return 1;
  if (!WriteFile(root / "Text/Menu/Menu_en.ovx", SampleHud_MenuTexts(SampleMenuTextEntries()))) return 1;
  // The objective texts of the sample level.
  {
    ChunkBuilder texts;
    texts.FileHeader();
    TableChunkWriter_TextTable(texts, 1, 0x3FA06E5Au,
                               {{NameHash_Compute("sample_objective_crates"), u"Gather the crates"},
                                {NameHash_Compute("sample_objective_leave"), u"Leave the yard"}});
    texts.EndMarker();
    if (!WriteFile(root / "Text/Objectives/Objectives_en.ovx", texts.Take())) return 1;
  }
  // The legal screen that start-up loads on its own thread: a chunk file
  // without pages.
  ChunkBuilder legal;
  legal.FileHeader().EndMarker();
  if (!WriteFile(root / "GUIMenu" / "Legal.gui", legal.Take())) return 1;
  if (!WriteFile(root / "Envs" / "Sample" / "Sample.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile())))
    return 1;
  // The front end's scene and its pages.
  {
    const fs::path scene = root / "Envs" / "3D_FrontEnd";
    if (!WriteFile(scene / "3D_FrontEnd.pc", ContainerWriter_Encode(kCodecZlib, SampleFrontEnd_LevelFile()))) return 1;
    if (!WriteFile(scene / "3D_FrontEnd.ts", ContainerWriter_Encode(kCodecZlib, SampleFrontEnd_Companion()))) return 1;
    if (!WriteFile(root / "GUIMenu" / "Frontend.gui", SampleFrontEnd_GuiFile())) return 1;
  }
  if (!WriteFile(root / "Envs" / "Sample" / "Sample.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion())))
    return 1;
  // The second level of the campaign list, which the sample level's success
  // goes on to: the sample level's chunks under its own name.
  const fs::path village = root / "Envs" / "Village";
  if (!WriteFile(village / "Village.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile()))) return 1;
  if (!WriteFile(village / "Village.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // The team level of the adversarial map list.
  const fs::path team = root / "Envs" / "SampleTeam";
  if (!WriteFile(team / "SampleTeam.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile(true)))) return 1;
  if (!WriteFile(team / "SampleTeam.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // The flag level (capture the flag) of the adversarial map list.
  const fs::path flag = root / "Envs" / "SampleFlag";
  if (!WriteFile(flag / "SampleFlag.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile(true, true)))) return 1;
  if (!WriteFile(flag / "SampleFlag.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // The effects level: the sample level with effects no other run sees.
  const fs::path fxLevel = root / "Envs" / "SampleFx";
  if (!WriteFile(fxLevel / "SampleFx.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile(false, false, true))))
    return 1;
  if (!WriteFile(fxLevel / "SampleFx.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // The glass levels: the sample level with the characters in glass
  // helmets, and with the glass ghost besides.
  const fs::path glass = root / "Envs" / "SampleGlass";
  if (!WriteFile(glass / "SampleGlass.pc",
                 ContainerWriter_Encode(kCodecZlib, SampleLevelFile(false, false, false, SampleGlass::kHelmets))))
    return 1;
  if (!WriteFile(glass / "SampleGlass.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  if (!WriteFile(glass / "SampleGlassGhost.pc",
                 ContainerWriter_Encode(kCodecZlib, SampleLevelFile(false, false, false, SampleGlass::kGhost))))
    return 1;
  if (!WriteFile(glass / "SampleGlassGhost.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // The co-op level of the co-op lists (game type 2): the team level's
  // chunks, whose start points the two partners take.
  const fs::path coop = root / "Envs" / "SampleCoop";
  if (!WriteFile(coop / "SampleCoop.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile(true)))) return 1;
  if (!WriteFile(coop / "SampleCoop.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // The benchmark level that "-benchmark" plays: the sample level's chunks.
  const fs::path bench = root / "Envs" / "Benchmark_Voza";
  if (!WriteFile(bench / "B01_Benchmark_Voza.pc", ContainerWriter_Encode(kCodecZlib, SampleLevelFile()))) return 1;
  if (!WriteFile(bench / "B01_Benchmark_Voza.ts", ContainerWriter_Encode(kCodecZlib, SampleLevelCompanion()))) return 1;
  // A short 16:9 colour-bar movie with its sound, played by the console's
  // full-screen movie command.
  if (!WriteFile(root / "FMV" / "intro.ivf", IvfWriter_BarsFile(320, 180, 12, 25, 1))) return 1;
  if (!WriteFile(root / "Sounds" / "FMV" / "en" / "intro.wav", WavWriter_PcmFile(2, 48000, 24000, 0.25f))) return 1;
  return 0;
}
}  // namespace

namespace {
int SampleUsage() {
  std::fprintf(stderr,
               "usage: orvex_sample_data [--without-riders] [--soldiers=N] GAME_ROOT | --fuzz-seeds TARGET DIR |\n"
               "       orvex_sample_data --fuzz-seed-counts\n"
               "Writes the sample game root (data, levels, settings) into the folder GAME_ROOT, or the\n"
               "fuzz seeds of TARGET into DIR. A folder whose name starts with '-' is written as ./-NAME.\n"
               "--soldiers=N (1 to 256) adds a battle: N soldiers in two squads ahead of and behind the player.\n");
  return 2;
}

// A folder named like an option ("--help", "-x") is a mistyped option, not
// a place to write a game root into.
bool SampleFolderRefused(const char* folder) {
  if (folder[0] != '-') return false;
  std::fprintf(stderr, "orvex_sample_data: refusing the folder \"%s\": it starts with '-' (write ./%s)\n", folder,
               folder);
  return true;
}

// The "Menu" table's texts: the loading screen's hints, the options pages'
// labels and the team level's display name (its descriptor's text key), by
// which the host's map rotation finds it.
std::vector<TextWriterEntry> SampleMenuTextEntries() {
  std::vector<TextWriterEntry> texts = SampleLoading_MenuTextEntries();
  texts.push_back({NameHash_Compute("SampleTeam") ^ 0x7E57u, u"Sample Team"});
  texts.push_back({NameHash_Compute("SampleFlag") ^ 0x7E57u, u"Sample Flag"});
  texts.push_back({NameHash_Compute("SampleCoop") ^ 0x7E57u, u"Sample Coop"});
  for (const TextWriterEntry& e : SampleOptions_MenuTextEntries()) texts.push_back(e);
  for (const TextWriterEntry& e : SampleCareer_MenuTextEntries()) texts.push_back(e);
  for (const TextWriterEntry& e : SampleLobbyPages_MenuTextEntries()) texts.push_back(e);
  for (const TextWriterEntry& e : SampleMpHud_MenuTextEntries()) texts.push_back(e);
  for (const TextWriterEntry& e : SampleNetMenu_MenuTextEntries()) texts.push_back(e);
  return texts;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--fuzz-seeds") == 0) {
    if (SampleFolderRefused(argv[3])) return SampleUsage();
    return WriteSeeds(argv[2], argv[3]);
  }
  if (argc == 2 && std::strcmp(argv[1], "--fuzz-seed-counts") == 0) return PrintSeedCounts();
  if (argc == 3 && std::strcmp(argv[1], "--without-riders") == 0) {
    if (SampleFolderRefused(argv[2])) return SampleUsage();
    g_sampleVehicleRiders = false;
    return WriteSampleRoot(argv[2]);
  }
  if (argc == 3 && std::strncmp(argv[1], "--soldiers", 10) == 0) {
    // The battle variant: the sample level with N more soldiers.
    if (!SampleBattle_ParseOption(argv[1], &g_sampleBattleSoldiers)) return SampleUsage();
    if (SampleFolderRefused(argv[2])) return SampleUsage();
    return WriteSampleRoot(argv[2]);
  }
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2 && std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)
      std::fprintf(stderr, "orvex_sample_data: unknown option \"%s\"\n", argv[1]);
    return SampleUsage();
  }
  return WriteSampleRoot(argv[1]);
}
