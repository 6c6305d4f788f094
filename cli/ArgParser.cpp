/*
 * Matches arguments to declared options and hands their values to callbacks. Flag and Value are
 * wrapped as Values with a count of 0 or 1, so Parse treats all options alike. Parse calls back as
 * it goes from left to right, so when it raises a usage error, the options before that point have
 * already taken effect.
 */
#include "cli/ArgParser.h"

#include "cli/CliError.h"

TArgParser& TArgParser::Flag(const std::string& name, std::function<void()> take) {
  return Values(name, 0, [take = std::move(take)](std::span<const std::string>) {
    take();
    return true;
  });
}

TArgParser& TArgParser::Value(const std::string& name, std::function<bool(const std::string&)> take) {
  return Values(name, 1, [take = std::move(take)](std::span<const std::string> values) { return take(values[0]); });
}

TArgParser& TArgParser::Values(const std::string& name, std::size_t count, TTake take) {
  FOptions.push_back({name, count, std::move(take)});
  return *this;
}

TArgParser& TArgParser::Plain(std::function<bool(const std::string&)> take) {
  FPlain = std::move(take);
  return *this;
}

const TArgParser::TOption* TArgParser::Find(const std::string& name) const {
  // Were a name declared twice, the first declaration would win.
  for (const TOption& option : FOptions)
    if (option.Name == name) return &option;
  return nullptr;
}

void TArgParser::Parse(const std::vector<std::string>& args) const {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const TOption* option = Find(arg);
    if (option == nullptr) {
      const bool plain = !arg.empty() && arg[0] != '-';
      if (!plain || !FPlain || !FPlain(arg)) UsageError("unexpected argument \"" + arg + "\"");
      continue;
    }
    // At i = 2 of 4 arguments one is left, so an option with two values fails here, before the
    // span could reach past the end. Values may start with "-", as in "--gun -1,0,0".
    if (args.size() - i - 1 < option->Values) UsageError("missing value for " + arg);
    const std::span<const std::string> values(args.data() + i + 1, option->Values);
    if (!option->Take(values)) UsageError("invalid value for " + arg + " \"" + values.back() + "\"");
    i += option->Values;
  }
}
