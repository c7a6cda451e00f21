// The bindings behind button code units in text, as the input layer and the
// running game hold them. A game action (U+E81A..) is answered by the local
// player's input contexts while a level runs (the context of the active
// device in the chain of the player's current context), a menu action
// (U+E880..) by the photo-mode camera's context of the active device; when
// neither binds the action, the binding blueprints answer (the action's
// binding key in blueprint 0x25FE66DF, that key's kind and buttons in
// blueprint 0xA0D660D1). Pad units (U+E800..U+E80E) ask the active pad for
// the button of their slot.
//
//   InputButtonBindings_Install();   // the renderer's start-up
//   ... text drawing resolves button units through them.
// Main thread only.
#pragma once
#include <cstdint>

class InputBinding;
class InputContext;
struct ButtonBindingInfo;

// Blueprint keys of the binding data.
constexpr uint32_t kBindingBlueprintActions = 0x25FE66DFu;
constexpr uint32_t kBindingListMenu = 0x87242B7Bu;
constexpr uint32_t kBindingListGame = 0x40CBEB87u;
constexpr uint32_t kBindingListGamePad = 0xE2B25465u;
constexpr uint32_t kBindingBlueprintKeys = 0xA0D660D1u;
constexpr uint32_t kBindingAttrKind = 0xB9AD9108u;
constexpr uint32_t kBindingAttrButton = 0x00AFED57u;
constexpr uint32_t kBindingAttrPositive = 0xBA0BCAF9u;
constexpr uint32_t kBindingAttrNegative = 0xD3255F3Du;

// One input-context binding as a button binding on the context's device:
// buttons, taps and charges give their control, an axis its negative control
// when `second` asks for the second button and its positive one otherwise, a
// combination the control its walk finds. False for a null binding or one
// without a control.
bool ButtonBinding_FromInput(const InputContext* context, const InputBinding* binding, bool second,
                             ButtonBindingInfo* out);
// The blueprints' binding of an action name in one of the action lists of
// blueprint 0x25FE66DF, on `device`; false when a list, key or button is
// missing or the kind is not 1 to 4.
bool ButtonBinding_FromBlueprint(uint32_t list, uint32_t actionName, bool second, uint32_t device,
                                 ButtonBindingInfo* out);
// Installs the live bindings as the text's button bindings.
void InputButtonBindings_Install();
