// Footstep and body-event effects of character animations.
#include "animation/character/anim_event_effects.h"

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_entities_contacts.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/blueprint.h"
#include "resources/materials/material_table.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"

namespace {
// These keys are looked up in the event's definition, not in the character's blueprint. An
// attribute that is absent reads as 0 or false, which turns that part of the event off.
constexpr uint32_t kEventBoneKey = 0xBF8C943A;
constexpr uint32_t kEventPhysObjectKey = 0xA3D05343;
constexpr uint32_t kEventOnlyCalmKey = 0xEF6D77D2;
constexpr uint32_t kEventShakeKey = 109399814;  // "Shake"
constexpr uint32_t kEventEffectKind = 15;
constexpr uint32_t kEventDebrisKind = 3;  // a ground probe under a character
// Compared with a squared distance, so 225 stands for a range of 15 units without a square root.
constexpr float kEventMaxDistanceSq = 225.0f;

// Both tables are indexed by the footstep intensity 0..4; CharAnim_EventKey clamps the index
// before it uses them.
const uint32_t kEventStepA[5] = {0xBEC2FEC1, 0x036DF3BD, 0x3FF8B48C, 0xBFFFB368, 0x1EA0801D};
const uint32_t kEventStepB[5] = {0xDB283DAA, 0x73B091F4, 0x61EB7483, 0x87499891, 0x8EE31E54};

// Carries the hash of "pfx" on over ".01" to form the attribute key of the particle effect.
uint32_t EventEffectKeyOfPfx() { return NameHash_Continue(NameHash_Compute("pfx"), ".01"); }

struct AnimEventEffectsState {
  bool trace = false;  // "Anim.TraceEvents"
};
AnimEventEffectsState g_animEventEffects;
}  // namespace

void CharAnim_RegisterEventTrace() {
  // The lookup first makes repeated calls harmless. The console keeps working on the address of
  // the trace flag, so the state has to live at file scope.
  if (!Console_FindVariable(u"Anim.TraceEvents"))
    Console_RegisterVariable(u"Anim.TraceEvents", kConsoleVarBool, ConsoleVarDesc_Bool(&g_animEventEffects.trace));
}

// The order of the tests decides: stance 1 gives 0 even in cover, then stance 0 or any cover code
// gives 1, and only after that does speed count. Speed level 3 gives 4, level 2 gives 3, and other
// levels give 2, which is also the answer for a GUID with no actor.
int32_t CharAnim_StepIntensity(uint32_t guid) {
  Actor* a = GameCharactersBodies_Get()->ActorSet_FindByGuid(guid);
  if (!a) return 2;
  const int32_t stance = GameCharactersBodyState_Get()->Actor_Stance(a);
  if (stance == 1) return 0;
  if (stance == 0 || GameCharactersBodyMoves_Get()->Actor_CoverCode(a) != 0) return 1;
  const int32_t speed = GameCharactersBodyState_Get()->Actor_GetSpeedLevel(a);
  return speed == 3 ? 4 : (speed == 2 ? 3 : 2);
}

// Intensity matters for bits 0 and 1 only and is clamped, so bit 0 with intensity 7 uses the last
// entry of kEventStepA. A bit without a key gives 0, which CharAnim_FireEvents skips.
uint32_t CharAnim_EventKey(uint32_t bit, int32_t intensity) {
  if (intensity < 0) intensity = 0;
  if (intensity > 4) intensity = 4;
  switch (bit) {
    case 0: return kEventStepA[intensity];
    case 1: return kEventStepB[intensity];
    case 2: return 0x18E7614C;
    case 3: return 0x3E3C42F5;
    case 4: return 0x7FEFF434;
    case 5: return 0x802A3883;
    case 16: return 0xC4851A1C;
    case 17: return 0xFE12F13F;
    case 19: return 0x9312B61F;
    case 24: return 0x85C70D45;
    case 25: return 0x35FF7F17;
    case 28: return 0xA3441B6F;
    default: return 0;
  }
}

void CharAnim_FireEvents(Actor* actor, uint32_t mask) {
  if (!mask) return;
  // Read once, so all bits of one mask share the same intensity.
  const int32_t intensity = CharAnim_StepIntensity(GameCharactersBodies_Get()->Actor_Guid(actor));
  for (uint32_t bit = 0; bit < 32; ++bit) {
    // Bits fire from low to high: mask 0x5 fires bit 0, then bit 2.
    if (!(mask & (1u << bit))) continue;
    const uint32_t key = CharAnim_EventKey(bit, intensity);
    if (key) CharAnim_FireEvent(key, actor);
  }
}

