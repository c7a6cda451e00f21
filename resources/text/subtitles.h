// Subtitles of full-screen movies, from "SUBT" chunks: per movie (keyed by
// the name hash of its name) a list of timed lines, each naming a text of
// the default text table. The movie player calls Subtitle_OnMovieFrame for
// every frame; the line showing at that time is drawn at the bottom of the
// screen with a quarter-second fade. A text "a|b" shows "a" then "b", the
// switch placed in proportion to where the "|" stands. A new "SUBT" chunk
// replaces every set loaded before.
//
// "SUBT" body: u32 set count; per set: u32 reserved, u32 key, u32 line
// count; per line: u32 reserved, u32 text key, f32 start, f32 end.
#pragma once
#include <cstdint>

class ChunkReader;

constexpr uint32_t kSubtitleFontHash = 0x7430BBF4u;
constexpr uint32_t kSubtitleTextFlags = 0x2185u;

struct SubtitleLine {
  uint32_t textKey;  // 0 = no text
  float start;       // seconds of playback
  float end;
};

struct SubtitleSet {
  uint32_t key;
  uint32_t lineCount;
  SubtitleLine* lines;  // in file order
};

// The table of sets (256 buckets).
void SubtitleTable_Init();
// False when the key is present (or no memory); the caller keeps the set.
bool SubtitleTable_Insert(uint32_t key, SubtitleSet* set);
const SubtitleSet* SubtitleTable_Find(uint32_t key);
uint32_t SubtitleTable_Count();
// Destroys every set and empties the table.
void Subtitles_ReleaseAll();

// Reads a "SUBT" chunk body (the stream stands after the 16-byte header).
bool Subtitles_ReadChunk(ChunkReader* stream);
bool Subtitles_InstallHandler();

// The text showing at `time` in the movie of `key`, or null; *alpha gets the
// fade (0..1). The split part of a "|" text lives in a shared buffer that
// the next call overwrites.
const char16_t* Subtitle_FindText(uint32_t key, float time, float* alpha);
void Subtitle_OnMovieFrame(uint32_t key, float time);
void Subtitle_Draw(const char16_t* text, float alpha);
