/*
 * Plays a queue of shots as one camera sequence and tidies up after it. Update hands the frame's
 * time to Advance, which runs the current shot and moves on when it is done; Update then copies
 * that shot's camera into the director and walks the bullet path. Running out of shots, a skip and
 * destruction all lead to BulletCam_EndShot, which frees the shots and the path and resets the
 * shared time scale. The sequence counts as busy while currentShot is below shotCount, and code
 * that indexes the current shot relies on that.
 */
#include "game/cameras/bulletcam/bullet_cam_director.h"

#include "animation/services/game_player_manager.h"
#include "app/console_registry.h"
#include "app/input/player_input.h"
#include "entity/objects/services/object_services.h"
#include "entity/players/player_entity.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/spatial/spline.h"
#include "foundation/time/clock.h"
#include "game/cameras/bulletcam/bullet_cam_clear_arc.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/bullet_cam_xray.h"
#include "game/cameras/bulletcam/impact_shot.h"
#include "entity/objects/services/object_model.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/character/character.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_player_object.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "game/weapons/damage/damage_records.h"
#include "network/base/net_game.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/renderer_services.h"

namespace {
// Owned here: made by CreateLocal and deleted by DestroyLocal. EndShot also looks it up to decide
// whether the HUD may return.
BulletCamDirector* g_localDirector = nullptr;
float g_bulletCamTimeScale = 1.0f;

// The skip action of the bullet camera.
constexpr uint32_t kActionSkipBulletCam = 20;

// A player's Character: the id names it, or the player's PLAYERINFO entity
// whose controlled id does.
Character* EndShotPlayerCharacter(uint32_t playerId) {
  if (playerId == kEntityGuidNone) return nullptr;
  // The id is tried as a character first. If that fails it is taken as a player info id, whose own
  // playerId is looked up in a second step; null if neither leads to a character.
  if (Character* c = CharacterRegistry_Find(playerId)) return c;
  Entity* info = PlayerInfoRegistry_Find(playerId, true);
  return info ? CharacterRegistry_Find(static_cast<PlayerEntityBase*>(info)->playerId) : nullptr;
}

// The bullet-camera hold time of a player's Character (the damage-free
// delay the shot's message 32902 extended) back at its base.
void EndShotResetHoldTime(uint32_t playerId) {
  if (Character* c = EndShotPlayerCharacter(playerId)) c->reviveDelay = c->tuning1;
}
}  // namespace

BulletCamDirector::BulletCamDirector() {
  PlayerCamera_Construct(this, kEntityGuidNone);
  // The path slots are constructed up front because SetPath assigns over them and the destructor
  // destroys them whether or not a path was ever set.
  for (BulletPathEvent& e : path) BulletPathEvent_Construct(&e);
}

BulletCamDirector::~BulletCamDirector() {
  // Without restore, held messages are not flushed and hold times stay as they are, but a victim
  // already at zero health still gets its death reaction.
  BulletCam_EndShot(this, false);
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
  // These two outlive EndShot, which just marks the model as hidden. The node is attached to the
  // model, so it goes first.
  delete exitNode;
  delete bulletModel;
}

void BulletCamDirector::Update() { BulletCamDirector_Update(this); }

BulletCamDirector* BulletCamDirector_Create() { return new BulletCamDirector; }
void BulletCamDirector_Destroy(BulletCamDirector* director) { delete director; }

BulletCamDirector* BulletCamDirector_Local() { return g_localDirector; }
void BulletCamDirector_CreateLocal() {
  if (!g_localDirector) g_localDirector = BulletCamDirector_Create();
}
void BulletCamDirector_DestroyLocal() {
  // The pointer is still set while the destructor runs EndShot. By the time EndShot reads it the
  // queue is empty, so the director counts as idle.
  BulletCamDirector_Destroy(g_localDirector);
  g_localDirector = nullptr;
}

