// The characters' start-up installation: their rows of the game's class
// table, the actor set and queries the physics code asks, the actor view
// animation reads, and the trace switch.
#include "game/characters/game_characters.h"

#include <vector>

#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/character/character_net.h"
#include "game/characters/actor/actor_view_answers.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_test_hooks.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "physics/characters/character_services.h"
#include "physics/queries/ray_cast.h"

namespace {
bool g_traceCharacters = false;

}  // namespace

void GameCharacters_RegisterClasses() {
  // A level's soldiers and its player Character (the one a match's first
  // player takes) are the host's: a network client shows each as the body
  // the host's Character announces (messages 152 and 153), as it shows the
  // Characters the host spawns for the other players.
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kCharacterClassId, kCharacterClassName, &Character_Create, &CharacterNet_DescribeClass, true});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kPlayerCharacterClassId, kPlayerCharacterClassName, &Character_Create, &CharacterNet_DescribeClass, true});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kActorClassId, kCharacterClassName, &Actor_Create, &Actor_Create, nullptr});
}

namespace {

const Actor* AsActor(const RuntimeObject* object) {
  return object ? static_cast<const Actor*>(static_cast<const GameObject*>(object)) : nullptr;
}

// What the physics code asks of a body of the actor set.
class CharactersActorQueries final : public ActorQueries {
 public:
  Vec3 Position(const RuntimeObject* actor) override {
    return actor ? const_cast<Actor*>(AsActor(actor))->GetPosition() : Vec3{0, 0, 0};
  }
  uint16_t RayExcludeWord(const RuntimeObject* actor) override { return actor ? AsActor(actor)->collisionGroup : 0; }
  bool HasStateFlag10(const RuntimeObject* actor) override {
    return actor && (AsActor(actor)->flags & kActorFlagAIBody) != 0;
  }
  bool HasStateFlag40(const RuntimeObject* actor) override {
    return actor && (AsActor(actor)->flags & kActorFlagAirborne) != 0;
  }
};
CharactersActorQueries g_actorQueries;

// What animation reads of a body.
class CharactersActorView final : public CharactersActorAnswers {
 public:
  Actor* ActorSet_FindByGuid(uint32_t guid) override { return ActorRegistry_Find(guid); }
  float Actor_Health(Actor* a) override { return a ? a->GetHealth() : 0.0f; }
  uint32_t Actor_Guid(Actor* a) override { return a ? a->guid : 0; }
  uint32_t Actor_EntityId(Actor* a) override { return a ? a->guid : 0; }
  bool Actor_IsPlayerControlled(Actor* a) override { return a && ::Actor_IsPlayerControlled(a); }
  bool Actor_IsAIBody(Actor* a) override { return a && ::Actor_IsAIBody(a); }
  void Moves_ReleaseVariantPickers() override { ::Moves_ReleaseVariantPickers(); }
  int32_t Actor_Stance(Actor* a) override { return a ? int32_t(a->stance) : 2; }
  uint32_t Actor_VehicleId(Actor* a) override { return a ? a->spawnVehicleId : 999; }
  bool Actor_IsFlaggedDead(Actor* a) override { return a && Actor_IsDeadReplicated(a); }
  void Actor_GetTransform(Actor* a, Vec3* position, Matrix3* orientation) override {
    if (!a) return;
    if (position) *position = a->GetPosition();
    if (orientation) *orientation = a->GetOrientation();
  }
  bool Actor_HasMoveController(Actor* a) override { return a && a->moveController; }
  bool Actor_IsActiveAndEnabled(Actor* a) override { return a && EntityCore_IsRunning(a); }
  ModelInstance* Actor_ModelInstance(Actor* a) override { return ::Actor_ModelInstance(a); }
  // What the renderer draws of the body: its render model's mesh, the model
  // the animation controller handed over at its start (none before that, or
  // when the mesh is no animated model).
  ModelInstance* Actor_RenderedModel(Actor* a) override {
    ObjectModel* mesh = a ? a->renderModel.modelInstance : nullptr;
    return mesh && mesh->ModelTypeId() == ModelInstance::kModelInstanceTypeId ? static_cast<ModelInstance*>(mesh)
                                                                                : nullptr;
  }
  bool EntitySet_DeferredRemoval() override { return ActorRegistry()->listIterations > 0; }
  // Set 0 the ActorRegistry, set 1 the CorpseSet, in bucket order. The
  // count takes the members with their GUIDs; an entry answers its body only
  // while the set still finds that body under its GUID, so a body removed
  // (or destroyed) since the count answers null.
  uint32_t ActorSet_Count(uint32_t set) override {
    if (set > 1) return 0;
    std::vector<ListedBody>& listed = listed_[set];
    listed.clear();
    EntitySet* bodies = set == 0 ? ActorRegistry() : CorpseSet();
    EntitySetBucketWalk walk(bodies, false);
    while (void* member = walk.Next()) {
      RuntimeObject* body = static_cast<RuntimeObject*>(member);
      listed.push_back(ListedBody{body, body->Core()->guid});
    }
    return uint32_t(listed.size());
  }
  Actor* ActorSet_At(uint32_t set, uint32_t index) override {
    if (set > 1 || index >= listed_[set].size()) return nullptr;
    const ListedBody& e = listed_[set][index];
    EntitySet* bodies = set == 0 ? ActorRegistry() : CorpseSet();
    RuntimeObject* found = EntitySet_FindRuntimeByGuid(bodies, e.guid);
    return found && found == e.body ? static_cast<Actor*>(found) : nullptr;
  }
  // ---- hit parts, reactions, damage copies and the ragdoll clean-up
  // (actor/actor_hit_reactions.h, actor/actor_damage.h).
  int32_t HitPart_GetGroup(int32_t hitPart) override { return ::HitPart_GetGroup(hitPart); }
  uint32_t HitReactionSet_PickRandom(Actor* a, int32_t hitPart, const Vec3& direction, bool randomNeighbour) override {
    return HitReaction_Choose(a, hitPart, direction, false, false, false, randomNeighbour);
  }
  HitReactionPick HitReactionSet_PickDirectional(Actor* a, int32_t hitPart, const Vec3& direction) override {
    HitReactionPick pick;
    HitReaction_ChooseBlend(a, hitPart, direction, &pick);
    return pick;
  }
  uint32_t HitReactionSet_PickAlongMove(Actor* a, int32_t hitPart, const Vec3& direction) override {
    return HitReaction_ChooseMoving(a, hitPart, direction);
  }
  uint32_t HitReactionSet_PickBodyReaction(Actor* a, bool fatal) override { return HitReaction_PickExtra(a, fatal); }
  DamageCopySlot* Character_DamageCopy(uint32_t characterId) override {
    Character* c = CharacterRegistry_Find(characterId);
    return c ? &c->damageCopy.slot : nullptr;
  }
  bool Actor_MayReleaseRagdoll(Actor* a, bool crowded, bool forced) override {
    return ::Actor_MayReleaseRagdoll(a, crowded, forced);
  }
  // ---- end of hit parts and reactions

 private:
  struct ListedBody {
    RuntimeObject* body;
    uint32_t guid;
  };
  std::vector<ListedBody> listed_[2];
};
CharactersActorView g_actorView;
}  // namespace

bool GameCharacters_Tracing() { return g_traceCharacters; }
void GameCharacters_SetTracing(bool on) { g_traceCharacters = on; }

void GameCharacters_InitSecond() {
  Console_RegisterVariable(u"Corvane.TraceCharacters", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceCharacters));
  GameEntity_RegisterMatchVariables();
  CharacterTestHooks_Register();
}

void GameCharacters_Install() {
  CorvaneEntityClasses_AddRows(&GameCharacters_RegisterClasses);
  EntityRegistry_SetGameRegistration(&CorvaneEntityClasses_Register);
  ActorSets_Init();
  CorvaneGameProperties_Install();
  ActorQueries_Install(&g_actorQueries);
  ActorSet_Install(ActorRegistry());
  CharactersActorAnswers_Install(&g_actorView);
  CharacterAnswers_Install();
  // After animation's second initialisation (12050).
  Engine_AddStep(kEnginePhaseInitSecond, 12060, "GameCharacters_Init", &GameCharacters_InitSecond);
}
