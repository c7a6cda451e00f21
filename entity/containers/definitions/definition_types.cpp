/*
 * Reads and writes the stored records of the engine's block definition types, and maps a kind
 * number to the function that makes an empty definition. Load takes a version word first and
 * branches on it; a field that an older record lacks keeps its value or is set to its default,
 * while Save writes the newest form. Some types put the base record last, the volume and joint
 * types put it right after the version. The group helpers and the instance lookups go on to the
 * definition table, so they need the definitions they refer to in it.
 */
#include "entity/containers/definitions/definition_types.h"

#include <new>

#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/effect_definition.h"
#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_body.h"

namespace {

// The Save methods do not check single field writes; failure is read from the writer's state at
// the end.
bool WriterOk(ChunkWriter* w) { return w->state != kChunkFailed; }

}  // namespace

// ---- body --------------------------------------------------------------------
// v0: model, animation, legacy flags, display flags, body flags; v1: + tint
// A, tint B; v2: + animation group; v3: + group, body ids A and B; v4: model,
// animation, animation flags, display, body flags, option bytes A and B (no
// padding), tints, group, body ids; v5: + delay; v6: + animation speed.

bool BodyDefinition_LoadFields(BodyDefinition* d, uint32_t version, ChunkReader* s) {
  // The reads run unchecked and the ChunkBody_Ok before each return answers for the whole run. A
  // failed load can therefore leave some fields already changed.
  d->modelKey = ChunkBody_U32(s);
  d->animationKey = ChunkBody_U32(s);
  if (version <= 3) {
    const uint32_t legacy = ChunkBody_U32(s);
    // The old flag word is spread over the present one on top of a base of 13; bits 0, 2 and 9
    // each add their own bits. A legacy word of 0x205 has all three: 13 + 0x10000 + 0x20000 +
    // 0x1C00000 = 0x1C3000D.
    d->animationFlags = 13 + ((legacy & 1) ? 0x10000u : 0) + ((legacy & 4) ? 0x20000u : 0) +
                        ((legacy & 0x200) ? 0x1C00000u : 0);
    // Bit 1 is tested before bit 7, so a word with both (0x82) gives option A. With neither, the
    // two options stay as they were: A true and B false in a new definition.
    if (legacy & 2) {
      d->optionA = true;
      d->optionB = false;
    } else if (legacy & 0x80) {
      d->optionA = false;
      d->optionB = true;
    }
    d->displayFlags = ChunkBody_U32(s);
    d->bodyFlags = ChunkBody_U32(s);
    // Each of these versions appends to the one before, so a version 3 record passes all three
    // tests and a version 0 record none.
    if (version >= 1) {
      d->tintA = ChunkBody_F32(s);
      d->tintB = ChunkBody_F32(s);
    }
    if (version >= 2) d->animationGroupKey = ChunkBody_U32(s);
    if (version >= 3) {
      // The ids are stored as unsigned words; the cast brings 0xFFFFFFFF back as -1, the default.
      d->bodyIdA = int32_t(ChunkBody_U32(s));
      d->bodyIdB = int32_t(ChunkBody_U32(s));
    }
    return ChunkBody_Ok(s);
  }
  // From version 4 on the animation flags are stored in their present form, so the mapping from
  // legacy bits does not apply.
  d->animationFlags = ChunkBody_U32(s);
  d->displayFlags = ChunkBody_U32(s);
  d->bodyFlags = ChunkBody_U32(s);
  // With no padding after these two bytes, the words that follow sit two bytes off the alignment
  // of those before. Aligning the reader here would put the rest of the record out of step.
  d->optionA = ChunkBody_U8(s) != 0;
  d->optionB = ChunkBody_U8(s) != 0;
  d->tintA = ChunkBody_F32(s);
  d->tintB = ChunkBody_F32(s);
  d->animationGroupKey = ChunkBody_U32(s);
  d->bodyIdA = int32_t(ChunkBody_U32(s));
  d->bodyIdB = int32_t(ChunkBody_U32(s));
  if (version >= 5) d->delay = ChunkBody_F32(s);
  if (version >= 6) d->animationSpeed = ChunkBody_F32(s);
  return ChunkBody_Ok(s);
}

bool BodyDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  // A version above 6 counts as success: the fields keep their values, the base record is not
  // read, and the reader stays just past the version word.
  if (version > 6) return true;
  return BodyDefinition_LoadFields(this, version, s) && BlockDefinition_LoadBase(this, s);
}

