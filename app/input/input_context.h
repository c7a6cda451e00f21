// Input contexts: numbered actions fed by bindings. Each binding turns
// controls of the context's device into a number; once per frame a context
// combines the weighted outputs of every action's armed bindings into one
// float per action (the strongest push in each direction wins, opposite
// directions cancel). A context chains to a parent whose bindings count for
// the same action numbers. Contexts are activated by the active-context
// stack and by a keyed registry of long-lived contexts.
//
//   InputContext* menu = InputContext_Create(0);        // device slot 0
//   InputContext_AllocActions(menu, 39);
//   InputContext_AddButton(menu, 14, 0x1B, kHoldPressed); // Escape -> back
//   InputContext_Push(menu);
//   ... every frame: InputContext_EvaluateAll();
//   if (menu->values[14] > 0) GoBack();
//   InputContext_Pop(menu);
//   InputContext_Release(menu); InputContext_Destroy(menu);
//
// Bindings are made in code (InputContext_Add*) or from the `controlmap` and
// `controlmapping` blueprints, which the resource layer serves through
// InputBlueprints_SetLookups. Main thread only.
#pragma once
#include <cstdint>

class ChunkReader;
struct AttribSet;
struct Curve;
class InputContext;

// Binding flags.
constexpr uint32_t kBindingArmed = 1u << 0;
constexpr uint32_t kBindingKeepWhileInactive = 1u << 1;
constexpr uint32_t kBindingSkipDeviceThreshold = 1u << 2;

enum InputBindingType : uint32_t {
  kBindingButton = 1,
  kBindingTap = 2,
  kBindingCharge = 3,
  kBindingAxis = 4,
  kBindingCombination = 5,
};

enum InputHoldType : uint32_t {
  kHoldLevel = 0,
  kHoldInverted = 1,
  kHoldPressed = 2,
  kHoldReleased = 3,
};

constexpr uint32_t kBindingNoControl = 0xFFFFFFFFu;
// Deepest nesting of combination bindings built from data.
constexpr uint32_t kBindingMaxDepth = 8;

class InputBinding {
 public:
  explicit InputBinding(float weight_ = 1.0f, uint32_t flags_ = 0) : weight(weight_), flags(flags_) {}
  // Destroys the rest of its chain.
  virtual ~InputBinding();
  InputBinding(const InputBinding&) = delete;
  InputBinding& operator=(const InputBinding&) = delete;

  virtual void Reset() = 0;
  virtual void Evaluate(bool active, float* out) = 0;
  virtual uint32_t GetType() const = 0;
  virtual bool IsCombination() const { return false; }
  virtual uint32_t GetControl() const { return kBindingNoControl; }
  virtual void SetControl(uint32_t /*control*/) {}
  virtual void SetContext(InputContext* c) { context = c; }
  virtual bool Write(ChunkReader* stream) const;
  virtual bool Read(ChunkReader* stream);

  bool Armed() const { return (flags & kBindingArmed) != 0; }

  float weight;
  InputBinding* next = nullptr;  // owned
  InputContext* context = nullptr;
  uint32_t flags;
};

class ButtonBinding : public InputBinding {
 public:
  void Reset() override;
  void Evaluate(bool active, float* out) override;
  uint32_t GetType() const override { return kBindingButton; }
  uint32_t GetControl() const override { return control; }
  void SetControl(uint32_t c) override { control = c; }
  bool Write(ChunkReader* stream) const override;
  bool Read(ChunkReader* stream) override;

  uint32_t control = 0;
  uint32_t holdType = kHoldLevel;
  float activationLevel = 0.0f;
  float minThreshold = 0.0f;
  float maxThreshold = 0.0f;
  float previousRaw = 0.0f;
  float currentRaw = 0.0f;
  float lastOutput = 0.0f;
};

class TapBinding : public InputBinding {
 public:
  void Reset() override;
  void Evaluate(bool active, float* out) override;
  uint32_t GetType() const override { return kBindingTap; }
  uint32_t GetControl() const override { return control; }
  void SetControl(uint32_t c) override { control = c; }
  bool Write(ChunkReader* stream) const override;
  bool Read(ChunkReader* stream) override;

