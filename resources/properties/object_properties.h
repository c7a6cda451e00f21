// Object properties by id: data-driven logic reads and writes properties of
// objects it knows only by a 32-bit id. Ids 1000..99999 are level entities
// (by GUID), id 3 reads as GUID 1000, other non-zero ids are runtime objects,
// id 0 is the engine (game time 0x3AD9F98E, time scale 0xE6D744AE).
//
// The entity framework installs ObjectPropertyServices (entity lookup, the
// runtime-object table, get and set property); until it does every lookup
// answers absent. The game may install an ObjectPropertyHook that answers
// reads before the objects do.
#pragma once
#include <cstdint>

struct VariantPtr;

constexpr uint32_t kPropertyGameTime = 0x3AD9F98Eu;
constexpr uint32_t kPropertyTimeScale = 0xE6D744AEu;
constexpr uint32_t kObjectIdFirstGuid = 1000;
constexpr uint32_t kObjectIdLastGuid = 99999;
constexpr uint32_t kObjectIdFirstPlayer = 3;

// What the entity framework provides. Objects are opaque handles.
class ObjectPropertyServices {
 public:
  virtual ~ObjectPropertyServices();
  virtual void* FindEntityByGuid(uint32_t guid);
  // The runtime object whose id matches in bucket id & 15 of the table.
  virtual void* FindRuntimeObject(uint32_t id);
  virtual bool GetProperty(void* object, uint32_t hash, VariantPtr* value, const void* context);
  virtual bool SetProperty(void* object, uint32_t hash, const VariantPtr* value, const void* context);
};

// The game's optional hook on property reads.
class ObjectPropertyHook {
 public:
  virtual ~ObjectPropertyHook();
  virtual bool Handles(uint32_t hash, VariantPtr* value, const void* context) = 0;
  virtual bool Get(uint32_t id, uint32_t hash, VariantPtr* value, const void* context) = 0;
};

// Null restores the defaults (services answering absent, no hook).
void ObjectPropertyServices_Install(ObjectPropertyServices* services);
ObjectPropertyServices* ObjectPropertyServices_Get();
void ObjectPropertyHook_Install(ObjectPropertyHook* hook);

// True when a value was produced into `value`.
bool GlobalProperty_Get(uint32_t id, uint32_t hash, VariantPtr* value);
// True when the object took the value; id 3 addresses the object of id 3.
bool GlobalProperty_Set(uint32_t id, uint32_t hash, const VariantPtr* value);
