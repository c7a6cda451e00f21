// The program's own start-up, not doubles: the installation list of
// program/quillfen_main.cpp, then the shell's start-up phases and the game's
// hooks, as App_Main runs them. Each test starts the program afresh (CTest
// runs every test in a process of its own).
//
// kInstalled lists what each library's installation leaves in place; a
// library built later adds its rows to the table (the test links whatever
// the program links).
#include <gtest/gtest.h>

#include <cstring>

#include "app/run_summary.h"
#include "audio/audio_install.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/gui_service.h"
#include "gui/gui_install.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/hud_player_object.h"
#include "hud/core/hud_install.h"
#include "frontend/controller/front_end_install.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/null_defaults.h"
#include "animation/services/net_service.h"
#include "network/game/network_install.h"
#include "network/replication/net_msg_table.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/rules/multiplayer_install.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "app/console.h"
#include "foundation/text/utf8.h"
#include "audio/device/wave_data.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_sound_data.h"
#include "tools/wav_writer.h"
#include "game/weapons/combat_counters.h"
#include "physics/world/physics_world.h"
#include "animation/services/shoot_at_view.h"
#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_navigation.h"
#include "ai/actors/navigation/nav_install.h"
#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/waypoint_query_node.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "app/app_main.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "app/window.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_registry.h"
#include "entity/scripts/delayed_queue.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "foundation/containers/resource_registry.h"
#include "animation/moves/move_manager.h"
#include "entity/manager/entity_manager.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/render_model.h"
#include "foundation/tags/tag_set_index.h"
#include "foundation/tasks/stage_list.h"
#include "game/entities/effects/timed_phys_object.h"
#include "foundation/text/name_hash.h"
#include "render/core/text/fonts_load.h"
#include "render/core/text/text.h"
#include "render/scene/lights/light_tree.h"
// the render world and the teleport fade
#include "network/base/net_message.h"
#include "render/effects/particles/fx_worker.h"
#include "render/effects/particles/teleport_fade.h"
#include "render/scene/world/noise.h"
#include "render/scene/world/render_world.h"
#include "resources/chunk_dispatcher.h"
#include "resources/fonts/font_chunks.h"
#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"
#include "game/flow/game_flow.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/player/game_player.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/game_vehicle_service.h"
#include "game/entities/ai_markup/infantry_squad.h"
#include "game/vehicles/game_vehicles.h"
#include "game/vehicles/turret/turret.h"
#include "entity/core/area_effect.h"
#include "game/weapons/game_weapon_hosts.h"
#include "game/weapons/firing/bullet_targets.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/game_cameras.h"
#include "game/cameras/view/camera.h"
#include "entity/engine_classes/misc/ragdoll_slots.h"
#include "physics/ragdolls/ragdoll.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/objects/physics_object.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/objects/lift.h"
#include "game/entities/ai_markup/shoot_at_node.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/airlock.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/entities/triggers/search_trigger.h"
#include "game/entities/triggers/state_trigger.h"
#include "game/entities/triggers/volume_trigger.h"
#include "game/entities/objects/trip_mine.h"
#include "game/entities/game_character_methods.h"
#include "entity/messages/message_types.h"
#include "entity/core/entity_delivery.h"
#include "game/entities/messages/orphan_filter.h"
#include "game/entities/base/game_entity_queries.h"
#include "physics/queries/ray_cast.h"
// sun shadows and instanced scenery
#include "physics/geometry/ray_query.h"
#include "render/scene/instances/instances.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "tools/instances_writer.h"
#include "physics/physics_init.h"
#include "resources/animation/animation.h"
#include "resources/models/model_services.h"
#include "resources/saves/saved_state_services.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"
#include "tools/face_chunk_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/tag_writer.h"
#include "program/program_services.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"
#include "resources/saves/saved_state.h"
#include "tools/testsupport/test_roots.h"
#include "game/player/controller/player_controller.h"
#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/ai_actor_tasks.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/nodes/bt_leaf_commands.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/logic/volume_trigger.h"
#include "network/base/net_message.h"
#include "foundation/containers/hash_set.h"
#include "game/weapons/damage/area_damage.h"
#include "ai/actors/system/ai_system.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/lifts/lift_path.h"
#include "entity/engine_classes/nodes/gs2_spline.h"
#include "entity/engine_classes/nodes/spawn_point.h"
#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/core/draw2d/screen.h"
#include "foundation/updates/engine_messages.h"
#include "render/core/text/console_view.h"
#include "render/core/text/text_buttons.h"
#include "animation/services/camera_service.h"
#include "resources/services/renderer_services.h"
#include "app/input/input_device.h"
#include "platform/gpu_raster.h"
#include "foundation/memory/heap.h"
#include "render/effects/glow/hdr_bloom.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/effects/render_effect_service.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/glow/corona_renderer.h"
#include "render/effects/glow/light_shaft_renderer.h"
#include "render/effects/render_effects.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/projectors.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/atmosphere/hdr.h"
#include "render/scene/render_scene.h"
#include "render/scene/visibility/coronas.h"
#include "render/scene/lights/light_shaft_record.h"
#include "render/scene/visibility/occlusion.h"
#include "render/scene/queue/render_queue.h"
#include "render/scene/meshes/skin_effect.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/meshes/xray_view.h"
#include "tools/skin_mesh_writer.h"
#include "render/core/materials/materials.h"
#include "animation/model/model_instance.h"
#include "game/entities/effects/plane_probe.h"
#include "animation/model/object_lookup.h"
#include "foundation/containers/id_pool.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_decals.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_glows.h"
#include "resources/services/render_effects_post_passes.h"
#include "resources/services/render_effects_teleports.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/entities/triggers/multi_damage_volume.h"
#include "game/entities/world/camera_volume.h"
#include "game/entities/world/sudden_death.h"
// wind, ghosts and markers
#include "game/entities/world/ammo_marker.h"
#include "game/entities/world/ghost_image.h"
#include "game/entities/world/objective_marker.h"
#include "game/entities/world/wind_affector.h"
// The containers' definitions
#include "entity/containers/definitions/block_definition.h"
// The containers' runtime components
#include "entity/containers/components/container_component.h"
// The containers' factory, blocks and stage
#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/blocks/effect_block.h"
#include "entity/containers/blocks/light_block.h"
#include "entity/containers/blocks/render_block.h"
#include "entity/containers/blocks/sound_block.h"
#include "entity/objects/services/object_services.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/navigation/container_nav.h"
#include "entity/containers/queries/nav_blocker.h"
// The container entity
#include "entity/containers/entity/container.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/runtime/container_runtime.h"
// The containers' update descriptors
#include "entity/containers/replication/container_descriptors.h"
#include "entity/containers/blocks/colour_curve_block.h"
#include "entity/containers/blocks/damage_volume_block.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/blocks/joint_block.h"
#include "entity/containers/blocks/timed_message_block.h"
#include "entity/containers/blocks/toggle_timer_block.h"
#include "entity/containers/blocks/volume_block.h"
#include "game/entities/containers/corvane_container.h"
#include "game/entities/containers/corvane_container_body.h"
#include "game/entities/containers/corvane_model_block.h"
// deferred lighting and environment geometry
#include "app/console_registry.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/atmosphere/skybox.h"
#include "render/scene/lighting/ssao.h"
#include "resources/effects/fog_settings.h"
#include "render/scene/environment/env_geometry.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "tools/render_data_writer.h"
// lights in a run
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_player_manager.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/manager/entity_manager_hooks.h"
#include "game/flow/services/game_player_context_move.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_tree.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {

// One row of the start-up table: the library, what its installation should leave behind, and a
// probe that looks for it. The probe is a plain function pointer, so a row's lambda cannot
// capture; it reaches the engine through global accessors and makes its own fixtures.
// EveryLibraryInstallationHasRun calls the probes in table order within one process, so a probe
// that changes state which a later row reads has to put that state back before it returns.
struct InstalledCheck {
  // Printed in front of the row's text when the probe fails; the check itself does not read it.
  // Rows of one library need not stand together, because some were added after the rows of
  // libraries built later.
  const char* library;
  // Names the missing thing in the failure message. A probe joins many conditions with && and
  // reports one bool, so this text is the first hint at which of them broke.
  const char* what;
  // True when the thing is in place. It is called after App_InitPlatform has returned, so it may
  // use the render device, the audio device and the services as a running program would.
  bool (*present)();
};

// The parameter is a reference to an array of five chars, so the compiler accepts a literal of
// four characters plus its terminator, such as "BLUE", and rejects a shorter or longer tag. The
// function proves that a handler is registered; it does not run it.
bool HandlerFor(const char (&tag)[5]) { return ChunkDispatcher_Handler(ChunkTag(tag)) != nullptr; }

// Tells a stage that exists from one that does work: the key has to be in the list and a functor
// has to be bound to its node. A key that is listed with nothing bound counts as not filled.
bool StageFilled(EngineStageListId list, uint32_t key) {
  StageNode* node = StageList_Find(Engine_StageList(list), key);
  // Both forms of a miss, a null node and the list's end node, are ruled out before functor is
  // read. The order of the three tests matters, since the last one dereferences the node.
  return node && node != StageList_End(Engine_StageList(list)) && node->functor;
}

// Engine places the libraries fill, as the phases reported them.
std::vector<std::string> g_filledPlaces;
// Step trace callback, hooked up by SetUpTestSuite while Program_Install and App_InitPlatform run.
// It drops the phase, so PlaceFilled cannot tell two phases apart that use the same step name.
// Rows about shutdown and level-unload steps do not use this list; they ask Engine_AddStep whether
// the name is still free.
void RecordPlace(EnginePhase /*phase*/, const char* name, bool filled) {
  // A place reported as empty is left out, so a missing name later reads as not filled. The name
  // is copied into a std::string, and one reported twice is simply stored twice, which the search
  // in PlaceFilled does not mind.
  if (filled && name) g_filledPlaces.push_back(name);
}
// A one-page font through the chunk dispatcher, as the font files hold it.
void Dispatch_FixtureFont() {
  // Builds a complete little file in memory, in the order the reader needs: file header, one font
  // chunk, end marker. Going through the dispatcher rather than calling the font reader directly
  // also proves that the font chunk's handler is registered.
  ChunkBuilder b;
  b.FileHeader();
  FontWriter_Chunk(b, 5, "Fixture", 16.0f, 0, 0, {FontWriter_DensePage("fixture.dds", 'A', 'C', 64)});
  b.EndMarker();
  // The bytes are moved into a local that lives until the function returns, because the stream
  // below is built from a raw pointer to them and a size.
  const std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  // The file header has to be consumed before the first chunk can be dispatched. If it cannot be
  // read the function returns without a message, and the row that wanted the font fails on its
  // glyph lookup instead.
  if (!ChunkReader_ReadFileHeader(&s)) return;
  // The call in the condition does the work, so the body stays empty. The loop goes on until
  // Chunk_Dispatch answers false; the end marker is the last thing in the file.
  while (Chunk_Dispatch(&s, -1)) {
  }
}

// A decal set through the chunk dispatcher, as a level's "DCAL" chunk holds it.
constexpr uint32_t kFixtureDecalSet = 0xDECA15E7u;
// Same path as the font fixture: write a file in memory, read its header, dispatch its chunks. The
// decal row then asks the effect service for the set, so the data has travelled from chunk bytes
// through the handler into the decal tables.
void Dispatch_FixtureDecals() {
  ChunkBuilder b;
  b.FileHeader();
  DecalWriterType material;
  material.name = "fixture";
  // The set below names the same material id, 1, which ties it to this material inside the one
  // chunk.
  material.materialId = 1;
  DecalWriterSet set;
  set.name = "fixture";
  set.materialId = 1;
  // The key under which the decal row looks the set up with Decal_FindSet. Both sides use the one
  // constant, so changing it here needs no second edit.
  set.setId = kFixtureDecalSet;
  // Two rectangles in one set. The decal row expects variantCount == 2 from them, so adding a
  // rectangle here means changing that number too.
  set.rects = {{0.0f, 0.0f, 1.0f, 1.0f, 0, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f, 1.0f, 2, 0.5f, 0.5f}};
  DecalWriter_Chunk(b, 5, {material}, {set});
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return;
  while (Chunk_Dispatch(&s, -1)) {
  }
}

// Linear search by exact, case-sensitive text. The comparison is between a std::string and the
// characters behind name, not between pointers, so the literal in a row need not be the one the
// engine passed to the trace.
bool PlaceFilled(const char* name) {
  for (const std::string& s : g_filledPlaces)
    if (s == name) return true;
  // Also the answer when the trace recorded nothing at all, so a start-up that broke off early
  // shows up as many failed rows rather than as a false pass.
  return false;
}

// A ragdoll pool of one record, for the spawner row.
class StartupRagdollPool : public RagdollSlotPool {
 public:
  // Answers id 0 for every request and ignores the arguments: the pool has a single record, and
  // the row cares about the path through the slot table, not about a simulated ragdoll.
  int32_t Create(const RagdollDef*, ModelInstance*, const Vec3&, const Matrix3&, float) override { return 0; }
  // The record is reachable under id 0 only while live is true. After Destroy the same id gives
  // null, which is how a freed slot looks to the slot table.
  RagdollInstance* Get(int32_t id) override { return id == 0 && live ? &ragdoll : nullptr; }
  // Clears the flag whatever id is passed. The row reads the flag afterwards to prove that a
  // release made through the engine entity service arrived at the pool.
  void Destroy(int32_t) override { live = false; }
  uint32_t CountAwake() override { return 0; }
  RagdollInstance ragdoll;
  // Starts true, so Get works before Create has been called; only Destroy changes it.
  bool live = true;
};

// Asks the question through the class services: class id to index, then whether that index has a
// creator. No entity is made, so the function can be called for many ids without leaving anything
// behind.
bool EngineCanCreate(uint32_t classId) {
  EntityServices* svc = EntityServices_Get();
  const uint32_t index = EntityClass_IndexOf(classId);
  // The bound is tested first, so an id without a class, answered by an index at or past the
  // count, gives false and CanCreate is not called with it. The index is unsigned, so a -1
  // converted to it would fail the same test.
  return index < svc->EntityClass_Count() && svc->EntityClass_CanCreate(index);
}

