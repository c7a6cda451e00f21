// The music's answers to the music chunks' readers and the system messages.
#include <cstring>

#include "audio/music/music.h"
#include "audio/music/music_state_node.h"
#include "entity/messages/logic_graph.h"
#include "foundation/text/text_util.h"
#include "resources/services/audio_service.h"
#include "resources/sound/dialogue_music_chunks.h"

namespace {

// Copies the bits rather than converting the number: the word 0x3F800000 gives 1.0f, where a cast
// would give 1065353216.0f.
float WordFloat(uint32_t w) {
  float f = 0.0f;
  std::memcpy(&f, &w, 4);
  return f;
}

class AudioMusicService final : public MusicService {
 public:
  bool Present() override { return true; }
  void SetMusicName(uint32_t, const char*) override {}
  // A track record of the music chunks: words 1-7 are loop start, loop end,
  // start, end, volume, tempo (60 when the record has none) and beats per bar.
  bool AddState(MusicStateRecord* s) override {
    Music_Init();
    MusicTrack* t = Music_CreateTrack(s->name);
    // Both bounds matter: a record with five layers fills only the track's three, and one with a
    // single layer leaves the other two names as Music_CreateTrack set them.
    for (uint32_t i = 0; i < kMusicLayers && i < s->layerCount; ++i)
      String_CopyN(t->layers[i], s->layers[i], sizeof t->layers[i]);
    t->loopStart = WordFloat(s->words[1]);
    t->loopEnd = WordFloat(s->words[2]);
    t->start = WordFloat(s->words[3]);
    t->end = WordFloat(s->words[4]);
    t->volume = WordFloat(s->words[5]);
    // Word 6 counts as a tempo only from version 9; a version 8 record gets 60 whatever the word
    // holds.
    t->tempo = s->version >= 9 ? WordFloat(s->words[6]) : 60.0f;
    t->beatsPerBar = int32_t(s->words[7]);
    t->fade = s->flag;
    t->category = s->nameHashWord;
    for (uint32_t i = 0; i < kMusicLayers; ++i) t->layerVolumes[i] = s->layerVolumes[i];
    // This call owns the record and frees it, so the caller must not use it afterwards.
    delete s;
    return true;
  }
  bool ReadCue(ChunkReader* r) override {
    Music_Init();
    return MusicState_Load(r);
  }
  void* CreateGraph() override { return MusicGraph_Construct(); }
  bool LoadGraph(void* graph, ChunkReader* r) override { return graph && static_cast<LogicGraph*>(graph)->Load(r); }
  void DestroyGraph(void* graph) override { delete static_cast<LogicGraph*>(graph); }
  bool Music_RequestState(uint32_t stateId, bool stopZone) override {
    if (stopZone) Music_StopGraph();
    // The :: is needed because this method hides the free function of the same name.
    return ::Music_RequestState(stateId);
  }
  void Music_SelectGraph(uint32_t zoneId) override { Music_SelectZone(zoneId); }
  void WriteSaved(ChunkWriter* writer) override { Music_Save(writer); }
  bool ReadSaved(ChunkReader* reader) override { return Music_Load(reader); }
  void StopAll() override { Music_StopAll(); }
};
AudioMusicService g_music;

}  // namespace

void Music_InstallService() {
  // Registered first, so the node factory exists before the service can be asked for a graph.
  MusicStateNode_RegisterFactory();
  MusicService_Install(&g_music);
}