void CharAnim_FireEvent(uint32_t key, Actor* actor) {
  // Resolved in two steps: the character's blueprint maps the event key to an entry, and the event
  // table maps that entry to its definition. A missing blueprint, entry, definition or model ends
  // the event silently.
  const AttribSet* bp = Blueprint_FindProperty(GameCharactersAnimSets_Get()->Actor_BlueprintKey(actor),
                                               GameCharactersAnimSets_Get()->Actor_NameKey(actor));
  const uint32_t entry = bp ? AttribSet_GetHash(bp, key, 0) : 0;
  if (!entry) return;
  const AttribSet* def = Blueprint_FindProperty(kAnimEventTable, entry);
  ModelInstance* model = GameCharactersBodies_Get()->Actor_RenderedModel(actor);
  if (!def || !model) return;
  const uint32_t bone = AttribSet_GetHash(def, kEventBoneKey, 0);
  const uint32_t effect = AttribSet_GetHash(def, EventEffectKeyOfPfx(), 0);
  const uint32_t debris = AttribSet_GetHash(def, kEventPhysObjectKey, 0);
  const bool onlyCalm = AttribSet_GetBool(def, kEventOnlyCalmKey, false);
  const uint32_t shake = AttribSet_GetHash(def, kEventShakeKey, 0);
  if (onlyCalm) {
    Actor* self = GameCharactersBodies_Get()->ActorSet_FindByGuid(GameCharactersBodies_Get()->Actor_Guid(actor));
    // Such an event is dropped when flag bit 6 is set, and also when the actor can't be found
    // again by its own GUID.
    if (!self || (GameCharactersBodyState_Get()->Actor_FlagBits(self) & (1u << 6))) return;
  }
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(actor, &position, &orientation);
  // Kept before the bone lookup writes over position; the trace prints both places.
  const Vec3 body = position;
  // Without a bone key the event plays at the body's own transform.
  if (bone) ModelInstance_FindBoneByHash(model, bone, &position, &orientation, true, -1);
  CameraService* cam = CameraService_Get();
  Vec3 eye{0, 0, 0};
  Matrix3 eyeRot = Matrix3_Identity();
  const bool haveCamera = cam->CurrentCameraTransform(&eye, &eyeRot);
  // Measured from the camera to the event's position, not to the body. Without a current camera
  // neither the particle effect nor the debris is made.
  if (haveCamera && Vec3_DistanceSq(eye, position) <= kEventMaxDistanceSq) {
    RenderEffectsParticles* fx = RenderEffectsParticles_Get();
    if (effect && fx->CanStartEffect()) {
      fx->Spawn(position, orientation, effect, kEventEffectKind, GameCharactersBodies_Get()->Actor_Guid(actor));
      if (g_animEventEffects.trace)
        Console_PrintfNarrow("Anim.TraceEvents: body %u event %08x effect %08x at (%.2f %.2f %.2f), body at (%.2f %.2f %.2f)",
                             GameCharactersBodies_Get()->Actor_Guid(actor), key, effect, double(position.x),
                             double(position.y), double(position.z), double(body.x), double(body.y), double(body.z));
    }
    // Does not depend on the particle effect: debris can still spawn when CanStartEffect refuses.
    if (debris) {
      RayQuery q{};
      // The ray starts 0.1 before the point along +Y and is 1.0 long, so it covers y - 0.1 to y +
      // 0.9 and still finds a surface level with the bone.
      q.origin = Vec3{position.x, position.y - 0.1f, position.z};
      q.direction = Vec3{0, 1, 0};
      q.maxDistance = 1.0f;
      q.ignoreGuid = model->ownerGuid;
      q.flags = 8;
      q.includeMask = -1;
      RayHit hit;
      RayHit_Reset(&hit, q);
      const bool world = WorldCollision_RayCast(q, &hit);
      // Both casts run before the results are combined. Joining the calls directly with || would
      // skip the instances whenever the world was hit.
      const bool scenery = Instances_RayCast(q, &hit);
      if (world || scenery) {
        // Stops at three quarters of the way to the surface: with origin y 1.9 and a hit distance
        // of 0.4 the debris spawns at y 2.2, short of the surface at 2.3.
        const Vec3 at{q.origin.x, q.origin.y + 0.75f * hit.distance, q.origin.z};
        // The material's own physics-object class, else the game's default.
        GameEntitiesContacts* entities = GameEntitiesContacts_Get();
        const MaterialRecord* material = Material_Find(hit.materialId, true);
        // An unknown material and a material whose class is 0 both fall through to the default.
        uint32_t materialClass = material ? entities->Material_PhysObjectValue(material->id) : 0;
        if (materialClass == 0) materialClass = entities->DefaultPhysObjectValue();
        const Vec3 direction = Matrix3_Column(orientation, 2);
        // The hit's own material id is passed on, even if no record was found for it.
        entities->TimedPhysObject_SpawnAt(at, direction, direction, debris, materialClass, hit.materialId,
                                          GameCharactersBodies_Get()->Actor_EntityId(actor), hit.ownerGuid,
                                          kEventDebrisKind, -1,
                                          GameCharactersBodyPhysics_Get()->Actor_SpawnAnswer(actor, at) != 0.0f);
      }
    }
  }
  // Outside the distance and camera tests, so a shake is requested at any range, with the event's
  // position.
  if (shake) cam->CameraShake_StartAt(shake, position);
}
