// The name-entry dialog as a form in the game window: the dialog's controls placed from dialog
// units, two edit fields with Japanese input, Tab focus, and the dialog procedure behind them.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "forms/edit_field.h"
#include "forms/form.h"
#include "forms/name_entry_dialog.h"
#include "graphics/glyph_renderer.h"

class TNameEntryForm final : public TForm, public TNameEntryWindow {
 public:
  // The controls in tab order.
  enum Control : int32_t { kOkButton, kDefaultsButton, kFamilyField, kGivenField, kControlCount };

  TNameEntryForm(int32_t clientWidth, int32_t clientHeight);

  // False when no face on this system can draw the dialog.
  bool HasFace() const { return hasFace_; }
  // 1 once the names were confirmed; 0 when the dialog ended otherwise.
  int32_t Result() const { return result_; }
  int32_t Focus() const { return focus_; }
  const TEditField& Field(Control control) const { return control == kFamilyField ? family_ : given_; }
  // A control's rectangle in client coordinates, for tests and the pointer.
  TSurfaceRect ControlRect(Control control) const { return rects_[static_cast<size_t>(control)]; }

  // Runs the dialog procedure's opening and places the focus; the form is then ready to run.
  void Open();

  TSurfaceRect Bounds() const override { return bounds_; }
  void Draw(TDIBSurface& canvas) override;
  bool Handle(const plat::ModalEvent& event) override;
  void Terminate() override { EndDialog(0); }

  std::string EditText(int32_t id) const override;
  void SetEditText(int32_t id, std::string_view textSjis) override;
  plat::WindowHandle BoxOwner() const override;
  void EndDialog(int32_t result) override;

 private:
  TSurfaceRect FromDialogUnits(int32_t x, int32_t y, int32_t w, int32_t h) const;
  TEditField* FocusedField();
  void SetFocus(int32_t control);
  void Press(int32_t control);
  bool HandleKey(const plat::ModalEvent& event);
  bool HandleEditKey(TEditField& field, const plat::ModalEvent& event);
  bool HandleButton(const plat::ModalEvent& event);
  int32_t ControlAt(int32_t x, int32_t y) const;
  // Text input is on only while an edit has the focus, its candidates at the caret.
  void UpdateTextInput();
  void StopTextInput();
  void DrawButton(TDIBSurface& canvas, Control control, std::string_view label);

  TGlyphRenderer text_;
  TGlyphRenderer caption_;
  bool hasFace_ = false;
  // The face's base units: a dialog unit is a quarter of baseX_ wide and an eighth of baseY_ high.
  int32_t baseX_ = 6;
  int32_t baseY_ = 12;
  TSurfaceRect bounds_;
  TSurfaceRect client_;
  std::array<TSurfaceRect, kControlCount> rects_{};
  std::array<TSurfaceRect, 4> statics_{};
  TEditField family_;
  TEditField given_;
  int32_t focus_ = kFamilyField;
  int32_t hover_ = -1;
  int32_t pressed_ = -1;   // a button held down by the pointer
  bool selecting_ = false;  // the pointer drags a selection in the focused edit
  bool textInputOn_ = false;
  TSurfaceRect textInputArea_{};
  int32_t result_ = 0;
};

// Shows the dialog in the game window until the names are confirmed; its result (1 confirmed,
// 0 ended by the system), or none when it cannot be shown.
std::optional<int32_t> ShowNameEntryForm();
