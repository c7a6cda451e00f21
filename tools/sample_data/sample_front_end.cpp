#include "tools/sample_data/sample_front_end.h"

#include <string>

#include "foundation/text/name_hash.h"
#include <cstring>

#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/cutscene_chunk_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/menu_page_writer.h"
#include "tools/sample_data/sample_lobby_pages.h"
#include "tools/sample_data/sample_options.h"
#include "tools/sample_data/sample_career.h"
#include "tools/sample_data/sample_net_menu.h"
#include "tools/sample_data/sample_focus.h"
#include "tools/sample_data/sample_server_settings.h"
#include "tools/dds_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/render_data_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/world_collision_writer.h"

namespace {

// A camera moving between two points while it looks at a marker in front
// of the menu screen.
CutsceneDesc CameraMove(const char* name, const float* from, const float* to, float length,
                        const float* lookAt = nullptr) {
  CutsceneDesc c;
  c.name = name;
  c.folder = "Cutscenes\\FrontEnd";
  c.length = length;
  c.flags = 0x1;  // the length comes from the tracks
  CutsceneActorDesc& target = c.actors.emplace_back();
  target.name = "Screen";
  const float ahead[3] = {0, 1.5f, 6};
  const float* screen = lookAt ? lookAt : ahead;
  target.tracks.push_back(CutsceneWriter_StraightTrack(screen, screen, 0.0f, length));
  CutsceneActorDesc& cam = c.actors.emplace_back();
  cam.type = 0;
  cam.version = 27;
  cam.name = "Camera";
  cam.lookAt = "Screen";
  cam.viewFlags = 0x6;
  cam.nearClip = 0.1f;
  cam.farClip = 200.0f;
  cam.tracks.push_back(CutsceneWriter_StraightTrack(from, to, 0.0f, length));
  return c;
}

// The campaign page's id, which the single-player pages know.
constexpr uint32_t kCampaignPageId = 0x3EE3104Fu;

MenuDrawnSpec Caption(const char* name, const char* text, float top) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.bounds[0] = 440;
  t.element.bounds[1] = top;
  t.element.bounds[2] = 840;
  t.element.bounds[3] = top + 60;
  t.scale = 1.5f;
  return t;
}

MenuWidgetSpec Button(const char* name, float top, const std::string& command) {
  MenuWidgetSpec w;
  w.element.name = name;
  w.element.bounds[0] = 440, w.element.bounds[1] = top, w.element.bounds[2] = 840, w.element.bounds[3] = top + 60;
  w.buttonFlags = 0x1;
  w.actions = {{0, 16, {command}}};
  return w;
}


// The menu screen standing in the scene: 4.8 m by 2.7 m (16:9) at z = 6,
// facing the cameras (up is -y), set in a dark frame.
// It stands right of the menus' view (the location "screen" faces it).
constexpr float kScreenCentreX = 6.5f;
constexpr float kScreenLeft = kScreenCentreX - 2.4f, kScreenRight = kScreenCentreX + 2.4f, kScreenTop = 0.15f,
                kScreenBottom = 2.85f, kScreenZ = 6.0f;
const char* const kScreenMaterial = "frontend screen";

// One 72-byte environment vertex: position, colour bytes B, G, R, A, the
// normal as 16-bit signed-normalised values.
void ScreenVertex(std::vector<uint8_t>* out, float x, float y, float z, const float n[3], const uint8_t rgb[3]) {
  uint8_t v[72] = {};
  const float p[3] = {x, y, z};
  std::memcpy(v, p, 12);
  v[12] = rgb[2], v[13] = rgb[1], v[14] = rgb[0], v[15] = 255;
  for (int k = 0; k < 3; ++k) {
    const int16_t c = int16_t(n[k] * 32767.0f);
    std::memcpy(v + 16 + 2 * k, &c, 2);
  }
  const int16_t one = 32767;
  std::memcpy(v + 22, &one, 2);
  out->insert(out->end(), v, v + 72);
}

