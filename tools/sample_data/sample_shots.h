// What a shot shows in the sample: the rifle's muzzle flash (an animation
// event of the body's firing clip, whose effect plays at the muzzle), the
// round's tracer, the impact where the bullet strikes the level and the
// bullet hole it leaves; and the walk clips' footsteps (their markers and a
// footstep heard at each foot-fall).
#pragma once
#include <cstdint>
#include <vector>

#include "tools/asset_chunk_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/model_chunk_writer.h"

class ChunkBuilder;
struct AttribWriterSet;
struct BlueprintWriterBlueprint;

constexpr const char* kSampleRifleFireClip = "sample rifle fire";
// The grenade's throw-arc effect (a trail along the predicted flight).
constexpr const char* kSampleThrowArc = "sample throw arc";
constexpr const char* kSampleFootstepSound = "sample footstep";
// The event of a foot-fall in the walk clips (the skeleton's sound events
// name its sound).
constexpr const char* kSampleFootstepEvent = "sample footstep event";

// The textures, particles, emitters, trails and effect templates of the
// flash, the tracer and the impact, and the animation-event table entry of
// the flash (level data).
void SampleShots_Effects(ChunkBuilder& b);
// The sparks' texture that the shots' effects and the smoke's sparks name,
// written before the first definition that names it (a definition read
// before its texture is loaded has none and is not drawn).
void SampleShots_SparkTexture(ChunkBuilder& b);
// One burst of an effect: `count` particles of `particle` thrown at once at
// `speed` (half again either way) within `spread` half-turns, for
// `duration` seconds.
EmitterDefWriter SampleShots_Burst(const char* name, uint32_t particle, uint32_t count, float speed, float spread,
                                   float duration);
// The rounds' hit and tracer keys ("kar98 rounds").
void SampleShots_AddToRounds(AttribWriterSet* rounds);
// The rifle's character animations ("ActorAnims").
void SampleShots_AddToRifle(AttribWriterSet* rifle);
// A body's animation-event key of the flash.
void SampleShots_AddToBody(AttribWriterSet* body);
// The rifle's table of character animations (weapon animation tables).
void SampleShots_AddAnimTable(BlueprintWriterBlueprint* tables);
// The bullet's contact-effect definition and the default surface's table
// entry that names it.
void SampleShots_AddContactEffects(BlueprintWriterBlueprint* definitions, BlueprintWriterBlueprint* tables);
// The bullet holes: a set of the scorch decals' type, a small dark heart.
DecalWriterSet SampleShots_HoleSet(uint32_t decalMaterial);
// The markers of a walk clip: the left foot down at the start, the right
// at the half (footstep bits 0 and 1).
std::vector<AnimMarkerDesc> SampleShots_WalkMarkers();
// The foot-fall events of a walk clip, at its markers.
std::vector<AnimTimedEventDesc> SampleShots_WalkEvents();
// The skeleton's sound events: the foot-fall's footstep.
void SampleShots_FootstepEvents(ChunkBuilder& b, const char* skeleton);
// The footstep's wave: a short soft scuff, 48 kHz mono.
std::vector<uint8_t> SampleShots_FootstepWave();
