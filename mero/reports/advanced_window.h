// The program's own base of custom-drawn child windows (CadvWnd). It paints
// in one of two ways: straight onto the window (the background erased,
// then the content drawn), or, in memory mode, through an off-screen bitmap
// of the client area's size that is drawn only while it is marked dirty
// and otherwise copied to the window as it is. Qt double-buffers every
// window already; the bitmap is what keeps the content from being drawn
// again when nothing changed (an uncovered window only copies it).
//
// Subclasses draw in DrawContent through the drawing interface of layouts
// and reports (ILayoutCanvas), so that the same drawing goes onto a page.
// Once RegisterWindowClass ran, a dialog template names the window by its
// class "ADVANCED_WND".
#pragma once

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>

class ILayoutCanvas;

namespace ui {
class CControlHost;
}

class CadvWnd : public QWidget, public CObject {
  DECLARE_DYNCREATE(CadvWnd)

 public:
  // The class name of the window in dialog templates.
  static constexpr const char* kWindowClassName = "ADVANCED_WND";
  // The flag of SetBackground that erases with the own colour.
  static constexpr int kOwnBackground = 2;

  explicit CadvWnd(QWidget* parent = nullptr);
  ~CadvWnd() override;

  // Makes "ADVANCED_WND" known to the dialog templates, once per process.
  static void RegisterWindowClass();
  static bool IsWindowClassRegistered();

  // A child window of the parent at (rect.left, rect.top), rect.right wide
  // and rect.bottom high (right and bottom are the size), with the id and
  // the styles of the dialog templates (HIDDEN, DISABLED). FALSE without a
  // parent; otherwise what OnAttached answers.
  BOOL Create(const RECT& rect, QWidget* parent, int id, std::uint64_t styles = 0);
  // Takes the place of the template's control with the id (its geometry,
  // font and tab position). FALSE when the host has no such control or
  // OnAttached refuses.
  BOOL CreateFromItem(int id, ui::CControlHost* parent);
  int GetDlgCtrlID() const { return m_nId; }

  // Called once the window was created or took a control's place.
  virtual BOOL OnAttached() { return TRUE; }
  // Draws the content into the rectangle (nothing here).
  virtual void DrawContent(ILayoutCanvas* dc, const QRect& rect);
  // Fills the rectangle with the window colour of the look, or with the
  // own background colour while the flags hold kOwnBackground.
  virtual void EraseBackground(ILayoutCanvas* dc, const QRect& rect);

  // On: the off-screen bitmap is made (and dirty); off: it is deleted.
  void SetMemoryMode(BOOL on);
  BOOL IsMemoryMode() const { return m_bMemoryMode; }
  BOOL IsDirty() const { return m_bDirty; }
  void SetDirty(BOOL dirty) { m_bDirty = dirty; }
  int GetFlags() const { return m_nFlags; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetBackground(COLORREF colour, int flags);
  // A new bitmap of the client area's size, marked dirty.
  void RebuildBitmap();
  // The off-screen bitmap (null outside memory mode).
  const QPixmap* GetMemoryBitmap() const { return m_pMemoryBitmap.get(); }

  // The colour a window of the look erases with, and that of 3D faces.
  COLORREF WindowColour() const;
  COLORREF FaceColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void DrawInto(QPaintDevice& device, const QRect& rect);

  BOOL m_bMemoryMode = FALSE;
  BOOL m_bDirty = TRUE;
  std::unique_ptr<QPixmap> m_pMemoryBitmap;
  int m_nFlags = 1;
  COLORREF m_crBackground = 0;
  int m_nId = 0;
};