// What each library's installation leaves in place once the program has
// started, library by library in the order of building.
const InstalledCheck kInstalled[] = {
    // orvex_resources
    {"resources", "ResourceContext_InitAll place", [] { return PlaceFilled("ResourceContext_InitAll"); }},
    {"resources", "\"BLUE\" handler", [] { return HandlerFor("BLUE"); }},
    {"resources", "\"ENTI\" handler", [] { return HandlerFor("ENTI"); }},
    {"resources", "\"META\" and \"CPAN\" handlers", [] { return HandlerFor("META") && HandlerFor("CPAN"); }},
    {"resources", "\"NAV1\" handler", [] { return HandlerFor("NAV1"); }},
    {"resources", "level data handlers", [] { return HandlerFor("SBSN") && HandlerFor("WTHR"); }},
    {"resources", "asset handlers", [] { return HandlerFor("EMOD") && HandlerFor("DCAL"); }},
    {"resources", "model and animation handlers",
     [] { return HandlerFor("HSKN") && HandlerFor("HSKL") && HandlerFor("HANM") && HandlerFor("HCAN"); }},
    {"resources", "animation tag-set index", [] { return ModelServices_AnimationTagIndex() != nullptr; }},
    {"resources", "collision mesh reader", [] { return ModelServices_CollisionMeshReader() != nullptr; }},
    // orvex_render_effects_base
    {"render_effects_base", "effect instances' start step", [] { return PlaceFilled("Effect instances start"); }},
    // orvex_entity
    {"entity", "EntityClasses_RegisterEngine place", [] { return PlaceFilled("EntityClasses_RegisterEngine"); }},
    {"entity", "MessageTypes_Init place", [] { return PlaceFilled("MessageTypes_Init"); }},
    {"entity", "entity class registry services", [] { return EntityServices_Get()->EntityClass_Count() >= 98; }},
    {"entity", "engine classes registered", [] { return EntityRegistry_FindEntity(41) != nullptr; }},
    {"entity", "\"SMSG\" handler", [] { return HandlerFor("SMSG"); }},
    {"entity", "entity manager update stage", [] { return StageFilled(kStageListUpdate, kEntityManagerUpdateStage); }},
    // orvex_physics
    {"physics", "Physics_Init place", [] { return PlaceFilled("Physics_Init"); }},
    {"physics", "physics update stage", [] { return StageFilled(kStageListUpdate, kPhysicsUpdateStage); }},
    {"physics", "\"PHEN\" and \"RAGD\" handlers", [] { return HandlerFor("PHEN") && HandlerFor("RAGD"); }},
    // orvex_network_contact_effects
    {"network_contact_effects", "the contact stage after the physics",
     [] { return StageFilled(kStageListUpdate, 0x43E0F1A5u); }},
    // orvex_entity_objects
    {"entity_objects", "physical object creator", [] { return EngineCanCreate(2); }},
    // orvex_animation
    {"animation", "Animation_Init place", [] { return PlaceFilled("Animation_Init"); }},
    {"animation", "model instance factory", [] { return AnimationService_Get() != nullptr; }},
    {"animation", "\"AXAT\", \"FACE\" and \"FAAN\" handlers",
     [] { return HandlerFor("AXAT") && HandlerFor("FACE") && HandlerFor("FAAN"); }},
    {"animation", "move flush stage", [] { return StageFilled(kStageListUpdate, kMoveFlushStepId); }},
    {"animation", "face update stage", [] { return StageFilled(kStageListUpdate, kFaceUpdateMessage); }},
    // The face tables in the resource registry list, the rig table first.
    {"animation", "face tables listed rig first",
     [] {
       // -1 means not met in the list. Both searches share one loop, so the two positions come
       // from the same pass over the registries.
       int32_t rig = -1, clip = -1;
       for (int32_t i = 0; i < ResourceRegistries_Count(); ++i) {
         if (ResourceRegistries_Get(i) == FaceRigTable_Get()) rig = i;
         if (ResourceRegistries_Get(i) == FaceClipTable_Get()) clip = i;
       }
       // The second comparison also covers a missing clip table. Rig at 3 and clip at 4 pass; rig
       // at 3 and no clip gives 3 < -1, which is false; a missing rig fails the first test even
       // when the clip table is there.
       return rig >= 0 && rig < clip;
     }},
    // orvex_game_flow
    {"game_flow", "\"Core.StartGame\"", [] { return Console_FindCommand(u"Core.StartGame") != nullptr; }},
    {"game_flow", "hook answers",
     [] {
       // The row only asks whether each hook is filled. What two of them answer is checked with
       // values in TheHookAnswersAreTheGames further down.
       const GameHookAnswers& h = Game_HookAnswers();
       return h.modelPartVariant && h.cutsceneTimeScale && h.shakeTarget && h.localPlayerTest && h.freeCameraActive &&
              h.movieStart && h.movieEnd && h.triggerAllowed;
     }},
    // orvex_game_entities_base and orvex_game_characters
    {"game_characters", "game entity creator",
     [] {
       // Class 2 was already shown to have a creator by the physical objects' row above. Comparing
       // the address shows whose creator stands once start-up has finished: it has to be the
       // game's, not the engine's.
       const EntityClassEntry* e = EntityRegistry_FindEntity(2);
       return e && e->create == &GameEntity_CreatePhysicalObject;
     }},
    {"game_characters", "Character creators",
     [] {
       // EngineCanCreate(32770) comes before the dereference, so the entry is read only after the
       // services have answered that the class can be created.
       return EngineCanCreate(32769) && EngineCanCreate(32770) && EntityRegistry_FindEntity(32770)->create == &Character_Create;
     }},
    {"game_characters", "body from messages 152 and 153",
     [] {
       const RuntimeClassEntry* r = EntityRegistry_FindRuntime(32769);
       // Both messages lead to the same creator, so a body made from the full state and one made
       // from the other message are the same kind of object.
       return r && r->createOn152 == &Actor_Create && r->createOn153 == &Actor_Create;
     }},
    {"game_characters", "actor set and view",
     [] {
       // Constructing the actor is all it should take to be found by id; no separate call adds it
       // to the set.
       Actor* a = new Actor(9300);
       // Asked in two ways: the characters' own set must hold the id, and the service that other
       // libraries use must return this very object for it. The second part fails if the service
       // is still a default one.
       const bool found = ActorSet_Contains(9300) && GameCharactersBodies_Get()->ActorSet_FindByGuid(9300) == a;
       // Deleted before the answer is returned, so the row leaves no actor of id 9300 behind for
       // later rows.
       delete a;
       return found;
     }},
    {"game_characters", "\"Corvane.TraceCharacters\"",
     [] { return Console_FindVariable(u"Corvane.TraceCharacters") != nullptr; }},
    {"game_characters", "\"Corvane.Multiplayer.RemainingHostileEnemies\"",
     [] { return Console_FindVariable(u"Corvane.Multiplayer.RemainingHostileEnemies") != nullptr; }},
    {"game_characters", "game property hook", [] { return CorvaneGameProperties_Installed(); }},
    {"game_characters", "the kill and corpse-search test hooks",
     [] {
       return Console_FindCommand(u"Corvane.Test.KillCharacter") && Console_FindCommand(u"Corvane.Test.SearchCorpse");
     }},
    {"game_characters", "the ragdoll clean-up answer",
     [] {
       // The id is free to be used again by the player row below, since this actor is deleted
       // before the row ends.
       Actor* a = new Actor(9301);
       a->ragdollLatched = 1;
       // Both time stamps get the same value, so no time lies between them, and both lie well
       // below zero. Together with the latch this describes a body whose ragdoll may be released,
       // which the service has to confirm.
       a->ragdollTime = a->lastUpdateTime = -100.0f;
       const bool answered = GameCharactersBodyPhysics_Get()->Actor_MayReleaseRagdoll(a, true, true);
       delete a;
       return answered;
     }},
    // orvex_game_player
    {"game_player", "player service", [] { return GamePlayerLocal_Get() == GamePlayer_Service(); }},
    {"game_player", "context movement of a body",
     [] {
       // The context movement needs a body to belong to. The actor stays alive until the state
       // made for it has been destroyed.
       Actor* a = new Actor(9301);
       void* state = GamePlayerContextMove_Get()->ContextMoveState_Create(a);
       // The service hands the state out as void*, so it is tested for null and then cast. The
       // owner's id shows that the real player library made it for this actor.
       const bool made = state && static_cast<ContextMoveState*>(state)->ownerId == 9301;
       // Given back through the service that made it, and before the actor is deleted, so the
       // state does not outlive its owner.
       GamePlayerContextMove_Get()->ContextMoveState_Destroy(state);
       delete a;
       return made;
     }},
    {"game_player", "player input services", [] { return &PlayerInputServices_Get() == GamePlayer_Input(); }},
    {"game_player", "\"Corvane.CMD.HeartRate\"",
     [] { return Console_FindCommand(u"Corvane.CMD.HeartRate") != nullptr; }},
    // orvex_game_weapons
    {"game_weapons", "weapon service",
     [] {
       // One object answers for all of these interfaces. Each accessor returns a pointer to its
       // own interface type and the comparison converts Weapons_Service() to that type, so the
       // addresses compare correctly even where the bases sit at different offsets. One accessor
       // still on another object fails the row.
       return GameWeaponsHands_Get() == Weapons_Service() && GameWeaponsModule_Get() == Weapons_Service() &&
              GameWeaponsDamageRecords_Get() == Weapons_Service() && GameWeaponsHolders_Get() == Weapons_Service() &&
              GameWeaponsSlots_Get() == Weapons_Service() && GameWeaponsPickups_Get() == Weapons_Service() &&
              GameWeaponsItemState_Get() == Weapons_Service() && GameWeaponsItemControl_Get() == Weapons_Service() &&
              GameWeaponsSights_Get() == Weapons_Service() && GameWeaponsItemBodies_Get() == Weapons_Service() &&
              GameWeaponsCombat_Get() == Weapons_Service() && GameWeaponsProjectiles_Get() == Weapons_Service();
     }},
    {"game_weapons", "the bodies' side of the weapons (animation lookups, the presentation's host)",
     [] { return WeaponActorOps_Get() == Weapons_ActorOps() && WeaponFxHost_Get() == Weapons_FxHost(); }},
    {"game_weapons", "the bodies bullets meet", [] { return BulletTargets_Get() == BulletTargets_Game(); }},
    {"game_weapons", "the game's area-damage handler", [] { return AreaEffect_GameHandlerInstalled(); }},
    {"game_weapons", "the explosion module's set made at start-up",
     [] { return PlaceFilled("AreaDamageSet_Init") && AreaDamageSet_Get()->bucketCount == 32; }},
    {"game_weapons", "characters hold real weapon holders",
     [] {
       // The holder is made in the constructor, so the weapons' service has to be installed before
       // any Character is constructed; installing it later would not repair one that exists
       // already.
       Character* c = new Character(9310);
       // Without the weapons' service no holder is made.
       const bool real = c->weaponHolder != nullptr;
       // Must go before the row ends: the run-summary row near the end of the table walks the
       // character registry and expects to count none.
       delete c;
       return real;
     }},
    {"game_weapons", "the scope glint's three \"Corvane.ScopeGlint.\" variables",
     [] {
       return Console_FindVariable(u"Corvane.ScopeGlint.InnerMinBrightness") &&
              Console_FindVariable(u"Corvane.ScopeGlint.OuterMinBrightness") &&
              Console_FindVariable(u"Corvane.ScopeGlint.AboutFireBrightness");
     }},
    // thrown projectiles: class 32779's entity (a saved projectile) and its
    // body from message 152
    {"game_weapons", "the thrown projectile's class row",
     [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(kProjectileClassId);
       const RuntimeClassEntry* r = EntityRegistry_FindRuntime(kProjectileClassId);
       // Each entry is tested for null before its creator is compared, and the two halves are
       // separate rows of the registry: the entity's creator in one, the body's in the other.
       return e && e->create == &GenericProjectile_Create && r && r->createOn152 == &GenericProjectileBody_Create;
     }},
    // orvex_game_cameras
    {"game_cameras", "camera service", [] { return CameraService_Get() == Cameras_Service(); }},
    {"game_cameras", "Camera_InitDefaults place", [] { return PlaceFilled("Camera_InitDefaults"); }},
    {"game_cameras", "the view camera has its start-up field of view",
     [] { return std::fabs(Camera_Current()->halfFovY - 0.5890486f) < 1e-6f; }},
    // orvex_game_cameras: the bullet camera's director comes and goes with
    // the local player manager
    {"game_cameras", "the local player manager's bullet-camera director",
     [] {
       // Creating the local player manager is the only call made here; the director has to appear
       // as a result of it, which shows that the cameras are hooked into the manager's life.
       GamePlayerManager_Get()->LocalPlayerManager_Create();
       // A fresh director has no shots queued and leaves time alone: the factor is exactly 1.0, so
       // game speed is not changed until a shot plays.
       const bool made = BulletCamDirector_Local() != nullptr && !GamePlayerManager_Get()->BulletCameraShotsQueued() &&
                         CameraService_Get()->BulletCam_TimeFactor() == 1.0f;
       // Runs whether or not the checks above passed, so a failing row does not leave a manager
       // behind.
       GamePlayerManager_Get()->LocalPlayerManager_Destroy();
       // The second half needs the destroy above: the director has to be gone with its manager,
       // not merely unused.
       return made && BulletCamDirector_Local() == nullptr;
     }},
    // orvex_game_cameras: every shot kind a blueprint can name
    {"game_cameras", "the seven bullet-camera shot kinds",
     [] {
       // The kinds are looked up in the registry by id, the way a shot named in data is resolved.
       // The row stops at the first kind without a factory, so a failure does not say which one it
       // was.
       Registry* shots = BulletCamShotRegistry_Get();
       for (uint32_t kind : {kShotShooterView, kShotFlightOrbit, kShotFlightSide, kShotImpactOrbit, kShotXRayOrgan,
                             kShotStagedImpact, kShotCutscene})
         if (!Registry_FindFactory(shots, kind)) return false;
       return true;
     }},
    // orvex_game_cameras: cutscenes
    {"game_cameras", "the five cutscene chunk handlers",
     [] {
       return HandlerFor("CUTS") && HandlerFor("CTAC") && HandlerFor("CTTR") && HandlerFor("CTAT") &&
              HandlerFor("CTEV");
     }},
    // (an extra step of a name already added is refused)
    {"game_cameras", "playing cutscenes stop when a level unloads",
     [] { return !Engine_AddStep(kEnginePhaseUnloadLevel, 3010, "Cutscene_StopAll", [] {}); }},
    // orvex_ai_actors_base
    {"ai_actors_base", "AISystem_Init place and the AI module",
     [] { return PlaceFilled("AISystem_Init") && AISystem_Get() != nullptr; }},
    {"ai_actors_base", "\"AXBT\" handler", [] { return HandlerFor("AXBT"); }},
    {"ai_actors_base", "AI frame stages",
     [] {
       // One key is used on two lists here. The after stage has to be bound on both the first and
       // the second list, and a registration that reached only one of them fails.
       return StageFilled(kStageListUpdate, kAISystemUpdateStage) && StageFilled(kStageListFirst, kAISystemAfterStage) &&
              StageFilled(kStageListSecond, kAISystemAfterStage);
     }},
    // (the game's AI actors install their service derived from the base form)
    {"ai_actors_base", "the AI service's base form, replaced by the game's form derived from it",
     [] { return AIActorsBase_Service() && AiService_Get() == static_cast<AIActorsBaseService*>(AIActors_Service()); }},
    {"ai_actors_base", "physical objects get tree instances",
     [] {
       // A tree without an owner, made through the factory that physical objects use, so the
       // factory itself has to be installed for this to give anything but null.
       BTInstance* tree = BehaviourTrees_Factory()->Create(nullptr);
       // The new instance has to be in the global list although it has no owner, and the lookup
       // for owner 999 must not return it. The null test on tree comes first, so a missing factory
       // is reported as a failed row.
       const bool listed = tree && AIInstance_FindByOwner(999) == nullptr && AIInstanceList_Count() > 0;
       delete tree;
       return listed;
     }},
    {"ai_actors_base", "the navigation service, its place and frame stage",
     [] {
       // NavService_Get() is tested for null before the two accessors are compared. Without that
       // test two nulls would be equal and a navigation that was never made would pass.
       return PlaceFilled("TimeSlicedTasks_Init") && NavService_Get() && NavSystem_Get() == NavService_Get() &&
              StageFilled(kStageListUpdate, kNavServiceUpdateStage);
     }},
    {"ai_actors_base", "tree instances make waypoint queries from the navigation's pool",
     [] {
       // The tree is a local here, so its destructor runs at the end of the row; the query has to
       // be given back before that.
       BTInstance tree(nullptr);
       WaypointQueryNode* query = tree.CreateWaypointQuery(10);
       const bool made = query && query->IsA(10);
       // The query returns through the same tree that made it, as it belongs to the navigation's
       // pool and is not deleted directly.
       tree.DestroyWaypointQuery(query);
       return made;
     }},
    // orvex_game_cameras: the fly camera
    {"game_cameras", "FlyCam_Init place", [] { return PlaceFilled("FlyCam_Init"); }},
    {"game_cameras", "the fly camera's commands and variables",
     [] {
       return Console_FindCommand(u"Camera.FlyCam.SavePosRot") && Console_FindCommand(u"Camera.FlyCam.LoadPosRot") &&
              Console_FindVariable(u"Camera.FlyCam.Behaviour.Move.Accel");
     }},
    // orvex_game_cameras: camera shakes
    // (a place filled already refuses a second step)
    {"game_cameras", "CameraShake_Init, _Destroy and _StopAll places",
     [] {
       // The steps of the later phases are checked by trying to add an empty step under the same
       // phase and name. False means the place is taken, which is the wanted answer. If a place
       // were free, the call would succeed, the row would fail and the empty lambda would be left
       // in it.
       return PlaceFilled("CameraShake_Init") &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "CameraShake_Destroy", [] {}) &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "CameraShake_StopAll", [] {}) &&
              !Engine_AddStep(kEnginePhaseUnloadLevel, 0, "CameraShake_StopAll", [] {});
     }},
    {"game_cameras", "the shake commands",
     [] { return Console_FindCommand(u"Shake.Start") && Console_FindCommand(u"Shake.Stop"); }},
    // orvex_ai_actors_base: level objects block waypoint links through the graph
    {"ai_actors_base", "the waypoint graph's link service",
     [] { return NavLinkService_Get() == WaypointGraph_LinkService(); }},
    // orvex_entity_engine_classes: the trigger classes, their tracing
    // switch and the engine entity service
    {"entity_engine_classes", "time and action triggers made by the registry",
     [] { return EngineCanCreate(1) && EngineCanCreate(97); }},
    {"entity_engine_classes", "EngineClasses.Trace and the engine entity service",
     [] {
       return Console_FindVariable(u"EngineClasses.Trace") && EngineEntityService_Get() == EngineClasses_Service();
     }},
    {"entity_engine_classes", "the ragdoll spawner is the ragdoll slot table",
     [] {
       // A local pool takes the place of the physics pool for the length of this row, so no
       // ragdoll definition or model is needed.
       StartupRagdollPool pool;
       RagdollSlots_SetPool(&pool);
       RagdollSpawnArgs args;
       EngineEntityService* s = EngineEntityService_Get();
       const int32_t id = s->RagdollSpawner_Create(args);
       // The spawner's id must also be a handle of the slot table: both lookups have to give the
       // same ragdoll. An id below zero counts as failed, and it is tested before the lookups.
       const bool made = id >= 0 && RagdollSlots_FindByHandle(id) == s->RagdollSpawner_Get(id);
       s->RagdollSpawner_Release(id, false);
       // Has to happen before the row returns: the pool lives on this function's stack, and the
       // slot table would otherwise keep a pointer to it.
       RagdollSlots_SetPool(nullptr);
       // live turned false shows that the release reached Destroy, and a count of 0 that the slot
       // itself was freed as well as the ragdoll in it.
       return made && !pool.live && RagdollSlots_Count() == 0;
     }},
    {"entity_engine_classes", "node, oriented node, cover point, guard zone, spline, lift node and blocker classes",
     [] {
       // One row for a group of classes that need nothing but a creator. The first id without one
       // ends the loop, so a failure has to be narrowed down by hand.
       for (uint32_t id : {53u, 54u, 56u, 57u, 59u, 63u, 77u})
         if (!EngineCanCreate(id)) return false;
       return true;
     }},
    {"entity_engine_classes", "proxies, templates, start points and teleporters made by the registry",
     [] {
       // The entry for class 41 is looked up once for the null test and again for its member.
       // createFromChunk shows that this class also has a runtime half that is made from level
       // data.
       return EngineCanCreate(52) && EngineCanCreate(96) && EngineCanCreate(34) && EngineCanCreate(41) &&
              EngineCanCreate(68) && EngineCanCreate(69) && EntityRegistry_FindRuntime(41) &&
              EntityRegistry_FindRuntime(41)->createFromChunk != nullptr;
     }},
    {"entity_engine_classes", "counted, logic, splitter, timeline and clock triggers made by the registry",
     [] {
       return EngineCanCreate(13) && EngineCanCreate(38) && EngineCanCreate(11) && EngineCanCreate(42) &&
              EngineCanCreate(36);
     }},
    // orvex_entity_engine_classes: level-owned console variables
    {"entity_engine_classes", "the console variable entity and its binding from the body and from 153",
     [] {
       // Two ways lead to the runtime half of class 74: message 153 and the body in the level
       // chunk. Both have to be set, as a class with only one of them would miss the objects that
       // arrive the other way.
       const RuntimeClassEntry* row = EntityRegistry_FindRuntime(74);
       return EngineCanCreate(74) && row && row->createOn153 && row->createFromChunk;
     }},
    {"entity_engine_classes", "the graph owners: the dialogue graph and the flow-graph block",
     [] { return EngineCanCreate(93) && EngineCanCreate(6); }},
    {"entity_engine_classes", "the animation preview object and its runtime object from the body",
     [] {
       // The missing creator is part of the check. createOn153 has to stay empty here, because
       // this class gets its runtime object from the body alone; filling it would be a change of
       // behaviour, not an improvement of the row.
       const RuntimeClassEntry* row = EntityRegistry_FindRuntime(15);
       return EngineCanCreate(15) && row && !row->createOn153 && row->createFromChunk;
     }},
    {"entity_engine_classes", "the volume trigger's runtime half made from its state",
     [] {
       const RuntimeClassEntry* row = EntityRegistry_FindRuntime(kVolumeTriggerClassId);
       return row && row->createOn153;
     }},
    {"entity_engine_classes", "spawners, GS2 places and lift splines made by the registry; the spawned set",
     [] {
       for (uint32_t id : {89u, 90u, 80u, 81u, 82u, 64u})
         if (!EngineCanCreate(id)) return false;
       // Besides the creators, two services have to be the ones these classes supply. Comparing
       // addresses tells them apart from a default that merely exists.
       return SpawnerService_Get() == Spawners_EngineService() && LiftPathService_Get() == LiftSplines_PathService();
     }},
    {"entity_engine_classes", "the dynamic light and its runtime object made by the registry",
     [] {
       const RuntimeClassEntry* row = EntityRegistry_FindRuntime(kDynamicLightClassId);
       return EngineCanCreate(kDynamicLightClassId) && row && row->createOn153;
     }},
    {"entity_engine_classes",
     "sound controller, music, movie and background sound classes; the sound "
     "controller's runtime half from its state and from the level",
     [] {
       const RuntimeClassEntry* row = EntityRegistry_FindRuntime(14);
       return EngineCanCreate(14) && EngineCanCreate(84) && EngineCanCreate(28) && EngineCanCreate(76) && row &&
              row->createOn153 && row->createFromChunk;
     }},
    {"entity_engine_classes", "dialogue controllers made by the registry", [] { return EngineCanCreate(85); }},
    {"entity_engine_classes", "movie controllers and speakers; their runtime halves from the level",
     [] {
       const RuntimeClassEntry* screen = EntityRegistry_FindRuntime(86);
       const RuntimeClassEntry* speaker = EntityRegistry_FindRuntime(88);
       return EngineCanCreate(86) && EngineCanCreate(88) && screen && screen->createFromChunk && speaker &&
              speaker->createFromChunk;
     }},
    // orvex_entity_engine_classes: physical support
    {"entity_engine_classes", "the one- and two-body physics constraints and the conveyor made by the registry",
     [] { return EngineCanCreate(94) && EngineCanCreate(95) && EngineCanCreate(72); }},
    // orvex_entity_engine_classes: placed effects, light shafts, effect
    // volumes and cutscene controllers
    {"entity_engine_classes",
     "particle effects, light shafts and effect volumes with their runtime halves from "
     "153; cutscene controllers",
     [] {
       // The three classes share one rule, a creator and a runtime half from 153, so they are
       // checked in a loop. Class 3 is asked for separately below because only its creator
       // matters.
       for (uint32_t id : {33u, 75u, 87u}) {
         const RuntimeClassEntry* row = EntityRegistry_FindRuntime(id);
         if (!EngineCanCreate(id) || !row || !row->createOn153) return false;
       }
       return EngineCanCreate(3) && CutsceneControl_Get() != nullptr;
     }},
    // orvex_ai_behaviour: the node classes in bt_core's factory tables
    {"ai_behaviour", "the waypoint considerations' search",
     [] { return AIUtility_WaypointSearch() == &AIBehaviour_NearestWaypoint; }},
    {"ai_behaviour", "the leaves command through their instance",
     [] { return BTLeafCommands_Get() == AIBehaviour_LeafCommands(); }},
    {"ai_behaviour", "the waypoint-query scope reads the navigation's query definitions",
     [] {
       // Asks for definition type 53 and then tests it against 50, so the object has to report a
       // type other than the one it was made with. A definition that knew only its own number
       // would fail.
       WaypointQueryDef* d = BTQueryDefService_Get()->CreateQueryDef(53);
       const bool made = WaypointQueryDef_IsA(d, 50);
       // Returned through the service that created it, before the row ends, so the row does not
       // have to know how the navigation stores its definitions.
       BTQueryDefService_Get()->DestroyQueryDef(d);
       return made;
     }},
    {"ai_behaviour", "condition and compare classes",
     [] {
       // Definitions and runtime nodes are kept in different tables. The definition is built for
       // real and asked for its own type, 907, and for 900, which the row treats as the common
       // type of the conditions.
       BTDefNode* d = BTDefNode_Create(907, 907);
       const bool made = d && d->IsA(907) && d->IsA(900);
       delete d;
       // The runtime side is only asked for the node's size; 0 means that no runtime class is
       // registered under that number.
       return made && BTNodeSizeTable_Find(901) != 0 && BTNodeSizeTable_Find(907) != 0;
     }},
    // orvex_ai_behaviour: the conditions on the world
    {"ai_behaviour", "entity, spatial, physics and query conditions",
     [] {
       // The same two questions for each number: can the definition be made and does it answer to
       // 900 as well, and does a runtime class of that number exist.
       for (uint32_t code :
            {903u, 904u, 905u, 906u, 910u, 911u, 912u, 913u, 914u, 918u, 919u, 920u, 921u, 922u, 923u}) {
         BTDefNode* d = BTDefNode_Create(code, code);
         const bool made = d && d->IsA(code) && d->IsA(900);
         // Deleted before the test below, so that an early return does not leave the node behind.
         // Deleting null is allowed, which covers a number without a creator.
         delete d;
         if (!made || BTNodeSizeTable_Find(code) == 0) return false;
       }
       return true;
     }},
    // The decorators and composites.
    {"ai_behaviour", "decorator and composite classes",
     [] {
       // The decorators answer to 700 and the composites to 800, so the row takes one node of each
       // kind and tests the shared type, not only the number that was asked for.
       BTDefNode* d = BTDefNode_Create(704, 704);
       const bool made = d && d->IsA(704) && d->IsA(700);
       delete d;
       BTDefNode* c = BTDefNode_Create(808, 808);
       const bool cooldown = c && c->IsA(800);
       delete c;
       // The size table is asked for 816, which was not built above, so a second composite is
       // covered on the runtime side.
       return made && cooldown && BTNodeSizeTable_Find(704) != 0 && BTNodeSizeTable_Find(816) != 0;
     }},
    // orvex_ai_actors: the game's AI module made by the AI start-up step,
    // its service and the level start's reset through it
    {"ai_actors", "the game's AI module, its three timer lists and its service",
     [] {
       // The module has to exist and has to be the same object that AISystem_Get() returns, seen
       // as its base. The null test comes first, since two nulls would also compare equal.
       return AIModule_Get() != nullptr && static_cast<AISystem*>(AIModule_Get()) == AISystem_Get() &&
              AITimersThink() && AITimersSense() && AITimersAvoid() && AiService_Get() == AIActors_Service() &&
              AIStimuli_List() != nullptr;
     }},
    {"render_core", "Render_Init place, the device and the window's renderer answers",
     [] {
       // The last two questions belong together: 1920 x 1080 has to be offered and 1921 x 1080,
       // one pixel wider, has to be refused. A renderer that said yes to every size would pass the
       // first and fail the second.
       return PlaceFilled("Render_Init") && RenderDevice_Get()->ready && WindowServices_Get().RendererUp() &&
              WindowServices_Get().RendererOffersMode(1920, 1080) &&
              !WindowServices_Get().RendererOffersMode(1921, 1080);
     }},
    {"render_core", "frames present under the render mutex, the graphics options",
     [] {
       // Taken before the frame because earlier work may have presented frames already; the row
       // checks the difference and not the total.
       const uint32_t before = RenderDevice_Get()->presentedFrames;
       RenderService_Get()->BeginFrame();
       // Has to be read between BeginFrame and EndFrame. The mutex is held by this thread only for
       // the length of the frame, and the test after EndFrame expects it to be free again.
       const bool held = RenderMutex_HeldHere();
       RenderService_Get()->EndFrame();
       // Exactly one more frame: a count that stayed the same means that nothing was presented,
       // and a jump by two that something else drew meanwhile.
       return held && !RenderMutex_Held() && RenderDevice_Get()->presentedFrames == before + 1 &&
              Console_FindCommand(u"Render.GraphicsOptions.SuperSampling") != nullptr;
     }},
    {"render_core", "the plain-frame handlers answer their named engine messages",
     [] {
       return EngineMessageHandlers_Find(kRenderMessageBeginPlainFrame) != nullptr &&
              EngineMessageHandlers_Find(kRenderMessageEndPlainFrame) != nullptr;
     }},
    // orvex_render_core: fonts and text
    {"render_core", "the renderer loads the fonts and colour units answer the glyph lookup",
     [] {
       // The renderer sets up its own fonts first and the fixture font is added afterwards through
       // the dispatcher, so the lookup below runs against a current font.
       RenderService_Get()->LoadFonts();
       Dispatch_FixtureFont();
       // 0xE901 is a colour unit and lies far outside the fixture's page of 'A' to 'C', so the
       // answer has to come from the rule for such units. It must give a glyph and yet a width of
       // exactly 0, or coloured text would shift.
       const bool colour = Font_FindGlyph(Fonts_Current(), 0xE901, 0, nullptr) != nullptr &&
                           Text_CharWidth(0xE901, 1.0f) == 0.0f;
       // Removes the fixture font again. Whether button images are still loading is asked after
       // this, so a load that the release did not end would fail the row.
       Fonts_ReleaseAll();
       return !Fonts_ButtonImagesLoading() && colour;
     }},
    {"render_core", "texture streaming sees the scene's drawn model instances through the renderer",
     [] {
       // A scene with exactly one drawn instance, declared inside the row. The renderer is
       // expected to pass the streaming code's questions on to whichever scene service is
       // installed.
       class OneInstanceScene : public SceneService {
        public:
         uint32_t DrawnInstance_Count() override { return 1; }
         // Fills the record for each index and lets the return value alone say whether it counts.
         // That makes the last check below meaningful: the renderer has to hand the false on and
         // not judge by the filled fields.
         bool DrawnInstance_Get(uint32_t index, SceneDrawnInstance* out) override {
           out->boundsMax[1] = 2.0f;
           out->hasStreamedTextures = true;
           return index == 0;
         }
       } scene;
       // The real scene service is remembered first; later rows draw, fade and cast rays through
       // it.
       SceneService* before = SceneService_Get();
       SceneService_Install(&scene);
       StreamingInstance inst{};
       // The count, then instance 0 with its bounds and its streaming flag, then index 1, which
       // must be refused. The order counts: the last call may overwrite inst, so its fields are
       // read before that.
       const bool seen = RendererServices_Get()->DrawnInstance_Count() == 1 &&
                         RendererServices_Get()->DrawnInstance_Get(0, &inst) && inst.boundsMax[1] == 2.0f &&
                         inst.hasStreamedTextures && !RendererServices_Get()->DrawnInstance_Get(1, &inst);
       // The scene is a local object, so the service pointer has to be set back before the row
       // returns.
       SceneService_Install(before);
       return seen;
     }},
    {"render_core", "button units resolve through the input devices' bindings",
     [] {
       // The keyboard-and-mouse device's controls are the live bindings' buttons.
       return ButtonBindings_Get()->DeviceButtonCount(0) == kKeyboardMouseControls;
     }},
    // orvex_ai_behaviour: the steering, messaging and choosing leaves
    {"ai_behaviour", "runtime classes 102, 104, 106, 109, 111, 112, 114, 115 and 118",
     [] {
       // Only the runtime classes are asked for here. A size of 0 means that the number is
       // unknown, and the loop ends at the first such number.
       for (uint32_t type : {102u, 104u, 106u, 109u, 111u, 112u, 114u, 115u, 118u})
         if (BTNodeSizeTable_Find(type) == 0) return false;
       return true;
     }},
    // orvex_ai_behaviour: locomotion
    {"ai_behaviour", "the move node's class and the moving leaves' calls to it",
     [] { return BTNodeSizeTable_Find(5) != 0 && BTMoveCommands_Get() == BTMoveNode_Commands(); }},
    {"ai_behaviour", "the GS2 walker (runtime type 6) and the roam leaf (101)",
     [] { return BTNodeSizeTable_Find(6) != 0 && BTNodeSizeTable_Find(101) != 0; }},
    // orvex_ai_behaviour: the GS2 walk's wait, spline-follower and approach steps
    {"ai_behaviour", "runtime classes 7, 8 and 9",
     [] { return BTNodeSizeTable_Find(7) != 0 && BTNodeSizeTable_Find(8) != 0 && BTNodeSizeTable_Find(9) != 0; }},
    // orvex_ai_behaviour and orvex_ai_actors: the game's definition types in
    // the game slot and the actor brain's tasks
    {"ai_actors", "game definitions, the brains' AI service and their task classes",
     [] {
       // 1031 is one of the game's definition types and has to answer to 100 as well, so a game
       // type is usable wherever the tree code asks for the general one.
       BTDefNode* d = BTDefNode_Create(1031, 1031);
       const bool made = d && d->IsA(1031) && d->IsA(100);
       delete d;
       // The null for 1004 is wanted: the number has no definition of its own, and a factory that
       // made something for it would hide a wrong number in the data. The task table is asked
       // separately, by size.
       return made && BTDefNode_Create(1004, 1004) == nullptr && AiService_Get() == AIActors_Service() &&
              AIActorTasks_Size(1016) != 0;
     }},
    // orvex_game_entities: the real game entity service and the game's
    // class rows in the class table
    {"game_entities", "the game entity service and the game's class rows",
     [] {
       // The same idea as in the weapons' row: one object has to stand behind all of these
       // interfaces. The last condition asks whether the game's class rows were added by this
       // particular registration function, so another library's rows do not count.
       return GameEntitiesPlaneProbes_Get() == GameEntities_Service() &&
              GameEntitiesXRay_Get() == GameEntities_Service() && GameEntitiesGhosts_Get() == GameEntities_Service() &&
              GameEntitiesPlayerInfo_Get() == GameEntities_Service() &&
              GameEntitiesPlayerTeams_Get() == GameEntities_Service() &&
              GameEntitiesNetPlayers_Get() == GameEntities_Service() &&
              GameEntitiesContacts_Get() == GameEntities_Service() &&
              GameEntitiesDamage_Get() == GameEntities_Service() &&
              GameEntitiesPhysObjects_Get() == GameEntities_Service() &&
              GameEntitiesPickups_Get() == GameEntities_Service() &&
              GameEntitiesTraps_Get() == GameEntities_Service() && GameEntitiesAreas_Get() == GameEntities_Service() &&
              GameEntitiesAirlocks_Get() == GameEntities_Service() &&
              GameEntitiesTriggers_Get() == GameEntities_Service() &&
              GameEntitiesViewpoints_Get() == GameEntities_Service() &&
              GameEntitiesSquads_Get() == GameEntities_Service() &&
              GameEntitiesAiMarkup_Get() == GameEntities_Service() &&
              GameEntitiesSniperPoints_Get() == GameEntities_Service() &&
              CorvaneEntityClasses_HasRows(&GameEntities_RegisterClasses);
     }},
    // orvex_game_entities: infantry squads, the concrete squad class row
    {"game_entities", "the infantry squad's class row",
     [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(kSquadClassId);
       return EngineCanCreate(kSquadClassId) && e && e->create == &InfantrySquad_Create;
     }},
    // orvex_game_entities: the game's message types (49 and the larger 121)
    // and the orphan filter behind the delivery
    {"game_entities", "173 message types with the game's 121, and the orphan filter",
     [] {
       MessageTypeInfo* big = MessageTypes_Find(121);
       // The count is exact, so adding or removing a message type means changing it here. Type 121
       // has to be the game's larger form of 28 bytes, and 32775 has to stay unknown.
       return MessageTypes_Count() == 173 && big && big->ParamSize(nullptr) == 28 &&
              MessageTypes_Find(kGameMsgScriptEntries) != nullptr && MessageTypes_Find(32775) == nullptr &&
              Delivery_GameOrphanFilter() == &Game_IsOrphanMessageAccepted;
     }},
    // orvex_game_entities: effects, the game's contact-effect handler and
    // the skin-effect queue's start-up
    {"game_entities", "PhysicsObjectsModule_Init and SkinEffectQueue_Init places",
     [] {
       // Start-up steps and current state are both checked: the two modules ran, the game's
       // handler is the current one, and the minimum speed equals 0.01f exactly, so the value has
       // to be set from that same float.
       return PlaceFilled("PhysicsObjectsModule_Init") && PlaceFilled("SkinEffectQueue_Init") &&
              ContactEffectHandler_Current() == GameContactEffectHandler_Get() && ContactEffects_MinSpeed() == 0.01f;
     }},
    // orvex_game_entities: the contact effects' trace switch
    {"game_entities", "\"Corvane.TraceContactEffects\"",
     [] { return Console_FindVariable(u"Corvane.TraceContactEffects") != nullptr; }},
    // orvex_game_entities: traps and trip mines, their rows (bodies on 153
    // only) and their trace switch
    {"game_entities", "the trap and trip-mine rows and \"Corvane.TraceTraps\"",
     [] {
       const EntityClassEntry* trap = EntityRegistry_FindEntity(32781);
       const EntityClassEntry* mine = EntityRegistry_FindEntity(32789);
       const RuntimeClassEntry* trapBody = EntityRegistry_FindRuntime(32781);
       const RuntimeClassEntry* mineBody = EntityRegistry_FindRuntime(32789);
       // The two classes differ from the projectile's above: their bodies come from message 153.
       // For the trap the empty createOn152 is checked too, so that a full-state message does not
       // make a second kind of body.
       return trap && trap->create == &Trap_Create && mine && mine->create == &TripMine_Create && trapBody &&
              trapBody->createOn153 == &TrapBody_Create && !trapBody->createOn152 && mineBody &&
              mineBody->createOn153 == &TripMineBody_Create && Console_FindVariable(u"Corvane.TraceTraps") != nullptr;
     }},
    // orvex_game_entities: AI markup, the characters' markup volumes
    {"game_entities", "the characters' markup-volume answers",
     [] { return CharacterMethodsService_Get() == GameEntities_CharacterMethods(); }},
    // orvex_game_vehicles: the real vehicle service and the vehicle classes'
    // rows in the class table
    {"game_vehicles", "the vehicle service and the vehicle classes' rows",
     [] {
       return VehicleService_Get() == Vehicles_Service() && CorvaneEntityClasses_HasRows(&Vehicles_RegisterClasses);
     }},
    // orvex_game_vehicles: turrets, the class rows of both halves and the
    // service's turret answers
    {"game_vehicles", "the turret's class rows and the service's turret answers",
     [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(kTurretClassId);
       const RuntimeClassEntry* r = EntityRegistry_FindRuntime(kTurretClassId);
       // The service has to know the turret registry and answer null for an id that no turret has.
       // That null is the expected reply and not a sign of a missing service.
       return EngineCanCreate(kTurretClassId) && e && e->create == &Turret_Create && r &&
              r->createOn153 == &TurretBody_CreateFromState && VehicleService_Get()->TurretBodyRegistry_Find(1) == nullptr;
     }},
    // orvex_game_vehicles: the vehicle bases answer the vehicle service and
    // the seat question from the vehicle registry
    {"game_vehicles", "a vehicle's seats and drive answered through both services",
     [] {
       // A vehicle of the passenger car's class, made directly and not through the registry. Its
       // constructor has to enter it into the vehicle registry, since the calls below find it by
       // its id alone.
       auto* v = new Vehicle(32797, 0x7FFF0115u);
       // Set on the object and read back through the service, while the speed below goes the other
       // way: set through the service and read from the object. Together they show that both sides
       // work on the same record.
       v->occupants[2] = 0x7FFF0116u;
       VehicleService_Get()->Vehicle_SetSpeedField(v->guid, 3.0f);
       const bool answered = VehicleService_Get()->Vehicle_Exists(v->guid) && v->speed == 3.0f &&
                             VehicleService_Get()->Vehicle_SeatOccupant(v->guid, 2) == 0x7FFF0116u &&
                             VehicleService_Get()->Vehicles_AnySeatOccupied();
       delete v;
       // Asked again after the delete. The only occupied seat belonged to this vehicle, so the
       // answer has to turn false, which shows that the destructor took it out of the registry.
       return answered && !VehicleService_Get()->Vehicles_AnySeatOccupied();
     }},
    // orvex_entity_containers: the engine's definition creators and the
    // "CONA" reader
    {"entity_containers", "the block definition creators and the CONA handler",
     [] {
       // The definition is created by type number and has to carry that number itself; only the
       // creator table is used, no container file.
       BlockDefinition* d = BlockDefinition_Create(kBlockType_Group);
       const bool made = d && d->typeId == kBlockType_Group;
       delete d;
       return made && ChunkDispatcher_Handler(ChunkTag("CONA")) != nullptr;
     }},
    // orvex_entity_containers: the creators of the runtime components the
    // container entity builds its tree from
    {"entity_containers", "the group and health component creators",
     [] {
       // The factory is indexed by kind and not by block type. BlockTypeId_FactoryKind makes the
       // step from one to the other; the rows below write the same step as the type minus one.
       return ContainerFactory_Kind(BlockTypeId_FactoryKind(kBlockType_Group))->createComponent ==
                  &ComponentGroup_Create &&
              ContainerFactory_Kind(BlockTypeId_FactoryKind(kBlockType_Health))->createComponent != nullptr;
     }},
    // orvex_entity_containers: the creators of the timer, colour, health,
    // damage, volume and joint blocks
    {"entity_containers", "the timer, colour, health, damage, volume and joint block creators",
     [] {
       // The subtraction turns a block type into its factory kind, so kBlockType_Health is found
       // one place lower in the table. Passing the type itself would read the neighbouring entry.
       return ContainerFactory_Kind(kBlockType_ToggleTimer - 1)->createBlock == &ToggleTimerBlock_Create &&
              ContainerFactory_Kind(kBlockType_ColourCurve - 1)->createBlock == &ColourCurveBlock_Create &&
              ContainerFactory_Kind(kBlockType_Health - 1)->createBlock == &HealthBlock_Create &&
              ContainerFactory_Kind(kBlockType_TimedMessage - 1)->createBlock == &TimedMessageBlock_Create &&
              ContainerFactory_Kind(kBlockType_DamageVolume - 1)->createBlock == &DamageVolumeBlock_Create &&
              ContainerFactory_Kind(kBlockType_Joint - 1)->createBlock == &JointBlock_Create &&
              ContainerFactory_Kind(kBlockType_SimpleJoint - 1)->createBlock == &SimpleJointBlock_Create &&
              ContainerFactory_Kind(kBlockType_Volume - 1)->createBlock == &VolumeBlock_Create;
     }},
    // orvex_entity_containers: the engine's block creators, the creators of
    // class 83, the container stage of the update list and the container
    // service's block trees
    {"entity_containers", "the block creators, class 83's creators, the container stage and service",
     [] {
       // The blocks of physics parameters and of blueprint links share one creator, so those two
       // entries are compared with each other, while the group's entry is compared with a named
       // function.
       return ContainerFactory_Kind(kBlockType_Group - 1)->createBlock == &GroupBlock_Create &&
              ContainerFactory_Kind(kBlockType_PhysicsParams - 1)->createBlock ==
                  ContainerFactory_Kind(kBlockType_BlueprintLink - 1)->createBlock &&
              EngineCanCreate(kContainerClassId) && StageFilled(kStageListUpdate, kContainerRuntimeStage) &&
              ContainerService_Get() == ContainerBlocks_Service();
     }},
    // orvex_entity_containers: the block creators of sounds, effects, render
    // records and lights
    {"entity_containers", "the sound, effect, render and light block creators",
     [] {
       return ContainerFactory_Kind(kBlockType_Sound - 1)->createBlock == &SoundBlock_Create &&
              ContainerFactory_Kind(kBlockType_Effect - 1)->createBlock == &EffectBlock_Create &&
              ContainerFactory_Kind(kBlockType_Render - 1)->createBlock == &RenderBlock_Create &&
              ContainerFactory_Kind(kBlockType_RangedRender - 1)->createBlock == &RangedRenderBlock_Create &&
              ContainerFactory_Kind(kBlockType_Light - 1)->createBlock == &LightBlock_Create &&
              ContainerFactory_Kind(kBlockType_BoxLight - 1)->createBlock == &BoxLightBlock_Create;
     }},
    // orvex_entity_containers: the descriptors of class 83's updates 152,
    // 196 and 197 in the registry's container slot
    {"entity_containers", "the container update descriptors of 152, 196 and 197",
     [] {
       // A descriptor service that lives for this row. It keeps just the newest descriptor in
       // last, so the row can count its fields without filling the network's real table.
       struct Made : NetMsgDescService {
         NetMsgDesc* Create(uint32_t type, uint32_t id, uint32_t maxFields, uint32_t size) override {
           // Frees the previous descriptor before the next one is made, so at most one is alive at
           // a time. On the first call last is still null.
           NetMsgDesc_Delete(last);
           last = NetMsgDesc_New(type, id, maxFields, size);
           return last;
         }
         NetMsgDesc* last = nullptr;
       } made;
       NetMsgDescService* installed = NetMsgDescService_Get();
       // From here until the old service is put back, each descriptor that a class builds arrives
       // in the local object.
       NetMsgDescService_Install(&made);
       uint32_t fields = 0;
       // Three update types of class 83 are built one after the other, and the fields of each are
       // added before the next build deletes the descriptor.
       for (uint32_t type : {152u, 196u, 197u})
         if (EntityClass_BuildNetDescriptor(type, 83) && made.last) fields += made.last->fieldCount;
       // Put back before the local service goes out of scope; the network row below looks
       // descriptors up through the real one.
       NetMsgDescService_Install(installed);
       // The last descriptor has no successor to free it, so this is done by hand.
       NetMsgDesc_Delete(made.last);
       // The fields of updates 152, 196 and 197 in that order, 43 in all. The network row expects
       // 8 for the first and 24 for the last, which leaves 11 for 196; the numbers here and there
       // have to change together.
       return fields == 8 + 11 + 24;
     }},
    // orvex_entity_containers: the block tree the event bindings address is
    // answered by the blocks
    {"entity_containers", "the bindings' block tree answered by the blocks",
     [] {
       // The binding code has to reach the blocks' own tree, and an unknown object id has to give
       // null from it.
       return ContainerBlockTree_Get() == ContainerBlockTree_Blocks() &&
              ContainerBlockTree_Get()->ObjectRoot(999) == nullptr;
     }},
    // orvex_entity_containers: the container entity's spawn start (its
    // creator is the game's, below), the operations the components call,
    // the peer rule of its destroy message and its trace switch
    {"entity_containers", "the container entity, its operations, peer rules and Containers.EntityTrace",
     [] {
       uint8_t who = 0xFF;
       // The peer row is found by class, message and direction, and the rule is written to who.
       // Starting from 0xFF means that a value left untouched does not pass for a rule. Here the
       // message is taken only from the host or the owner.
       return ContainerFactory_Get()->entityCreator != nullptr &&
              ContainerFactory_Get()->spawnStart == &Container_SpawnStart &&
              Delivery_FindPeerRow(kContainerClassId, 2, kDeliveryToEntity, &who) && who == kDeliveryPeerHostOrOwner &&
              Console_FindVariable(u"Containers.EntityTrace") != nullptr;
     }},
    // orvex_entity_containers: the block queries' waypoint scan collects the
    // links a container block covers
    {"entity_containers", "the container blocks' waypoint-link collector",
     [] { return ContainerNav_Collector() == &NavBlocker_CollectLinks; }},
    // orvex_entity_containers: hits (116) reported by any member and the
    // entity's answer to the components' hit operation
    {"entity_containers", "the container hit message from any member",
     [] {
       uint8_t who = 0xFF;
       // Wider than the rule for the destroy message above: a hit may be reported by any member,
       // since the machine that fired is the one that knows of it first.
       return Delivery_FindPeerRow(kContainerClassId, kContainerMsgHit, kDeliveryToEntity, &who) &&
              who == kDeliveryPeerAnyMember;
     }},
    // orvex_entity_containers: a container object creator (the game's,
    // below), the object's messages taken only from the host, and its trace
    // switch
    {"entity_containers", "the container object's creator, its peer rows and Containers.TraceObjects",
     [] {
       uint8_t who = 0;
       // This row asks for the runtime direction, while the ones above ask for messages to the
       // entity. The same class has separate peer rules for the two, so the direction is part of
       // the key.
       return ContainerFactory_Get()->objectCreator != nullptr &&
              Delivery_FindPeerRow(uint16_t(kContainerClassId), 198, kDeliveryToRuntime, &who) &&
              who == kDeliveryPeerHost && Console_FindVariable(u"Containers.TraceObjects") != nullptr;
     }},
    // orvex_game_entity_containers: the game's container entity and object
    // as the factory's creators, the model block's creators of kind 0, the damage
    // entry of the containers' service and the hit-information peer rule
    {"game_entity_containers", "the game container creator, model block, damage entry and hit-info peer rows",
     [] {
       uint8_t who = 0xFF;
       // The model block is the first block type, so its kind after the subtraction is 0. Both its
       // definition creator and its block creator have to be the game's.
       const ContainerFactoryEntry* model = ContainerFactory_Kind(kBlockType_Body - 1);
       // The container library only requires that these two creators exist, as the rows above
       // check; here they have to be the game's own functions, which is why the game's containers
       // are installed right after the engine's.
       return ContainerFactory_Get()->entityCreator == &CorvaneContainer_Create &&
              ContainerFactory_Get()->objectCreator == &CorvaneContainerBody_Create &&
              model->createDefinition == &CorvaneModelBlockDef_Create &&
              model->createBlock == &CorvaneModelBlock_Create &&
              ContainerBlocks_DamageEntry() == &CorvaneContainer_ApplyDamage &&
              Delivery_FindPeerRow(kContainerClassId, kCorvaneMsgHitInfoPacked, kDeliveryToEntity, &who) &&
              who == kDeliveryPeerAnyMember;
     }},
    // orvex_game_vehicles: the passenger car's and the truck's rows (entity
    // and create-on-153 body) and the vehicles' trace switch
    {"game_vehicles", "the passenger car and truck rows and Corvane.TraceVehicles",
     [] {
       const EntityClassEntry* car = EntityRegistry_FindEntity(32797);
       const EntityClassEntry* truck = EntityRegistry_FindEntity(32790);
       const RuntimeClassEntry* carBody = EntityRegistry_FindRuntime(32797);
       const RuntimeClassEntry* truckBody = EntityRegistry_FindRuntime(32790);
       // All four entries are tested for null before their creators are compared. Entity and body
       // are checked as a pair for each vehicle, because an entity without its body creator would
       // exist in the level without a runtime half.
       return car && car->create == &PassengerCar_Create && truck && truck->create == &Truck_Create && carBody &&
              carBody->createOn153 == &PassengerCarBody_Create && truckBody &&
              truckBody->createOn153 == &TruckBody_Create && Console_FindVariable(u"Corvane.TraceVehicles") != nullptr;
     }},
    // orvex_game_vehicles: the armoured car's and the tank's rows, their
    // trace switch, and the tank's commander answered through the service
    {"game_vehicles", "the armoured car and tank rows, Corvane.TraceArmedVehicles and the tank's kept id",
     [] {
       const EntityClassEntry* car = EntityRegistry_FindEntity(32798);
       const EntityClassEntry* tank = EntityRegistry_FindEntity(32791);
       const RuntimeClassEntry* carBody = EntityRegistry_FindRuntime(32798);
       const RuntimeClassEntry* tankBody = EntityRegistry_FindRuntime(32791);
       // A Tank and not a plain Vehicle, because the commander belongs to the tank alone. The
       // service has to find it by id and then reach the fields of the derived class.
       auto* t = new Tank(0x7FFF011Au);
       t->commanderId = 0x7FFF011Bu;
       // One read and one write through the service: the commander's id comes back as set, and
       // raising the commander has to succeed and be visible on the object itself. The second call
       // needs the first to be true, as && stops early.
       const bool kept = VehicleService_Get()->Tank_KeptId(t->guid) == 0x7FFF011Bu &&
                         VehicleService_Get()->Tank_SetCommanderUp(t->guid, true) && t->commanderExposed;
       // Deleted before the class rows are examined, because those no longer need the object.
       delete t;
       return kept && car && car->create == &ArmouredCar_Create && tank && tank->create == &Tank_Create && carBody &&
              carBody->createOn153 == &ArmouredCarBody_Create && tankBody &&
              tankBody->createOn153 == &TankBody_Create && Console_FindVariable(u"Corvane.TraceArmedVehicles") != nullptr;
     }},
    // orvex_render_scene: installed right after the renderer core
    {"render_scene", "the scene renderer's installation", [] { return RenderScene_Installed(); }},
    {"render_scene", "the render queue's steps, its trace switch and the visibility-record pool",
     [] {
       // Allocated straight from the pool the scene service exposes, so the pool has to exist and
       // has to be the one VisRecordPool_GetById reads.
       const int32_t id = IdPool_Allocate(SceneService_Get()->VisRecordPool());
       // Three lookups fix the pool's rules: the new id gives a record, -1 gives null, and the
       // next id, which was not handed out, gives null too. The later corona row checks that
       // blocks hold 16, so id + 1 is not simply past the end of memory.
       const bool pooled = id != -1 && VisRecordPool_GetById(nullptr, id) != nullptr &&
                           VisRecordPool_GetById(nullptr, -1) == nullptr &&
                           VisRecordPool_GetById(nullptr, id + 1) == nullptr;
       int32_t handle = id;
       // The service takes the handle by address, frees the record and writes -1 back. The copy
       // keeps id unchanged, so the reset can be told from the value that was allocated.
       SceneService_Get()->VisibilityRemoveObject(&handle);
       return pooled && handle == -1 && StageFilled(kStageListFirst, kRenderQueueStepBegin) &&
              StageFilled(kStageListFirst, kRenderQueueStepFlush) &&
              StageFilled(kStageListFirst, kRenderQueueStepFlushTransparent) &&
              Console_FindVariable(u"Render.Queue.Trace") != nullptr;
     }},
    // (the null default shows no detail objects; the scene renderer's does)
    {"render_scene", "the render models' service", [] { return SceneRenderService_Get()->ShowsOptionObjects(); }},
    // orvex_render_core: materials, volume textures and level render data
    {"render_core", "the materials' places, the VTEX handler and the materials texture",
     [] {
       // The place alone would only say that the step ran; the texture shows that it also produced
       // something.
       return PlaceFilled("Materials_InitRender") && Materials_Get()->materialsTexture != nullptr &&
              ChunkDispatcher_Handler(ChunkTag("VTEX")) != nullptr;
     }},
    // orvex_ai_actors: choices and phases, the game's utility considerations
    {"ai_actors", "the game utility factory and the phase, decorator and condition tasks",
     [] {
       // The game's factory is asked by number and the result has to carry the same number.
       AIUtility* u = AIUtility_Create(100001);
       const bool made = u && u->type == 100001;
       // Ended by its own Destroy and not by delete, and only if the factory gave something.
       if (u) u->Destroy();
       return made && AIActorTasks_Size(2000) != 0 && AIActorTasks_Size(3003) != 0 && AIActorTasks_Size(4002) != 0;
     }},
    // orvex_ai_actors: movement, the named AI moves in the module's library
    {"ai_actors", "the move library holds the game's named moves",
     [] {
       BTCommandType* look = BTCommandType_Find(NameHash_Compute("Corvane_Move_LookAround"));
       BTCommandType* cover = BTCommandType_Find(NameHash_Compute("Corvane_Move_AICover_Enter"));
       // The moves are looked up by the hash of their names. The payload sizes, 8 bytes and 108
       // bytes, are fixed numbers, so a field added to either move's data shows up here first.
       return look && cover && look->PayloadSize(nullptr) == 8 && cover->PayloadSize(nullptr) == 108 &&
              cover->HasGameData();
     }},
    // orvex_ai_actors: waypoint queries, the game's navigation service
    {"ai_actors", "the navigation service is the game's, with its query settings and queries",
     [] {
       // Asked for 2005 and tested against 2004, then asked for definition 1001 and tested against
       // 100: in both cases the object has to answer to a type more general than its own number.
       WaypointQueryNode* q = NavService_NewQuery(2005);
       WaypointQueryDef* d = NavService_CreateQueryDef(1001);
       const bool made = q && q->IsA(2004) && d && d->IsA(100);
       // The query goes back to the navigation service, while the definition on the next line is
       // deleted directly. The two are owned in different ways, so the calls cannot be swapped.
       NavService_DestroyQuery(q);
       delete d;
       return made && AINavigation_Get() != nullptr;
     }},
    // orvex_render_lights: the light pool and tree, made by the physics start-up.
    {"render_lights", "LightSystem_Init place", [] { return PlaceFilled("LightSystem_Init"); }},
    {"render_lights", "light pool and tree", [] { return Light_Pool() != nullptr && Light_Tree() != nullptr; }},
    // orvex_game_entities: physics objects and pickups, class 7's pair in
    // the class table and the probe markings answered by the real service
    {"game_entities", "the game's physics object and its body made by the registry",
     [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(kCorvanePhysicsObjectClassId);
       const RuntimeClassEntry* r = EntityRegistry_FindRuntime(kCorvanePhysicsObjectClassId);
       // Starts with ones so that a call that writes nothing can be noticed. For the unknown
       // object 999 the service has to answer false and also clear the first marking.
       uint8_t markings[3] = {1, 1, 1};
       // The order matters at the end: ContextMarkings runs first and markings[0] is read after
       // it, so the zero is the service's and not the starting value.
       return e && e->create == &CorvanePhysicsObject_Create &&
              e->buildNetDescriptor == &CorvanePhysicsObject_BuildStateRecordDescriptor && r &&
              r->createOn153 == &CorvanePhysicsObjectBody_Create && !r->createOn152 &&
              !GameEntitiesPhysObjects_Get()->PhysObject_ContextMarkings(999, markings) && markings[0] == 0;
     }},
    // orvex_render_scene: sun shadows and instanced scenery (their places,
    // frame handlers, render step, chunk handler, trace switch, and the
    // world's ray casts reaching the scenery)
    {"render_scene", "cascades and instanced scenery in their places; rays reach the scenery",
     [] {
       InstancesWriter w;
       w.version = 1;
       w.types = {{}};
       InstancesWriterCollision quad;
       // Four corners of a flat square at height 0, reaching from -1 to 1 in x and z. It is large
       // enough for the slightly off-centre ray below to land well inside it.
       quad.vertices = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
       // The 5 in this record is the material the ray's hit has to report, so the material travels
       // from the chunk to the answer of the cast.
       quad.triangles = {{0, 3, 2, 1, 5, 0}};
       w.collision = {quad};
       w.sets[0].instances = {{}};
       const std::vector<uint8_t> body = InstancesWriter_Body(w);
       MemReadStream s(body.data(), uint32_t(body.size()));
       // Only the chunk's body is in memory, without a header in front, so the reader is told by
       // hand that it stands at the start of a body of this size.
       ChunkReader_EnterBody(&s, uint32_t(body.size()));
       RayQuery q{};
       // Starts at height 4 and goes straight down, so it meets the square at (0.1, 0, 0.2) after
       // exactly 4 units, well within the limit of 10. The small offsets keep it away from the
       // middle of the square and from the edge that the two triangles may share.
       q.origin = Vec3{0.1f, 4, 0.2f};
       q.direction = Vec3{0, -1, 0};
       q.maxDistance = 10.0f;
       // -1 has all bits set, so no group of surfaces is filtered out of the cast.
       q.includeMask = -1;
       RayHit hit;
       RayHit_Reset(&hit, q);
       // First the direct way: read the chunk, cast against the scenery alone and compare the
       // material. The && keeps the cast from running on scenery that failed to load.
       bool hitScenery = Instances_ReadChunk(&s, 1) && Instances_RayCast(q, &hit) && hit.materialId == 5;
       // The hit is set up afresh for the second cast, so its result does not rest on what the
       // first one found.
       RayHit_Reset(&hit, q);
       // The same ray through the scene service, which is the path the world's own casts use. The
       // distance can be compared exactly, as 4 and the positions on the ray's axis are exact in
       // floating point.
       hitScenery = hitScenery && SceneService_Get()->InstancesRayCast(q, &hit) && hit.distance == 4.0f;
       // Takes the fixture scenery out again, so that rays cast in later rows do not meet this
       // square.
       Instances_Unload();
       return hitScenery && PlaceFilled("RenderWorld_Init") && PlaceFilled("InstancedScenery_Init") &&
              PlaceFilled("Shadows_CreateResources") &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "Shadows_ReleaseResources", [] {}) &&
              StageFilled(kStageListUpdate, kShadowCascadesBeginKey) &&
              StageFilled(kStageListUpdate, kInstancesBeginFrameKey) && StageFilled(kStageListFirst, kInstancesDrawKey) &&
              HandlerFor("INST") && Console_FindVariable(u"Render.Instances.Trace") != nullptr;
     }},
    // ---- orvex_game_entities: damage volumes, zones, sudden death and
    // camera volumes: the game's rows win over the engine's, and the damage
    // volumes' trace switch
    {"game_entities", "the damage volume, zone, sudden-death and camera volume rows",
     [] {
       const EntityClassEntry* damage = EntityRegistry_FindEntity(32);
       const EntityClassEntry* zone = EntityRegistry_FindEntity(32803);
       const EntityClassEntry* sudden = EntityRegistry_FindEntity(32802);
       const EntityClassEntry* camera = EntityRegistry_FindEntity(51);
       const RuntimeClassEntry* cameraBody = EntityRegistry_FindRuntime(51);
       const RuntimeClassEntry* zoneBody = EntityRegistry_FindRuntime(32803);
       // Class 32 and class 51 have numbers from the engine's range, yet their creators have to be
       // the game's. The camera volume's body comes from the level chunk and the zone's from
       // message 153, so each is checked on the member that its class uses.
       return damage && damage->create == &CorvaneMultiDamageVolume_Create && zone &&
              zone->create == &ControlledZone_Create && zone->buildNetDescriptor == &ControlledZone_BuildDescriptor &&
              sudden && sudden->create == &SuddenDeathEntity_Create && camera &&
              camera->create == &CorvaneCameraVolume_Create && cameraBody &&
              cameraBody->createFromChunk == &CorvaneCameraVolumeBody_CreateFromChunk && zoneBody &&
              zoneBody->createOn153 == &ControlledZoneRuntime_CreateFrom153 &&
              Console_FindVariable(u"Corvane.TraceDamageVolumes") != nullptr;
     }},
    // orvex_game_entities: wind, ghosts and markers, their class rows (the
    // game's objective marker in the engine's slot 9) and the wind trace
    {"game_entities", "the wind, ghost image, ammunition and objective marker rows, Entities.TraceWind",
     [] {
       const EntityClassEntry* wind = EntityRegistry_FindEntity(kWindAffectorClassId);
       const RuntimeClassEntry* field = EntityRegistry_FindRuntime(kWindAffectorClassId);
       const RuntimeClassEntry* ammo = EntityRegistry_FindRuntime(kAmmoMarkerClassId);
       const EntityClassEntry* marker = EntityRegistry_FindEntity(kObjectiveMarkerClassId);
       const RuntimeClassEntry* markerBody = EntityRegistry_FindRuntime(kObjectiveMarkerClassId);
       const RuntimeClassEntry* ghost = EntityRegistry_FindRuntime(kGhostImageClassId);
       // The ghost image is the exception among these rows: its body is made on 152, while the
       // wind, the ammunition marker and the objective marker get theirs on 153.
       return ghost && ghost->createOn152 == &GhostImageBody_CreateOnState && wind && wind->create == &WindAffector_Create &&
              wind->buildNetDescriptor == &WindAffector_BuildNetDescriptor && field &&
              field->createOn153 == &WindField_CreateOnState && ammo &&
              ammo->createOn153 == &AmmoMarkerBody_CreateOnState && marker &&
              marker->create == &CorvaneObjectiveMarker_Create && markerBody &&
              markerBody->createOn153 == &CorvaneObjectiveMarkerBody_CreateOnState &&
              Console_FindVariable(u"Entities.TraceWind") != nullptr;
     }},
    // orvex_game_entities: game triggers, the game's rows of classes 78,
    // 32801, 32793, 32794 and 32800, the airlocks answered by the real
    // service, and the triggers' trace switch
    {"game_entities", "the game's volume trigger, airlock and state trigger rows",
     [] {
       const EntityClassEntry* volume = EntityRegistry_FindEntity(kVolumeTriggerClassId);
       const RuntimeClassEntry* volumeRuntime = EntityRegistry_FindRuntime(kVolumeTriggerClassId);
       const EntityClassEntry* airlock = EntityRegistry_FindEntity(kAirlockClassId);
       const RuntimeClassEntry* airlockRuntime = EntityRegistry_FindRuntime(kAirlockClassId);
       const EntityClassEntry* state = EntityRegistry_FindEntity(kStateTriggerClassId);
       // The state trigger must not have a runtime entry at all, so the missing row is checked as
       // well as the present ones. For the interaction and search triggers the entry is tested for
       // null first and then looked up again for its creator.
       return volume && volume->create == &CorvaneVolumeTrigger_Create && volumeRuntime &&
              volumeRuntime->createOn153 == &CorvaneVolumeTriggerRuntime_Create && airlock &&
              airlock->create == &Airlock_Create && airlockRuntime &&
              airlockRuntime->createOn153 == &AirlockRuntime_Create && state && state->create == &StateTrigger_Create &&
              !EntityRegistry_FindRuntime(kStateTriggerClassId) &&
              EntityRegistry_FindEntity(kInteractionTriggerClassId) &&
              EntityRegistry_FindRuntime(kInteractionTriggerClassId) &&
              EntityRegistry_FindRuntime(kInteractionTriggerClassId)->createOn153 ==
                  &InteractionTriggerRuntime_Create &&
              EntityRegistry_FindEntity(kSearchTriggerClassId) && EntityRegistry_FindRuntime(kSearchTriggerClassId) &&
              EntityRegistry_FindRuntime(kSearchTriggerClassId)->createOn153 == &SearchTriggerRuntime_Create &&
              GameEntitiesPlaneProbes_Get() == GameEntities_Service() &&
              GameEntitiesXRay_Get() == GameEntities_Service() && GameEntitiesGhosts_Get() == GameEntities_Service() &&
              GameEntitiesPlayerInfo_Get() == GameEntities_Service() &&
              GameEntitiesPlayerTeams_Get() == GameEntities_Service() &&
              GameEntitiesNetPlayers_Get() == GameEntities_Service() &&
              GameEntitiesContacts_Get() == GameEntities_Service() &&
              GameEntitiesDamage_Get() == GameEntities_Service() &&
              GameEntitiesPhysObjects_Get() == GameEntities_Service() &&
              GameEntitiesPickups_Get() == GameEntities_Service() &&
              GameEntitiesTraps_Get() == GameEntities_Service() && GameEntitiesAreas_Get() == GameEntities_Service() &&
              GameEntitiesAirlocks_Get() == GameEntities_Service() &&
              GameEntitiesTriggers_Get() == GameEntities_Service() &&
              GameEntitiesViewpoints_Get() == GameEntities_Service() &&
              GameEntitiesSquads_Get() == GameEntities_Service() &&
              GameEntitiesAiMarkup_Get() == GameEntities_Service() &&
              GameEntitiesSniperPoints_Get() == GameEntities_Service() &&
              Console_FindVariable(u"Corvane.TraceTriggers") != nullptr;
     }},
    // orvex_game_entities: pickups, class 92's pair in the class table and
    // the characters' pickup calls answered by the real service
    {"game_entities", "the game's pickup and its body made by the registry",
     [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(kCorvanePickupClassId);
       const RuntimeClassEntry* r = EntityRegistry_FindRuntime(kCorvanePickupClassId);
       // kind and taken are only there to receive an answer. The row expects Pickup_Find and
       // Pickup_View to refuse the unknown id 999, so neither value is read afterwards.
       uint32_t kind = 0;
       bool taken = true;
       PickupSearchView view;
       return e && e->create == &CorvanePickupObject_Create &&
              e->buildNetDescriptor == &CorvanePickupObject_BuildStateRecordDescriptor && r &&
              r->createOn153 == &CorvanePickupObjectBody_Create && !r->createOn152 &&
              !GameEntitiesPickups_Get()->Pickup_Find(999, &kind, &taken) &&
              !GameEntitiesPickups_Get()->Pickup_View(999, &view) &&
              GameEntitiesPlaneProbes_Get() == GameEntities_Service() &&
              GameEntitiesXRay_Get() == GameEntities_Service() && GameEntitiesGhosts_Get() == GameEntities_Service() &&
              GameEntitiesPlayerInfo_Get() == GameEntities_Service() &&
              GameEntitiesPlayerTeams_Get() == GameEntities_Service() &&
              GameEntitiesNetPlayers_Get() == GameEntities_Service() &&
              GameEntitiesContacts_Get() == GameEntities_Service() &&
              GameEntitiesDamage_Get() == GameEntities_Service() &&
              GameEntitiesPhysObjects_Get() == GameEntities_Service() &&
              GameEntitiesPickups_Get() == GameEntities_Service() &&
              GameEntitiesTraps_Get() == GameEntities_Service() && GameEntitiesAreas_Get() == GameEntities_Service() &&
              GameEntitiesAirlocks_Get() == GameEntities_Service() &&
              GameEntitiesTriggers_Get() == GameEntities_Service() &&
              GameEntitiesViewpoints_Get() == GameEntities_Service() &&
              GameEntitiesSquads_Get() == GameEntities_Service() &&
              GameEntitiesAiMarkup_Get() == GameEntities_Service() &&
              GameEntitiesSniperPoints_Get() == GameEntities_Service();
     }},
    // orvex_game_entities: lifts, class 21's pair in the class table (the
    // body made from the lift's first full state) and their trace switch
    {"game_entities", "the game's lift and its body made by the registry",
     [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(kLiftClassId);
       const RuntimeClassEntry* r = EntityRegistry_FindRuntime(kLiftClassId);
       // The reverse of most rows above: the lift's body is made on 152 and the 153 creator has to
       // be empty, so that an update arriving before the first full state does not make a body.
       return e && e->create == &CorvaneLift_Create && r && r->createOn152 == &LiftBody_Create &&
              !r->createOn153 && Console_FindVariable(u"Corvane.TraceLifts") != nullptr;
     }},
    // ---- AI vehicles: the game answers what a shoot-at marker names and a
    // vehicle's blueprint (none for an id that is no vehicle)
    {"game_entities", "a shoot-at marker's target answered for the vehicles' gunners",
     [] {
       // Made directly with an id of its own; the constructor has to make it findable, because the
       // service is given nothing but the id.
       auto* marker = new ShootAtNode(0x7FFF0117u);
       // With flagB set the view has to say that the marker aims at the player and has no ordinary
       // target, although the target id is still passed on unchanged. The expectations after the
       // delete depend on this flag.
       marker->flagB = 1;
       marker->target = 0x7FFF0118u;
       ShootAtView view;
       const bool found = GameEntitiesAiMarkup_Get()->ShootAt_Find(marker->guid, &view);
       delete marker;
       // The view was filled before the delete, so it can still be read here. The second lookup
       // uses the literal id, since marker is gone by now, and it has to fail. The same id is no
       // vehicle, so the blueprint lookup gives null.
       return found && !view.hasTarget && view.targetsPlayer && view.target == 0x7FFF0118u &&
              !GameEntitiesAiMarkup_Get()->ShootAt_Find(0x7FFF0117u, &view) &&
              VehicleService_Get()->Vehicle_BlueprintSet(0x7FFF0117u) == nullptr;
     }},
    {"game_vehicles", "a tank's aim point, gun records and drive state answered for the AI",
     [] {
       // A plain Vehicle carrying the tank's class number: the calls used here have to work from
       // the class number and the shared vehicle fields, without the Tank type.
       auto* tank = new Vehicle(32791, 0x7FFF0119u);
       tank->position = Vec3{1, 2, 3};
       tank->driveState = 4;
       VehicleGunRecord record;
       record.yawFraction = 0.25f;
       // Written through the service under index 1 and read from the object's own array, so the
       // index has to arrive unshifted.
       VehicleService_Get()->Vehicle_SetGunRecord(tank->guid, 1, record);
       Vec3 aim{0, 0, 0};
       // The aim point lies above the tank's position: y is 2 and the answer has to be 3.5, so 1.5
       // is added. Each of these numbers is exact in floating point, which is why == is enough.
       const bool answered = VehicleService_Get()->Tank_GetAimPoint(tank->guid, &aim) && aim.y == 3.5f &&
                             tank->gunRecords[1].yawFraction == 0.25f &&
                             VehicleService_Get()->Vehicle_DriveMode(tank->guid) == 4;
       delete tank;
       return answered;
     }},
    // orvex_render_core: the software rasteriser of shot runs, the console's
    // view and the pointer's texture lookup
    {"render_core", "with the rasteriser on a frame's fill reaches the back buffer",
     [] {
       // Switched on only for this one frame. Without it the fill would not be carried out on
       // pixels that can be read back.
       gpu::Raster_Enable(true);
       RenderService_Get()->BeginFrame();
       Render_FillScreen(0xFF3060C0u);
       RenderService_Get()->EndFrame();
       // Switched off before the read-back and before the possible early return, so that later
       // rows do not draw with the rasteriser even when this one fails.
       gpu::Raster_Enable(false);
       RenderReadBack rb;
       // Nothing has been handed over when the read fails, so this return comes before the free
       // further down.
       if (!Render_ReadBackBuffer(&rb)) return false;
       // Goes to the first pixel of the middle row: for a buffer 1080 high that is row 540, so 540
       // times the pitch in bytes. The pitch is used and not width times four, because rows may be
       // padded; the cast makes the product 64 bits wide.
       const uint8_t* p = static_cast<const uint8_t*>(rb.pixels) + uint64_t(rb.height / 2) * rb.pitch;
       // The colour 0xFF3060C0 has to arrive as the bytes 0x30, 0x60, 0xC0: red first in memory,
       // with alpha in the top byte of the number. A difference of one per channel is accepted for
       // rounding.
       const bool filled = std::abs(p[0] - 0x30) <= 1 && std::abs(p[1] - 0x60) <= 1 && std::abs(p[2] - 0xC0) <= 1;
       // The read-back's pixels belong to the caller and are released with the aligned allocator's
       // own function. The comparison above has already been stored, so nothing reads them after
       // this.
       AlignedFree(rb.pixels);
       return filled && !ConsoleView_IsOpen() && RenderService_Get()->FindTexture(0x12345678u) == nullptr;
     }},
    // orvex_render_scene: deferred lighting and environment geometry (their
    // places, render steps and frame handler, the light variables, and the
    // environment list of a level resource reaching the passes)
    {"render_scene", "light frame and environment passes in their places; a level's items reach them",
     [] {
       EnvironmentWriter e;
       e.vertexCounts = {4};
       e.indices = {{0, 1, 2, 2, 1, 3}};
       // Two ranges over the same mesh give two environment items, the count expected below. The
       // whole is small enough for a tree of a single node.
       e.ranges = {{0, 0, 6, 0, 0, 0}, {0, 0, 3, 0, 3, 0}};
       const std::vector<uint8_t> body = EnvironmentWriter_Body(e);
       MemReadStream s(body.data(), uint32_t(body.size()));
       ChunkReader_EnterBody(&s, uint32_t(body.size()));
       // The data goes in through the renderer's general entry for level render data, which has to
       // recognise the kind and pass the body on to the environment. Counting items directly
       // afterwards shows that it arrived.
       const bool loaded = RenderService_Get()->ReadRenderData(11, 8, 1, "Environment", &s, uint32_t(body.size())) &&
                           EnvGeometry_ItemCount() == 2 && EnvGeometry_Tree()->nodeCount == 1;
       return loaded && PlaceFilled("DeferredLighting_Init") && PlaceFilled("EnvGeometry_CreateVisibilityJob") &&
              StageFilled(kStageListFirst, kDeferredPrepareKey) && StageFilled(kStageListFirst, kEnvOpaquePassKey) &&
              StageFilled(kStageListFirst, kDeferredDrawKey) && StageFilled(kStageListFirst, kEnvTransparentPassKey) &&
              StageFilled(kStageListUpdate, kEnvStartVisibilityKey) &&
              Console_FindVariable(u"Render.Shadows.ShadowFadeEnd") != nullptr &&
              Console_FindVariable(u"Render.Deferred.UseStencilBuffer") != nullptr &&
              Console_FindVariable(u"Render.Lighting.Trace") != nullptr &&
              Console_FindVariable(u"Render.Environment.Trace") != nullptr;
     }},
    // ---- lights in a run: the light tree's frame stage right before the
    // environment's visibility stage, and the dynamic lights' frame pass
    // behind the entity manager's light hook.
    {"physics", "LightTree_Update on the update list before the environment's visibility stage",
     [] {
       StageList* update = Engine_StageList(kStageListUpdate);
       StageNode* node = StageList_Find(update, kLightTreeUpdateStage);
       // StageFilled is asked first, which makes sure that the node exists before its neighbour is
       // read. The check is on the very next node, so a stage inserted between the two breaks it
       // even though the order would still be right.
       return StageFilled(kStageListUpdate, kLightTreeUpdateStage) && node != StageList_End(update) &&
              node->next->key == kLightTreeUpdateBeforeStage && Light_Pool() != nullptr;
     }},
    {"entity_engine_classes", "the entity manager's light pass is the dynamic lights' frame pass",
     [] { return EntityManager_Hook(kEntityManagerHookLightPass) == &DynamicLights_FramePass; }},
    {"entity_engine_classes", "the entity manager's effect-volume pass weighs the volumes at the camera",
     [] { return EntityManager_Hook(kEntityManagerHookEffectVolumePass) == &EffectVolumes_FramePass; }},
    // orvex_render_scene: skinned meshes and the X-ray view (the shutdown
    // place, filled so that a second step is refused; the skinning
    // hand-off's switches; a skin mesh item reaching the mesh table through
    // the renderer's resource service; the X-ray objects of a level made
    // and released)
    {"render_scene", "skinned renderer and X-ray view: mesh items reach the table; skinning and X-ray run",
     [] {
       // Two material ids give a mesh of two parts, and the table entry has to report submeshCount
       // == 2 for it.
       const std::vector<uint8_t> body = SkinMeshWriter_Payload(SkinMeshWriter_Triangles({0x51u, 0x52u}));
       MemReadStream s(body.data(), uint32_t(body.size()));
       ChunkReader_EnterBody(&s, uint32_t(body.size()));
       const uint32_t id = 0x5EEDF00Du;
       // The three steps depend on each other: the read has to succeed before the id is looked up,
       // and the entry has to exist before its count is read.
       const bool read = RenderService_Get()->ReadSkinnedModel(id, &s, uint32_t(body.size())) &&
                         SkinMeshTable_Find(id) != nullptr && SkinMeshTable_Find(id)->submeshCount == 2;
       SceneService* scene = SceneService_Get();
       scene->XRay_Init();
       // Taken between XRay_Init and XRay_Release. After the release the same pointer has to be
       // null again, which the return below checks, so the pair can be run once per level.
       const bool xray = XRay_Objects()->sphereIndices != nullptr;
       scene->XRay_Release();
       return read && xray && XRay_Objects()->sphereIndices == nullptr &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "SkinnedMesh_Release", [] {}) &&
              scene->Skinning() == SkinRenderer_Switches() && scene->Skinning()->enabled &&
              SkinRenderer_Objects()->skinVs != nullptr && Console_FindVariable(u"Render.Skin.Trace") != nullptr;
     }},
    {"render_scene", "the HDR pipeline is made after the renderer starts and released in its place",
     [] {
       // The targets are asked for their textures and not just for being there, since the target
       // records exist independently of the device objects inside them. The release step is
       // checked by a refused second step.
       return Hdr_Target64()->texture != nullptr && Hdr_AdaptedTarget(1)->texture != nullptr &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "Hdr_Release", [] {});
     }},
    {"render_scene", "fog made with the renderer; a fog setter rebuilds FogParams into the next ramp",
     [] {
       const FogState* f = Fog_State();
       // Copied before the setter is called. f points at the live state, so reading the position
       // afterwards gives the new value while this copy keeps the old one.
       const uint32_t ring = f->ringPosition;
       const float start = CurrentFog()->start;
       // One more than the present value, so the setter has a real change to carry out whatever
       // the level's fog starts at.
       Fog_SetStart(start + 1.0f);
       // Two effects of one call: the parameters hold the new start, and the next ramp in the ring
       // is in use. The modulo covers the wrap: from the last position, kFogRampRing - 1, the next
       // one is 0.
       const bool rebuilt = f->params.nearPlane == start + 1.0f && f->ringPosition == (ring + 1) % kFogRampRing;
       // Gives the fog its old start back for the rows that follow. The result was stored before
       // this, as the setter may move the ring on again.
       Fog_SetStart(start);
       return rebuilt && f->constants != nullptr && f->ramps[kFogRampRing - 1] != nullptr;
     }},
    {"render_scene", "SSAO, obscurance and the sky start with the engine; their console names",
     [] {
       return PlaceFilled("Ssao_Init") && PlaceFilled("Obscurance_Init") &&
              Console_FindCommand(u"Render.SSAO.Mode") != nullptr &&
              Console_FindVariable(u"Render.SSAO.SSAOContrast") != nullptr &&
              Console_FindVariable(u"Render.Obscurance.Enable") != nullptr && Ssao_Vars()->mode == kSsaoOn &&
              Sky_Settings()->enabled;
     }},
    // orvex_render_effects: installed right after the scene renderer
    {"render_effects", "the post effects' installation", [] { return RenderEffects_Installed(); }},
    // orvex_audio: installed right after the post effects; waves of "RSCF"
    // type 3 are read once; the second initialisation started the device,
    // which plays a wave it holds and no other
    {"audio", "the sound core started the device; waves are read and played",
     [] {
       const std::vector<uint8_t> wav = WavWriter_PcmFile(1, 22050, 16, 0.5f);
       // Sixteen bytes more than the wave needs, so the write below does not fill the stream to
       // its last byte.
       MemoryStream* ms = MemoryStream_Create(uint32_t(wav.size()) + 16);
       ms->Write(wav.data(), uint32_t(wav.size()));
       ms->BeginRead();
       MemoryStreamReader first(ms);
       AudioDeviceVoices* audio = AudioDeviceVoices_Get();
       // The first read takes the wave into the table under its id.
       const bool read = AudioSoundData_Get()->ReadWave(0x5157A7E1u, 0, &first, uint32_t(wav.size()));
       // Back to the beginning, so that the second attempt sees the same bytes as the first.
       // Without this it would fail for want of data and prove nothing about the duplicate id.
       ms->BeginRead();
       MemoryStreamReader again(ms);
       // Expected to be false: a wave whose id is already in the table is not read again.
       const bool twice = AudioSoundData_Get()->ReadWave(0x5157A7E1u, 0, &again, uint32_t(wav.size()));
       const bool ready = WaveData_IsReady(WaveData_Find(0x5157A7E1u));
       const int32_t voice = audio->PlayWave(0x5157A7E1u, 0);
       // Asked while the voice is held. A voice number of 0 or more alone would not show that the
       // device really keeps it.
       const bool played = voice >= 0 && audio->VoiceExists(voice);
       // The voice has to go before the wave table is cleared below, as it plays from the data
       // held there.
       AudioDevice_ReleaseVoice(voice);
       MemoryStream_Destroy(ms);
       WaveData_ClearTable();
       // Besides the stored results this asks for an id that was not loaded, 0x0BAD, which has to
       // give -1 and not a silent voice.
       return Audio_Installed() && read && !twice && ready && Sound_Running() && !audio->SoundOutputOff() &&
              played && audio->PlayWave(0x0BADu, 0) == -1;
     }},
    // orvex_gui: installed right after the audio; its places filled, its
    // console names registered, the page chunk and the GUI service answered
    {"gui", "the menu manager in its places; the common menu file's page is loaded",
     [] {
       return Gui_Installed() && PlaceFilled("GUIMenu_Init") && Console_FindCommand(u"GUIMenu.OpenPage") != nullptr &&
              Console_FindVariable(u"GUIMenu.FocusedPage") != nullptr &&
              ChunkDispatcher_Handler(ChunkTag("UIMP")) != nullptr &&
              !GuiService_Get()->GUIMenu_IsPageOpen(NameHash_Compute("sample"));
     }},
    // orvex_hud: installed right after the GUI; the HUD service is the HUD's
    // own (no HUD object before a local player's body exists)
    {"hud", "the HUD service in place, no HUD object yet",
     [] {
       // Hud_Create(0) has to give null because id 0 has no player body. Together with HudExists
       // this shows that the service is the real one and still waits for a player.
       return Hud_Installed() && !HudLevelState_Get()->HudExists() && HudPlayerObject_Get()->Hud_Create(0) == nullptr;
     }},
    // orvex_frontend: installed after the GUI; the front end the game flow
    // drives is the controller, its console names registered
    {"frontend", "the front-end controller's service; its console names registered",
     [] {
       return FrontEnd_Installed() && !FrontEndService_IsNullDefault() &&
              Console_FindCommand(u"FrontEnd.ActivateCutscene") != nullptr &&
              Console_FindVariable(u"Frontend.Cheat.UnlockLevels") != nullptr &&
              Console_FindVariable(u"Frontend.TraceStates") != nullptr;
     }},
    // orvex_network: installed after the GUI; the network service the game
    // flow drives is the network game's, and the statistics command prints
    {"network", "the network game's service in place; the statistics command prints its block",
     [] {
       // Collects what the command prints, one entry per line, so that the number of lines and the
       // title can be compared.
       std::vector<std::string> lines;
       uint8_t result = 0;
       // The callback has no captures, so it can be passed as a plain function pointer; the vector
       // travels beside it as the untyped last argument and is cast back inside.
       Console_Execute(u"Network.Stats.ShowSummmaryInConsole", 0, 0, &result,
                       [](const char16_t* line, void* context) {
                         char narrow[256];
                         // The length returned here bounds the string built on the next line, so
                         // nothing depends on a terminator in the buffer. The limit passed is the
                         // buffer's size of 256.
                         const uint32_t n = Wide_ToUtf8(line, narrow, sizeof narrow);
                         static_cast<std::vector<std::string>*>(context)->push_back(std::string(narrow, n));
                       },
                       kConsoleSourceProgram, &lines);
       // Nine lines in all, counted before the second one is read by index. That line is the title
       // and is compared with its padding, so a change to the block's width shows up here.
       return Network_Installed() && NetService_Get() == Network_Service() && lines.size() == 9 &&
              lines[1] == "- NETSTATS                                            -";
     }},
    // orvex_network: the descriptor table answers the descriptor service and
    // the objects' state source; lookups build the landed classes' descriptors
    {"network", "the descriptor table builds (152, 7), (152, 83), (197, 83) and (152, 32779) on demand",
     [] {
       // The first lookup of a pair builds its descriptor; no table has to be filled beforehand.
       const NetMsgDesc* physical = NetMsgDesc_Lookup(152, 7);
       const NetMsgDesc* channels = NetMsgDesc_Lookup(152, 83);
       const NetMsgDesc* multi = NetMsgDesc_Lookup(197, 83);
       const NetMsgDesc* player = NetMsgDesc_Lookup(152, 32779);
       // Looking up (152, 7) again has to return the same object, so descriptors are kept after
       // they are built. Creating one for a pair that exists already, (152, 32779), has to give
       // null and not replace it.
       return physical && physical->classId == 7 && channels && channels->fieldCount == 8 && multi &&
              multi->fieldCount == 24 && player && player->classId == 32779 &&
              NetMsgDesc_Lookup(152, 7) == physical &&
              NetMsgDescService_Get()->Create(152, 32779, 4, 16) == nullptr &&
              NetDescriptors_Find(NetMsgDesc_Key(197, 83)) != nullptr &&
              Console_FindCommand(u"Network.TracePackedPayload") != nullptr;
     }},
    {"network", "the store platform comes up in its place and leaves with the online components; the API command",
     [] {
       return PlaceFilled("Galaxy_Init") && !Engine_AddStep(kEnginePhaseShutdown, 0, "GalaxyBackend_Release", [] {}) &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "Galaxy_Shutdown", [] {}) &&
              Console_FindCommand(u"Network.Netlink.API") != nullptr;
     }},
    // orvex_game_multiplayer: installed after the network; the multiplayer
    // service the game flow drives answers from the match settings
    {"multiplayer", "the multiplayer service in place; the settings' variables bound to the active settings",
     [] {
       ServerSettings* active = ServerSettings_Active();
       // The old value is kept, since the settings object is the one the match uses.
       const int32_t wind = active->WindStrength;
       // 255 is the largest value of a byte. Read back through the service it has to be -1, which
       // is what the byte 0xFF gives when taken as signed.
       active->WindStrength = 255;
       const bool windRead = GameMultiplayerServerSettings_Get()->ServerSettings_WindStrength() == -1;
       active->WindStrength = wind;
       ConsoleVariable* v = Console_FindVariable(u"Corvane.Settings.BulletCam");
       // Compares addresses: the console variable has to store into the field of the active
       // settings. Setting it from the console then changes the match directly, without a copy in
       // between.
       return Multiplayer_Installed() && GameMultiplayerMatch_Get() == Multiplayer_Service() && windRead && v &&
              v->desc.storage == &active->BulletCam && Console_FindVariable(u"Corvane.TraceRules") != nullptr;
     }},
    {"render_effects", "the HDR bloom made in its place; the effect service draws it for the render world",
     [] {
       HdrBloomSettings bloom;
       bloom.enabled = 1;
       HdrRadialSettings radial;
       // The effect is called outside a frame here, so the row takes the lock that BeginFrame
       // would hold, and gives it back right after the draw.
       RenderMutex_Lock();  // as inside a frame
       RenderEffectsPostPasses_Get()->HdrBloom_Render(bloom, radial);
       RenderMutex_Unlock();
       // Without a ready device there is nothing to compare, and the check counts as passed. With
       // one, the result has to be the texture of target 2, so the chain ran to that target.
       const bool drawn = !RenderDevice_Get()->ready || HdrBloom_Outputs()->bloom == HdrBloom_Target(2)->texture;
       // After the reset the output has to be null again, which the return checks. The drawn
       // result had to be stored first for that reason.
       HdrBloom_Reset();
       return PlaceFilled("HdrBloom_Init") && drawn && HdrBloom_Outputs()->bloom == nullptr &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "HdrBloom_Release", [] {});
     }},
    // orvex_render_scene: the shadow maps, the light passes and projectors made on the
    // start-up's device, the light jobs gathering light-object links, and a
    // game object's submission reaching the render list
    {"render_scene",
     "shadow maps, light passes and projectors made; light jobs link models; submissions reach the list",
     [] {
       // Asked once and used for both device checks, so a run without a device skips the two
       // together and still tests the render list below.
       const bool device = RenderDevice_Get()->ready;
       const ShadowMapResources* m = ShadowMaps_Get();
       // Samples the ends of the arrays, such as projector 3 and the caustics shader, as a set-up
       // that stopped early would leave those empty.
       const bool made = !device || (m->cube[0] && m->projector[3] && m->cascade[0] && m->readConstants &&
                                     m->cmpGreater && DeferredLights_Get()->pointParams &&
                                     DeferredLights_Get()->cubeVertices && Projectors_Get()->params &&
                                     Projectors_Get()->indices && Projectors_Get()->shaders[kProjectorCausticsPs]);
       // A new shadow detail reaches the maps through the renderer's option.
       bool followed = true;
       if (device) {
         // The present setting, used to choose a different one and to restore it at the end.
         const int32_t detail = GraphicsOptions_Get()->shadowDetail;
         // Detail 1 becomes 2 and each other value becomes 1, so the option really changes
         // whatever it was.
         Render_SetShadowDetail(detail == 1 ? 2 : 1);
         // The size that belongs to the new detail, not to the old one: from 1 the option goes to
         // 2 and the maps to 2048; from another value it goes to 1 and they go to 1024.
         const uint32_t side = detail == 1 ? 2048u : 1024u;
         // The maps are read again through m because changing the detail may have replaced them;
         // pointers taken earlier would not do.
         followed = m->cube[0] && m->cube[0]->texture->width == side && m->cascade[0] &&
                    m->cascade[0]->texture->width == side;
         // The old detail is put back, so the maps for later rows are made in the size they had.
         Render_SetShadowDetail(detail);
       }
       ModelInstance* model = ModelInstance_Construct(0);
       model->bounds.radius = 1.0f;
       // Emptied first, so that the count of one below can only come from the submission that
       // follows.
       RenderList_Clear();
       RenderModel_Submit(model, kSubmitNoSunShadow);
       const bool listed = RenderList_Get()->count == 1 && RenderList_Get()->entries[0].model == model;
       // The list holds the model's address, so it is cleared before the model is deleted.
       RenderList_Clear();
       delete model;
       // The level unload empties the render list (a second such step is refused).
       const bool unloadStep = !Engine_AddStep(kEnginePhaseUnloadLevel, 2030, "RenderList_Clear", &RenderList_Clear);
       return made && followed && listed && unloadStep && PlaceFilled("Shadows_CreateResources") &&
              PlaceFilled("RenderWorld_Init");
     }},
    // orvex_render_scene: occlusion
    {"render_scene", "occlusion in its places, its stages bound, \"OCMH\" handled",
     [] {
       return PlaceFilled("OcclusionCulling_Init") && StageFilled(kStageListUpdate, kOcclusionSubmitStage) &&
              StageFilled(kStageListUpdate, kOcclusionWaitStage) && StageFilled(kStageListFirst, kOcclusionDebugStage) &&
              StageFilled(kStageListSecond, kOcclusionDebugStage) && HandlerFor("OCMH");
     }},
    {"render_scene", "\"Visibility.RenderEverything\" switches the scene service's answer",
     [] {
       if (!Console_FindVariable(u"Visibility.RenderEverything") || SceneService_Get()->RenderEverything())
         return false;
       *Occlusion_RenderEverythingSwitch() = true;
       // Read while the switch is on; it is turned off again before the return, as leaving it on
       // would make the service answer that everything is to be drawn. The first test of the row
       // needs it to start off.
       const bool on = SceneService_Get()->RenderEverything();
       *Occlusion_RenderEverythingSwitch() = false;
       return on;
     }},
    {"render_scene", "the scene service's corona pool is the visibility module's, in blocks of 16",
     [] { return SceneService_Get()->VisRecordPool() == Coronas_Pool() && Coronas_Pool()->blockSize == 16; }},
    {"render_scene", "the light-shaft pool made in its place; the containers' objects are its entries",
     [] {
       SceneService* scene = SceneService_Get();
       const int32_t id = scene->VisObjectPool_Allocate();
       LightShaftObject* o = scene->VisObjectPool_Get(id);
       // The service and the light-shaft module have to return the same entry for the id, which
       // shows that they share one pool.
       const bool pooled = o && o == LightShaft_GetObject(id);
       if (o) o->id = id;
       // After the release the id has to give null from the module, which the return below asks;
       // the earlier comparison is kept in pooled because o should not be used any more.
       scene->VisObjectPool_Release(id);
       return PlaceFilled("VisibilityTree_Create") && LightShaft_Pool()->blockSize == 16 && pooled &&
              !LightShaft_GetObject(id);
     }},
    // ---- the render world: its three places, its handlers in the render,
    // second-eye and update lists, and the scene service's fade and noise
    {"render_scene", "the render world in its places and stages; the screen fade and the noise answer",
     [] {
       SceneService* scene = SceneService_Get();
       // Starts a fade of one second in state 2. Straight afterwards it has to be running, to
       // report that state and not to be done, as no frame has passed yet.
       scene->ScreenFade_Start(2, 1.0f, 0xFF000000u, 255, true);
       const bool fading = scene->ScreenFade_Running() && scene->ScreenFade_State() == 2 && !scene->ScreenFade_IsDone();
       // Ends the fade again with state 0 and no duration. ScreenFade_IsDone is read after this,
       // so the row leaves the screen unfaded.
       scene->ScreenFade_Start(0, 0.0f, 0, 0, false);
       bool noise = false;
       // Gradient noise is zero at whole numbers, so the samples lie between them: 0.25, 0.75 and
       // so on up to 15.75, at most 32 of them. One value other than zero is enough and ends the
       // loop; filled tables could still give a zero at a single point.
       for (float x = 0.25f; x < 16.0f && !noise; x += 0.5f) noise = scene->Noise_Perlin1(x) != 0.0f;
       bool stages = StageFilled(kStageListUpdate, kRenderWorldUpdateKey);
       for (uint32_t key : {kRenderWorldStaticDecalsKey, kRenderWorldSkyObjectsKey, kRenderWorldEffectsLayer2Key,
                            kRenderWorldGlowsKey, kRenderWorldHdrKey, kRenderWorldPostKey})
         stages = stages && StageFilled(kStageListFirst, key);
       // These three have to be bound on both lists, since overlays and the late fade are also
       // needed for the second eye; the stages of the loop above are asked for on the first list
       // only.
       for (uint32_t key : {kRenderWorldOverlayStartKey, kRenderWorldOverlayKey, kRenderWorldLateFadeKey})
         stages = stages && StageFilled(kStageListFirst, key) && StageFilled(kStageListSecond, key);
       return fading && noise && scene->ScreenFade_IsDone() && stages && Noise_Tables()->simplexFilled &&
              PlaceFilled("RenderWorld_Init") && !Engine_AddStep(kEnginePhaseShutdown, 0, "RenderWorld_Shutdown", [] {}) &&
              !Engine_AddStep(kEnginePhaseUnloadLevel, 0, "RenderWorld_Reset", [] {});
     }},
    // ---- the teleport fade: its handlers, and message 185 through the
    // effect service
    {"render_effects", "the teleport fade's stages; system message 185 starts it",
     [] {
       // Sized in words from the payload's length in bytes and zeroed, so each field that is not
       // set below reads as 0.
       uint32_t payload[kTeleportFadePayloadBytes / 4] = {};
       const float time = 0.5f;
       // Copies the bits of the float into word 15, at byte 60, without a conversion. An
       // assignment would turn 0.5 into the integer 0.
       std::memcpy(&payload[15], &time, 4);
       payload[17] = 0x112233u;
       NetMessage m{};
       m.type = 185;
       m.payload = payload;
       m.payloadLength = sizeof payload;
       // Marked as coming from this machine, so the message is handled as the local player's own.
       m.sender = kNetMachineLocal;
       RenderEffectsTeleports_Get()->PlayerTeleport_HandleMessage(&m);
       // The fade time can be compared exactly, because its bits were carried over unchanged. The
       // request has to be the fade out, the first half of a teleport.
       const bool started = TeleportFade_Get()->request == kTeleportFadeOut && TeleportFade_Get()->fadeTime == time;
       // Clears the request, so a frame drawn later does not start the fade.
       TeleportFade_Reset();
       return started && StageFilled(kStageListUpdate, kTeleportFadeUpdateKey) &&
              StageFilled(kStageListFirst, kTeleportFadeDrawKey) && StageFilled(kStageListSecond, kTeleportFadeDrawKey);
     }},
    {"render_effects", "the effects' frame pass and job start on their stages",
     [] { return StageFilled(kStageListUpdate, kFxWorkerPassKey) && StageFilled(kStageListUpdate, kFxKickWorkerKey); }},
    {"render_effects", "decals: the effect service answers from a DCAL chunk's tables; the decal steps and trace",
     [] {
       Dispatch_FixtureDecals();
       DecalSetInfo info;
       // The service for decals has to be the same object as the general effect service. The set
       // is then found by its id with two variants, one for each rectangle of the fixture. The
       // material count is 2, one more than the fixture writes.
       return RenderEffectsDecals_Get() == RenderEffectService_Get() &&
              RenderEffectsDecals_Get()->Decal_FindSet(kFixtureDecalSet, &info) && info.variantCount == 2 &&
              DecalDefs_MaterialCount() == 2 && PlaceFilled("Decals variables") && DecalNodes_LiveCount() == 0 &&
              Console_FindVariable(u"Render.Decals.Trace") != nullptr;
     }},
    // The full-screen effects: their steps in their places, the engine mix
    // made at the second initialisation, the game mix at the game's, and
    // the effect service reading presets.
    {"render_effects", "full-screen effect steps, both preset mixes and the preset service",
     [] {
       return PlaceFilled("Fsfx_Init") && PlaceFilled("FSFXPresetMix_Create") &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "Fsfx_Release", [] {}) &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "FSFXPresetMix_Destroy", [] {}) &&
              !Engine_AddStep(kEnginePhaseUnloadLevel, 0, "FsfxPresets_LevelReset", [] {}) &&
              FsfxFrame_Get()->initialised && FsfxFrame_Get()->pingPong != nullptr &&
              FSFXPresetMix_Find(kFsfxEngineMixKey) == FSFXPresetMix_First() &&
              RenderEffectsFsfxPresets_Get()->FSFXPresetMix_Exists() && RenderEffectsFsfxPresets_Get()->Present();
     }},
    {"render_effects", "the particle effects' trace switch and the \"FXET\", \"FXST\", \"FXPT\" and \"FXTT\" handlers",
     [] {
       return Console_FindVariable(u"Render.Effects.Trace") != nullptr && HandlerFor("FXET") && HandlerFor("FXST") &&
              HandlerFor("FXPT") && HandlerFor("FXTT");
     }},
    // ---- the skin effect: made in its place at start-up; the scene
    // service's pass flag (set around the glow stage's drain of the queue)
    // and a dissolving model's draw reach it
    {"render_scene", "the skin effect made at start-up; the queue's drain sets its scene-copy pass",
     [] {
       SceneService* scene = SceneService_Get();
       // Set through the scene service and read from the skin effect itself in the next line, so
       // the two have to share one flag. It is cleared again at once, since it changes how later
       // draws are made.
       scene->SkinEffect_SetSecondPass(true);
       const bool on = SkinEffect_SceneCopyPass();
       scene->SkinEffect_SetSecondPass(false);
       PlaneProbe probe;
       ModelInstance model;  // no meshes: nothing is drawn, nothing breaks
       scene->PlaneEffect_Render(&model, &probe);
       return on && !SkinEffect_SceneCopyPass() && PlaceFilled("SkinEffect_Init") &&
              SkinEffect_Objects()->litVs != nullptr && SkinEffect_Objects()->constants != nullptr;
     }},
    {"render_effects", "coronas and light shafts: the effect service batches and draws them; their GPU objects made",
     [] {
       const bool device = RenderDevice_Get()->ready;
       // Zeroed as a whole, so only the texture and the scale differ from an empty object.
       VisibilityObject corona{};
       corona.textureSlot = 7;
       corona.scale = 1.0f;
       RenderEffectsGlows* fx = RenderEffectsGlows_Get();
       fx->Corona_Queue(&corona, 1);
       // The first corona opens batch 0 under its texture slot, 7. Read before the flush, which
       // empties the batch.
       const bool queued = Corona_Module()->batches[0].textureKey == 7 && Corona_Module()->batches[0].count == 1;
       RenderMutex_Lock();  // drawn as inside a frame
       // Draws the batch and sets its count back to 0; the return checks that count, so a flush
       // that left its entries would be noticed.
       fx->Corona_FlushBatch(0);
       RenderMutex_Unlock();
       // Lets a run without a device pass, like the shadow row. With a device the last of the
       // meshes is sampled along with the buffers.
       const bool made = !device || (Corona_Module()->indices && Corona_Module()->softShader &&
                                     LightShaft_Module()->meshes[3] && LightShaft_Module()->glowBuffer);
       return queued && Corona_Module()->batches[0].count == 0 && made && PlaceFilled("LightShafts_Init") &&
              !Engine_AddStep(kEnginePhaseShutdown, 0, "LightShafts_Release", [] {});
     }},
    // ---- the run summary: the program hands it the game's figures
    {"program", "the run summary reads the combat counters, the Characters and the physics steps",
     [] {
       // One shot and one kill but no hit, so the three counters can be told apart: figures
       // swapped on their way into the summary would give 1, 1, 0 or 0, 1, 1.
       CombatCounters_CountShot();
       CombatCounters_CountKill();
       // Calls the function the program installed, ProgramGameFigures, which reads the counters
       // and walks the character registry. The counters have to be raised before this.
       RunSummary_TakeGameFigures();
       // A copy, because the summary is reset two lines further down and the checks come after
       // that.
       const RunGameFigures f = RunSummary_GameFigures();
       CombatCounters_Reset();
       RunSummary_Reset();
       // The sum of living and dead is 0 because the rows before this one delete the characters
       // they make. The steps are compared with the world's own count, as start-up may have run
       // some already.
       return f.shots == 1 && f.hits == 0 && f.kills == 1 && f.charactersAlive + f.charactersDead == 0 &&
              f.physicsSteps == Physics_World()->stepsTaken;
     }},
};

