#include "render/core/text/text_bindings.h"

#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/input/menu_contexts.h"
#include "app/input/player_input.h"
#include "foundation/streams/attrib_set.h"
#include "game/player/controller/player_controller.h"
#include "render/core/text/text_buttons.h"
#include "resources/blueprint.h"

namespace {

bool TextBindings_IsPadSlot(uint32_t slot) { return slot >= 1 && slot < kInputSlotCount; }

// The pad the pad units and pad-list blueprints answer for: the active
// device when it is a pad, else the first pad.
uint32_t TextBindings_ActivePad() {
  const uint32_t slot = Input_ActiveSlot();
  return TextBindings_IsPadSlot(slot) ? slot : 1;
}

// The context of the device in a chain (a player's keyboard context has its
// pad context as parent), else the chain's first context.
const InputContext* TextBindings_ContextOfDevice(const InputContext* chain, uint32_t device) {
  uint32_t depth = 0;
  for (const InputContext* c = chain; c && depth < kInputSlotCount; c = c->parent, ++depth) {
    if (c->deviceSlot == device) return c;
  }
  return chain;
}

// The first binding of an action of a context, or null.
const InputBinding* TextBindings_First(const InputContext* context, uint32_t action) {
  if (!context || !context->bindings || action >= context->actionCount) return nullptr;
  return context->bindings[action];
}

class InputButtonBindings final : public ButtonBindings {
 public:
  bool Resolve(uint32_t unit, bool second, ButtonBindingInfo* out) override {
    const uint32_t device = Input_ActiveSlot() < kInputSlotCount ? Input_ActiveSlot() : 0;
    if (unit >= kButtonActionFirst && unit < kButtonActionFirst + kPlayerActionCount) {
      const uint32_t action = unit - kButtonActionFirst;
      // The running game's local player, while a level runs.
      PlayerInputServices& player = PlayerInputServices_Get();
      if (PlayerController* pc = player.LocalController()) {
        const InputContext* c = TextBindings_ContextOfDevice(player.InputContextOf(pc), device);
        if (ButtonBinding_FromInput(c, TextBindings_First(c, action), second, out)) return true;
      }
      const bool pad = TextBindings_IsPadSlot(device);
      return ButtonBinding_FromBlueprint(pad ? kBindingListGamePad : kBindingListGame, kPlayerActionNames[action],
                                         second, pad ? device : 0, out);
    }
    if (unit >= kButtonMenuFirst && unit < kButtonMenuFirst + kPhotoModeActionCount) {
      const uint32_t action = unit - kButtonMenuFirst;
      const bool pad = TextBindings_IsPadSlot(device);
      const InputContext* c = pad ? Input_PhotoModePadContext() : Input_PhotoModeKeyboardContext();
      if (ButtonBinding_FromInput(c, TextBindings_First(c, action), second, out)) return true;
      return ButtonBinding_FromBlueprint(kBindingListMenu, Input_PhotoModeActionNames()[action], second,
                                         pad ? device : 0, out);
    }
    return false;
  }
  // The pads' buttons are not rebound: a slot is the button of that number
  // on the active pad.
  bool ResolvePadSlot(uint32_t slot, ButtonBindingInfo* out) override {
    const uint32_t pad = TextBindings_ActivePad();
    const InputDevice* d = Input_Device(pad);
    if (!d || slot >= d->controlCount) return false;
    *out = ButtonBindingInfo{slot, pad, kBindingButton, false};
    return true;
  }
  uint32_t DeviceButtonCount(uint32_t device) override {
    const InputDevice* d = device < kInputSlotCount ? Input_Device(device) : nullptr;
    return d ? d->controlCount : 0;
  }
  // Highlighted key characters are not drawn while a menu has the input.
  bool ContextFlag() override {
    const InputContext* menu = Input_CurrentMenuContext();
    return menu && menu->active;
  }
};
InputButtonBindings g_inputButtonBindings;

}  // namespace

bool ButtonBinding_FromInput(const InputContext* context, const InputBinding* binding, bool second,
                             ButtonBindingInfo* out) {
  if (!context) return false;
  // A combination shows its first button.
  uint32_t depth = 0;
  while (binding && binding->IsCombination() && depth++ < kBindingMaxDepth)
    binding = static_cast<const CombinationBinding*>(binding)->first;
  if (!binding || binding->IsCombination()) return false;
  const uint32_t kind = binding->GetType();
  uint32_t raw = binding->GetControl();
  if (kind == kBindingAxis) {
    const AxisBinding* axis = static_cast<const AxisBinding*>(binding);
    raw = second ? axis->negativeControl : axis->positiveControl;
  }
  if (raw == kBindingNoControl) return false;
  *out = ButtonBindingInfo{raw, context->deviceSlot, kind, second};
  return true;
}

bool ButtonBinding_FromBlueprint(uint32_t list, uint32_t actionName, bool second, uint32_t device,
                                 ButtonBindingInfo* out) {
  const AttribSet* actions = Blueprint_FindProperty(kBindingBlueprintActions, list);
  const uint32_t key = actions ? AttribSet_GetHash(actions, actionName, 0) : 0;
  const AttribSet* binding = key ? Blueprint_FindProperty(kBindingBlueprintKeys, key) : nullptr;
  if (!binding) return false;
  const int32_t kind = AttribSet_GetInt(binding, kBindingAttrKind, 0);
  if (kind < 1 || kind > 4) return false;
  const uint32_t attr =
      kind == 4 ? (second ? kBindingAttrNegative : kBindingAttrPositive) : kBindingAttrButton;
  const int32_t raw = AttribSet_GetInt(binding, attr, -1);
  if (raw < 0) return false;
  *out = ButtonBindingInfo{uint32_t(raw), device, uint32_t(kind), second};
  return true;
}

void InputButtonBindings_Install() { ButtonBindings_Install(&g_inputButtonBindings); }
