#pragma once
// How the materials code reaches the window: the single-text status line,
// and (through model/'s IMD3List) the Surfaces page's two report lists.

#include "model/ModelControls.h"

#include <string>

class IStatusLine {
public:
  virtual ~IStatusLine() = default;
  virtual void SetStatusText(const std::string& text) = 0;
};
