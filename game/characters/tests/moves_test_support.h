// Shared by the move tests: a body whose answers the test sets, a game
// object that owns a move controller and offers its messages to it, a game
// move with knobs and counters, service doubles for the local player, the
// player-info records, the actor set and the lobby, and a fixture with a
// network game, a recording router and a fixed-step clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_entities_plane_probes.h"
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
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "animation/tests/move_test_support.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/testsupport/player_seams.h"

// The public fields play two parts: some are answers a test sets before the move asks, others keep
// what the move last passed in. Several of the latter start at values such as -1 or 9, so an
// untouched field can be told from a written one.
class MovesTestBody : public MoveBody {
 public:
  float Health() override { return health; }
  bool IsAIBody() override { return aiBody; }
  // The exact opposite of IsAIBody, so a body that is neither AI nor player-controlled cannot be
  // set up with this double.
  bool IsPlayerControlled() override { return !aiBody; }
  bool IsPendingDestruction() override { return pending; }
  uint32_t FlagWord() override { return flagWord; }
  void SetAttachSlotState(uint32_t slot, int32_t state) override {
    if (slot == 0) slot0State = state;
  }
  // The slot number is dropped, so a later call for another slot overwrites the direction and cone
  // of the earlier one.
  void SetFacingSlot(uint32_t, const Vec3& d, float cone) override {
    facingDir = d;
    facingCone = cone;
  }
  CharPhysics* PhysicsWrapper() override { return physics; }
  ObjectAnimComponent* AnimComponent() override { return component; }
  bool HasAnimController() override { return controller; }
  // Counts the calls as well, so a test can tell one call from several with the same value.
  void SetAnimVariation(float v) override {
    variation = v;
    ++variations;
  }
  // The keys are written even when provider is false; the return value alone says whether they
  // count.
  bool WeaponAnimKeys(uint32_t* normal, uint32_t* alternate) override {
    *normal = tableKey;
    *alternate = alternateKey;
    return provider;
  }
  // The array parameter is really a pointer, so the size is taken from the member, five keys, and
  // the caller must pass at least that many.
  uint32_t WeaponPose(const uint32_t keys[5]) override {
    std::memcpy(poseKeysAsked, keys, sizeof poseKeysAsked);
    return pose;
  }
  uint32_t ProposedWeaponPose() override { return proposedPose; }
  // Keeps both blend times and the flag, ignores the last argument and hands back the node the
  // test chose.
  uint32_t PrepareHandover(float in, bool flag, float out, bool) override {
    handoverIn = in;
    handoverOut = out;
    handoverFlag = flag;
    return stateNode;
  }
  void TakeOverNode(uint32_t node, uint32_t p, bool layer) override {
    takenNode = node;
    takenPose = p;
    takenLayer = layer;
  }

  // By default a player-controlled body with health 100 and no physics, component, controller or
  // weapon provider; a test switches on what its move needs.
  float health = 100.0f;
  bool aiBody = false, pending = false, controller = false, provider = false;
  uint32_t flagWord = 0, tableKey = 0, alternateKey = 0;
  int32_t slot0State = -1;
  Vec3 facingDir{9, 9, 9};
  float facingCone = 0.0f;
  CharPhysics* physics = nullptr;
  ObjectAnimComponent* component = nullptr;
  float variation = -1.0f;
  int variations = 0;
  uint32_t pose = 0, proposedPose = 0, stateNode = 0;
  uint32_t poseKeysAsked[5] = {};
  float handoverIn = -1.0f, handoverOut = -1.0f;
  bool handoverFlag = false;
  uint32_t takenNode = 0, takenPose = 0;
  bool takenLayer = false;
};

class MovesTestObject : public GameObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself, with the
  // same id that GameObject gets.
  explicit MovesTestObject(EntityGuid id) : EntityCore(kMoveTestClass, id), GameObject(id) {}
  bool HandleMessage(NetMessage* m) override {
    // A message the manager takes ends here. Others are recorded by type and then offered to the
    // base, whose answer is returned, so unhandled can also list types the base accepts.
    if (moveManager && moveManager->HandleMessage(m)) return true;
    unhandled.push_back(m->type);
    return GameObject::HandleMessage(m);
  }
  // False without a manager, whatever animates says.
  bool RunsMoves() override { return animates && moveManager; }
  bool animates = true;
  std::vector<uint16_t> unhandled;
};