  uint32_t control = 0;
  uint32_t requiredTaps = 1;
  uint32_t holdType = kHoldLevel;
  float maxPressTime = 0.25f;
  float maxGap = 1.0f;
  uint32_t state = 0;  // 0 idle, 1 down, 2 released
  uint32_t tapCount = 0;
  float timer = 0.0f;
  float threshold = 0.0f;  // the device threshold in use (0 with bit 2)
};

class ChargeBinding : public InputBinding {
 public:
  void Reset() override;
  void Evaluate(bool active, float* out) override;
  uint32_t GetType() const override { return kBindingCharge; }
  uint32_t GetControl() const override { return control; }
  void SetControl(uint32_t c) override { control = c; }
  bool Write(ChunkReader* stream) const override;
  bool Read(ChunkReader* stream) override;

  uint32_t control = 0;
  float chargeTime = 0.0f;
  float output = 0.0f;
  uint32_t holdType = kHoldLevel;
  uint32_t rampMode = 0;
  float timer = 0.0f;
};

class AxisBinding : public InputBinding {
 public:
  AxisBinding();
  void Reset() override;
  void Evaluate(bool active, float* out) override;
  uint32_t GetType() const override { return kBindingAxis; }

  uint32_t positiveControl = kBindingNoControl;
  uint32_t negativeControl = kBindingNoControl;
  uint8_t radial = 0;
  float smoothedMagnitude = 0.0f;
  float outputMagnitude = 0.0f;
  float direction[2] = {0.0f, 0.0f};  // this axis, partner axis
  float rotationTimeValue = 0.0f;
  float activationLevel = 0.0f;
  float deadZone = 0.0f;
  float curveThreshold = 0.0f;
  float curveDuration = 0.0f;
  uint32_t curveKey = 0;
  float curveTimer = 0.0f;
  float lastOutput = 0.0f;
  float riseTimeValue = 0.0f;
  float fallTimeValue = -1.0f;
  float exponentValue = 1.0f;
  // Each tuning value is read through a pointer to its own field.
  float* rotationTime;
  float* riseTime;
  float* fallTime;
  float* exponent;
};

class CombinationBinding : public InputBinding {
 public:
  CombinationBinding() : InputBinding(1.0f, 0) {}
  ~CombinationBinding() override;
  void Reset() override;
  void Evaluate(bool active, float* out) override;
  uint32_t GetType() const override { return kBindingCombination; }
  bool IsCombination() const override { return true; }
  void SetContext(InputContext* c) override;

  InputBinding* first = nullptr;   // owned
  InputBinding* second = nullptr;  // owned
  float lastOutput = 0.0f;
  uint32_t mode = 0;  // 1 sum (clamped to [-1, 1]), any other product
};

class InputContext {
 public:
  InputContext() = default;
  ~InputContext();  // releases (InputContext_Release)
  InputContext(const InputContext&) = delete;
  InputContext& operator=(const InputContext&) = delete;

  uint32_t deviceSlot = 0;
  InputContext* parent = nullptr;  // owned: releasing releases the chain
  uint8_t active = 0;
  uint32_t actionCount = 0;
  InputBinding** bindings = nullptr;  // one list head per action
  float* scales = nullptr;            // 1.0 after allocation
  float* values = nullptr;            // the action values
};

InputContext* InputContext_Create(uint32_t deviceSlot);
// Releases, then frees the context.
void InputContext_Destroy(InputContext* context);
// Allocates the three arrays once (nothing when the context has them).
bool InputContext_AllocActions(InputContext* context, uint32_t count);
// Destroys every binding chain, frees the arrays, releases and frees the
// parent chain.
void InputContext_Release(InputContext* context);
// Gives the binding the context and appends it to the action's list. An
// action out of range destroys the binding (the call takes it either way).
void InputContext_AddBinding(InputContext* context, uint32_t action, InputBinding* binding);
// Destroys the action's binding list: the action is left unbound.
void InputContext_ClearAction(InputContext* context, uint32_t action);