// Starts the program once for the suite and shuts it down after the last test. The tests use the
// started engine as it stands, so in a run of several tests in one process each sees what the
// earlier ones left.
class ProgramStartup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made before start-up, which may look for files, and deleted last in TearDownTestSuite, after
    // everything that could still use the folders has been shut down.
    roots_ = new TestRoots();
    // Hooked up before the installation, so that no place is missed; PlaceFilled knows only what
    // was reported while this was set.
    Engine_SetStepTrace(&RecordPlace);
    Program_Install();
    // The installation has to be complete by now, since this call runs the phases that the
    // libraries have put their steps into.
    ASSERT_TRUE(App_InitPlatform());
    // Recording ends with start-up, so steps run later, such as those of a level unload, do not
    // add names to the list.
    Engine_SetStepTrace(nullptr);
  }
  // Takes things down from the top: the entities, then the game, then the engine below them, then
  // the windows. Changing the order would let an upper part shut down on services that are gone.
  static void TearDownTestSuite() {
    EntityManager_Shutdown();
    Game_Shutdown();
    Engine_Shutdown();
    Window_DestroyAll();
    delete roots_;
    roots_ = nullptr;
  }
  static TestRoots* roots_;
};
TestRoots* ProgramStartup::roots_ = nullptr;

// EXPECT and not ASSERT, so one failing row does not hide the others; each failure prints its
// library and what was missing. New libraries add rows to the table and leave this loop as it is.
TEST_F(ProgramStartup, EveryLibraryInstallationHasRun) {
  for (const InstalledCheck& c : kInstalled) EXPECT_TRUE(c.present()) << c.library << ": " << c.what;
}

