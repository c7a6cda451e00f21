// Generates the sample data that ./run.sh plays on: a game root with the
// program folder and the resource files the writers in tools/ produce.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvex_sample_data GAME_ROOT\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(argv[1]) / "bin", ec);
  if (ec) {
    std::fprintf(stderr, "orvex_sample_data: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  return 0;
}
