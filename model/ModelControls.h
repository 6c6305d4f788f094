#pragma once
// The two kinds of control the loader writes into while it reads a file.
// The main window binds adapters over its widgets; pelorim-cli binds line
// collectors; tests bind small in-memory lists.

#include <string>

class IMD3TextBox {
public:
  virtual ~IMD3TextBox() = default;
  virtual void SetText(const std::string& text) = 0;
};

class IMD3List {
public:
  virtual ~IMD3List() = default;
  virtual void Clear() = 0;                          // removes every line
  virtual void AddLine(const std::string& line) = 0; // appends one line
  virtual void Select(int index) = 0;                // -1, or no such line, selects nothing
  virtual void SetEditText(const std::string& text) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual int Count() const = 0;
  virtual int SelectedIndex() const = 0;
};