// The game's saved-state services sit in front of the entity framework's:
// a checkpoint carries the delayed messages, and a restore resets the
// entity manager before it applies the chunks.
TEST_F(ProgramStartup, CheckpointsKeepTheEntityFrameworksPart) {
  MessageScriptEntry entry{};
  entry.type = 1;
  entry.destination = 123;
  entry.probability = 1.0f;
  // Starts from an empty queue, so the count of one after the add is this message alone.
  DelayedQueue_Clear();
  // The delay of 5 seconds keeps the message waiting: no frame is run in this test, so it is still
  // queued when the checkpoint is written.
  DelayedQueue_Add(DelayedQueue_Global(), &entry, 77, 0, 5.0f);
  ASSERT_EQ(DelayedQueue_Global()->activeCount, 1);

  MemoryStream* stream = MemoryStream_Create(64 * 1024);
  ASSERT_TRUE(SavedState_Write(stream));
  bool sawProgress = false, sawMessages = false;
  {
    // Goes back to the start of what was written. The reader lives in an inner block and is gone
    // before the same stream is given to SavedState_Restore.
    stream->BeginRead();
    MemoryStreamReader r(stream);
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
    // Walks the chunks without interpreting them. Each round has to leave the stream at the next
    // tag, so header and body are consumed even for chunks that the test does not care about.
    while (ChunkReader_ReadTag(&r)) {
      // |= keeps an earlier find. A plain assignment would lose it as soon as the next chunk has
      // another tag.
      sawProgress |= r.lastTag == ChunkTag("cpnf");
      sawMessages |= r.lastTag == ChunkTag("SMGM");
      uint32_t h[6];
      // "ENTI" chunks have a longer header, 24 bytes against 16. The array of six words is sized
      // for the longer one; reading 16 bytes of it would leave the stream 8 bytes short, inside
      // the header.
      ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, r.lastTag == ChunkTag("ENTI") ? 24 : 16));
      ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
    }
  }
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(sawMessages);

  // Empties the queue and then changes two more things, so that the restore has something to undo.
  // Without this the checks at the end would pass on state that was merely left alone.
  DelayedQueue_Clear();
  EntityLevel_SetRuntimeStarted(true);
  // Moves the next id 500 past the first dynamic one; the reset inside the restore has to bring it
  // back to exactly the first.
  EntityGuid_SetNextDynamic(kEntityGuidFirstDynamic + 500);
  SavedState_Restore(stream);
  // This and the next check show the reset of the entity manager. The message count below shows
  // that the chunks were applied after it, since a reset coming later would have dropped the
  // message again.
  EXPECT_FALSE(EntityLevel_RuntimeStarted());
  EXPECT_EQ(EntityGuid_NextDynamic(), kEntityGuidFirstDynamic);
  EXPECT_EQ(DelayedQueue_Global()->activeCount, 1);
  MemoryStream_Destroy(stream);
}