float BulletCam_TimeScale() { return g_bulletCamTimeScale; }
void BulletCam_SetTimeScale(float scale) { g_bulletCamTimeScale = scale; }

// A slot is not given back when its shot finishes, so the limit of eight covers a whole sequence,
// not the shots still waiting. Start is not called here, and Advance calls it for the second shot
// onwards, not for the first.
bool BulletCamDirector_QueueShot(BulletCamDirector* d, BulletCamShot* shot) {
  if (!shot || d->shotCount >= kBulletCamMaxShots) return false;
  d->shots[d->shotCount++] = shot;
  return true;
}

void BulletCamDirector_SetPath(BulletCamDirector* d, const BulletPathEvent* events, uint32_t count) {
  // Points beyond the capacity are dropped from the end of the path.
  if (count > kBulletPathMax) count = kBulletPathMax;
  d->ricochetCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    BulletPathEvent_Assign(&d->path[i], events[i]);
    if (BulletPathEvent_Kind(events[i]) == kBulletPathRicochet) ++d->ricochetCount;
  }
  for (uint32_t i = count; i < kBulletPathMax; ++i) {
    // Slots past the new path are emptied, so that nothing from a longer earlier path stays behind
    // in them.
    BulletPathEvent_Destroy(&d->path[i]);
    BulletPathEvent_Construct(&d->path[i]);
  }
  d->pointCount = count;
  d->segmentEndIndex = d->passedIndex = 0;
  d->segmentCounter = 0;
  d->hitStarted = d->exitShown = 0;
}

float BulletCamDirector_GetElapsedTime(const BulletCamDirector* d) {
  // The busy test also guards the array access below. With durations 2, 3 and 1 and the second
  // shot at 0.5, elapsed is 2.5 and remaining is 3.5.
  if (!BulletCamDirector_Busy(d)) return 0.0f;
  float t = 0.0f;
  for (uint32_t i = 0; i < d->currentShot; ++i) t += d->shots[i]->duration;
  return t + d->shots[d->currentShot]->elapsed;
}

float BulletCamDirector_GetRemainingTime(const BulletCamDirector* d) {
  if (!BulletCamDirector_Busy(d)) return 0.0f;
  const BulletCamShot* s = d->shots[d->currentShot];
  float t = s->duration - s->elapsed;
  for (uint32_t i = d->currentShot + 1; i < d->shotCount; ++i) t += d->shots[i]->duration;
  return t;
}

void BulletCamDirector_PlaySoundAt(uint32_t soundId, int32_t* voice, const Vec3& at) {
  AudioVoices* audio = AudioVoices_Get();
  // Id 0 and unknown sounds return before *voice is touched, so the caller's handle keeps its
  // value.
  const AudioSoundDefinition* def = soundId ? audio->FindDefinition(soundId) : nullptr;
  if (!def) return;
  int32_t handle = -1;
  audio->Play(def, &handle, at, 1.0f, 0);
  // The old handle is overwritten without being stopped. Without a voice to store it in, the
  // handle is detached so the sound can finish alone.
  if (voice) *voice = handle;
  else if (handle != -1) audio->DetachVoice(&handle);
}

namespace {
void DirectorStopVoice(int32_t* voice) {
  // A handle of -1 means no voice; resetting to it makes a second stop do nothing.
  if (*voice != -1) AudioVoices_Get()->StopVoice(voice, -1.0f, 1);
  *voice = -1;
}
}  // namespace

void BulletCamDirector_PlayFlightSound(BulletCamDirector* d, uint32_t soundId) {
  // While the flight voice is still sounding, a new request is dropped, not queued.
  if (d->flightVoice != -1 && AudioVoices_Get()->VoicePlaying(d->flightVoice)) return;
  BulletCamDirector_PlaySoundAt(soundId, &d->flightVoice, d->bulletPosition);
}

void BulletCamDirector_GetTargetDirection(const BulletCamDirector* d, Vec3* out) {
  *out = d->organCount > 0 ? d->organs[0].viewDirection : d->targetViewDirection;
}

