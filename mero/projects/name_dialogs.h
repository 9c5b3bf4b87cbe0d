// The three small name inputs, on one pattern: a persistent object that
// holds one text, and a modal dialog with a label, one edit, "Ok" and
// "Abbrechen". A caller puts a proposed text into the object, calls Edit
// and, when it answers TRUE, takes the text back; the object neither checks
// nor changes the text.
//
//   CEingabe_Dateiname  dialog 1407 "Eingabe Dateiname"  the name of a new scan
//   CNameDesOrdners     dialog 1363 "Ordnername"         the name of a new folder
//   CNeuerName          dialog 1349 "NeuerName"          a new name for a document
//                                                        or a template
#pragma once

#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"

#include <QString>

#include <functional>

class CEditEx;

class CNameInput : public CObject {
  DECLARE_DYNAMIC(CNameInput)

 public:
  ~CNameInput() override;

  virtual QString GetText() const { return m_strText; }
  virtual void SetText(const QString& text) { m_strText = text; }
  // Before a load: the text becomes empty.
  virtual void Reset() { m_strText.clear(); }
  // The int 1, then the text. Loading from a file first empties the text;
  // a version other than 1 is refused (the archive exception).
  void Serialize(CArchive& ar) override;
  // Runs the modal dialog over the parent (the main window when null): TRUE
  // on "Ok", and the text becomes the dialog's; FALSE leaves it.
  virtual BOOL Edit(QWidget* parent);

  int GetTemplateId() const { return m_nTemplate; }
  // The form field key of the edit ("CNeuerName_NEUER_NAME", ...).
  const QString& GetFieldKey() const { return m_strFieldKey; }
  int GetObjectVersion() const { return m_nObjectVersion; }

  static constexpr int kNewestVersion = 1;

 protected:
  CNameInput(int templateId, QString fieldKey);

 private:
  QString m_strText;
  int m_nObjectVersion = kNewestVersion;
  int m_nTemplate;
  QString m_strFieldKey;
};

class CEingabe_Dateiname : public CNameInput {
  DECLARE_SERIAL(CEingabe_Dateiname)
 public:
  enum : int { kTemplate = 1407 };
  CEingabe_Dateiname();
};

class CNameDesOrdners : public CNameInput {
  DECLARE_SERIAL(CNameDesOrdners)
 public:
  enum : int { kTemplate = 1363 };
  CNameDesOrdners();
};

class CNeuerName : public CNameInput {
  DECLARE_SERIAL(CNeuerName)
 public:
  enum : int { kTemplate = 1349 };
  CNeuerName();
};

// The dialog of a name object: label 5500, edit 5501 (a validating field
// that answers after 100 ms, on a pale yellow ground), "Ok" (1) and
// "Abbrechen" (2, with the picture of bitmap 566).
class CNameInputDialog : public ui::CDialog {
 public:
  enum : int { kLabel = 5500, kEdit = 5501 };

  CNameInputDialog(CNameInput* input, QWidget* parent);
  ~CNameInputDialog() override;

  QString m_strText;

  void DoDataExchange(ui::CDataExchange* dx) override;

 private:
  void ColourEdit();

  CNameInput* m_pInput;
  bool m_bControlsReady = false;
  CEditEx* m_pEdit = nullptr;
};

// Replaces the modal dialog that Edit runs (tests); an empty function
// restores it.
using NameInputRunner = std::function<BOOL(CNameInput& input, QWidget* parent)>;
void SetNameInputRunner(NameInputRunner runner);
