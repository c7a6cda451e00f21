// Teleports and the networked teleport fade: moves to a destination entity
// (with and without the game's hook), the overlay's alpha through the fade
// out, the teleport frame and the fade in, which slots move and how, and the
// messages that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "entity/engine_classes/nodes/start_point.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/effects/particles/teleport_fade.h"
#include "render/effects/render_effects.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

namespace teleport_fade_test {

// One recorded transform call. For an entity, snap holds the send argument it was called with; a
// placed object has no such argument and records false, so the flag also tells the two routes
// apart.
struct Move {
  Vec3 position;
  Matrix3 rotation;
  bool snap;
};

// The entity side (moved through the snapping set-transform) and the
// placed object of the same GUID (moved by its placement).
class RecordedEntity final : public PhysicalObject {
 public:
  explicit RecordedEntity(EntityGuid id) : PhysicalObject(kPhysicalObjectClassId, id) {}
  void SetTransform(const Vec3& p, const Matrix3& r, bool send) override { moves.push_back({p, r, send}); }
  std::vector<Move> moves;
};
class RecordedObject final : public GameObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself, with the
  // same id that GameObject gets.
  explicit RecordedObject(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
  void SetTransform(const Vec3& p, const Matrix3& r) override { moves.push_back({p, r, false}); }
  std::vector<Move> moves;
};

using Payload = TeleportFadePayload;

// The hook is a plain function pointer with no context argument, so its record and its answer live
// in globals that SetUp clears before each test.
std::vector<Vec3> g_hooked;
bool g_hookTakes = false;
bool Hook(uint32_t, const Vec3& p, const Quat&) {
  g_hooked.push_back(p);
  return g_hookTakes;
}

// Every test starts with an idle fade, no hook and a clock fixed at 1/8 s a frame. That step is
// exact in binary, so a fade of 0.5 s takes exactly four steps and the alphas can be compared as
// integers.
class TeleportFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TeleportFade_Reset();
    TeleportHook_Install(nullptr);
    g_hooked.clear();
    g_hookTakes = false;
    Time_Init();
    ASSERT_TRUE(Time_SetFixedStep(0.125f));
    Time_EndFrame();
    RenderDevice_Get()->renderWidth = 320;
    RenderDevice_Get()->renderHeight = 200;
    QuadRenderer_ResetBatch();
  }
  void TearDown() override {
    // Also ends a network game that a failed assertion left running, so that it can't leak into
    // the next test.
    if (NetGame_Get()) NetGame_End();
    TeleportHook_Install(nullptr);
    TeleportFade_Reset();
    RenderEffectsAnswers_Install(nullptr);
    Time_SetFixedStep(0.0f);
    Time_Init();
    QuadRenderer_ResetBatch();
    *RenderDevice_Get() = RenderDevice();
  }
  // A jump of slot 0 to (x, 2, 3), facing a quarter turn about y.
  static Payload Jump(float x, float fadeTime, uint32_t colour) {
    Payload p;
    // Bit i of the flags selects slot i, so 1 moves slot 0 alone.
    p.flags = 1;
    p.positions[0][0] = x;
    p.positions[0][1] = 2.0f;
    p.positions[0][2] = 3.0f;
    // The quaternion is stored x, y, z, w: sin 45° in y and cos 45° in w make a 90° turn about y.
    p.orientations[0][1] = std::sqrt(0.5f);
    p.orientations[0][3] = std::sqrt(0.5f);
    p.fadeTime = fadeTime;
    p.colour = colour;
    return p;
  }
  // One frame: the update, then the overlay; the quads it drew.
  static uint32_t Frame() {
    Time_EndFrame();
    TeleportFade_Update();
    // Emptied between the update and the draw, so the count covers this frame's overlay alone; a
    // quad takes six entries in the batch.
    QuadRenderer_ResetBatch();
    TeleportFade_Draw();
    return QuadRenderer_Get()->batchCount / 6;
  }
  // The overlay keeps its alpha in the top byte, above 24 bits of colour.
  static int32_t Alpha() { return int32_t(TeleportFade_Get()->overlay >> 24); }
};

