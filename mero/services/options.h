// The program options: one flat record of 45 settings (folders, file
// names, flags, scan storage formats, quick-search columns), kept in the
// section "COptions" of the program's registry key. There is one global
// instance, g_Options, that every subsystem reads.
//
// Every option has a built-in value (the constructor), a default for the
// load when the store holds no value, and a first-start value that the
// application writes for each absent value before the first load, so that a
// fresh installation sees the first-start values.
//
// Flags are 0 or 1 in memory and the texts "Y" and "N" in the store; any
// stored text other than exactly "N" reads as 1. Numbers are stored as
// registry numbers, texts as they are.
//
// When the options reach the store: when the main window is created (load)
// and destroyed (save), and also whenever the options dialog is confirmed
// (Edit), so that a crash does not lose what the user set.
#pragma once

#include <QString>
#include <array>

#include "platform/mfc/object.h"

class CArchive;
class COptions;

// The help path of the application: set to "Hilfedatei" at the end of
// every load and save.
extern QString g_strHelpPath;

// The options dialog: shows the options with the owner window as parent
// and copies the values back on OK. Answers 1 for OK, 0 for Cancel. The
// user interface gives it to the options it edits (COptions::SetDialog).
using COptionsDialogFunction = int (*)(COptions& options, void* owner_window);

class COptions : public CObject {
  DECLARE_SERIAL(COptions)

 public:
  // The options in their declared order, which is also the order of the
  // store's load and save.
  enum class Opt {
    ImmerDasGesamteProjektDurchsuchen,
    DatendateiKompremieren,
    EMailAdresse,
    Sprache,
    LayoutBeimBeendenSpeichern,
    Dezimaltrennzeichen,
    DragDropErlauben,
    NurAktuelleOrdnerAnzeigen,
    ScandatumImKalenderAnzeigen,
    Hilfedatei,
    Programmverzeichnis,
    Dokumentenverzeichnis,
    AlternativesDokumentverzeichnis,
    VorlagenVerzeichnis,
    PfadFurTemporareDateien,
    Scriptverzeichnis,
    AddonVerzeichnis,
    VerzeichnisProjekte,
    Eingangsverzeichnis,
    TexterkennungsVerzeichnis,
    BeimErfassenDatumSetzen,
    NeueDokumenteVorneEinfugen,
    BeimOffnenNeueDokumenteSuchen,
    KeineRuckfrageBeimLoschenMitBilddatei,
    EnterImVerzeichnisbaumErsetztBilddatei,
    Bearbeiter,
    AutomatikverarbeitungVonGrauwertbildern,
    AlsSchwarzweisBildSpeichern,
    LeereSeitenNichtSpeichern,
    BeiParallelenOrdnerNamePerDialogErfassen,
    SpeichernAls,
    JpgQualitatsstufe,
    TifKompression,
    GraustufenSpeichernAls,
    GraustufenJpgQualitatsstufe,
    GraustufenTifKompression,
    FarbeSpeichernAls,
    FarbeJpgQualitatsstufe,
    FarbeTifKompression,
    Erweiterungen,
    ErweiterungenSchnellansicht,
    Schnellsuchedatei,
    Spalte1,
    Spalte2,
    Spalte3,
    Count
  };
  static constexpr int kCount = static_cast<int>(Opt::Count);
  enum class Kind { Flag, Number, Text };

  COptions();
  ~COptions() override;