bool BodyDefinition::Save(ChunkWriter* w) const {
  // The order below must match the branch for version 4 and later in BodyDefinition_LoadFields. A
  // new field needs a higher number here and in Load's limit, and a version test of its own.
  ChunkWriter_WriteU32(w, 6);
  ChunkWriter_WriteU32(w, modelKey);
  ChunkWriter_WriteU32(w, animationKey);
  ChunkWriter_WriteU32(w, animationFlags);
  ChunkWriter_WriteU32(w, displayFlags);
  ChunkWriter_WriteU32(w, bodyFlags);
  ChunkWriter_WriteU8(w, optionA ? 1 : 0);
  ChunkWriter_WriteU8(w, optionB ? 1 : 0);
  ChunkWriter_WriteF32(w, tintA);
  ChunkWriter_WriteF32(w, tintB);
  ChunkWriter_WriteU32(w, animationGroupKey);
  ChunkWriter_WriteI32(w, bodyIdA);
  ChunkWriter_WriteI32(w, bodyIdB);
  ChunkWriter_WriteF32(w, delay);
  ChunkWriter_WriteF32(w, animationSpeed);
  return BlockDefinition_SaveBase(this, w);
}

// ---- sound: v0 key; v1 key, flags ----------------------------------------------

bool SoundDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 1) return true;
  soundKey = ChunkBody_U32(s);
  // A version 0 record leaves soundFlags as it was, 0 in a new definition.
  if (version >= 1) soundFlags = ChunkBody_U32(s);
  return ChunkBody_Ok(s) && BlockDefinition_LoadBase(this, s);
}

bool SoundDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, soundKey);
  ChunkWriter_WriteU32(w, soundFlags);
  return BlockDefinition_SaveBase(this, w);
}

// ---- group ---------------------------------------------------------------------
// v0: count, ids (a count of 0 keeps the list); v1: + state table; v2: child
// id array, bindings, state table; v3: children, bindings, triggers, state
// table; v4: group flags first, then as v3.

bool GroupDefinition::Load(ChunkReader* s) {
  // -2 means the positions have not been looked up; GroupDefinition_IndexChildren replaces it with
  // -1 or a position. Set before the first read, it also holds when loading fails.
  healthChild = firstLinkChild = lastLinkChild = -2;
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 4) return true;
  if (version <= 1) {
    uint32_t count = 0;
    if (!ChunkBody_ReadCount(s, 4, &count, "group children")) return false;
    if (count != 0) {
      // Array_Append adds to what is there, so the count goes back to 0 first to make the stored
      // ids replace the old ones.
      children.count = 0;
      if (!Array_ReserveInt(children, count)) return false;
      for (uint32_t i = 0; i < count; ++i) Array_Append(children, int32_t(ChunkBody_U32(s)));
    }
    // After a failed read the state table is not tried; the ChunkBody_Ok below then gives false.
    if (version == 1 && ChunkBody_Ok(s) && !StateTable_Load(&states, s)) return false;
    return ChunkBody_Ok(s) && BlockDefinition_LoadBase(this, s);
  }
  // Versions 2 and 3 have no flags word, so groupFlags keeps its value.
  if (version == 4) groupFlags = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s) || !IntArray_Read(children, s)) return false;
  if (!EventBindingList_Load(&bindings, s)) return false;
  // The triggers lie between the bindings and the state table. A version 2 record must pass over
  // this read, or the table would be read from the wrong place.
  if (version >= 3 && !IntArray_Read(triggers, s)) return false;
  if (!StateTable_Load(&states, s)) return false;
  return BlockDefinition_LoadBase(this, s);
}

bool GroupDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 4);
  ChunkWriter_WriteU32(w, groupFlags);
  bool ok = IntArray_Write(children, w);
  // The call stands to the left of "&& ok" so that it runs even after an earlier part has failed,
  // while the failure still reaches the result.
  ok = EventBindingList_Save(&bindings, w) && ok;
  ok = IntArray_Write(triggers, w) && ok;
  ok = StateTable_Save(&states, w) && ok;
  return BlockDefinition_SaveBase(this, w) && ok;
}

// Looks up each child id in the definition table, so it should run once the children's definitions
// are there, and again after the child list changes. Children of the types health, link, body,
// link give healthChild 0, firstLinkChild 1 and lastLinkChild 3; -1 means none was found.
void GroupDefinition_IndexChildren(GroupDefinition* g) {
  g->healthChild = g->firstLinkChild = g->lastLinkChild = -1;
  uint16_t position = 0;
  for (uint32_t i = 0; i < g->children.count; ++i, ++position) {
    const BlockDefinition* d = BlockDefinitionTable_Find(uint32_t(g->children[i]));
    // A child absent from the table still takes up a position, because continue goes through the
    // loop's ++position.
    if (!d) continue;
    // With several health children the last one wins.
    if (d->typeId == kBlockType_Health) g->healthChild = int16_t(position);
    if (d->typeId == kBlockType_BlueprintLink) {
      if (g->firstLinkChild == -1) g->firstLinkChild = int16_t(position);
      g->lastLinkChild = int16_t(position);
    }
  }
}