TEST_F(TeleportFadeTest, ToEntityMovesToTheDestinationUnlessTheHookDoes) {
  TeleportDestination destination(8310);
  destination.position = Vec3{2.0f, 0.0f, -1.5f};
  // Already of unit length (0.36 + 0.64 = 1). The expected matrix comes from the same conversion,
  // which lets the rotation be compared bit for bit.
  destination.rotation = Quat{0.6f, 0.0f, 0.0f, 0.8f};
  RecordedEntity entity(700);
  Matrix3 expected;
  Quat_ToMatrix3(destination.rotation, &expected);

  // Through the effect service, as the teleporter's message 83 asks.
  RenderEffects_Install();
  EXPECT_TRUE(RenderEffectsTeleports_Get()->PlayerTeleport_MoveObject(700, 8310));
  ASSERT_EQ(entity.moves.size(), 1u);
  EXPECT_EQ(entity.moves[0].position.z, -1.5f);
  EXPECT_TRUE(entity.moves[0].snap);
  EXPECT_EQ(std::memcmp(&entity.moves[0].rotation, &expected, sizeof expected), 0);

  EXPECT_FALSE(Teleport_ToEntity(700, 8399)) << "no destination";
  EXPECT_FALSE(Teleport_ToEntity(701, 8310)) << "no entity";
  EXPECT_EQ(entity.moves.size(), 1u);

  TeleportHook_Install(&Hook);
  // A hook that returns true has done the move: the call still succeeds, but the entity's own
  // transform is not touched. When it returns false, the ordinary move follows.
  g_hookTakes = true;
  EXPECT_TRUE(Teleport_ToEntity(700, 8310));
  EXPECT_EQ(entity.moves.size(), 1u) << "the hook moved it";
  g_hookTakes = false;
  EXPECT_TRUE(Teleport_ToEntity(700, 8310));
  EXPECT_EQ(entity.moves.size(), 2u);
  // The hook was asked both times, whatever it answered, and was given the destination's position.
  ASSERT_EQ(g_hooked.size(), 2u);
  EXPECT_EQ(g_hooked[0].x, 2.0f);
}

TEST_F(TeleportFadeTest, FadeOutTeleportAndFadeInFollowTheFadeTime) {
  RecordedObject player(700);
  TeleportFade_SetSlotEntity(0, 700);
  const Payload p = Jump(5.0f, 0.5f, 0x336699u);
  ASSERT_TRUE(TeleportFade_OnMessage(&p, sizeof p));
  // Alpha per frame of 1/8 s; the move happens on the teleport frame only.
  const int32_t alphas[] = {0, 63, 127, 191, 255, 255, 255, 191, 127, 63, 0, 0};
  // Each step adds 0.125 / 0.5 of 255, cut to a whole number: 63.75 gives 63, 127.5 gives 127,
  // 191.25 gives 191. Full alpha lasts three frames: the end of the fade out, the teleport frame
  // and the start of the fade in.
  const int32_t phases[] = {1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 0};
  for (size_t i = 0; i < std::size(alphas); ++i) {
    const uint32_t quads = Frame();
    EXPECT_EQ(TeleportFade_Get()->phase, phases[i]) << "frame " << i;
    EXPECT_EQ(Alpha(), alphas[i]) << "frame " << i;
    EXPECT_EQ(quads, phases[i] != 0 ? 1u : 0u) << "frame " << i;
    // The last frame is back at phase 0 with the move already made, so the phase alone can't tell
    // it from the frames before the teleport; the frame index covers it.
    EXPECT_EQ(player.moves.size(), phases[i] >= 2 || i > 5 ? 1u : 0u) << "frame " << i;
  }
  EXPECT_EQ(TeleportFade_Get()->overlay & 0xFFFFFFu, 0x336699u);
  // The whole target in the overlay colour.
  QuadRenderer_ResetBatch();
  // The fade has gone idle by now and would draw nothing, so the phase is set by hand to get a
  // quad out.
  TeleportFade_Get()->phase = kTeleportFadeIn;
  TeleportFade_Draw();
  const QuadVertex* v = QuadRenderer_Get()->staging;
  EXPECT_FLOAT_EQ(v[0].x, -1.0f);
  EXPECT_FLOAT_EQ(v[2].x, 1.0f);
  EXPECT_FLOAT_EQ(v[2].y, -1.0f);
  ASSERT_EQ(player.moves.size(), 1u);
  EXPECT_EQ(player.moves[0].position.x, 5.0f);
  // The turn puts its sine, 1 or -1 by the matrix's handedness, in this element; the absolute
  // value accepts either.
  EXPECT_NEAR(std::fabs(player.moves[0].rotation.m[0][2]), 1.0f, 1e-6f) << "a quarter turn about y";
}

TEST_F(TeleportFadeTest, ColourZeroTeleportsOnTheNextFrameWithoutOverlay) {
  RecordedObject player(700);
  TeleportFade_SetSlotEntity(0, 700);
  // Asks for three seconds, yet the zero colour makes the stored fade time 0, so the move comes on
  // the first frame and the second is idle again.
  const Payload p = Jump(5.0f, 3.0f, 0);
  ASSERT_TRUE(TeleportFade_OnMessage(&p, sizeof p));
  EXPECT_EQ(TeleportFade_Get()->fadeTime, 0.0f) << "no colour, no fade";
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(TeleportFade_Get()->phase, kTeleportMove);
  EXPECT_EQ(player.moves.size(), 1u);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(TeleportFade_Get()->phase, kTeleportIdle);
}