  virtual int GetImmerDasGesamteProjektDurchsuchen() const {
    return Int(Opt::ImmerDasGesamteProjektDurchsuchen);
  }
  virtual void SetImmerDasGesamteProjektDurchsuchen(int value) {
    SetInt(Opt::ImmerDasGesamteProjektDurchsuchen, value);
  }
  virtual int GetDatendateiKompremieren() const { return Int(Opt::DatendateiKompremieren); }
  virtual void SetDatendateiKompremieren(int value) { SetInt(Opt::DatendateiKompremieren, value); }
  virtual QString GetEMailAdresse() const { return Text(Opt::EMailAdresse); }
  virtual void SetEMailAdresse(const QString& value) { SetText(Opt::EMailAdresse, value); }
  virtual int GetSprache() const { return Int(Opt::Sprache); }
  virtual void SetSprache(int value) { SetInt(Opt::Sprache, value); }
  virtual int GetLayoutBeimBeendenSpeichern() const { return Int(Opt::LayoutBeimBeendenSpeichern); }
  virtual void SetLayoutBeimBeendenSpeichern(int value) {
    SetInt(Opt::LayoutBeimBeendenSpeichern, value);
  }
  virtual QString GetDezimaltrennzeichen() const { return Text(Opt::Dezimaltrennzeichen); }
  virtual void SetDezimaltrennzeichen(const QString& value) {
    SetText(Opt::Dezimaltrennzeichen, value);
  }
  virtual int GetDragDropErlauben() const { return Int(Opt::DragDropErlauben); }
  virtual void SetDragDropErlauben(int value) { SetInt(Opt::DragDropErlauben, value); }
  virtual int GetNurAktuelleOrdnerAnzeigen() const { return Int(Opt::NurAktuelleOrdnerAnzeigen); }
  virtual void SetNurAktuelleOrdnerAnzeigen(int value) {
    SetInt(Opt::NurAktuelleOrdnerAnzeigen, value);
  }
  virtual int GetScandatumImKalenderAnzeigen() const {
    return Int(Opt::ScandatumImKalenderAnzeigen);
  }
  virtual void SetScandatumImKalenderAnzeigen(int value) {
    SetInt(Opt::ScandatumImKalenderAnzeigen, value);
  }
  virtual QString GetHilfedatei() const { return Text(Opt::Hilfedatei); }
  virtual void SetHilfedatei(const QString& value) { SetText(Opt::Hilfedatei, value); }
  virtual QString GetProgrammverzeichnis() const { return Text(Opt::Programmverzeichnis); }
  virtual void SetProgrammverzeichnis(const QString& value) {
    SetText(Opt::Programmverzeichnis, value);
  }
  virtual QString GetDokumentenverzeichnis() const { return Text(Opt::Dokumentenverzeichnis); }
  virtual void SetDokumentenverzeichnis(const QString& value) {
    SetText(Opt::Dokumentenverzeichnis, value);
  }
  virtual QString GetAlternativesDokumentverzeichnis() const {
    return Text(Opt::AlternativesDokumentverzeichnis);
  }
  virtual void SetAlternativesDokumentverzeichnis(const QString& value) {
    SetText(Opt::AlternativesDokumentverzeichnis, value);
  }
  virtual QString GetVorlagenVerzeichnis() const { return Text(Opt::VorlagenVerzeichnis); }
  virtual void SetVorlagenVerzeichnis(const QString& value) {
    SetText(Opt::VorlagenVerzeichnis, value);
  }
  virtual QString GetPfadFurTemporareDateien() const { return Text(Opt::PfadFurTemporareDateien); }
  virtual void SetPfadFurTemporareDateien(const QString& value) {
    SetText(Opt::PfadFurTemporareDateien, value);
  }
  virtual QString GetScriptverzeichnis() const { return Text(Opt::Scriptverzeichnis); }
  virtual void SetScriptverzeichnis(const QString& value) {
    SetText(Opt::Scriptverzeichnis, value);
  }
  virtual QString GetAddonVerzeichnis() const { return Text(Opt::AddonVerzeichnis); }
  virtual void SetAddonVerzeichnis(const QString& value) { SetText(Opt::AddonVerzeichnis, value); }
  virtual QString GetVerzeichnisProjekte() const { return Text(Opt::VerzeichnisProjekte); }
  virtual void SetVerzeichnisProjekte(const QString& value) {
    SetText(Opt::VerzeichnisProjekte, value);
  }
  virtual QString GetEingangsverzeichnis() const { return Text(Opt::Eingangsverzeichnis); }
  virtual void SetEingangsverzeichnis(const QString& value) {
    SetText(Opt::Eingangsverzeichnis, value);
  }
  virtual QString GetTexterkennungsVerzeichnis() const {
    return Text(Opt::TexterkennungsVerzeichnis);
  }
  virtual void SetTexterkennungsVerzeichnis(const QString& value) {
    SetText(Opt::TexterkennungsVerzeichnis, value);
  }
  virtual int GetBeimErfassenDatumSetzen() const { return Int(Opt::BeimErfassenDatumSetzen); }
  virtual void SetBeimErfassenDatumSetzen(int value) {
    SetInt(Opt::BeimErfassenDatumSetzen, value);
  }
  virtual int GetNeueDokumenteVorneEinfugen() const { return Int(Opt::NeueDokumenteVorneEinfugen); }
  virtual void SetNeueDokumenteVorneEinfugen(int value) {
    SetInt(Opt::NeueDokumenteVorneEinfugen, value);
  }
  virtual int GetBeimOffnenNeueDokumenteSuchen() const {
    return Int(Opt::BeimOffnenNeueDokumenteSuchen);
  }
  virtual void SetBeimOffnenNeueDokumenteSuchen(int value) {
    SetInt(Opt::BeimOffnenNeueDokumenteSuchen, value);
  }
  virtual int GetKeineRuckfrageBeimLoschenMitBilddatei() const {
    return Int(Opt::KeineRuckfrageBeimLoschenMitBilddatei);
  }
  virtual void SetKeineRuckfrageBeimLoschenMitBilddatei(int value) {
    SetInt(Opt::KeineRuckfrageBeimLoschenMitBilddatei, value);
  }
  virtual int GetEnterImVerzeichnisbaumErsetztBilddatei() const {
    return Int(Opt::EnterImVerzeichnisbaumErsetztBilddatei);
  }
  virtual void SetEnterImVerzeichnisbaumErsetztBilddatei(int value) {
    SetInt(Opt::EnterImVerzeichnisbaumErsetztBilddatei, value);
  }
  virtual QString GetBearbeiter() const { return Text(Opt::Bearbeiter); }
  virtual void SetBearbeiter(const QString& value) { SetText(Opt::Bearbeiter, value); }
  virtual int GetAutomatikverarbeitungVonGrauwertbildern() const {
    return Int(Opt::AutomatikverarbeitungVonGrauwertbildern);
  }
  virtual void SetAutomatikverarbeitungVonGrauwertbildern(int value) {
    SetInt(Opt::AutomatikverarbeitungVonGrauwertbildern, value);
  }
  virtual int GetAlsSchwarzweisBildSpeichern() const {
    return Int(Opt::AlsSchwarzweisBildSpeichern);
  }
  virtual void SetAlsSchwarzweisBildSpeichern(int value) {
    SetInt(Opt::AlsSchwarzweisBildSpeichern, value);
  }
  virtual int GetLeereSeitenNichtSpeichern() const { return Int(Opt::LeereSeitenNichtSpeichern); }
  virtual void SetLeereSeitenNichtSpeichern(int value) {
    SetInt(Opt::LeereSeitenNichtSpeichern, value);
  }
  virtual int GetBeiParallelenOrdnerNamePerDialogErfassen() const {
    return Int(Opt::BeiParallelenOrdnerNamePerDialogErfassen);
  }
  virtual void SetBeiParallelenOrdnerNamePerDialogErfassen(int value) {
    SetInt(Opt::BeiParallelenOrdnerNamePerDialogErfassen, value);
  }
  virtual int GetSpeichernAls() const { return Int(Opt::SpeichernAls); }
  virtual void SetSpeichernAls(int value) { SetInt(Opt::SpeichernAls, value); }
  virtual int GetJpgQualitatsstufe() const { return Int(Opt::JpgQualitatsstufe); }
  virtual void SetJpgQualitatsstufe(int value) { SetInt(Opt::JpgQualitatsstufe, value); }
  virtual int GetTifKompression() const { return Int(Opt::TifKompression); }
  virtual void SetTifKompression(int value) { SetInt(Opt::TifKompression, value); }
  virtual int GetGraustufenSpeichernAls() const { return Int(Opt::GraustufenSpeichernAls); }
  virtual void SetGraustufenSpeichernAls(int value) { SetInt(Opt::GraustufenSpeichernAls, value); }
  virtual int GetGraustufenJpgQualitatsstufe() const {
    return Int(Opt::GraustufenJpgQualitatsstufe);
  }
  virtual void SetGraustufenJpgQualitatsstufe(int value) {
    SetInt(Opt::GraustufenJpgQualitatsstufe, value);
  }
  virtual int GetGraustufenTifKompression() const { return Int(Opt::GraustufenTifKompression); }
  virtual void SetGraustufenTifKompression(int value) {
    SetInt(Opt::GraustufenTifKompression, value);
  }
  virtual int GetFarbeSpeichernAls() const { return Int(Opt::FarbeSpeichernAls); }
  virtual void SetFarbeSpeichernAls(int value) { SetInt(Opt::FarbeSpeichernAls, value); }
  virtual int GetFarbeJpgQualitatsstufe() const { return Int(Opt::FarbeJpgQualitatsstufe); }
  virtual void SetFarbeJpgQualitatsstufe(int value) { SetInt(Opt::FarbeJpgQualitatsstufe, value); }
  virtual int GetFarbeTifKompression() const { return Int(Opt::FarbeTifKompression); }
  virtual void SetFarbeTifKompression(int value) { SetInt(Opt::FarbeTifKompression, value); }
  virtual QString GetErweiterungen() const { return Text(Opt::Erweiterungen); }
  virtual void SetErweiterungen(const QString& value) { SetText(Opt::Erweiterungen, value); }
  virtual QString GetErweiterungenSchnellansicht() const {
    return Text(Opt::ErweiterungenSchnellansicht);
  }
  virtual void SetErweiterungenSchnellansicht(const QString& value) {
    SetText(Opt::ErweiterungenSchnellansicht, value);
  }
  virtual QString GetSchnellsuchedatei() const { return Text(Opt::Schnellsuchedatei); }
  virtual void SetSchnellsuchedatei(const QString& value) {
    SetText(Opt::Schnellsuchedatei, value);
  }
  virtual int GetSpalte1() const { return Int(Opt::Spalte1); }
  virtual void SetSpalte1(int value) { SetInt(Opt::Spalte1, value); }
  virtual int GetSpalte2() const { return Int(Opt::Spalte2); }
  virtual void SetSpalte2(int value) { SetInt(Opt::Spalte2, value); }
  virtual int GetSpalte3() const { return Int(Opt::Spalte3); }
  virtual void SetSpalte3(int value) { SetInt(Opt::Spalte3, value); }

