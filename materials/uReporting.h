#pragma once
// How the materials code reaches the window: the single-text status line,
// and (through model/'s IMD3List) the Surfaces page's two report lists.
// Texts are UTF-8: names from shader, skin and model files are bytes and are
// shown Latin-1 decoded (Latin1ToUtf8); file paths are shown as they are.

#include "model/ModelControls.h"

#include <string>

class IStatusLine {
public:
  virtual ~IStatusLine() = default;
  virtual void SetStatusText(const std::string& text) = 0;
};

// Each write is skipped when its target is not bound.
inline void ReportStatus(IStatusLine* status, const std::string& text) {
  if (status) status->SetStatusText(text);
}
inline void ReportLine(IMD3List* list, const std::string& line) {
  if (list) list->AddLine(line);
}