// A game move whose answers the test sets; it keeps the request it entered
// with as the 60-byte form and counts its calls.
class MovesTestMove : public GameMove {
 public:
  // GameMove_Construct does the setup; afterwards a start message with this id can reach the move
  // through the controller c.
  MovesTestMove(MoveController* c, uint32_t id) { GameMove_Construct(this, c, id); }
  bool CanStart(const MoveRequest*) override { return canStart; }
  bool CanBeInterruptedBy(const MoveRequest*) override { return interruptible; }
  // r is copied as a full GameMoveRequest, so it must point at the head of one; Start below sends
  // that size. A null r leaves request as it was and shows in hadRequest.
  bool Enter(const MoveRequest* r) override {
    ++enters;
    hadRequest = r != nullptr;
    if (r) std::memcpy(&request, r, sizeof request);
    return GameMove_Enter(this, r);
  }
  // The hook runs before GameMove_Update, so what it changes on the move is already in place for
  // that same update.
  EngineMove* Update() override {
    ++updates;
    if (onUpdate) onUpdate(this);
    return GameMove_Update(this);
  }
  // Counted under exits, because Stop forwards to GameMove_Exit; End has its own counter, so a
  // test can check the two apart.
  void Stop() override {
    ++exits;
    GameMove_Exit(this);
  }
  void End() override {
    ++ends;
    GameMove_End(this);
  }
  bool canStart = true, interruptible = true, hadRequest = false;
  GameMoveRequest request{};
  // A plain function pointer, so a lambda given here cannot capture; it gets the move as its
  // argument.
  void (*onUpdate)(MovesTestMove*) = nullptr;
  int enters = 0, updates = 0, exits = 0, ends = 0;
};

// One object answers for both player services, which is why SetUp installs it twice. Until a test
// sets exists there is no local player, whatever the ids say.
class MovesTestPlayers : public GamePlayerManager, public GamePlayerLocal {
 public:
  bool LocalPlayerManagerExists() override { return exists; }
  bool IsLocalPlayerEntity(uint32_t id) override { return exists && (id == entity || id == body); }
  // Unlike the test above, only the body's id matches here. On false lengthSq is not written, so
  // the caller must not rely on it.
  bool LocalPlayer_MoveInput(uint32_t bodyId, float* lengthSq) override {
    if (!exists || bodyId != body) return false;
    *lengthSq = inputSq;
    return true;
  }
  bool exists = false;
  uint32_t entity = 999, body = 999;
  // A squared length: an input of 0.5 is set as 0.25.
  float inputSq = 0.0f;
};

class MovesTestRecords : public GameEntitiesPlayerInfo {
 public:
  // Either id finds the pair, and both are returned. An unknown guid leaves the outputs untouched.
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entityId, uint32_t* bodyId) override {
    if (guid != entity && guid != body) return false;
    *entityId = entity;
    *bodyId = body;
    return true;
  }
  uint32_t entity = 999, body = 999;
};

// Declared only: the double below hands out Actor pointers and takes them back without looking
// inside.
struct Actor;
class MovesTestActors : public GameCharactersBodies, public GameCharactersBodyState {
 public:
  // The result is the address of marker_, not of an Actor. It can be tested for null and passed
  // back to this double, but reading an Actor through it would be invalid.
  Actor* ActorSet_FindByGuid(uint32_t guid) override {
    return guid == guid_ ? reinterpret_cast<Actor*>(&marker_) : nullptr;
  }
  // The argument is ignored and the flags answer for any pointer. Unlike in MovesTestBody the two
  // are independent, so both can be false.
  bool Actor_IsAIBody(Actor*) override { return aiBody; }
  bool Actor_IsPlayerControlled(Actor*) override { return playerControlled; }
  uint32_t guid_ = 999;
  bool aiBody = false, playerControlled = false;

 private:
  int marker_ = 0;
};

class MovesTestLobby : public NetService {
 public:
  bool Lobby_HasGameSession() override { return session; }
  bool session = false;
};

// The engine move fixture (network game, recording router, fixed-step
// clock) with the service doubles installed and objects that own a move
// controller.
class MovesTestBase : public MoveTestBase {
 public:
  // Installs pointers to the fixture's own members, so none may stay installed once the fixture is
  // destroyed. With their defaults the doubles report no local player and no game session.
  void SetUp() override {
    MoveTestBase::SetUp();
    GamePlayerManager_Install(&players);
    GamePlayerLocal_Install(&players);
    GameEntitiesPlayerInfo_Install(&records);
    GameCharactersBodies_Install(&actors);
    GameCharactersBodyState_Install(&actors);
    NetService_Install(&lobby);
  }
  // Clears more services than SetUp installs, so a derived test can install one of these without
  // undoing it itself. The base was set up first and goes last.
  void TearDown() override {
    NetService_Install(nullptr);
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameCharactersLevelSteps_Install(nullptr);
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    PlayerSeams_Reset();
    MoveTestBase::TearDown();
  }
  // Objects made here share the fixture's one body, so with two of them the answers and records in
  // body belong to both.
  MovesTestObject* MakeObject(EntityGuid guid) {
    auto* o = new MovesTestObject(guid);
    o->moveManager = MoveController_Create(o, nullptr, &body);
    objects_.push_back(o);
    return o;
  }
  // Valid only while moveManager is a MoveController, as MakeObject sets it; the cast does not
  // check.
  static MoveController* Ctl(GameObject* o) { return static_cast<MoveController*>(o->moveManager); }
  // A message with the whole payload as given.
  NetMessage* Message(uint16_t type, uint32_t guid, const void* payload, uint32_t length,
                      uint32_t sender = kNetMachineLocal) {
    // Received gets only the length; the payload is then copied into the fixture's buffer bytes_.
    // The buffer is shared, so one message should be handled before the next is built.
    NetMessage* m = Received(type, guid, nullptr, length, sender);
    if (payload && length) std::memcpy(bytes_.data(), payload, length);
    return m;
  }
  // Init runs before the id and flags are written, so it cannot overwrite them. The whole request
  // is sent, which is the size MovesTestMove::Enter copies.
  NetMessage* Start(uint32_t guid, uint32_t moveId, uint16_t flags = 0) {
    GameMoveRequest r{};
    GameMoveRequest_Init(&r);
    r.head.moveId = moveId;
    r.head.flags = flags;
    return Message(kMoveMsgStart, guid, &r, sizeof r);
  }
  uint32_t Count(uint16_t type) const {
    uint32_t n = 0;
    // The comparison adds 1 or 0 for each sent message.
    for (const MoveTestSent& s : delivery.sent) n += s.type == type;
    return n;
  }