  // Shows the options dialog; on OK (1) the options are saved to the store
  // at once. Answers the dialog's result; 0 when they were given no dialog.
  virtual int Edit(void* owner_window);
  // The dialog that Edit shows (null: none); the values keep it across
  // ResetDefaults.
  void SetDialog(COptionsDialogFunction dialog) { m_pDialog = dialog; }
  // Every option back to its built-in value.
  virtual void ResetDefaults();

  // Reads every option from the section "COptions" (load default for an
  // absent value); sets the help path.
  void LoadFromRegistry();
  // Writes every option to the section; sets the help path. False when a
  // value could not be written (all others are still written).
  bool SaveToRegistry();
  // The save for the options dialog's OK.
  bool SaveAfterDialog() { return SaveToRegistry(); }

  // Writes the first-start value of every option whose value is absent
  // from the store (recognised by the marker "-99" or -99), all but
  // "Layout_beim_Beenden_speichern". The application calls it at every
  // start before the first load.
  static void WriteFirstStartDefaults();

  // The options by position, for the dialog and for tests.
  static const char* RegistryName(Opt option);
  static Kind KindOf(Opt option);
  int Int(Opt option) const { return m_values[Index(option)].number; }
  QString Text(Opt option) const;
  void SetInt(Opt option, int value) { m_values[Index(option)].number = value; }
  void SetText(Opt option, const QString& value) { m_values[Index(option)].text = value; }

  // The compression name of a TIFF compression index ("g4" ... "packbit16")
  // for the conversion library; empty outside 0..7. And the text the
  // dialog shows for it.
  static QString CompressionName(int index);
  static QString CompressionLabel(int index);
  // How many compressions the index runs over.
  static int CompressionCount();

  // Whether a file's extension counts as listed in the option text (a
  // substring test on the upper-cased texts, as "Erweiterungen" is read).
  static bool ExtensionListed(const QString& extensions, const QString& path);

  void Serialize(CArchive& ar) override;

 private:
  struct Value {
    int number = 0;
    QString text;
  };
  static int Index(Opt option) { return static_cast<int>(option); }
  std::array<Value, kCount> m_values;
  COptionsDialogFunction m_pDialog = nullptr;
};

extern COptions g_Options;