// A checkpoint carries the local controller's input state in "inpt", and a
// restore hands it back to the controller through the game's services.
TEST_F(ProgramStartup, TheInputStateTravelsThroughACheckpoint) {
  // Made by hand and registered as the local controller, because the checkpoint writes the input
  // state of whichever controller is registered.
  PlayerController* pc = PlayerController_New(9310);
  GamePlayer_SetLocalController(pc, 9310);
  // Two fields of different kinds, one entry of an array and one id, stand for the whole input
  // state.
  pc->actionBlocked[33] = 1;
  pc->lookAtTarget = 1234;
  MemoryStream* stream = MemoryStream_Create(64 * 1024);
  ASSERT_TRUE(SavedState_Write(stream));
  // Overwritten after the write, so the values checked below can only have come from the stream.
  pc->actionBlocked[33] = 0;
  pc->lookAtTarget = 999;
  SavedState_Restore(stream);
  EXPECT_EQ(pc->actionBlocked[33], 1);
  EXPECT_EQ(pc->lookAtTarget, 1234u);
  MemoryStream_Destroy(stream);
  // Unregistered before it is deleted, so that the game is not left with a pointer to a freed
  // controller. 999 goes with the null controller here as the id of no player.
  GamePlayer_SetLocalController(nullptr, 999);
  PlayerController_Delete(pc);
}

