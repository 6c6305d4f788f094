#pragma once
// Controls that simply keep what the loader writes into them: pelorim-cli
// binds them to print a model, tests bind them to check the lines.

#include "model/uMD3.h"

#include <string>
#include <vector>

class TMD3TextLine : public IMD3TextBox {
public:
  void SetText(const std::string& text) override { Text = text; }
  std::string Text;
};

// Behaves as a combo box: selecting a line shows it in the edit part.
class TMD3LineList : public IMD3List {
public:
  void Clear() override;
  void AddLine(const std::string& line) override;
  void Select(int index) override;
  void SetEditText(const std::string& text) override { EditText = text; }
  void SetEnabled(bool enabled) override { Enabled = enabled; }
  int Count() const override { return static_cast<int>(Lines.size()); }
  int SelectedIndex() const override { return Selected; }

  std::vector<std::string> Lines;
  int Selected = -1;
  std::string EditText;
  bool Enabled = true;
};

// One collector for each of the twenty controls, named as the window names them.
struct TMD3LineControls {
  TMD3TextLine leName, leNumFrames, leNumTags, leNumSurfaces, leNumShaders, leNumVerts, leNumTriangles;
  TMD3LineList cbNamesFrames, cbNamesTags, cbNamesSurfaces, cbNamesShaders, cbTagOrigins, cbTagAxis,
      cbTagFrameNr, cbBBMinFrames, cbBBMaxFrames, cbOriginFrames, cbRadiusFrames, cbShaderTextures, cbTagPivots;

  // All twenty bound, for TMD3::SetControls.
  TMD3::TControls Bind();
};