// Returns true only with *body set. A body child is returned directly and leaves *instance null;
// an instance child is followed one step, so an instance of an instance gives false. *instance can
// be set even when the result is false, so callers must test the result first. An index past the
// end or a child id of 0 also gives false.
bool GroupDefinition_ResolveChildBody(const GroupDefinition* g, uint32_t index, BlockDefinition** instance,
                                      BlockDefinition** body) {
  *instance = nullptr;
  *body = nullptr;
  if (index >= g->children.count || g->children[index] == 0) return false;
  BlockDefinition* d = BlockDefinitionTable_Find(uint32_t(g->children[index]));
  if (!d) return false;
  if (d->typeId == kBlockType_Instance) {
    *instance = d;
    d = BlockDefinitionTable_Find(static_cast<InstanceDefinition*>(d)->referencedId);
  }
  if (!d || d->typeId != kBlockType_Body) return false;
  *body = d;
  return true;
}

// ---- instance ------------------------------------------------------------------
// v0: referenced id, position, rotation; v1: + attach key; v2: + one byte,
// then up to the next multiple of 4; v3: + two bytes, the same skip; v4: +
// instance flags. Bit 0 of the flags is recomputed from the offset.

bool InstanceDefinition::Load(ChunkReader* s) {
  // The default is 1, and versions 2 and 3 add bits with |=, so the word must start from 0.
  instanceFlags = 0;
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 4) return true;
  referencedId = ChunkBody_U32(s);
  for (float& v : position) v = ChunkBody_F32(s);
  for (float& v : rotation) v = ChunkBody_F32(s);
  attachKey = version >= 1 ? ChunkBody_U32(s) : 0;
  if (version == 2 || version == 3) {
    if (ChunkBody_U8(s) != 0) instanceFlags |= 2;
    if (version == 3 && ChunkBody_U8(s) != 0) instanceFlags |= 4;
    // The skip goes by the reader's position, not by the number of bytes read. If one byte leaves
    // it at 37, 37 & 3 is 1 and 3 bytes are skipped, to 40; at 40 nothing is skipped.
    const uint32_t misaligned = s->Tell() & 3;
    if (misaligned != 0 && !ChunkBody_Skip(s, 4 - misaligned)) return false;
  }
  if (version == 4) instanceFlags = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  // The comparison is exact: a position of 0.0001 on one axis already counts as an offset.
  const bool identity = position[0] == 0 && position[1] == 0 && position[2] == 0 && rotation[0] == 0 &&
                        rotation[1] == 0 && rotation[2] == 0 && rotation[3] == 1;
  // Bit 0 set means the instance has an offset. The other bits pass through: a stored 6 with an
  // offset becomes 7, and a stored 7 without one becomes 6.
  instanceFlags = identity ? (instanceFlags & ~1u) : (instanceFlags | 1u);
  return BlockDefinition_LoadBase(this, s);
}

bool InstanceDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 4);
  ChunkWriter_WriteU32(w, referencedId);
  ChunkWriter_WriteVec3(w, position);
  ChunkWriter_WriteVec4(w, rotation);
  ChunkWriter_WriteU32(w, attachKey);
  ChunkWriter_WriteU32(w, instanceFlags);
  return BlockDefinition_SaveBase(this, w);
}

// A failed lookup leaves the cache at 0, so the next call searches again; after a success the
// table is not asked any more. The cache is mutable so that const callers can fill it.
uint32_t InstanceDefinition_ReferencedType(const InstanceDefinition* d) {
  if (d->referencedType == 0 && d->referencedId != 0) {
    const BlockDefinition* r = BlockDefinitionTable_Find(d->referencedId);
    if (r) d->referencedType = r->typeId;
  }
  return d->referencedType;
}

uint32_t InstanceDefinition::GetChannelCount() const {
  // Anything but a group counts as one channel, and so does a reference that cannot be found.
  if (InstanceDefinition_ReferencedType(this) != kBlockType_Group) return 1;
  // The cache holds the type and no pointer, so the group itself is looked up again for its own
  // count.
  const BlockDefinition* g = BlockDefinitionTable_Find(referencedId);
  return g ? g->GetChannelCount() : 1;
}

// ---- toggle timer (v0: four floats), health (v0: two, v1: three) -----------------

