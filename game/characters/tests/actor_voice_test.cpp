// The effort voice by priority, the running breath, the mute after a death
// cry, the suffixed lookups of an AI body and the tag list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_voice.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

namespace {

// Voices are the sound keys themselves; one plays until ended.
class VoiceAudio : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    // Every nonzero key counts as a loaded sound and key 0 as a missing one. The pointer is only a
    // non-null mark; nothing here reads through it.
    return hash ? reinterpret_cast<const AudioSoundDefinition*>(&marker_) : nullptr;
  }
  // Handles count up from 1, so a started voice can't be confused with the -1 that StopVoice
  // leaves behind.
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float, uint32_t) override {
    *handle = ++next_;
    playing = true;
    ++plays;
  }
  void StopVoice(int32_t* handle, float, uint32_t) override {
    *handle = -1;
    playing = false;
  }
  // One flag answers for whatever handle is asked about, so a test ends the current sound by
  // clearing `playing` itself.
  bool VoicePlaying(int32_t) override { return playing; }
  bool playing = false;
  int plays = 0;

 private:
  int marker_ = 0;
  int32_t next_ = 0;
};

class ActorVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    AudioAnswers_Install(&audio);
    a = new Actor(450);
    a->flags |= kActorFlagPlayerControlled | kActorFlagPlayerBody;
    // Nonzero keys for all the voice lines, so no request in these tests fails for want of a
    // sound.
    for (uint32_t i = 0; i < kVoiceCount; ++i) a->voiceSounds[i] = 100 + i;
    // The limit between a short and a long run: the tests below stop after 1.0, under it, and
    // after 3.5, over it.
    a->runRecover = 3.0f;
  }
  void TearDown() override {
    delete a;
    AudioAnswers_Install(nullptr);
  }
  VoiceAudio audio;
  Actor* a = nullptr;
};

TEST_F(ActorVoiceTest, PainReplacesTheBreathButNotTheReverse) {
  Actor_SetSpeedMode(a, 2);
  EXPECT_EQ(a->voiceLine, kVoiceRunBreath);
  Actor_PlayVoice(a, kVoicePain);
  EXPECT_EQ(a->voiceLine, kVoicePain);
  // Taken once the pain has started, so an equal count afterwards shows that the refused breath
  // never reached Play, not just that voiceLine kept its value.
  const int plays = audio.plays;
  Actor_PlayVoice(a, kVoiceRunBreath);
  EXPECT_EQ(a->voiceLine, kVoicePain);
  EXPECT_EQ(audio.plays, plays);
  // A lower-priority line below 8 waits too; a higher one starts.
  Actor_PlayVoice(a, kVoiceFallScream);
  EXPECT_EQ(a->voiceLine, kVoicePain);
  Actor_PlayVoice(a, 1);
  EXPECT_EQ(a->voiceLine, 1u);
}

TEST_F(ActorVoiceTest, AShortRunEndsInSilenceAndALongOneOutOfBreath) {
  Actor_SetSpeedMode(a, 2);
  // Set by hand after the run has begun, because nothing in this test advances the time. At 1.0 of
  // the 3.0 needed, slowing down stops the breath and clears the run time.
  a->runTime = 1.0f;
  Actor_SetSpeedMode(a, 1);
  EXPECT_EQ(a->voiceLine, kVoiceNone);
  EXPECT_EQ(a->runTime, 0.0f);
  // Mode 3 counts as running as mode 2 does: leaving it after 3.5 ends in the out-of-breath line.
  Actor_SetSpeedMode(a, 3);
  a->runTime = 3.5f;
  Actor_SetSpeedMode(a, 0);
  EXPECT_EQ(a->voiceLine, kVoiceOutOfBreath);
  // The same mode again changes no sound.
  const int plays = audio.plays;
  Actor_SetSpeedMode(a, 0);
  EXPECT_EQ(audio.plays, plays);
  EXPECT_EQ(a->voiceLine, kVoiceOutOfBreath);
  // An AI body gets no breath.
  a->flags &= ~kActorFlagPlayerControlled;
  // The line left from before is neither stopped nor replaced, and the direct request below is
  // refused just the same.
  Actor_SetSpeedMode(a, 2);
  EXPECT_EQ(a->voiceLine, kVoiceOutOfBreath);
  Actor_PlayVoice(a, kVoiceRunBreath);
  EXPECT_EQ(a->voiceLine, kVoiceOutOfBreath);
}

