// pelorim-cli thumbnail: the picture a file manager shows for a model file,
// drawn as pelorim-cli shot draws it — frame 0, lit, in the View's
// three-quarter view fitted to a square, on a transparent background (file
// managers draw their own), textured from the model's own folder when its
// images are there and white otherwise, without tags unless asked. It reads the one model and
// no game, so it is quick.

#include "cli/Commands.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <iostream>
#include <string>

namespace {

constexpr int kDefaultSize = 256;
// File managers ask for 128 to 1024; anything up to this is drawn.
constexpr int kLargestSize = 4096;

int Usage(const std::string& message) {
  std::cerr << "pelorim-cli thumbnail: " << message << "\n" << ThumbnailUsage();
  return 2;
}

} // namespace

std::string ThumbnailUsage() {
  return "usage: pelorim-cli thumbnail [-s SIZE] [--lighting on|off] [--ambient A] [--directed D]\n"
         "                             [--light-dir X,Y,Z] [--overbright 0|1] [--picmip 0-3] [--tags on|off] INPUT OUTPUT.png\n";
}

int RunThumbnail(const std::vector<std::string>& args) {
  int size = kDefaultSize;
  std::vector<std::string> files;
  // The light, texture detail and --tags options go to the drawing as they are (it checks them).
  std::vector<std::string> passed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    static const char* const kPassedOptions[] = {"--lighting", "--ambient",    "--directed",
                                                 "--light-dir", "--overbright", "--tags",
                                                 "--picmip"};
    if (std::find(std::begin(kPassedOptions), std::end(kPassedOptions), args[i]) != std::end(kPassedOptions)) {
      passed.push_back(args[i]);
      if (i + 1 < args.size()) passed.push_back(args[++i]);
    } else if (args[i] == "-s") {
      const std::string value = i + 1 < args.size() ? args[++i] : std::string();
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
      if (value.empty() || error != std::errc() || end != value.data() + value.size() || size < 1 || size > kLargestSize)
        return Usage("invalid value for -s \"" + value + "\"");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return Usage("needs an input model and an output file");
  // A model named like an option is still a file.
  const std::string input = files[0].starts_with("-") ? "./" + files[0] : files[0];
  const std::string square = std::to_string(size) + "x" + std::to_string(size);
  std::vector<std::string> shot = {"-o", files[1], "--size", square, "--frame", "0", "--background", "transparent",
                                   "--preset", "three-quarter", "--images-beside-model", input};
  shot.insert(shot.end(), passed.begin(), passed.end());
  return RunShotAs("thumbnail", shot);
}
