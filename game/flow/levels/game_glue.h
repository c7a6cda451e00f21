// Small pieces through which the game answers engine and module requests:
// the platform wording of a text, the player's input binding groups, the
// button glyph of an input channel, the reaction to a minimised window, the
// end-of-level reset of the local player's state objects, the index table
// of event blueprints for network messages, and the "inpt" chunk writer.
// Main thread only.
#pragma once
#include <cstdint>

struct TextRef;
class MemoryStream;

// The text of a reference: its keyboard-and-mouse wording (the key's
// NameHash continued over "_PC" in table 0x200EB5AB) unless a pad is in use
// or there is none; else the cached text, else the text of (table, key)
// when both are not 0, else null.
constexpr uint32_t kPlatformTextTable = 0x200EB5ABu;
const char16_t* TextRef_ResolvePlatform(const TextRef& ref, const char16_t* cachedText);

// The profile options that shape the first binding group: the alternate
// set word (1 picks 0x3CBC1016) and the two switches of kind-4 bindings.
struct BindingProfileOptions {
  uint32_t optionWord = 0;
  bool optionB = true;
  bool optionC = true;
};
void PlayerBindings_SetProfileOptions(const BindingProfileOptions& options);
const BindingProfileOptions& PlayerBindings_ProfileOptions();
// Loads the four binding groups of the controller, applies them, and clears
// the kind-4 bindings of group 1 as the profile options say.
void PlayerBindings_Setup(void* controller);

// A glyph record: an array of glyph pointers by input channel, keyed by a
// device index; a glyph set has a default record and records per device.
struct InputGlyphRecord {
  int32_t deviceIndex = 0;
  const void* const* glyphs = nullptr;
  uint32_t channelCount = 0;
};
struct InputGlyphSet {
  const InputGlyphRecord* defaultRecord = nullptr;
  const InputGlyphRecord* records = nullptr;
  uint32_t recordCount = 0;
};
// The glyph of a channel (with the channel fallbacks); *deviceId gets the
// answering record's key. Null without a default record or a glyph.
const void* InputGlyph_Get(const InputGlyphSet* set, uint32_t channel, int32_t* deviceId);

// The window was minimised: a single-player level with its timer running
// asks for the pause page (only from in-game page 12 with its element 77).
void Window_OnMinimise();

// Puts the local player's two state objects into state 9.
void LocalPlayer_ResetStates();

// The event blueprints (category 0x9643CB29 deriving from 3016401) in walk
// order, then 3016401; built once.
constexpr uint32_t kEventBlueprintCategory = 0x9643CB29u;
constexpr uint32_t kEventBlueprintBase = 3016401u;
void EventBlueprintIndex_Build();
uint32_t EventBlueprintIndex_Count();
uint32_t EventBlueprintIndex_KeyAt(uint32_t index);
uint32_t EventBlueprintIndex_Bits();
// The index of a key, -1 when absent.
int32_t EventBlueprintIndex_Find(uint32_t key);
void EventBlueprintIndex_Reset();

// Writes the "inpt" chunk (version 0) of the local player controller's
// input state; nothing without the manager or its controller. False when
// the stream refused the bytes.
bool InputStateChunk_Write(MemoryStream* stream);