void InputContext_Evaluate(InputContext* context);
void InputContext_Reset(InputContext* context);
void InputContext_ActivateChain(InputContext* context);
void InputContext_DeactivateChain(InputContext* context);

// ---- the stack and the registry ----------------------------------------------

InputContext* InputContext_Push(InputContext* context);
bool InputContext_Pop(InputContext* context);
uint32_t InputContext_StackCount();
InputContext* InputContext_StackTop();
bool InputContext_Register(uint32_t key, InputContext* context);
InputContext* InputContext_PushOnKey(uint32_t key, InputContext* context);
InputContext* InputContext_PopOnKey(uint32_t key);
bool InputContext_Unregister(uint32_t key);
// The current (front) context of a key, or null.
InputContext* InputContext_Current(uint32_t key);
// Locking refuses registry changes as a walk does.
void InputContext_LockRegistry(bool locked);
// The per-frame handler: the stack top-down, then every registered context.
void InputContext_EvaluateAll();
// Shutdown: empties the stack and the registry (contexts stay with their
// owners).
void InputContext_ClearAll();

// ---- bindings from descriptions ---------------------------------------------

struct InputBindingDesc {
  uint32_t type = 0;
  uint32_t control = 0;  // or the positive control
  uint32_t negativeControl = kBindingNoControl;
  float weight = 1.0f;
  bool radial = false;
  float riseTime = 0.0f;
  float fallTime = -1.0f;
  float rotationTime = 0.0f;
  float exponent = 1.0f;
  uint32_t holdType = 0;
  uint32_t rampMode = 0;
  float chargeTime = 0.0f;
  uint32_t requiredTaps = 1;
  float activationLevel = 0.0f;
  float minThreshold = 0.0f;
  float maxThreshold = 0.0f;
  float curveThreshold = 0.0f;
  float curveDuration = 0.0f;
  uint32_t curveKey = 0;
  bool keepWhileInactive = false;
};
// Types 1, 3 and 4 only; null for other codes.
InputBinding* InputBinding_Create(const InputBindingDesc& desc);
void InputContext_AddButton(InputContext* context, uint32_t action, uint32_t control, uint32_t holdType);
void InputContext_AddAxis(InputContext* context, uint32_t action, uint32_t positive, uint32_t negative, bool radial,
                          float weight);
// Action 30 reads 1 once the control has been held for half a second.
void InputContext_AddHoldBinding(InputContext* context, uint32_t control);
// Action 7 is non-zero only while both controls are held.
void InputContext_AddChord(InputContext* context, uint32_t controlA, uint32_t controlB);

// Rebinding: the first binding of the action takes the control (an axis
// stores it as its negative or positive control).
void InputContext_SetControl(InputContext* context, uint32_t action, uint32_t control, bool negative);
// The control a binding reads; the device's control count (unbound) when
// the walk finds none, 0 without a device.
uint32_t InputContext_GetControl(const InputContext* context, const InputBinding* binding);

// ---- bindings from blueprints --------------------------------------------------

using InputFindPropertyFn = const AttribSet* (*)(uint32_t blueprintKey, uint32_t propertyKey);
using InputFindCurveFn = const Curve* (*)(uint32_t blueprintKey, uint32_t propertyKey);
// The blueprint lookups (installed by the resource layer; null: no
// blueprints, so loading adds nothing and axis curves are skipped).
void InputBlueprints_SetLookups(InputFindPropertyFn findProperty, InputFindCurveFn findCurve);
// A property set of a blueprint through the installed lookup, or null.
const AttribSet* InputBlueprints_FindProperty(uint32_t blueprintKey, uint32_t propertyKey);
// A binding from a `controlmapping` property set, or null.
InputBinding* InputBinding_CreateFromBlueprint(InputContext* context, const AttribSet* set);
// Loads every action i < the action count from the context map: the binding
// under names[i], then those under names[i] + "01", "02", ...
void InputContext_LoadFromBlueprint(InputContext* context, uint32_t contextMapKey, const uint32_t* actionNames);
void InputContext_LoadActionFromBlueprint(InputContext* context, uint32_t action, uint32_t contextMapKey,
                                          uint32_t actionName);