TEST_F(TeleportFadeTest, OnlyFlaggedSlotsWithAnEntityMoveInTheirWay) {
  // Objects and entities share the GUIDs 700 and 701, so each case shows which of the two kinds
  // was moved.
  RecordedObject first(700), second(701);
  RecordedEntity firstEntity(700), secondEntity(701);
  struct Case {
    const char* what;
    uint32_t slot0, slot1, flags;
    bool networkGame;
    size_t firstMoves, secondMoves;
    bool snapped;
  } cases[] = {
      {"both slots, locally placed", 700, 701, 3, false, 1, 1, false},
      {"slot 1 without its flag", 700, 701, 1, false, 1, 0, false},
      {"slot 0 without an entity", 999, 701, 3, false, 0, 1, false},
      {"in a network game the entities snap", 700, 701, 3, true, 1, 1, true},
  };
  for (const Case& c : cases) {
    first.moves.clear();
    second.moves.clear();
    firstEntity.moves.clear();
    secondEntity.moves.clear();
    if (c.networkGame) {
      ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    }
    TeleportFade_SetSlotEntity(0, c.slot0);
    TeleportFade_SetSlotEntity(1, c.slot1);
    Payload p = Jump(1.0f, 0.0f, 0);
    p.flags = c.flags;
    ASSERT_TRUE(TeleportFade_OnMessage(&p, sizeof p)) << c.what;
    // The first frame moves the slots and the second returns the fade to idle; without it the next
    // case's message would be refused as coming during a fade.
    Frame();
    Frame();
    const std::vector<Move>& a = c.networkGame ? firstEntity.moves : first.moves;
    const std::vector<Move>& b = c.networkGame ? secondEntity.moves : second.moves;
    EXPECT_EQ(a.size(), c.firstMoves) << c.what;
    EXPECT_EQ(b.size(), c.secondMoves) << c.what;
    // The other kind with the same GUIDs must not move as well.
    EXPECT_EQ((c.networkGame ? first.moves : firstEntity.moves).size(), 0u) << c.what;
    if (!a.empty()) {
      EXPECT_EQ(a[0].snap, c.snapped) << c.what;
    }
    if (c.networkGame) NetGame_End();
  }
}

TEST_F(TeleportFadeTest, RefusedMessagesChangeNothing) {
  const Payload running = Jump(5.0f, 0.5f, 0x112233u);
  ASSERT_TRUE(TeleportFade_OnMessage(&running, sizeof running));
  const Payload other = Jump(9.0f, 2.0f, 0x445566u);
  // A waiting request blocks a second message even before the first update has started the fade.
  EXPECT_FALSE(TeleportFade_OnMessage(&other, sizeof other)) << "requested, not yet begun";
  Frame();
  Frame();
  EXPECT_FALSE(TeleportFade_OnMessage(&other, sizeof other)) << "during the fade";
  EXPECT_EQ(TeleportFade_Get()->colour, 0x112233u);
  EXPECT_EQ(TeleportFade_Get()->slots[0].position.x, 5.0f);

  // Back to idle, so that the refusals below come from the payload itself and not from a running
  // fade.
  TeleportFade_Reset();
  Payload bad = Jump(1.0f, 0.5f, 0x112233u);
  EXPECT_FALSE(TeleportFade_OnMessage(&bad, sizeof bad - 1)) << "short";
  EXPECT_FALSE(TeleportFade_OnMessage(nullptr, sizeof bad));
  bad.fadeTime = std::nanf("");
  EXPECT_FALSE(TeleportFade_OnMessage(&bad, sizeof bad)) << "a fade that never ends";
  bad.fadeTime = 0.5f;
  bad.positions[0][1] = INFINITY;
  EXPECT_FALSE(TeleportFade_OnMessage(&bad, sizeof bad)) << "a flagged slot nowhere";
  EXPECT_EQ(TeleportFade_Get()->request, kTeleportIdle);
  // Selects slot 1 alone; the infinite position in slot 0 is then never used, and the same payload
  // is accepted.
  bad.flags = 2;  // the broken slot is not used
  EXPECT_TRUE(TeleportFade_OnMessage(&bad, sizeof bad));
}

TEST_F(TeleportFadeTest, OnlyTheHostSendsTheFade) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  NetGame_Get()->networked = true;
  NetGame_Get()->host = false;
  // The sender is compared with this id: the message from 2 is dropped and the same one from 1 is
  // taken. No frame runs, so the result shows in the request and not in the phase.
  NetGame_Get()->hostPlayerId = 1;
  Payload p = Jump(1.0f, 0.5f, 0x112233u);
  NetMessage m{};
  m.type = 185;
  m.payload = &p;
  m.payloadLength = sizeof p;
  m.sender = 2;
  RenderEffects_Install();
  RenderEffectsTeleports_Get()->PlayerTeleport_HandleMessage(&m);
  EXPECT_EQ(TeleportFade_Get()->request, kTeleportIdle) << "from another member";
  m.sender = 1;
  RenderEffectsTeleports_Get()->PlayerTeleport_HandleMessage(&m);
  EXPECT_EQ(TeleportFade_Get()->request, kTeleportFadeOut);
}

}  // namespace teleport_fade_test