// The screen's face and its frame as environment items, the screen's
// material (the GUI's output texture, lighting itself), that texture's
// place holder and the face's collision (the mouse ray meets it).
void ScreenModel(ChunkBuilder& b) {
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;
  std::vector<EnvironmentWriterRange> ranges;
  const float towards[3] = {0, 0, -1};
  // A quad of corners bottom left, top left, top right, bottom right, seen
  // from the camera.
  auto quad = [&](float x0, float y0, float x1, float y1, float z, const uint8_t rgb[3], uint32_t material,
                  const float box[6]) {
    EnvironmentWriterRange r;
    r.startIndex = uint32_t(indices.size());
    const uint16_t base = uint16_t(vertices.size() / 72);
    ScreenVertex(&vertices, x0, y1, z, towards, rgb);
    ScreenVertex(&vertices, x0, y0, z, towards, rgb);
    ScreenVertex(&vertices, x1, y0, z, towards, rgb);
    ScreenVertex(&vertices, x1, y1, z, towards, rgb);
    for (uint16_t i : {0, 2, 1, 0, 3, 2}) indices.push_back(uint16_t(base + i));
    r.indexCount = 6;
    r.material = material;
    std::memcpy(r.box, box, sizeof r.box);
    ranges.push_back(r);
  };
  const uint8_t frame[3] = {40, 40, 48}, face[3] = {8, 10, 16};
  const float frameBox[6] = {kScreenLeft - 0.2f, kScreenRight + 0.2f, kScreenTop - 0.2f, kScreenBottom + 0.2f,
                             kScreenZ + 0.05f, kScreenZ + 0.05f};
  quad(frameBox[0], frameBox[2], frameBox[1], frameBox[3], kScreenZ + 0.05f, frame, 0, frameBox);
  // The screen's body reaches 0.3 m behind its face.
  const float faceBox[6] = {kScreenLeft, kScreenRight, kScreenTop, kScreenBottom, kScreenZ, kScreenZ + 0.3f};
  quad(kScreenLeft, kScreenTop, kScreenRight, kScreenBottom, kScreenZ, face, NameHash_Compute(kScreenMaterial), faceBox);
  EnvironmentWriter e;
  e.vertexCounts = {uint32_t(vertices.size() / 72)};
  e.vertexData = {vertices};
  e.indices = {indices};
  e.ranges = ranges;
  RenderDataWriter_Chunks(b, e, {std::vector<float>(1024, 0.25f)});
  // The GUI's output texture: a dark place holder the GUI's capture takes
  // over while it draws its off-screen pages.
  DdsDesc d;
  d.width = d.height = 8;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  for (size_t at = 128; at + 4 <= image.size(); at += 4) {
    const uint8_t dark[4] = {8, 10, 16, 255};
    std::memcpy(image.data() + at, dark, 4);
  }
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\/GUIMenu_Output.bmp", image);
  MaterialWriterRecord m{NameHash_Compute(kScreenMaterial), 0, {}, 0, 0, 0, 0};
  m.textureHash[0] = NameHash_ComputeNoExtension("/GUIMenu_Output.bmp");
  m.optionFlags = 0x8;  // lights itself
  for (int k = 0; k < 3; ++k) m.albedo[k] = 1.0f;
  m.albedo[3] = 0.0f;
  TableChunkWriter_Materials(b, 29, {m});
  // The face and the frame round it (a ray on the frame misses the screen).
  PhenWriterLevel level;
  auto collisionQuad = [&](float x0, float y0, float x1, float y1, float z) {
    const uint32_t at = uint32_t(level.vertices.size());
    level.vertices.insert(level.vertices.end(), {{x0, y1, z}, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}});
    PhenWriterRecord r{at, at + 1, at + 2, at + 3};
    r.surfaceFlags = 0x1;  // double-sided
    level.records.push_back(r);
  };
  collisionQuad(kScreenLeft, kScreenTop, kScreenRight, kScreenBottom, kScreenZ);
  collisionQuad(frameBox[0], frameBox[2], frameBox[1], frameBox[3], kScreenZ + 0.05f);
  PhenWriter_Chunk(b, level);
}

}  // namespace

