/*
 * Creates query definitions by type id and moves them to and from their stream form. A derived
 * Read takes its own version word, then runs its base's Read, then takes its own values, so the
 * version words of the whole chain come first and the values follow from base to derived. Write
 * emits the same order, and the two must be changed together. A short stream or a nonzero version
 * word leaves the chain through QUERY_DEF_STEP, and the members not yet reached keep their earlier
 * values. The constructors give each binding a constant value, so a definition can be written or
 * destroyed without having been read.
 */
#include "ai/actors/navigation/waypoint_query_def.h"

#include <new>

#include "foundation/math/vec.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

namespace {

// A level's version word: 0 reads on, anything else stops the definition.
WaypointQueryDefRead ReadVersion(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  // Tested before the version is looked at, so a word that could not be read is reported as short
  // and not mistaken for a version.
  if (!in.ok) return kQueryDefShort;
  return version == 0 ? kQueryDefRead : kQueryDefStopped;
}

// A binding can only be whole or short here; it never reports a stop.
WaypointQueryDefRead ReadParam(BTParam* p, ChunkReader* reader) {
  return BTParam_Load(p, reader) ? kQueryDefRead : kQueryDefShort;
}

// The target is assigned only after a successful read, so a short stream leaves the member's
// earlier value intact.
WaypointQueryDefRead ReadF32(float* out, ChunkReader* reader) {
  RecordReader in{reader};
  const float v = in.F32();
  if (!in.ok) return kQueryDefShort;
  *out = v;
  return kQueryDefRead;
}

// Any nonzero byte counts as true, while WriteSections stores exactly 1, so a flag of 7 comes back
// out as 1.
WaypointQueryDefRead ReadFlag(bool* out, ChunkReader* reader) {
  RecordReader in{reader};
  const uint8_t v = in.U8();
  if (!in.ok) return kQueryDefShort;
  *out = v != 0;
  return kQueryDefRead;
}

// Runs the steps of one level in order until one does not read on.
#define QUERY_DEF_STEP(expr)                       \
  do {                                             \
    const WaypointQueryDefRead step_ = (expr);     \
    if (step_ != kQueryDefRead) return step_;      \
  } while (0)

void InitVec3(BTParam* p) { BTParam_InitConstVec3(p, Vec3{0.0f, 0.0f, 0.0f}); }

}  // namespace

// Expects a parameter that holds no live binding: the constructors call it on new members, and
// SetPoint destructs the old binding first.
void BTParam_InitConstVec3(BTParam* p, const Vec3& value) {
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  VariantPtr_SetVec3(&p->value, value.x, value.y, value.z);
}

// ---- base ----------------------------------------------------------------------------------

WaypointQueryDefRead WaypointQueryDef::Read(ChunkReader* reader) {
  // The base version word is ignored.
  return ReadVersion(reader) == kQueryDefShort ? kQueryDefShort : kQueryDefRead;
}

// The word is written although Read ignores its value, because Read still consumes it; leaving it
// out would shift everything that follows.
void WaypointQueryDef::Write(ChunkWriter* w) const { ChunkWriter_WriteU32(w, 0); }

// ---- path modifiers (10) ----------------------------------------------------------------------

PathModifierFields::PathModifierFields() {
  // The origin and the zero radius are also the values PathModifiers_Check takes as unset, so an
  // avoid section that is switched on but never filled in is switched off when the search starts.
  InitVec3(&exposurePoint);
  BTParam_Init(&avoidRadius);
  avoidRadius.kind = kBTParamConstant;
  VariantPtr_SetFloat(&avoidRadius.value, 0.0f);
  InitVec3(&avoidPoint);
}

// Not virtual: the definitions are deleted through WaypointQueryDef, whose virtual destructor
// reaches this one as a base of the full class.
PathModifierFields::~PathModifierFields() {
  BTParam_Destruct(&exposurePoint);
  BTParam_Destruct(&avoidRadius);
  BTParam_Destruct(&avoidPoint);
}

