// Writer of cutscenes as chunk files: one "CUTS" chunk followed by its
// actors ("CTAC"), their transform tracks ("CTTR") and bone tracks
// ("CTAT"), and its events ("CTEV"). Descriptions hold what the chunks
// store; the overrides let tests and fuzz seeds write hostile counts.
//
//   CutsceneDesc c;
//   c.name = "intro";
//   c.length = 4.0f;
//   CutsceneActorDesc& a = c.actors.emplace_back();
//   const float from[3] = {0, 0, 0}, to[3] = {10, 0, 0};
//   a.tracks.push_back(CutsceneWriter_StraightTrack(from, to, 0.0f, 2.0f));
//   ChunkBuilder b;
//   b.FileHeader();
//   CutsceneWriter_Write(b, c);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct CutsceneKeyDesc {
  float position[3] = {0, 0, 0};
  float time = 0.0f;
  uint32_t segmentFlags = 0;
  float hold = 0.0f;
  float rotation[4] = {0, 0, 0, 1};
};

struct CutsceneTrackDesc {
  uint32_t version = 7;
  uint32_t headerFlags = 0;  // bit 0: holds stored (versions below 7)
  std::string name = "track";
  std::vector<CutsceneKeyDesc> keys;
  bool withHolds = false;
  uint32_t flags = 0;
  int64_t keyCountOverride = -1;   // stored key count
  int64_t holdCountOverride = -1;  // stored hold count (version 7 and above)
};

struct CutsceneBoneTrackDesc {
  uint32_t type = 0;
  std::vector<uint8_t> body;
  uint32_t version = 1;
};

struct CutsceneActorDesc {
  uint32_t version = 26;
  uint32_t type = 1;
  std::string name = "actor";
  uint32_t faceGuid = 999;
  uint32_t linkedGuid = 999;
  uint32_t flags = 0;
  // Model and character actors (type 2).
  std::vector<int32_t> models = {-1};
  int32_t baseAnim = -1;
  uint32_t modelFlags = 0;
  uint32_t renderFlags = 0;
  uint32_t bodySetHash = 0;
  uint32_t faceSetHash = 0;
  std::vector<CutsceneTrackDesc> tracks;
  std::vector<CutsceneBoneTrackDesc> boneTracks;
  int64_t trackCountOverride = -1;
  int64_t boneTrackCountOverride = -1;
  // Camera actors (type 0): the fields by version (12 target, 13 field of
  // view, 15 shake, 17 view flags and limits, 22 clip planes, 27 blend-in).
  std::string lookAt;
  float fov = 0.8149293f;
  uint32_t shakeWord = 0;  // > 1: shakeFlags follows
  uint32_t shakeFlags = 0;
  float shake[6] = {4.0f, 0.1f, 0.05f, 0.1f, 1.0f, 0.2f};  // frequency, x, z, y, scale, minimum
  uint32_t viewFlags = 0;
  float limitY = 0.0f, limitX = 0.0f;
  float nearClip = 0.25f, farClip = 1000.0f;
  float blendIn = 0.0f;
};

struct CutsceneEventDesc {
  uint32_t type = 0;
  float time = 0.0f;
  std::vector<uint8_t> body;
  uint32_t version = 1;
};

// The common part of an event body ("CTEV" header version v): target; v >= 4
// reserved; v >= 8 condition actor and mask; v >= 10 flags; v >= 11 option;
// v >= 9 a byte count and the bytes.
struct CutsceneEventCommonDesc {
  std::string target;
  std::string condition;
  uint32_t mask = 1;
  uint32_t flags = 0;
  int32_t option = 0;
  std::vector<uint8_t> skipped;
  int64_t skippedCountOverride = -1;
};

// The base part of a bone track body (header version v): bone; v >= 1
// second name, id, flags; v >= 3 offset rotation and position.
struct CutsceneBoneTrackBaseDesc {
  std::string bone;
  std::string secondName;
  int32_t id = 0;
  uint32_t flags = 0;
  float offsetRotation[4] = {0, 0, 0, 1};
  float offsetPosition[3] = {0, 0, 0};
};

struct CutsceneListDesc {
  std::vector<std::pair<uint32_t, std::string>> items;
  uint32_t hint = 0;
  int64_t countOverride = -1;
};

struct CutsceneDesc {
  uint32_t version = 24;
  std::string name = "cutscene";
  uint32_t kind = 0;
  std::string folder;
  std::string audio;
  float length = 0.0f;
  CutsceneListDesc modelNames, modelPaths, animNames, animPaths;
  uint32_t flags = 0;
  std::vector<uint8_t> script;  // version 23 and above; empty: an empty script
  std::vector<uint32_t> skippedWords;
  float volume = 1.0f;
  float startOffset = 0.0f;
  int32_t keptWord = -1;
  uint32_t mixSnapshot = 0;
  uint32_t extra = 0;
  uint32_t subject = 999;
  std::vector<CutsceneActorDesc> actors;
  std::vector<CutsceneEventDesc> events;
  int64_t actorCountOverride = -1;
  int64_t eventCountOverride = -1;
  int64_t skippedCountOverride = -1;
};

// An event desc: an optional leading word, the common part and the kind's
// own bytes.
CutsceneEventDesc CutsceneWriter_Event(uint32_t type, float time, uint32_t version, const CutsceneEventCommonDesc& common,
                                       const std::vector<uint8_t>& own, const uint32_t* leadingWord = nullptr);
// The game's X-ray probe events (header version v; v >= 14 writes the word
// those versions pass over after the common part). 1001 in layout 0 (no
// bones), 1 (two words before the bones) or 2; 1002 names its source actor.
struct CutscenePlaneProbeEventDesc {
  uint32_t layout = 2;
  float spreadTime = 0.0f, scale = 1.0f, growTime = 0.0f;
  uint8_t keep = 0;
  uint32_t boneA = 0, boneB = 0;
};
CutsceneEventDesc CutsceneWriter_PlaneProbeEvent(float time, uint32_t version, const CutsceneEventCommonDesc& common,
                                                 const CutscenePlaneProbeEventDesc& probe);
CutsceneEventDesc CutsceneWriter_ProbeLinkEvent(float time, uint32_t version, const CutsceneEventCommonDesc& common,
                                                const std::string& source);
CutsceneEventDesc CutsceneWriter_ProbeUnlinkEvent(float time, uint32_t version, const CutsceneEventCommonDesc& common);
CutsceneBoneTrackDesc CutsceneWriter_BoneTrack(uint32_t type, uint32_t version, const CutsceneBoneTrackBaseDesc& base,
                                               const std::vector<uint8_t>& own);
// A track of two keys joined by a straight segment.
CutsceneTrackDesc CutsceneWriter_StraightTrack(const float* from3, const float* to3, float t0, float t1);
void CutsceneWriter_Track(ChunkBuilder& b, const CutsceneTrackDesc& track);
void CutsceneWriter_Write(ChunkBuilder& b, const CutsceneDesc& cutscene);
// A whole file with one cutscene.
std::vector<uint8_t> CutsceneWriter_File(const CutsceneDesc& cutscene);
// The small cutscene of the sample data.
CutsceneDesc CutsceneWriter_Sample();
std::vector<std::vector<uint8_t>> CutsceneWriter_FuzzSeeds();