TEST_F(ActorVoiceTest, AFinishedDeathCryMutesTheBody) {
  Actor_PlayVoice(a, kVoiceDeathCry);
  Actor_UpdateVoice(a);  // still playing
  EXPECT_FALSE(a->voiceMuted);
  audio.playing = false;
  // The end of a sound is noticed only by this poll. It mutes the body because the line that ended
  // was the death cry, then resets the line and the handle.
  Actor_UpdateVoice(a);
  EXPECT_TRUE(a->voiceMuted);
  EXPECT_EQ(a->voiceLine, kVoiceNone);
  EXPECT_EQ(a->voiceHandle, -1);
  const int plays = audio.plays;
  // Both ways to a sound are tried on the muted body, the direct request and the breath of a run;
  // neither may start one.
  Actor_PlayVoice(a, kVoicePain);
  Actor_SetSpeedMode(a, 2);
  EXPECT_EQ(audio.plays, plays);
}

TEST_F(ActorVoiceTest, LocomotionLookupsTryTheSlowMoveFirst) {
  // Assigned rather than or-ed, so the player bits from SetUp are gone and the body is an AI one.
  a->flags = kActorFlagAIBody;
  a->animController = new CharAnimCtrl(a);
  a->animController->posture = 1;  // "Crouch"
  a->speedMode = 1;
  const uint32_t key = NameHash_Compute("Speed");
  const uint32_t state = NameHash_Continue(NameHash_Continue(key, "."), "Crouch");
  // From the most specific to the plain one: Speed.Crouch.Move.Slow, Speed.Crouch.Move,
  // Speed.Crouch, Speed.Move, Speed.
  const uint32_t keys[] = {NameHash_Continue(NameHash_Continue(state, ".Move"), ".Slow"),
                           NameHash_Continue(state, ".Move"), state, NameHash_Continue(key, ".Move"), key};
  // Each pass drops the key found before: the next in line answers.
  for (size_t first = 0; first < 5; ++first) {
    AttribSet set;
    ASSERT_TRUE(AttribSet_Reserve(&set, 5));
    for (size_t i = first; i < 5; ++i) {
      AttribEntry e{};
      e.key = keys[i];
      // The value is the key's place in the order, so the answer tells which key was found. With
      // first = 2 the set holds keys 2 to 4 and the lookup must give 2.
      AttribValue_SetInt(&e.value, int32_t(i));
      ASSERT_TRUE(AttribSet_AddEntry(&set, &e));
    }
    AttribValue out{};
    ASSERT_TRUE(Actor_FindLocomotionProperty(a, &set, key, &out, false)) << first;
    EXPECT_EQ(out.i, int32_t(first));
  }
  // Without movement the state key comes first.
  a->speedMode = 0;
  AttribSet set;
  ASSERT_TRUE(AttribSet_Reserve(&set, 1));
  AttribEntry e{};
  e.key = state;
  AttribValue_SetInt(&e.value, 9);
  ASSERT_TRUE(AttribSet_AddEntry(&set, &e));
  AttribValue out{};
  EXPECT_TRUE(Actor_FindStateProperty(a, &set, key, &out, false));
  EXPECT_EQ(out.i, 9);
  // A code without a state name still gives printable text, not null.
  EXPECT_STREQ(Actor_AnimStateName(11), "Invalid State");
}

