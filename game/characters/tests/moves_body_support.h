// Shared by the tests of the stance, transition, fall, climb and cover
// moves: a writer-made Actor whose move controller drives the writer-made
// model, with a body view that names the animation table, a table
// blueprint that maps keys to clips, and helpers that start a move with a
// request and run frames.
#pragma once
#include <vector>

#include "game/characters/actor/actor.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/tests/moves_test_support.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"

constexpr uint32_t kBodyTable = 0x7AB1E001;

// The Actor's view with the weapon animation provider's table.
class TableActorBody : public ActorMoveBody {
 public:
  explicit TableActorBody(Actor* a) : ActorMoveBody(a) {}
  bool WeaponAnimKeys(uint32_t* normal, uint32_t* alternate) override {
    *normal = *alternate = kBodyTable;
    return true;
  }
};

class MovesBodyTestBase : public MovesModelTestBase {
 protected:
  void SetUp() override {
    MovesModelTestBase::SetUp();
    ActorSets_Init();
    actor_ = new Actor(kGuid);
    actorBody_ = new TableActorBody(actor_);
    ctl_ = MoveController_Create(actor_, actor_, actorBody_);
    ctl_->ownsBody = true;
    ctl_->model = model_;
    actor_->moveController = ctl_;
    actor_->moveManager = ctl_;
  }
  void TearDown() override {
    MoveManager_StopCurrent(ctl_);
    delete actor_;
    Blueprints_ReleaseAll();
    MovesModelTestBase::TearDown();
  }
  // The table maps each key to the clip of that name (a clip of `length`
  // seconds is written for each).
  struct Entry {
    uint32_t key;
    const char* clip;
  };
  void AddTable(const std::vector<Entry>& entries, float length = 1.0f, std::vector<AnimMarkerDesc> markers = {}) {
    BlueprintWriterBlueprint bp;
    bp.key = kMoveAnimTableClass;
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = kBodyTable;
    for (const Entry& e : entries) {
      p.set.entries.push_back(AttribWriterEntry::Make(e.key, AttribWriterValue::Hash(Hash(e.clip))));
      AddClip(e.clip, length, markers);
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  static GameMoveRequest Request(uint32_t moveId) {
    GameMoveRequest r{};
    GameMoveRequest_Init(&r);
    r.head.moveId = moveId;
    return r;
  }
  // Delivers the start; true when the move became current.
  bool StartMove(const GameMoveRequest& r) {
    ctl_->HandleMessage(Message(kMoveMsgStart, kGuid, &r, sizeof r));
    return ctl_->current && ctl_->current->moveId == r.head.moveId;
  }
  void Frame() {
    NextFrame();
    ModelInstance_Update(model_, GameClock_Step());
    ctl_->Update();
  }
  GameMove* Find(uint32_t id) { return static_cast<GameMove*>(MoveManager_FindMove(ctl_, id)); }
  uint32_t PlayedClip(const GameMove* m) const { return m->moveAnim ? m->moveAnim->animId : 0; }

  static constexpr uint32_t kGuid = 300;
  Actor* actor_ = nullptr;
  TableActorBody* actorBody_ = nullptr;
  MoveController* ctl_ = nullptr;
};
