/*
 * Lets a placed group of entities act as one. Messages run ports, destroy the group or are
 * rewritten for a proxy, while state transitions are pushed to the children as inherited bits.
 * Children are held as GUIDs and looked up when a transition comes, so one that no longer exists
 * is passed over. Inputs and outputs share the same port code and differ only in the array
 * searched. Load checks each list's count against the bytes left before allocating, and Save
 * writes the layout of kTemplateVersion.
 */
#include "entity/engine_classes/logic/template_entity.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
// Pointers and counts are reset together, so a load that stops early leaves empty lists rather
// than counts over freed memory.
void TemplateFreeArrays(Template* t) {
  delete[] t->inputs;
  delete[] t->outputs;
  delete[] t->children;
  delete[] t->startInputs;
  t->inputs = t->outputs = nullptr;
  t->children = nullptr;
  t->startInputs = nullptr;
  t->inputCount = t->outputCount = t->childCount = t->startInputCount = 0;
}

// A count that the bytes left can hold at `each` bytes an entry; 0 with a
// console line otherwise.
uint32_t TemplateCount(Template* t, ChunkReader* r, const char* what, uint32_t each) {
  uint32_t n = 0;
  ChunkReader_ReadU32(r, &n);
  // The product is taken in 64 bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits and
  // seem to fit.
  if (uint64_t(n) * each > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Template %u: %u %s do not fit the data; none read", t->guid, n, what);
    ChunkReader_SkipChecked(r, 0xFFFFFFFFu);  // the rest of the body is not read
    return 0;
  }
  return n;
}

void TemplateReadPorts(Template* t, ChunkReader* r, uint32_t version, const char* what, uint32_t* count,
                       TemplatePort** ports) {
  // A key of 4 bytes and an index of 2, followed before version 9 by 2 more bytes that are
  // skipped.
  const uint32_t each = version < 9 ? 8 : 6;
  const uint32_t n = TemplateCount(t, r, what, each);
  *ports = n ? new (std::nothrow) TemplatePort[n] : nullptr;
  // The count is set only after the allocation succeeded, so it never covers a null array.
  if (n && !*ports) return;
  *count = n;
  for (uint32_t i = 0; i < n; ++i) {
    ChunkReader_ReadU32(r, &(*ports)[i].key);
    // The index is read at every version to keep the reader in step, but used only from version 13
    // on; earlier ports run no script.
    uint16_t index = kEventLinkNoScript;
    ChunkReader_ReadU16(r, &index);
    (*ports)[i].scriptIndex = version >= 13 ? index : kEventLinkNoScript;
    if (version < 9) ChunkReader_SkipChecked(r, 2);
  }
}

// Null stands for an empty list as well as for a failed allocation. In both cases the count is 0,
// since Load has reset it beforehand.
uint32_t* TemplateReadWords(Template* t, ChunkReader* r, const char* what, uint32_t* count) {
  const uint32_t n = TemplateCount(t, r, what, 4);
  uint32_t* words = n ? new (std::nothrow) uint32_t[n] : nullptr;
  if (n && !words) return nullptr;
  *count = n;
  for (uint32_t i = 0; i < n; ++i) ChunkReader_ReadU32(r, &words[i]);
  return words;
}

// The first port with the key decides, even when it has no script: later ports with the same key
// are not tried. An unknown key does nothing.
void TemplateRunPort(Template* t, const TemplatePort* ports, uint32_t count, uint32_t key) {
  for (uint32_t i = 0; i < count; ++i) {
    if (ports[i].key != key) continue;
    MessageScriptTable* table = MessageScriptTable_Get();
    // The index comes from data, so it is checked against the script table before use.
    if (ports[i].scriptIndex != kEventLinkNoScript && ports[i].scriptIndex < table->scriptCount)
      MessageScript_Run(&table->scripts[ports[i].scriptIndex], t->guid, 0.0f, nullptr);
    return;
  }
}

// Sets or clears a bit of the child's inherited state and tells the child
// when its effective state changed after its initial state went out.
void TemplateInherit(Entity* child, uint8_t bit, bool set) {
  // The effective state is taken on both sides of the change, so a bit that makes no difference to
  // it causes no call. Clearing bit 2 from an inherited state of 3 leaves 1. A child that is
  // itself a Template passes the transition on to its own children.
  const uint8_t before = EntityCore_EffectiveState(child);
  if (set) child->inheritedState |= bit;
  else child->inheritedState &= uint8_t(~bit);
  const uint8_t after = EntityCore_EffectiveState(child);
  if ((child->coreFlags & kCoreFlagStateAnnounced) && before != after) child->OnStateTransition(before, after);
}