std::vector<uint8_t> SampleFrontEnd_LevelFile() {
  ChunkBuilder b;
  b.FileHeader();
  const float start[3] = {0, 1.6f, -6}, menu[3] = {0, 1.6f, 0};
  CutsceneWriter_Write(b, CameraMove("start-mainmenu", start, menu, 1.0f));
  CutsceneWriter_Write(b, CameraMove("mainmenu", menu, menu, 2.0f));
  // The location before the scene's screen.
  const float atScreen[3] = {kScreenCentreX, 1.6f, 0}, screenCentre[3] = {kScreenCentreX, 1.5f, 6};
  CutsceneWriter_Write(b, CameraMove("screen", atScreen, atScreen, 2.0f, screenCentre));
  uint32_t guid = 9500;
  for (const char* name : {"start-mainmenu", "mainmenu", "screen"}) {
    CutsceneControllerWriterBody controller;
    controller.name = name;
    controller.flags = 0;
    TableChunkWriter_Entity(b, 0, guid++, 3, CutsceneControllerWriter_Body(controller));
  }
  // A night: a dark blue sky behind a near-black fog, so the pages' texts
  // stand out over the scene.
  const float fog[10] = {0.02f, 0.02f, 0.04f, 0.0f, 20.0f, 200.0f, 0.8f, 1.0f, 0.5f, 0.5f};
  FogWriter_Write(b, 1, 1, fog);
  SkyWriterChunk sky;
  sky.tag = "SKYS";
  sky.version = 15;
  SkyWriterSettings settings;
  const float base[3] = {0.01f, 0.015f, 0.04f};
  const float haze[6] = {0.02f, 0.02f, 0.05f, 0.02f, 0.02f, 0.05f};
  const float sun[6] = {0.1f, 0.1f, 0.1f, 0.05f, 0.05f, 0.05f};
  std::memcpy(settings.baseColour, base, sizeof base);
  std::memcpy(settings.hazeColours, haze, sizeof haze);
  std::memcpy(settings.sunColours, sun, sizeof sun);
  settings.sunFlags[0] = 0;
  settings.sunDirections[0] = 1.0f;
  settings.sunDirections[1] = 0.3f;
  SkyWriter_PackSettings(settings, sky.settings);
  SkyWriter_Chunk(b, sky);
  ScreenModel(b);
  b.EndMarker();
  return b.Take();
}

std::vector<uint8_t> SampleFrontEnd_Companion() {
  ChunkBuilder b;
  b.FileHeader().EndMarker();
  return b.Take();
}

