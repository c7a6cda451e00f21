// The fixture of the context-movement tests: the characters' fixture with
// a level collision made by the context collision builder, blueprints of
// the context-move class (the tests' obstacle boxes), the default tuning,
// the player's body at the origin facing +z with its record, and a router
// that records every message routed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/moves/game_move_request.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/player/context/context_move.h"
#include "network/base/net_message.h"
#include "physics/world/world_collision.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/context_collision_writer.h"

// Every routed message: its type, flags and payload.
struct RoutedMessage {
  uint16_t type;
  uint32_t flags;
  uint32_t destination;
  std::vector<uint8_t> payload;
  GameMoveRequest Request() const {
    GameMoveRequest r{};
    if (payload.size() >= sizeof r) std::memcpy(&r, payload.data(), sizeof r);
    return r;
  }
};
class RecordingRouter : public NetDeliveryHooks {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    routed.push_back({m->type, m->flags, m->destination, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  std::vector<RoutedMessage> routed;
};

// A named box of the context-move class.
struct ContextTestBox {
  uint32_t key;
  ContextBox box;
};
// The boxes the tests sweep: the sample data's obstacle boxes.
inline std::vector<ContextTestBox> ContextTest_DefaultBoxes() {
  std::vector<ContextTestBox> boxes;
  for (const ContextCollisionBox& b : ContextCollision_ObstacleBoxes())
    boxes.push_back({b.key, {b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ}});
  return boxes;
}

class ContextTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    ContextMoveTuning_Reset();
    NetDeliveryHooks_Install(&router_);
    player_ = Keep(new Actor(kPlayerGuid));
    player_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
    player_->health = 100.0f;
    state_ = ContextMoveState_Create(player_);
    player_->contextMove = state_;
    ContextMoveState_Refresh(state_);
  }
  void TearDown() override {
    player_->contextMove = nullptr;
    ContextMoveState_Destroy(state_);
    Blueprints_ReleaseAll();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ContextMoveTuning_Reset();
    CharactersTest::TearDown();
  }
  static void LoadLevel(PhenWriterLevel level, bool floor = true) {
    if (floor) ContextCollision_AddFloor(&level, 20.0f);
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  // One blueprint of the class with its properties' sets.
  static void LoadBlueprint(uint32_t classKey, const std::vector<AttribWriterSet>& sets) {
    BlueprintWriterBlueprint bp;
    bp.key = classKey;
    for (const AttribWriterSet& set : sets) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = set.key;
      p.set = set;
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    const std::vector<uint8_t>& bytes = b.Bytes();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadTag(&s));
    ChunkHeader h{};
    h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
    ASSERT_TRUE(ChunkReader_ReadHeader(&s, h.words, h.headerSize));
    ASSERT_TRUE(Blueprint_HandleChunk(h, &s));
  }
  static AttribWriterSet BoxSet(uint32_t key, const ContextBox& b) {
    return ContextCollision_BoxSet({key, b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ});
  }
  // The context-move class with the boxes and any further sets.
  static void LoadContextClass(const std::vector<ContextTestBox>& boxes, std::vector<AttribWriterSet> extra = {}) {
    for (const ContextTestBox& b : boxes) extra.push_back(BoxSet(b.key, b.box));
    LoadBlueprint(kContextMovesClass, extra);
  }
  // Probes along +z from the body's ground point.
  void ProbeForward() {
    ContextMoveState_Refresh(state_);
    ContextMove_SetProbeDirection(state_, Vec3{0, 0, 1});
    state_->probeFlags = kProbeIgnoreA;
    state_->activeAction = 0;
  }
  // An obstacle across the way from depth z0 to z1 and `height` high.
  static PhenWriterLevel Obstacle(float z0, float z1, float height, float halfWidth = 1.0f) {
    PhenWriterLevel level;
    ContextCollision_AddBox(&level, {-halfWidth, -height, z0}, {halfWidth, 0.0f, z1});
    return level;
  }

  static constexpr EntityGuid kPlayerGuid = 9400;
  RecordingRouter router_;
  Actor* player_ = nullptr;
  ContextMoveState* state_ = nullptr;
};