// The game answers the hooks it fills: the cutscene's time scale reaches the
// game's time-scale step, the model-part variant takes every entity but the
// local player.
TEST_F(ProgramStartup, TheHookAnswersAreTheGames) {
  const GameHookAnswers& h = Game_HookAnswers();
  ASSERT_NE(h.cutsceneTimeScale, nullptr);
  // The hook hands back the value it was given and stores it in the game flow, where the game's
  // time-scale step finds it; the next line reads the stored side.
  EXPECT_EQ(h.cutsceneTimeScale(0.25f), 0.25f);
  EXPECT_EQ(GameFlow_Vars().cutsceneTimeScale, 0.25f);
  h.cutsceneTimeScale(-3.0f);
  // A negative scale does not reach the game as it is: -3 is stored as -1, so there is a single
  // value for no cutscene scale.
  EXPECT_EQ(GameFlow_Vars().cutsceneTimeScale, -1.0f);
  ASSERT_NE(h.modelPartVariant, nullptr);
  // With no local player set, 999 is the id that counts as the player's and is refused; an
  // ordinary id such as 5 is accepted on the next line.
  EXPECT_FALSE(h.modelPartVariant(999));
  EXPECT_TRUE(h.modelPartVariant(5));
}

// An animation read from an "HANM" chunk through the dispatcher is indexed
// by its tag set, where the animation tag queries look for clips.
TEST_F(ProgramStartup, AnAnimationReadFromItsChunkIsFoundByItsTags) {
  ChunkBuilder b;
  b.FileHeader();
  // The tag table has to come before the animation in the file, as the chunks are dispatched in
  // order and the animation's tag belongs to this table.
  TagWriter_Meta(b, {{"stance"}, {"crouch", "stance", 3}});
  AnimationDesc d;
  d.name = "crouch_idle";
  d.flags = 0x2000;
  d.tracks = {{2, false}};
  // The animation stores the hash of the tag's name, and the lookup at the end hashes the same
  // word. The two have to agree for the clip to be found.
  d.tags = {NameHash_Compute("crouch")};
  ModelWriter_Hanm(b, d);
  b.EndMarker();
  // The stream reads the builder's own buffer, so the builder must not be added to from here on
  // and has to live as long as the stream.
  MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  const Animation* a = Animations_FindByName("crouch_idle");
  ASSERT_NE(a, nullptr);
  IntArray tags;
  ASSERT_TRUE(Array_ReserveInt(tags, 1));
  Array_Append(tags, int32_t(NameHash_Compute("crouch")));
  // The index is keyed by a hash over the whole set of tags. The array built above holds the
  // single tag crouch, which is the same set the animation was written with.
  const TagSetMemberArray* set = TagSetIndex_Find(TagSetIndex_Animations(), TagSet_Hash(tags));
  ASSERT_NE(set, nullptr);
  // An ASSERT, because the next line reads the first item. Exactly one also means that reading the
  // chunk did not enter the clip twice.
  ASSERT_EQ(set->count, 1u);
  // The clip found by name and the one found by tags have to be the same, compared by id.
  EXPECT_EQ(set->items[0].id, a->id);
}

