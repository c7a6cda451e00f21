// IK templates and chain sets. An "IKTM" chunk defines a named IkTemplate:
// limb definitions of three kinds, each naming the bones of one IK chain and
// its tuning values. A model makes an IkChainSet from a template by name
// hash: one chain per limb (made by the animation system, ik_chain.h),
// mapped by chain key so game code can switch single chains. Each frame the
// set fades, lowers the model by a smoothed body offset derived from how far
// its grounded chains must reach, and solves every chain.
//
//   IkChainSet* set = IkChainSet_Create(NameHash_Compute("biped"), &model);
//   IkChainSet_EnableChain(set, footKey, false);
//   IkChainSet_Update(set, &model, pose);          // each frame
//   IkChainSet_Clear(set); IkChainSet_Destroy(set);
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"
#include "foundation/containers/string.h"
#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

class ChunkReader;
class IkChain;
class IkModel;

class IkLimbDef {
 public:
  virtual ~IkLimbDef();
  // A new chain for the model (null when none can be made).
  virtual IkChain* Create(IkModel* model) = 0;
  virtual uint32_t Kind() const = 0;
  virtual bool Read(ChunkReader* reader) = 0;
  // Flags and tuning values into the chain.
  void Apply(IkChain* chain) const;

  uint32_t flags = 6;
  uint32_t n = 0;
  uint32_t* bones = nullptr;
  uint32_t* secondBones = nullptr;  // with flag bit 3
  float t[7] = {2.0f, 3.14159274f, 15.0f, 30.0f, 46.7f, 0.05f, 0.5f};
  uint32_t chainKey = 0;
};

// The limb block every kind shares.
bool IkLimbDef_Read(IkLimbDef* def, ChunkReader* reader);
// A new limb definition of kind 0, 1 or 2 with its defaults; null otherwise.
IkLimbDef* IkLimbDef_Create(uint32_t kind);

class IkLimbKind0 : public IkLimbDef {
 public:
  IkLimbKind0() { flags = 7; }
  IkChain* Create(IkModel* model) override;
  uint32_t Kind() const override { return 0; }
  bool Read(ChunkReader* reader) override;
  Vec3 direction{0.0f, 1.0f, 0.0f};
  float extra = 0.0f;
};

class IkLimbKind1 : public IkLimbDef {
 public:
  IkChain* Create(IkModel* model) override;
  uint32_t Kind() const override { return 1; }
  bool Read(ChunkReader* reader) override;
  uint32_t word = 0;
  uint32_t flagWord = 0;
};

class IkLimbKind2 : public IkLimbDef {
 public:
  IkChain* Create(IkModel* model) override;
  uint32_t Kind() const override { return 2; }
  bool Read(ChunkReader* reader) override;
  float five[5] = {0.5f, 0.65f, 0.01f, 0.2f, 0.5f};
  float sixth = 0.05f;
  bool flag = false;
};

struct IkTemplate {
  uint32_t key = 0;
  String name;
  uint32_t limbCount = 0;
  IkLimbDef** limbs = nullptr;
  uint32_t word = 0;  // kept, not interpreted
};

// ---- The registry ----------------------------------------------------------

IkTemplate* IkTemplate_Create(uint32_t key, const char* name);
IkTemplate* IkTemplates_Find(uint32_t key);
// False (registry unchanged) for a duplicate key or while it is iterated.
bool IkTemplate_Register(IkTemplate* t);
bool IkTemplate_Unregister(uint32_t key);
// Destroys the limbs, unregisters the key (unless the registry is being
// cleared) and frees the template.
void IkTemplate_Destroy(IkTemplate* t);
void IkTemplates_Clear();
int32_t IkTemplates_Count();
// The template payload: version 0, a word, the limb count and the limbs.
bool IkTemplate_Read(IkTemplate* t, ChunkReader* reader);

// ---- Chain sets ------------------------------------------------------------

enum IkFadeState : uint32_t { kIkFadeOff = 0, kIkFadeIn = 1, kIkFadeOn = 2, kIkFadeOut = 3 };
constexpr float kIkNoDropOverride = 1e30f;

struct IkChainSet {
  AvlMap map;  // chain key -> chain (balancing on)
  IkChain* head = nullptr;
  uint32_t fadeState = kIkFadeOn;
  Vec3 bodyOffset{0.0f, 0.0f, 0.0f};
  float weight = 1.0f;
  float dropOverride = kIkNoDropOverride;
  float fadeWeight = 1.0f;
  float fadeTime = 0.0f;
  float dropLimit = 1.0f;
};

// Null when the template is not registered.
IkChainSet* IkChainSet_Create(uint32_t templateKey, IkModel* model);
void IkChainSet_Destroy(IkChainSet* set);  // clears it first
void IkChainSet_Instantiate(const IkTemplate* t, IkChainSet* set, IkModel* model);
void IkChainSet_AddChain(IkChainSet* set, IkChain* chain, uint32_t key);
// Binds a chain the caller keeps (the set resets it on clear instead of
// deleting it) to the model's skeleton and enters it under key. False when
// the key is 0 or taken, or the set is being walked.
bool IkChainSet_BindChain(IkChainSet* set, IkModel* model, IkChain* chain, uint32_t key);
IkChain* IkChainSet_FindChain(const IkChainSet* set, uint32_t key);
bool IkChainSet_EnableChain(IkChainSet* set, uint32_t key, bool enable);
void IkChainSet_Clear(IkChainSet* set);
void IkChainSet_AdvanceFade(IkChainSet* set, float gameDelta);
// One frame with the frame clock's game delta and time scale.
void IkChainSet_Update(IkChainSet* set, IkModel* model, void* pose);
// The same with explicit game delta and time scale.
void IkChainSet_UpdateWith(IkChainSet* set, IkModel* model, void* pose, float gameDelta, float timeScale);
