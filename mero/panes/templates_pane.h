// The templates pane "Vorlagen" (CVorlagenBar): the files of the templates
// folder (option "Vorlagen_Verzeichnis") whose extension the option
// "Erweiterungen" lists, filled by the refresh job (FillTemplateList). A
// double click asks for the name of a new document; the first folder at or
// above the selected tree entry then makes it from a copy of the template.
#pragma once

#include "mero/panes/list_pane_bar.h"

class CVorlagenListctrl : public CPaneListctrl {
 public:
  using CPaneListctrl::CPaneListctrl;
  // The template of the first selected row becomes a new document.
  void OnDoubleClick() override;
};

class CVorlagenBar : public CListPaneBar {
 public:
  explicit CVorlagenBar(QWidget* parent = nullptr);
  ~CVorlagenBar() override;

 protected:
  CPaneListctrl* MakeList() override { return new CVorlagenListctrl; }
  std::vector<Column> Columns() const override;
  bool CreateChildren() override;
};

// The pane, set when its window is created and cleared when it goes.
CVorlagenBar* GetTemplatesPane();

// Empties the list, then lists every file of the templates folder (not its
// sub-folders) whose name does not start with "~" and whose upper-cased
// extension occurs in the upper-cased option "Erweiterungen".
void FillTemplateList();
// Appends a row with the text (name and extension of a template).
void AddTemplateRow(const QString& text);