// The level unload of the engine frees the face data.
TEST_F(ProgramStartup, TheLevelUnloadReleasesTheFaceData) {
  ChunkBuilder b;
  b.FileHeader();
  FaceRigDesc rig;
  rig.channels = {FaceChannelDesc{}};
  FaceWriter_Rig(b, 7, rig);
  b.EndMarker();
  MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  // Proves that the rig was loaded at all. Without it the null after the unload would pass for
  // data that was never there.
  ASSERT_NE(FaceRig_Find(7), nullptr);
  // The engine's own unload is called and not the face library's release, so the test covers the
  // step that connects the two.
  Engine_UnloadLevel();
  EXPECT_EQ(FaceRig_Find(7), nullptr);
}

// orvex_game_weapons: the level unload of the engine empties the projectile
// definitions.
TEST_F(ProgramStartup, TheLevelUnloadEmptiesTheProjectileDefinitions) {
  // Asking the cache for a definition makes one, so no projectile file is needed to have something
  // that the unload can remove.
  ASSERT_NE(ProjectileDefCache_Get(0x5151u, kProjectileBlueprintKey, 0x5151u), nullptr);
  // Guards the check at the end, which would also hold for a cache that had been empty from the
  // start.
  ASSERT_NE(ProjectileDefCache_Count(), 0u);
  Engine_UnloadLevel();
  EXPECT_EQ(ProjectileDefCache_Count(), 0u);
}