// Writes the 6-byte record that TemplateReadPorts expects from version 9 on.
void TemplateWritePorts(ChunkWriter* w, const TemplatePort* ports, uint32_t count) {
  ChunkWriter_WriteU32(w, count);
  for (uint32_t i = 0; i < count; ++i) {
    ChunkWriter_WriteU32(w, ports[i].key);
    ChunkWriter_WriteU16(w, ports[i].scriptIndex);
  }
}
}  // namespace

ClassObjectTable* Template_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

Template::Template(EntityGuid id) : Entity(kTemplateClassId, id) {
  ClassObjectTable_Insert(Template_Table(), this);
  Entity_RemoveFromGuidTable(this);
}

Template::~Template() {
  ClassObjectTable_Remove(Template_Table(), this);
  TemplateFreeArrays(this);
}

Entity* Template_Create(EntityGuid guid) { return new (std::nothrow) Template(guid); }

bool Template::HandleMessage(NetMessage* message) { return Template_HandleMessage(this, message); }
void Template::Update() { Template_Update(this); }
void Template::OnStateTransition(uint8_t o, uint8_t n) { Template_OnStateTransition(this, o, n); }
void Template::Load(ChunkReader* reader) { Template_Load(this, reader); }
void Template::Save(ChunkWriter* writer) { Template_Save(this, writer); }

bool Template::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  // This is the property a ProxyVolume asks for, so a template counts as inside a volume by its
  // own position, not by those of its children.
  if (nameHash == kEntityPropPosition) {
    VariantPtr_SetVec3(out, position.x, position.y, position.z);
    return true;
  }
  return EntityCore_GetProperty(this, nameHash, out, argument);
}

void Template_RunInput(Template* t, uint32_t key) { TemplateRunPort(t, t->inputs, t->inputCount, key); }
void Template_RunOutput(Template* t, uint32_t key) { TemplateRunPort(t, t->outputs, t->outputCount, key); }

bool Template_HandleMessage(Template* t, NetMessage* m) {
  // A pending template swallows messages: they count as handled but have no effect.
  if (EntityCore_IsPending(t) || EntityLevel_IsClearing()) return true;
  if (!m) return Entity_HandleMessage(t, m);
  uint32_t words[2] = {0, 0};
  switch (m->type) {
    case 2:
      // The loop below still reads the template's child list, so the request must not free the
      // template on the spot.
      t->RequestDestroy();
      for (uint32_t i = 0; i < t->childCount; ++i) EngineClass_Forward(m, t->children[i], kEntityGuidNone);
      return true;
    case 17:
    case 18:
      if (!m->payload || m->payloadLength < 4) {
        Console_PrintfNarrow("Template %u: message %u with %u payload bytes dropped", t->guid, uint32_t(m->type),
                             m->payload ? uint32_t(m->payloadLength) : 0u);
        return true;
      }
      std::memcpy(words, m->payload, 4);
      if (m->type == 17) Template_RunInput(t, words[0]);
      else Template_RunOutput(t, words[0]);
      return true;
    // The first payload word is what the proxy receives, the second the proxy's GUID. Subtracting
    // 89 turns 143 into 54, 144 into 55 and 145 into 56; 54 makes a ProxyTrigger add the word as a
    // target.
    case 143:
    case 144:
    case 145: {
      if (!m->payload || m->payloadLength < 8) {
        Console_PrintfNarrow("Template %u: message %u with %u payload bytes dropped", t->guid, uint32_t(m->type),
                             m->payload ? uint32_t(m->payloadLength) : 0u);
        return true;
      }
      std::memcpy(words, m->payload, 8);
      if (words[1] == kEntityGuidNone) return true;
      NetMessage* out = NetMessage_Alloc(uint32_t(m->type) - 89u, 4, kTemplateClassId, &words[0]);
      // Without a free message the request is dropped, but still reported as handled.
      if (!out) return true;
      out->destination = words[1];
      out->target = t->guid;
      NetMessage_Route(out, true, true);
      return true;
    }
    default:
      return Entity_HandleMessage(t, m);
  }
}

void Template_Update(Template* t) {
  if (!(t->flags & kTemplateStartInputsRun)) {
    for (uint32_t i = 0; i < t->startInputCount; ++i) Template_RunInput(t, t->startInputs[i]);
    // The flag is saved with the template, so the start inputs do not run again after a load.
    t->flags |= kTemplateStartInputsRun;
  }
  EngineClass_LeaveUpdateSet(t);
}