void BulletCamDirector_StopSounds(BulletCamDirector* d) {
  DirectorStopVoice(&d->phaseVoice);
  DirectorStopVoice(&d->flightVoice);
  DirectorStopVoice(&d->flightVoice2);
  DirectorStopVoice(&d->impactVoice);
  DirectorStopVoice(&d->crossingVoice);
  // The mix is switched off just when the flag says it is on, so repeated calls do not deactivate
  // it twice.
  if (d->mixActive) {
    AudioMixer_Get()->SoundMix_Deactivate(kBulletCamMixSnapshot, -1.0f);
    d->mixActive = 0;
  }
}

bool BulletCamDirector_SkipRequested(const BulletCamDirector* d) {
  if (!Game_IsAdversarial()) return false;
  if (PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller()) {
    if (!PlayerInputServices_Get().IsActionBlocked(pc, kActionSkipBulletCam) &&
        GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionSkipBulletCam) > 0.0f)
      return true;
  }
  // Apart from the key, the sequence also ends once the multiplayer service no longer allows a
  // bullet camera for this target. This is asked even without a local controller.
  return !GameMultiplayerBulletCam_Get()->PlayerManager_ShouldStartBulletCam(0, 0.0f, d->targetId, true);
}

// Must be called while the director is busy, since the current shot is read without a check.
void BulletCamDirector_Advance(BulletCamDirector* d, float* time) {
  if (BulletCamDirector_SkipRequested(d)) {
    // The queue is marked as finished before the clean-up, so that code called from there no
    // longer sees a running shot.
    d->currentShot = d->shotCount;
    *time = 0.0f;
    BulletCam_EndShot(d, true);
    return;
  }
  BulletCamShot* shot = d->shots[d->currentShot];
  // True means the shot is still running. Otherwise the time it left in *time goes to the next
  // shot through the loop in Update: of a 0.033 step, a shot that needs 0.020 leaves 0.013.
  if (shot->Update(time)) return;
  ++d->currentShot;
  shot->End();
  if (d->currentShot < d->shotCount) {
    d->shots[d->currentShot]->Start();
    // The trail is not respawned here because the new shot's bullet position is known only after
    // ComputeCamera in Update.
    if (d->trailEffectId) d->respawnTrail = 1;
    return;
  }
  BulletCam_EndShot(d, true);
}