// orvex_render_scene: the level unload of the engine releases the
// environment items with their visibility and tree, after the job.
TEST_F(ProgramStartup, TheLevelUnloadReleasesTheEnvironmentItems) {
  EnvironmentWriter e;
  e.vertexCounts = {4};
  e.indices = {{0, 1, 2, 2, 1, 3}};
  // One range gives one item, enough for a visibility result and a tree to exist before the
  // unload.
  e.ranges = {{0, 0, 6, 0, 0, 0}};
  const std::vector<uint8_t> body = EnvironmentWriter_Body(e);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  ASSERT_TRUE(RenderService_Get()->ReadRenderData(11, 8, 1, "Environment", &s, uint32_t(body.size())));
  // Starts the visibility job for a frame and does not wait for it, so the unload may meet it
  // while it is still running. It then has to finish or wait for the job before it frees the items
  // the job reads.
  EnvGeometry_StartVisibilityOnFrame(12345);
  Engine_UnloadLevel();
  // Checked before the items: no job may be left over once the unload returns, since it would work
  // on released memory.
  EXPECT_FALSE(EnvGeometry_VisibilityPending());
  EXPECT_EQ(EnvGeometry_ItemCount(), 0u);
  // The visible list belongs to the released items, so null is the right answer here and an empty
  // but allocated list is not.
  EXPECT_EQ(EnvGeometry_Visible(), nullptr);
}

}  // namespace