std::vector<uint8_t> SampleFrontEnd_GuiFile() {
  MenuPageSpec start;
  start.name = "frontend_start";
  start.id = 0x42F0E8A4u;
  start.widgets = {Button("frontend_press_start", 420, "FrontEnd.Start.OnPressStart")};
  start.defaultFocus = {NameHash_Compute("frontend_press_start")};
  start.drawn = {Caption("frontend_title_text", "QUILLFEN", 200), Caption("frontend_press_start_text", "PRESS START", 420)};

  MenuPageSpec main;
  main.name = "frontend_main";
  main.id = 0x45EB29D6u;
  MenuWidgetSpec play = Button("frontend_play", 300, "Core.StartGame Sample\\Sample");
  // VIEW turns the camera to the scene's screen and hands the keys to its
  // page; going back from there turns it back to the main menu.
  MenuWidgetSpec view = Button("frontend_view", 400, "FrontEnd.ActivateCutscene screen");
  view.actions[0].target = NameHash_Compute("frontend_screen");
  main.drawn = {Caption("frontend_play_text", "PLAY", 300), Caption("frontend_view_text", "VIEW", 400)};
  play.links[3] = NameHash_Compute("frontend_view");
  view.links[2] = NameHash_Compute("frontend_play");
  main.widgets = {play, view};
  main.defaultFocus = {NameHash_Compute("frontend_play")};

  // The main menu's third button leads to the campaign page.
  // Its target page records the main menu as the way back.
  MenuWidgetSpec campaign = Button("frontend_campaign_button", 500, "");
  campaign.actions = {{kCampaignPageId, 16, {}}};
  main.drawn.push_back(Caption("frontend_campaign_text", "CAMPAIGN", 500));
  main.widgets[1].links[3] = NameHash_Compute("frontend_campaign_button");
  campaign.links[2] = NameHash_Compute("frontend_view");
  main.widgets.push_back(campaign);
  // The fourth leads to the options menu.
  MenuWidgetSpec options = Button("frontend_options_button", 600, "");
  options.actions = {{NameHash_Compute("frontend_options"), 16, {}}};
  main.drawn.push_back(Caption("frontend_options_text", "OPTIONS", 600));
  main.widgets[2].links[3] = NameHash_Compute("frontend_options_button");
  options.links[2] = NameHash_Compute("frontend_campaign_button");
  main.widgets.push_back(options);
  // The fifth asks for the leaderboards (the link comes up first).
  MenuWidgetSpec boards = Button("frontend_leaderboards_button", 660, "FrontEnd.Main.OnLeaderboardsPressed");
  boards.buttonFlags = 0;  // the main menu stays while the link is asked for
  main.drawn.push_back(Caption("frontend_leaderboards_text", "LEADERBOARDS", 660));
  main.widgets[3].links[3] = NameHash_Compute("frontend_leaderboards_button");
  boards.links[2] = NameHash_Compute("frontend_options_button");
  main.widgets.push_back(boards);
  // MULTIPLAYER, above PLAY, leads to the connection's choice.
  MenuWidgetSpec multiplayer = Button("frontend_multiplayer_button", 200, "");
  multiplayer.actions = {{NameHash_Compute(kSampleConnectionPage), 16, {}}};
  main.drawn.push_back(Caption("frontend_multiplayer_text", "MULTIPLAYER", 200));
  multiplayer.links[3] = NameHash_Compute("frontend_play");
  main.widgets[0].links[2] = NameHash_Compute("frontend_multiplayer_button");
  main.widgets.push_back(multiplayer);
  // The main menu is the front end's root: it takes the back input, keeps
  // no back link (the return page's MAIN MENU opens it) and stays open.
  main.pageFlags = 0x101;
  main.initCommand = "FrontEnd.Main.OnInit";
  main.updateCommand = "FrontEnd.Main.OnUpdate";

  // The brightness page of the first start: its button ends the boot checks.
  MenuPageSpec brightness;
  brightness.name = "frontend_brightness";
  brightness.id = 0x511733ABu;
  brightness.widgets = {Button("frontend_brightness_ok", 420, "FrontEnd.BootBrightnessAdjust.OnDeInit")};
  brightness.defaultFocus = {NameHash_Compute("frontend_brightness_ok")};
  brightness.drawn = {Caption("frontend_brightness_title", "BRIGHTNESS", 200),
                      Caption("frontend_brightness_ok_text", "OK", 420)};

  // The campaign page: a new game starts at the first campaign level;
  // CONTINUE, below it, plays the profile's current level on from the
  // checkpoint kept (nothing without a campaign under way).
  MenuPageSpec campaignPage;
  campaignPage.name = "frontend_campaign";
  campaignPage.id = kCampaignPageId;  // the difficulty page goes back to it
  MenuWidgetSpec newGame = Button("frontend_new_game", 300, "FrontEnd.SinglePlayer.Campaign.OnNewGamePressed");
  MenuWidgetSpec resume = Button("frontend_continue", 400, "FrontEnd.SinglePlayer.Campaign.OnContinuePressed");
  newGame.links[3] = NameHash_Compute("frontend_continue");
  resume.links[2] = NameHash_Compute("frontend_new_game");
  campaignPage.widgets = {newGame, resume};
  campaignPage.defaultFocus = {NameHash_Compute("frontend_new_game")};
  campaignPage.drawn = {Caption("frontend_campaign_title", "CAMPAIGN", 160),
                        Caption("frontend_new_game_text", "NEW GAME", 300),
                        Caption("frontend_continue_text", "CONTINUE", 400)};
  campaignPage.initCommand = "Frontend.SinglePlayer.Campaign.OnInit";
  campaignPage.deinitCommand = "Frontend.SinglePlayer.Campaign.OnDeInit";

  // The difficulty page: easy, medium and hard, each choosing its
  // difficulty and starting the level; the stored one has the focus.
  MenuPageSpec difficulty;
  difficulty.name = "frontend_difficulty";
  difficulty.id = 0xDD627DF8u;
  static const char* const kNames[3] = {"easy", "medium", "hard"};
  static const char* const kTexts[3] = {"EASY", "MEDIUM", "HARD"};
  static const uint32_t kIds[3] = {0x4C39F923u, 0xD2CBDB50u, 0x4C64395Au};
  for (int i = 0; i < 3; ++i) {
    const float top = 260.0f + 100.0f * float(i);
    MenuWidgetSpec b = Button(kNames[i], top, std::string("Frontend.SinglePlayer.Difficulty.SetDifficulty ") + kNames[i]);
    b.element.id = kIds[i];
    b.actions[0].commands.push_back("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    if (i > 0) b.links[2] = kIds[i - 1];
    if (i < 2) b.links[3] = kIds[i + 1];
    difficulty.widgets.push_back(b);
    difficulty.drawn.push_back(Caption((std::string("frontend_difficulty_") + kNames[i]).c_str(), kTexts[i], top));
  }
  difficulty.drawn.push_back(Caption("frontend_difficulty_title", "DIFFICULTY", 140));
  difficulty.defaultFocus = {kIds[1]};
  difficulty.initCommand = "Frontend.SinglePlayer.Difficulty.OnInit";
  difficulty.updateCommand = "Frontend.SinglePlayer.Difficulty.OnUpdate";

  MenuPageSpec back;
  back.name = "frontend_return";
  back.id = 0x77C8197Bu;
  back.widgets = {Button("frontend_again", 300, "Core.StartGame Sample\\Sample")};
  back.drawn = {Caption("frontend_again_text", "AGAIN", 300)};
  // MAIN MENU below AGAIN, pressed by the back input too.
  MenuWidgetSpec toMain = Button("frontend_return_main", 400, "");
  toMain.buttonFlags = 0x1 | 0x8;
  toMain.actions = {{0x45EB29D6u, 16, {}}};
  back.widgets[0].links[3] = NameHash_Compute("frontend_return_main");
  toMain.links[2] = NameHash_Compute("frontend_again");
  back.widgets.push_back(toMain);
  back.drawn.push_back(Caption("frontend_return_main_text", "MAIN MENU", 400));
  back.defaultFocus = {NameHash_Compute("frontend_again")};
  // The page on the scene's screen, drawn into the GUI's output texture:
  // two buttons the mouse on the screen focuses, each with its caption and
  // a lit square beside it drawn only while it has the focus.
  MenuPageSpec screen;
  screen.name = "frontend_screen";
  screen.offscreen = true;
  auto screenButton = [](const char* name, const char* text, float top) {
    MenuWidgetSpec w = Button(name, top, "GUIMenu.ActiveWidget");
    w.buttonFlags = 0;  // the page stays
    w.element.bounds[0] = 380;
    MenuDrawnSpec caption = Caption((std::string(name) + "_text").c_str(), text, 0);
    caption.element.flags = 0x3F;  // every state
    caption.element.bounds[0] = 60, caption.element.bounds[2] = 460;
    MenuDrawnSpec lit;
    lit.typeId = 1001;
    lit.version = 5;
    lit.element.name = std::string(name) + "_lit";
    lit.element.flags = 0x20;  // focused only
    lit.element.bounds[0] = 0, lit.element.bounds[1] = 15, lit.element.bounds[2] = 30, lit.element.bounds[3] = 45;
    w.drawnChildren = {caption, lit};
    return w;
  };
  MenuWidgetSpec extras = screenButton("frontend_screen_extras", "EXTRAS", kSampleFrontEndScreenRows[0]);
  MenuWidgetSpec credits = screenButton("frontend_screen_credits", "CREDITS", kSampleFrontEndScreenRows[1]);
  extras.links[3] = NameHash_Compute("frontend_screen_credits");
  credits.links[2] = NameHash_Compute("frontend_screen_extras");
  screen.widgets = {extras, credits};
  screen.defaultFocus = {NameHash_Compute("frontend_screen_extras")};
  screen.backCommand = "FrontEnd.ActivateCutscene mainmenu";
  std::vector<MenuPageSpec> pages = {start, main, back, brightness, campaignPage, difficulty, SampleServerSettings_Page(),
                                     screen};
  for (const MenuPageSpec& p : SampleCareer_Pages()) pages.push_back(p);
  for (const MenuPageSpec& p : SampleLobbyPages_Pages()) pages.push_back(p);
  for (const MenuPageSpec& p : SampleNetMenu_Pages()) pages.push_back(p);
  SampleFocus_MarkPages(&pages);
  return MenuPageWriter_File(pages);
}