void BulletCamDirector_Update(BulletCamDirector* d) {
  // Taken before the shots advance, to tell below whether this frame passed the crossing time.
  const float remainingBefore = BulletCamDirector_GetRemainingTime(d);
  const FrameClock& clock = FrameClock_Get();
  float step = Game_IsPaused() || clock.timeScale == 0.0f ? 0.0f : clock.frameDelta;
  // The loop consumes step, while the spin further down needs the whole frame.
  const float frameStep = step;
  // Each advance either consumes the step or moves on to the next shot; a
  // shot that hands back a rest while it still runs cannot hold the frame.
  for (uint32_t n = 0; step > 0.0f && BulletCamDirector_Busy(d) && n <= kBulletCamMaxShots; ++n)
    BulletCamDirector_Advance(d, &step);
  // The last shot may have ended in the loop. Its memory is then freed and the time scale is back
  // at 1, so nothing below may run.
  if (!BulletCamDirector_Busy(d)) return;
  BulletCamShot* shot = d->shots[d->currentShot];
  const float scale = shot->TimeScale();
  // A scale of zero, below zero or NaN becomes the minimum, which keeps the global scale positive.
  g_bulletCamTimeScale = scale > kBulletCamMinTimeScale ? scale : kBulletCamMinTimeScale;
  Vec3 cameraPosition{0, 0, 0};
  Matrix3 cameraBasis = Matrix3_Identity();
  // This also writes the bullet's position and direction into the director, so the trail, the
  // sounds and the path walk below use this frame's values.
  shot->ComputeCamera(&d->bulletPosition, &d->bulletDirection, &cameraPosition, &cameraBasis);
  if (d->respawnTrail) {
    RenderEffectsParticles* fx = RenderEffectsParticles_Get();
    if (d->trailEffectId) fx->QueueRemove(&d->trailEffectId);
    Matrix3 facing;
    Matrix3_FromDirection(&facing, Vec3_Neg(d->bulletDirection));
    // The trail starts 10 units behind the bullet and faces backwards.
    d->trailEffectId = fx->Spawn(Vec3_Sub(d->bulletPosition, Vec3_Scale(d->bulletDirection, 10.0f)), facing,
                                 d->trailEffect, 15, 0);
    d->respawnTrail = 0;
  }
  d->position = cameraPosition;
  d->rotation = cameraBasis;
  d->cameraEuler = Matrix3_ToEuler(cameraBasis);
  d->fov = shot->FieldOfView();
  const float spin = shot->SpinRate();
  d->spinAngle += spin * frameStep;
  // After the hit the model also tumbles, against the spin and at 0.8 of its rate: spin 10 over
  // 0.02 adds 0.2 to the spin and takes 0.16 from the tumble.
  if (d->hitStarted) d->tumbleAngle -= 0.8f * spin * frameStep;
  AudioVoices* audio = AudioVoices_Get();
  if (d->flightVoice != -1 && audio->VoicePlaying(d->flightVoice))
    audio->SetVoicePosition(d->flightVoice, d->bulletPosition);
  // Strict before and inclusive after, so the sound starts in the one frame that passes the mark:
  // with a mark of 1.0, going from 1.01 to 0.99 plays it. A paused frame leaves both values equal
  // and plays nothing.
  if (remainingBefore > d->crossingTime && d->crossingTime >= BulletCamDirector_GetRemainingTime(d) &&
      d->crossingSound)
    BulletCamDirector_PlaySoundAt(d->crossingSound, &d->crossingVoice, d->bulletPosition);
  BulletCamDirector_WalkPath(d);
  BulletCamDirector_FreeDetachedPieces(d);
}