bool ToggleTimerDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 0) return true;
  for (float& v : ranges) v = ChunkBody_F32(s);
  return ChunkBody_Ok(s) && BlockDefinition_LoadBase(this, s);
}

bool ToggleTimerDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  for (float v : ranges) ChunkWriter_WriteF32(w, v);
  return BlockDefinition_SaveBase(this, w);
}

bool HealthDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 1) return true;
  initialHealth = ChunkBody_F32(s);
  maximumHealth = ChunkBody_F32(s);
  // Version 0 has no factor, and 1.0 is set outright, so an earlier value does not survive the
  // load.
  healthFactor = version >= 1 ? ChunkBody_F32(s) : 1.0f;
  return ChunkBody_Ok(s) && BlockDefinition_LoadBase(this, s);
}

bool HealthDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteF32(w, initialHealth);
  ChunkWriter_WriteF32(w, maximumHealth);
  ChunkWriter_WriteF32(w, healthFactor);
  return BlockDefinition_SaveBase(this, w);
}

// ---- physics parameters: v0, a body (v0) of six floats ---------------------------

PhysicsParamsDefinition::PhysicsParamsDefinition() : values{1.0f, 0.5f, 1.0f, 0, 0, 1.0f} {
  const uint32_t bits[2] = {0x3A831200u, 0x3C23D700u};
  __builtin_memcpy(&values[3], bits, sizeof bits);
}

bool PhysicsParamsDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 0) return true;
  // The values carry a second version of their own. An unknown outer version is accepted unread,
  // but an unknown body version makes the load fail.
  const uint32_t bodyVersion = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (bodyVersion != 0) {
    Log_Printf("Container definition %u: physics parameters of version %u refused\n", id, bodyVersion);
    return false;
  }
  for (float& v : values) v = ChunkBody_F32(s);
  return ChunkBody_Ok(s) && BlockDefinition_LoadBase(this, s);
}

bool PhysicsParamsDefinition::Save(ChunkWriter* w) const {
  // The two zeros are the record's version and the body's version, which Load reads one after the
  // other.
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  for (float v : values) ChunkWriter_WriteF32(w, v);
  return BlockDefinition_SaveBase(this, w);
}

// ---- blueprint link (v0: key, settings word; v1: key) ------------------------------

bool BlueprintLinkDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 1) return true;
  blueprintKey = ChunkBody_U32(s);
  const uint32_t storedKey = version == 0 ? ChunkBody_U32(s) : 0;
  if (!ChunkBody_Ok(s) || !BlockDefinition_LoadBase(this, s)) return false;
  // Assigned after the base record has loaded, so that the word from a version 0 record wins over
  // whatever the base load left in settingsKey.
  if (version == 0) settingsKey = storedKey;
  return true;
}

bool BlueprintLinkDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, blueprintKey);
  return BlockDefinition_SaveBase(this, w);
}

// ---- timed message -------------------------------------------------------------
// v0: flags, settings word; v1: flags, settings word, delay; v2: flags,
// delay; v3: flags, delay, repeat interval.

bool TimedMessageDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 3) return true;
  messageFlags = ChunkBody_U32(s);
  // Versions 0 and 1 have this word between the flags and the delay, so it must be read here even
  // though it is used only after the base load.
  const uint32_t storedKey = version <= 1 ? ChunkBody_U32(s) : 0;
  if (version >= 1) delay = ChunkBody_F32(s);
  if (version >= 3) repeatInterval = ChunkBody_F32(s);
  if (!ChunkBody_Ok(s) || !BlockDefinition_LoadBase(this, s)) return false;
  // As in BlueprintLinkDefinition::Load, the older record's word must come after the base load to
  // win.
  if (version <= 1) settingsKey = storedKey;
  return true;
}

bool TimedMessageDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 3);
  ChunkWriter_WriteU32(w, messageFlags);
  ChunkWriter_WriteF32(w, delay);
  ChunkWriter_WriteF32(w, repeatInterval);
  return BlockDefinition_SaveBase(this, w);
}

// ---- damage volume, joints and volume: version, base, then v0 fields -------------

bool DamageVolumeDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  // The base comes before the version test, so a newer record still gets its base fields; the
  // damage fields then keep their values and the result is true.
  if (!ChunkBody_Ok(s) || !BlockDefinition_LoadBase(this, s)) return false;
  if (version > 0) return true;
  damageFlags = ChunkBody_U32(s);
  damageProfileKey = ChunkBody_U32(s);
  repeatInterval = ChunkBody_F32(s);
  radius = ChunkBody_F32(s);
  return ChunkBody_Ok(s) && Volume_Load(&volume, s);
}

