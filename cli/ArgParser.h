#pragma once
// The one reader of pelorim-cli's arguments: each command declares its
// options as {name, how many values, what to do with them} and the plain
// arguments it takes; a wrong argument is a usage error (TCliError).

#include <functional>
#include <span>
#include <string>
#include <vector>

class TArgParser {
public:
  // Takes the option's values; false when they are wrong. It may also raise
  // a usage error of its own.
  using TTake = std::function<bool(std::span<const std::string> values)>;
  struct TOption {
    std::string Name;
    std::size_t Values; // how many arguments follow it
    TTake Take;
  };

  // An option without a value.
  TArgParser& Flag(const std::string& name, std::function<void()> take);
  // An option with one value; take returns false when it is wrong.
  TArgParser& Value(const std::string& name, std::function<bool(const std::string&)> take);
  // An option with count values.
  TArgParser& Values(const std::string& name, std::size_t count, TTake take);
  // What takes an argument that is no option and does not start with "-";
  // false when one more is not wanted.
  TArgParser& Plain(std::function<bool(const std::string&)> take);

  // Reads every argument in order. A usage error: an unknown option or an
  // unwanted plain argument ("unexpected argument"), a missing value
  // ("missing value for NAME"), a wrong one ("invalid value for NAME").
  void Parse(const std::vector<std::string>& args) const;

private:
  const TOption* Find(const std::string& name) const;

  std::vector<TOption> FOptions;
  std::function<bool(const std::string&)> FPlain;
};