// Bit 1 is active and bit 2 frozen. One branch at most runs, and a change of the frozen bit is
// looked at first: 0 to 1 activates, 1 to 3 freezes.
void Template_OnStateTransition(Template* t, uint8_t o, uint8_t n) {
  EntityCore_OnStateTransition(t, o, n);
  const bool frozenNow = (n & 2) != 0, frozenBefore = (o & 2) != 0;
  const bool activeNow = (n & 1) != 0, activeBefore = (o & 1) != 0;
  if (frozenNow && !frozenBefore) {
    for (uint32_t i = 0; i < t->childCount; ++i) {
      Entity* child = Entity_FindByGuid(t->children[i]);
      // Only children that are freezable and no longer pending take the frozen bit. Unfreezing
      // needs no such test, since clearing a bit that was never set changes nothing.
      if (child && !EntityCore_IsPending(child) && (child->coreFlags & kCoreFlagFreezable))
        TemplateInherit(child, 2, true);
    }
  } else if (!frozenNow && frozenBefore) {
    for (uint32_t i = 0; i < t->childCount; ++i)
      if (Entity* child = Entity_FindByGuid(t->children[i])) TemplateInherit(child, 2, false);
  } else if (activeNow && !activeBefore) {
    for (uint32_t i = 0; i < t->childCount; ++i)
      if (Entity* child = Entity_FindByGuid(t->children[i])) TemplateInherit(child, 1, true);
    // Fired after the children got the active bit, while deactivation fires its links before
    // taking it away. Either way the links fire while the children still hold the bit.
    EngineClass_FireEventLinks(t, kTemplateKeyActivated);
  } else if (!activeNow && activeBefore) {
    EngineClass_FireEventLinks(t, kTemplateKeyDeactivated);
    for (uint32_t i = 0; i < t->childCount; ++i)
      if (Entity* child = Entity_FindByGuid(t->children[i])) TemplateInherit(child, 1, false);
  }
}

void Template_Load(Template* t, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  // A version that is too new returns before the old lists are freed, so the template keeps what
  // it had.
  if (v > kTemplateVersion) return;
  TemplateFreeArrays(t);
  uint32_t word = 0;
  ChunkReader_ReadU32(r, &word);
  t->startFlag = word ? 1 : 0;
  TemplateReadPorts(t, r, v, "inputs", &t->inputCount, &t->inputs);
  TemplateReadPorts(t, r, v, "outputs", &t->outputCount, &t->outputs);
  if (v >= 8) t->children = TemplateReadWords(t, r, "children", &t->childCount);
  // Flags from earlier data are not touched and keep their present value, 0 for a new template.
  if (v >= 9) ChunkReader_ReadU32(r, &t->flags);
  uint32_t skip = 0;
  // A block with its length in front, skipped unread; Save writes a length of 0.
  ChunkReader_ReadU32(r, &skip);
  ChunkReader_SkipChecked(r, skip);
  // Data before version 14 has no placement, so the template stands at the origin without
  // rotation.
  t->position = Vec3{0, 0, 0};
  t->rotation = Matrix3_Identity();
  if (v >= 14) {
    ChunkReader_ReadF32(r, &t->position.x);
    ChunkReader_ReadF32(r, &t->position.y);
    ChunkReader_ReadF32(r, &t->position.z);
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) ChunkReader_ReadF32(r, &t->rotation.m[row][c]);
  }
  if (v >= 9) t->startInputs = TemplateReadWords(t, r, "start inputs", &t->startInputCount);
  if (v >= 6) t->Entity::Load(r);
  // With nothing left to run the template leaves the update set here instead of at its first
  // update.
  if ((t->flags & kTemplateStartInputsRun) || t->startInputCount == 0) EngineClass_LeaveUpdateSet(t);
}

// The order of the fields must match Load step for step, with the base entity's data last.
void Template_Save(Template* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTemplateVersion);
  ChunkWriter_WriteU32(w, t->startFlag);
  TemplateWritePorts(w, t->inputs, t->inputCount);
  TemplateWritePorts(w, t->outputs, t->outputCount);
  ChunkWriter_WriteU32(w, t->childCount);
  for (uint32_t i = 0; i < t->childCount; ++i) ChunkWriter_WriteU32(w, t->children[i]);
  ChunkWriter_WriteU32(w, t->flags);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteF32(w, t->position.x);
  ChunkWriter_WriteF32(w, t->position.y);
  ChunkWriter_WriteF32(w, t->position.z);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) ChunkWriter_WriteF32(w, t->rotation.m[row][c]);
  ChunkWriter_WriteU32(w, t->startInputCount);
  for (uint32_t i = 0; i < t->startInputCount; ++i) ChunkWriter_WriteU32(w, t->startInputs[i]);
  t->Entity::Save(w);
}
