// Clipboard and drag data of entries, without a display: a data object is
// a set of MIME formats with their bytes. A registered format "VantoX"
// travels as "application/x-vanto-x" (lower case) and carries the entry's
// archive bytes; "Rich Text Format" is "text/rtf" (Windows-1252 bytes),
// plain text "text/plain" (UTF-8). Files dragged from the desktop's file
// manager come as "text/uri-list" (RFC 2483: one URI a line, "#" lines are
// comments).
//
// The clipboard itself is reached through IEntryClipboard, which the user
// interface installs over the system clipboard; without one a clipboard in
// memory serves (tests use it too).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class CEntryMimeData {
 public:
  void SetData(const QString& mimeType, const QByteArray& bytes) { m_formats[mimeType] = bytes; }
  bool HasFormat(const QString& mimeType) const { return m_formats.count(mimeType) != 0; }
  // Empty when the format is absent.
  QByteArray GetData(const QString& mimeType) const;
  const std::map<QString, QByteArray>& GetFormats() const { return m_formats; }
  bool IsEmpty() const { return m_formats.empty(); }

 private:
  std::map<QString, QByteArray> m_formats;
};

// The MIME type of a registered clipboard format name ("VantoFormular_Text"
// -> "application/x-vanto-formular_text").
QString MimeTypeOfFormat(const QString& formatName);
inline const QString kRtfMimeType = QStringLiteral("text/rtf");
inline const QString kPlainTextMimeType = QStringLiteral("text/plain");
inline const QString kUriListMimeType = QStringLiteral("text/uri-list");

// The local files a "text/uri-list" of the data names ("file:" URIs, in
// their order); other URIs and comment lines are left out.
QStringList LocalFilesOfData(const CEntryMimeData& data);

class IEntryClipboard {
 public:
  virtual ~IEntryClipboard();
  // The data on the clipboard now (null when it is empty).
  virtual std::shared_ptr<const CEntryMimeData> GetData() const = 0;
  // Replaces the clipboard's content; the clipboard owns the data.
  virtual void SetData(std::unique_ptr<CEntryMimeData> data) = 0;
};

// A clipboard in memory.
class CMemoryClipboard : public IEntryClipboard {
 public:
  std::shared_ptr<const CEntryMimeData> GetData() const override { return m_data; }
  void SetData(std::unique_ptr<CEntryMimeData> data) override { m_data = std::move(data); }

 private:
  std::shared_ptr<const CEntryMimeData> m_data;
};

// The installed clipboard (not owned); null goes back to the one in memory.
void SetEntryClipboard(IEntryClipboard* clipboard);
IEntryClipboard& GetEntryClipboard();