// Each flag decides whether the values of its section follow, so the layout depends on the data:
// with all three off, the block is just three flag bytes. The members of a section that is off
// keep what they held before.
WaypointQueryDefRead PathModifierFields::ReadSections(ChunkReader* r) {
  QUERY_DEF_STEP(ReadFlag(&exposureEnabled, r));
  if (exposureEnabled) {
    QUERY_DEF_STEP(ReadF32(&exposureWeight, r));
    QUERY_DEF_STEP(ReadFlag(&exposureWhenHidden, r));
    QUERY_DEF_STEP(ReadParam(&exposurePoint, r));
  }
  QUERY_DEF_STEP(ReadFlag(&clearanceEnabled, r));
  if (clearanceEnabled) {
    QUERY_DEF_STEP(ReadF32(&clearanceWeight, r));
    QUERY_DEF_STEP(ReadF32(&clearanceReference, r));
  }
  QUERY_DEF_STEP(ReadFlag(&avoidEnabled, r));
  if (avoidEnabled) {
    QUERY_DEF_STEP(ReadF32(&avoidWeight, r));
    QUERY_DEF_STEP(ReadParam(&avoidRadius, r));
    QUERY_DEF_STEP(ReadParam(&avoidPoint, r));
  }
  return kQueryDefRead;
}

// Values of a section that is off are lost in the stream: a clearanceWeight of 3 with its flag off
// reads back into a new definition as the default 1.
void PathModifierFields::WriteSections(ChunkWriter* w) const {
  ChunkWriter_WriteU8(w, exposureEnabled ? 1 : 0);
  if (exposureEnabled) {
    ChunkWriter_WriteF32(w, exposureWeight);
    ChunkWriter_WriteU8(w, exposureWhenHidden ? 1 : 0);
    BTParam_Save(&exposurePoint, w);
  }
  ChunkWriter_WriteU8(w, clearanceEnabled ? 1 : 0);
  if (clearanceEnabled) {
    ChunkWriter_WriteF32(w, clearanceWeight);
    ChunkWriter_WriteF32(w, clearanceReference);
  }
  ChunkWriter_WriteU8(w, avoidEnabled ? 1 : 0);
  if (avoidEnabled) {
    ChunkWriter_WriteF32(w, avoidWeight);
    BTParam_Save(&avoidRadius, w);
    BTParam_Save(&avoidPoint, w);
  }
}

// Type 10 therefore begins with two version words, its own and the base's, ahead of the first
// section flag.
WaypointQueryDefRead PathModifiersDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(WaypointQueryDef::Read(r));
  return ReadSections(r);
}

void PathModifiersDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  WaypointQueryDef::Write(w);
  WriteSections(w);
}

// ---- band (11) ------------------------------------------------------------------------------

PathBandDef::PathBandDef() : WaypointQueryDef(11) { InitVec3(&bandCentre); }

// After the two version words come centre, radius, inside weight and outside weight. The last read
// is returned directly, since no step follows it.
WaypointQueryDefRead PathBandDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(WaypointQueryDef::Read(r));
  QUERY_DEF_STEP(ReadParam(&bandCentre, r));
  QUERY_DEF_STEP(ReadF32(&bandRadius, r));
  QUERY_DEF_STEP(ReadF32(&weightInside, r));
  return ReadF32(&weightOutside, r);
}

void PathBandDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  WaypointQueryDef::Write(w);
  BTParam_Save(&bandCentre, w);
  ChunkWriter_WriteF32(w, bandRadius);
  ChunkWriter_WriteF32(w, weightInside);
  ChunkWriter_WriteF32(w, weightOutside);
}

// ---- leave radius (50 to 53) -----------------------------------------------------------------

LeaveRadiusDef::LeaveRadiusDef(uint32_t type) : WaypointQueryDef(type) { InitVec3(&centre); }

// The derived definitions 51 to 53 run this as their inner block, so a change to the layout here
// changes theirs as well.
WaypointQueryDefRead LeaveRadiusDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(WaypointQueryDef::Read(r));
  QUERY_DEF_STEP(ReadParam(&centre, r));
  return ReadF32(&radius, r);
}

void LeaveRadiusDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  WaypointQueryDef::Write(w);
  BTParam_Save(&centre, w);
  ChunkWriter_WriteF32(w, radius);
}

// If the leave-radius level stops on its version word, the step passes that on and the sections
// are not read: the stream then stands in the middle of unread data, and their flags would be
// taken from the wrong bytes.
WaypointQueryDefRead LeaveRadiusModifiersDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(LeaveRadiusDef::Read(r));
  return ReadSections(r);
}

void LeaveRadiusModifiersDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  LeaveRadiusDef::Write(w);
  WriteSections(w);
}

LeaveInDirectionDef::LeaveInDirectionDef() : LeaveRadiusDef(52) { InitVec3(&direction); }

WaypointQueryDefRead LeaveInDirectionDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(LeaveRadiusDef::Read(r));
  return ReadParam(&direction, r);
}

void LeaveInDirectionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  LeaveRadiusDef::Write(w);
  BTParam_Save(&direction, w);
}

LeaveRadiusTetheredDef::LeaveRadiusTetheredDef() : LeaveRadiusDef(53) { InitVec3(&tetherPoint); }

// The stream holds three version words, centre, radius, tetherRadius and tetherPoint. The tether's
// radius comes before its point, the reverse of the order used for centre and radius.
WaypointQueryDefRead LeaveRadiusTetheredDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(LeaveRadiusDef::Read(r));
  QUERY_DEF_STEP(ReadF32(&tetherRadius, r));
  return ReadParam(&tetherPoint, r);
}

void LeaveRadiusTetheredDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  LeaveRadiusDef::Write(w);
  ChunkWriter_WriteF32(w, tetherRadius);
  BTParam_Save(&tetherPoint, w);
}

// ---- floods (100 to 102) ---------------------------------------------------------------------

WaypointQueryDefRead FloodDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(WaypointQueryDef::Read(r));
  return ReadF32(&maxCost, r);
}

void FloodDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  WaypointQueryDef::Write(w);
  ChunkWriter_WriteF32(w, maxCost);
}

// The type is passed down the chain so that a 102 definition carries its own id in typeId, while
// IsA still answers to 101 and 100.
DirectedFloodDef::DirectedFloodDef(uint32_t type) : FloodDef(type) { InitVec3(&direction); }

WaypointQueryDefRead DirectedFloodDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(FloodDef::Read(r));
  return ReadParam(&direction, r);
}

void DirectedFloodDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  FloodDef::Write(w);
  BTParam_Save(&direction, w);
}

// The deepest chain: four version words (102, 101, 100 and the base), then maxCost, direction and
// exitRadius.
WaypointQueryDefRead DirectedFloodExitDef::Read(ChunkReader* r) {
  QUERY_DEF_STEP(ReadVersion(r));
  QUERY_DEF_STEP(DirectedFloodDef::Read(r));
  return ReadF32(&exitRadius, r);
}

void DirectedFloodExitDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  DirectedFloodDef::Write(w);
  ChunkWriter_WriteF32(w, exitRadius);
}

// ---- free functions ------------------------------------------------------------------------

WaypointQueryDef* WaypointQueryDef_Create(uint32_t type) {
  // Null means either an unknown type or a failed allocation; the caller cannot tell which.
  // Anything else is a new object that the caller must delete.
  switch (type) {
    case 10: return new (std::nothrow) PathModifiersDef();
    case 11: return new (std::nothrow) PathBandDef();
    case 50: return new (std::nothrow) LeaveRadiusDef();
    case 51: return new (std::nothrow) LeaveRadiusModifiersDef();
    case 52: return new (std::nothrow) LeaveInDirectionDef();
    case 53: return new (std::nothrow) LeaveRadiusTetheredDef();
    case 100: return new (std::nothrow) FloodDef();
    case 101: return new (std::nothrow) DirectedFloodDef();
    case 102: return new (std::nothrow) DirectedFloodExitDef();
    default: return nullptr;
  }
}

// A stopped read counts as success, so true does not promise that every member came from the
// stream. Unlike WaypointQueryDef_IsA, this needs a non-null def.
bool WaypointQueryDef_Read(WaypointQueryDef* def, ChunkReader* reader) { return def->Read(reader) != kQueryDefShort; }
void WaypointQueryDef_Write(const WaypointQueryDef* def, ChunkWriter* writer) { def->Write(writer); }
bool WaypointQueryDef_IsA(const WaypointQueryDef* def, uint32_t type) { return def && def->IsA(type); }
#undef QUERY_DEF_STEP