bool DamageVolumeDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  BlockDefinition_SaveBase(this, w);
  ChunkWriter_WriteU32(w, damageFlags);
  ChunkWriter_WriteU32(w, damageProfileKey);
  ChunkWriter_WriteF32(w, repeatInterval);
  ChunkWriter_WriteF32(w, radius);
  return Volume_Save(&volume, w) && WriterOk(w);
}

bool JointLimits_Load(JointLimits* l, ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  // Unlike an unknown joint version, an unknown limits version is an error and makes the whole
  // joint load fail.
  if (version != 0) {
    Log_Printf("Container definition: joint limits of version %u refused\n", version);
    return false;
  }
  l->kind = ChunkBody_U32(s);
  l->distance = ChunkBody_F32(s);
  l->tolerance = ChunkBody_F32(s);
  for (float& a : l->angles) a = ChunkBody_F32(s);
  l->finalWord = ChunkBody_U32(s);
  return ChunkBody_Ok(s);
}

// Has no result of its own; the joints' Save methods ask WriterOk afterwards.
void JointLimits_Save(const JointLimits* l, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, l->kind);
  ChunkWriter_WriteF32(w, l->distance);
  ChunkWriter_WriteF32(w, l->tolerance);
  for (float a : l->angles) ChunkWriter_WriteF32(w, a);
  ChunkWriter_WriteU32(w, l->finalWord);
}

bool JointDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s) || !BlockDefinition_LoadBase(this, s)) return false;
  if (version > 0) return true;
  wordA = ChunkBody_U32(s);
  wordB = ChunkBody_U32(s);
  return ChunkBody_Ok(s) && JointLimits_Load(&limits, s);
}

bool JointDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  BlockDefinition_SaveBase(this, w);
  ChunkWriter_WriteU32(w, wordA);
  ChunkWriter_WriteU32(w, wordB);
  JointLimits_Save(&limits, w);
  return WriterOk(w);
}

bool SimpleJointDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s) || !BlockDefinition_LoadBase(this, s)) return false;
  if (version > 0) return true;
  // One word stands before the limits here, against two in JointDefinition, so the two record
  // forms cannot be exchanged.
  wordA = ChunkBody_U32(s);
  return ChunkBody_Ok(s) && JointLimits_Load(&limits, s);
}

bool SimpleJointDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  BlockDefinition_SaveBase(this, w);
  ChunkWriter_WriteU32(w, wordA);
  JointLimits_Save(&limits, w);
  return WriterOk(w);
}

bool VolumeDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s) || !BlockDefinition_LoadBase(this, s)) return false;
  if (version > 0) return true;
  volumeFlags = ChunkBody_U32(s);
  return ChunkBody_Ok(s) && Volume_Load(&volume, s);
}

bool VolumeDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  // The base is written straight after the version because Load reads it there, ahead of the
  // volume's own fields.
  BlockDefinition_SaveBase(this, w);
  ChunkWriter_WriteU32(w, volumeFlags);
  return Volume_Save(&volume, w) && WriterOk(w);
}

// ---- creators --------------------------------------------------------------------

namespace {

template <class T>
BlockDefinition* Make() {
  // The nothrow form gives null when memory runs out, so callers must test the result.
  return new (std::nothrow) T;
}

// The position in this table is the kind, one less than the type number: index 0 makes type 1, the
// body, and index 4 makes type 5, the effect. Reordering entries would make stored kinds create
// the wrong class.
const DefinitionCreateFn kEngineCreators[19] = {
    &Make<BodyDefinition>,          &Make<SoundDefinition>,       &Make<GroupDefinition>,
    &Make<InstanceDefinition>,      &Make<EffectDefinition>,      &Make<RenderDefinition>,
    &Make<RangedRenderDefinition>,  &Make<LightDefinition>,       &Make<BoxLightDefinition>,
    &Make<ToggleTimerDefinition>,   &Make<ColourCurveDefinition>, &Make<HealthDefinition>,
    &Make<PhysicsParamsDefinition>, &Make<BlueprintLinkDefinition>, &Make<TimedMessageDefinition>,
    &Make<DamageVolumeDefinition>,  &Make<JointDefinition>,       &Make<SimpleJointDefinition>,
    &Make<VolumeDefinition>,
};

}  // namespace

DefinitionCreateFn BlockDefinition_EngineCreator(int32_t kind) {
  // The limit of 19 must follow the size of the table; negative kinds and those from 19 up give
  // null.
  return kind >= 0 && kind < 19 ? kEngineCreators[kind] : nullptr;
}