// Works on an idle director too, as the destructor needs. The order matters in several places:
// values read late, such as sharedShot and the path points, are cleared after their last use.
void BulletCam_EndShot(BulletCamDirector* d, bool restore) {
  if (d->ending) return;
  d->ending = 1;
  // Remembered now because both counts are zero by the time the HUD step asks.
  const bool ranSequence = d->shotCount > 0 || d->pointCount > 0;
  // 1. Photo mode ends with the shot.
  RendererServices* renderer = RendererServices_Get();
  if (renderer->PhotoMode_IsActive()) renderer->PhotoMode_Leave();
  // 2. The host gives the players' hold times back their base.
  if (restore && NetGame_IsHost()) {
    EndShotResetHoldTime(Game_GetLocalPlayerId());
    if (d->sharedShot) EndShotResetHoldTime(Game_GetPartnerPlayerId());
  }
  // 3. The shot's full-screen effect fades out.
  RenderEffectsModule* fx = RenderEffectsModule_Get();
  if (d->fxPreset) RenderEffectsFsfxPresets_Get()->FSFXPresetMix_Activate(d->fxPreset, 0.0f, d->fxFadeOut);
  // 4. The segment's spline, the bullet model and the trail.
  BulletCamPath_Clear();
  BulletCamClearArc_Clear();
  // The published segment holds this spline as a plain pointer, so BulletCamPath_Clear has to run
  // before the delete.
  delete d->segmentSpline;
  d->segmentSpline = nullptr;
  d->bulletModelShown = 0;
  if (d->trailEffectId) RenderEffectsParticles_Get()->QueueRemove(&d->trailEffectId);
  d->trailEffectId = 0;
  // 5. The shots.
  BulletCamShotRegistry_Get();
  // Finished shots stay in their slots until here, so the loop covers the whole queue and not just
  // the rest.
  for (uint32_t i = 0; i < d->shotCount; ++i) {
    delete d->shots[i];
    d->shots[i] = nullptr;
  }
  d->shotCount = d->currentShot = 0;
  // 6. Sounds; 7. the X-ray view.
  BulletCamDirector_StopSounds(d);
  fx->EffectLayerOverride_Destroy();
  d->organListReplaced = d->organShowsPiece = 0;
  BulletCamDirector_ClearXRay(d);
  fx->KillCamMarker_Set(0);
  // 8. The victims: deaths the replay did not reach yet are applied, every
  // hold ends, and the points' hit details are freed (their pointers
  // cleared, so that destroying the points later frees nothing twice).
  for (uint32_t i = 0; i < d->pointCount; ++i) {
    BulletPathEvent& e = d->path[i];
    if (BulletPathEvent_Kind(e) == kBulletPathEntityEntry) {
      if (Actor* a = ActorRegistry_Find(e.word)) {
        // With restore, a point marked as a kill counts even if the replay never reached it. Zero
        // health counts either way.
        const bool kill = (restore && (e.flags & kBulletPathKillBit)) || a->GetHealth() <= 0.0f;
        // Keeps an actor that is already dying, or has had its reaction, from getting a second
        // one.
        if (kill && !Actor_IsDying(a) && !(a->flags & kActorFlagDeathReactionSent)) {
          DamageRecord record;
          // The record is built from this path point, so it has to be made before the point is
          // destroyed below.
          BodyHitRecord_ToDamageRecord(BulletCamDirector_PointRecord(d, i, a->guid, 1.0f), &record);
          Actor_OnDamageReaction(a, record);
          // If the reaction did not start a death, the flag stops a further entry point of the
          // same actor from sending it again.
          if (!Actor_IsDying(a)) a->flags |= kActorFlagDeathReactionSent;
        }
        Actor_EndBulletCamHold(a);
      } else if (RuntimeObject* vehicle = VehicleBodyRegistry_Find(e.word)) {
        static_cast<GameEntityBody*>(vehicle)->ReleaseHold();
      } else if (Container_FindByGuid(e.word, true)) {
        ContainerService_Get()->SetBulletCamFlag(e.word, false);
      }
    }
    // Done for points of every kind, not just entity entries.
    BulletPathEvent_Destroy(&e);
  }
  // 9. The shooter.
  d->pointCount = 0;
  if (d->shooterId != kEntityGuidNone) Actor_EndBulletCamHold(ActorRegistry_Find(d->shooterId));
  d->shooterId = kEntityGuidNone;
  // 10. The held damage messages of the shot.
  if (restore) DelayedMessages_Flush(0xFFFFFFFFu, d->shotTag);
  // 11. The target.
  BulletCamDirector_ClearTarget(d);
  // 12. Time runs again.
  g_bulletCamTimeScale = 1.0f;
  // 13. The HUD the start hid comes back once no shot runs any more,
  // unless the game or the HUD keeps it hidden.
  const BulletCamDirector* local = BulletCamDirector_Local();
  // If d is the local director its queue is already empty here. The test matters when d is another
  // one and the local director is still playing.
  const bool idle = !GamePlayerManager_Get()->LocalPlayerManagerExists() || !local || !BulletCamDirector_Busy(local);
  HudPlayerObject* hud = HudPlayerObject_Get();
  // Ending a director that had neither shots nor a path leaves the HUD alone.
  if (ranSequence && idle && !Game_IsHudOverride() && !hud->Hud_SuppressedAfterShot()) {
    Console_SetBoolVariable("Corvane.HUD.Enable", true);
    HudScreens_Get()->InGamePage_Request(0, 0);
    hud->Hud_RestoreSavedState();
  }
  // 14. Settings changed during the shot reach the controller now.
  GamePlayerInputState_Get()->LocalController_RefreshBindingsIfChanged();
  d->sharedShot = 0;
  // Cleared last, so that a nested call from the steps above returns at once.
  d->ending = 0;
}