TEST_F(ActorVoiceTest, TagsInOrderAndAFullListStaysUnchanged) {
  a->lastHitPart = 1;
  a->stance = 0;
  a->speedMode = 3;
  AnimLayerList tags;
  AnimLayerList_Default(&tags);
  Actor_CollectAnimTags(a, &tags);
  ASSERT_EQ(tags.count, 3u);
  EXPECT_EQ(tags.layers[0].id, NameHash_Compute("Suspicious"));
  EXPECT_EQ(tags.layers[1].id, NameHash_Compute("Kneel"));
  EXPECT_EQ(tags.layers[2].id, NameHash_Compute("Run"));
  EXPECT_EQ(tags.layers[2].mode, 1u);
  EXPECT_EQ(tags.layers[3].mode, 4u);  // the unused pairs as they were
  // The body's tag list is the one its animation assets are asked with.
  AnimLayerList filled;
  AnimLayerList_Default(&filled);
  // lastHitPart is still 1 from above, yet with this bit set the first tag becomes "Aggressive"
  // instead of "Suspicious".
  a->flags |= 0x8000000u;
  a->stance = 1;
  a->speedMode = 1;
  static_cast<GameObject*>(a)->FillAnimLayers(&filled);
  ASSERT_EQ(filled.count, 3u);
  EXPECT_EQ(filled.layers[0].id, NameHash_Compute("Aggressive"));
  EXPECT_EQ(filled.layers[1].id, NameHash_Compute("Prone"));
  EXPECT_EQ(filled.layers[2].id, NameHash_Compute("Walk"));
  AnimLayerList full;
  AnimLayerList_Default(&full);
  // With 16 entries counted there is no room left; a tag written anyway would show as a nonzero id
  // in the last place.
  full.count = 16;
  Actor_CollectAnimTags(a, &full);
  EXPECT_EQ(full.count, 16u);
  EXPECT_EQ(full.layers[15].id, 0u);
}

}  // namespace

namespace {

TEST_F(ActorVoiceTest, ARevivingStartsOnceAndNotAfterItFinished) {
  a->reviveTimeB = 7.0f;
  a->reviveTimeA = 0.0f;
  Actor_SetReviving(a, true);
  EXPECT_EQ(a->reviveFlags[0], 1);
  EXPECT_FLOAT_EQ(a->reviveTimeA, 7.0f);
  // As if most of the 7.0 had run down; a second start would put it back to 7.0.
  a->reviveTimeA = 1.0f;
  Actor_SetReviving(a, true);  // already in progress: the timer runs on
  EXPECT_FLOAT_EQ(a->reviveTimeA, 1.0f);
  Actor_SetReviving(a, false);
  EXPECT_EQ(a->reviveFlags[0], 0);
  a->reviveFlags[1] = 1;  // finished: no new start
  Actor_SetReviving(a, true);
  EXPECT_EQ(a->reviveFlags[0], 0);
}

TEST_F(ActorVoiceTest, BlueprintDefaultsAndTheIdleMix) {
  AttribSet empty;
  // Values unlike the defaults, so the checks can tell that an empty set overwrites the fields
  // instead of leaving them alone.
  a->maxHealth = 5.0f;
  a->reviveTimeB = 1.0f;
  a->flags |= 0x2000000u;
  Actor_ApplyBlueprint(a, &empty);
  EXPECT_FLOAT_EQ(a->maxHealth, 100.0f);
  EXPECT_FLOAT_EQ(a->reviveTimeB, 10.0f);
  EXPECT_FLOAT_EQ(a->incapacitatedTime, 20.0f);
  EXPECT_EQ(a->flags & 0x2000000u, 0u);
  EXPECT_FLOAT_EQ(a->aimRadiusOuter, 0.75f);
  // The idle mix waits for a still, crouched body; standing resets it.
  a->stance = 0;
  a->stanceIdle = 0;
  a->idleDelay = 0.0f;
  Actor_UpdateIdleMix(a);
  EXPECT_EQ(a->idleMixOn, 1u);
  a->stance = 2;
  // Stance 2 no longer matches the remembered stance 0, so the mix goes off and stanceIdle takes
  // over the 2.
  Actor_UpdateIdleMix(a);
  EXPECT_EQ(a->idleMixOn, 0u);
  EXPECT_EQ(a->stanceIdle, 2u);
}

}  // namespace