  MovesTestBody body;
  MovesTestPlayers players;
  MovesTestRecords records;
  MovesTestActors actors;
  MovesTestLobby lobby;
};

// Guid of the object whose controller drives the model; start messages in the model tests are
// addressed to it.
constexpr uint32_t kModelBody = 200;
inline uint32_t Hash(const char* name) { return NameHash_Compute(name); }

// A writer-made skeleton and clip, a model under a base layer and an object
// whose controller drives that model.
class MovesModelTestBase : public MovesTestBase {
 public:
  // Order matters: the tables are emptied, then skeleton and clip are loaded, because the model is
  // built from the one and the base layer plays the other.
  void SetUp() override {
    MovesTestBase::SetUp();
    ModelTables_ClearAll();
    AddSkeleton("soldier", 3);
    AddClip("walk", 1.0f);
    model_ = ModelInstance_Construct(Hash("soldier"));
    ASSERT_NE(model_, nullptr);
    // A base layer above the moves' sort keys, so their clips join the root
    // through their weight links.
    const uint32_t walk = Hash("walk");
    ASSERT_NE(AnimSet_PlayAnim(&model_->animSet, walk, kNodeFirstFreeId, 0x40000, walk, new BlendLink(), nullptr, model_),
              nullptr);
    object_ = MakeObject(kModelBody);
    // Lends the model to the controller; the fixture still deletes model_ in TearDown.
    Ctl(object_)->model = model_;
  }
  // The move stops while model and clips still exist, the controller goes before the model it
  // points at, and the tables are cleared once the model that played from them is gone.
  void TearDown() override {
    MoveManager_StopCurrent(Ctl(object_));
    delete object_->moveManager;
    // object_ outlives its controller, so the pointer must not be left dangling.
    object_->moveManager = nullptr;
    delete model_;
    ModelTables_ClearAll();
    MovesTestBase::TearDown();
  }
  // Builds a straight chain: three bones get the parents -1, 0 and 1, with -1 for the root, and
  // each bone after the root sits 1 along y from its parent.
  static void AddSkeleton(const char* name, uint32_t bones) {
    SkinnedModelDesc d;
    d.name = name;
    for (uint32_t b = 0; b < bones; ++b) {
      d.parents.push_back(int32_t(b) - 1);
      BoneDesc bone;
      bone.position[1] = b == 0 ? 0.0f : 1.0f;
      d.locals.push_back(bone);
    }
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    // The loader returns a pointer, so the lambda turns it into the success or failure that
    // LoadBuilt reports.
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  }
  // Three still tracks; with `travel` a root track moving by it over the clip.
  static void AddClip(const char* name, float duration, std::vector<AnimMarkerDesc> markers = {},
                      const Vec3* travel = nullptr) {
    AnimationDesc d;
    d.name = name;
    d.timeValue = duration;
    d.markers = markers;
    // The root track is the extra fourth one, index 3, and flag 0x10 is set along with it.
    const uint32_t tracks = travel ? 4 : 3;
    if (travel) d.flags |= 0x10;
    for (uint32_t t = 0; t < tracks; ++t) {
      d.tracks.push_back(AnimTrackDesc{});
      AnimKeyDesc k0, k1;
      k0.rotation[3] = k1.rotation[3] = 1.0f;
      k0.time = 0.0f;
      // Key times are fractions of the clip, not seconds: a 3 s clip also has its last key at 1.
      k1.time = 1.0f;
      // Only the end key gets the travel, so the root moves between the two keys while the other
      // tracks stay still.
      if (travel && t == 3) {
        k1.position[0] = travel->x;
        k1.position[1] = travel->y;
        k1.position[2] = travel->z;
      }
      d.trackKeys.push_back({k0, k1});
    }
    ChunkBuilder b;
    ModelWriter_Hanm(b, d);
    ASSERT_TRUE(LoadBuilt(b, &AnimationChunk_Load)) << name;
  }

  ModelInstance* model_ = nullptr;
  MovesTestObject* object_ = nullptr;
};
