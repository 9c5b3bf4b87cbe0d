// What the programs and libraries of the program folder need the dynamic
// loader to load at their start: nothing of the web engine, which only
// the document views' module (opened with the first document shown)
// links.
#include <elf.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstring>

namespace program_libraries_test {

// The names a 64-bit ELF file's dynamic section asks for (DT_NEEDED), in
// its order; the error is set where the file is no such file.
QStringList NeededLibraries(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read ") + path;
    return {};
  }
  const QByteArray bytes = file.readAll();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const size_t size = static_cast<size_t>(bytes.size());
  Elf64_Ehdr header;
  if (size < sizeof header || std::memcmp(data, ELFMAG, SELFMAG) != 0 ||
      data[EI_CLASS] != ELFCLASS64) {
    error = path + QStringLiteral(" is no 64-bit ELF file");
    return {};
  }
  std::memcpy(&header, data, sizeof header);
  std::vector<Elf64_Phdr> segments;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const size_t at = header.e_phoff + size_t{i} * header.e_phentsize;
    if (at + sizeof(Elf64_Phdr) > size) break;
    Elf64_Phdr segment;
    std::memcpy(&segment, data + at, sizeof segment);
    segments.push_back(segment);
  }
  // A virtual address of a loaded segment as an offset in the file.
  const auto offsetOf = [&](Elf64_Addr address) -> size_t {
    for (const Elf64_Phdr& segment : segments)
      if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
          address < segment.p_vaddr + segment.p_filesz)
        return segment.p_offset + (address - segment.p_vaddr);
    return size;
  };
  std::vector<Elf64_Dyn> entries;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_DYNAMIC) continue;
    for (size_t at = segment.p_offset;
         at + sizeof(Elf64_Dyn) <= size && at < segment.p_offset + segment.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, data + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      entries.push_back(entry);
    }
  }
  size_t strings = size;
  for (const Elf64_Dyn& entry : entries)
    if (entry.d_tag == DT_STRTAB) strings = offsetOf(entry.d_un.d_ptr);
  if (entries.empty() || strings >= size) {
    error = path + QStringLiteral(" has no dynamic section");
    return {};
  }
  QStringList needed;
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag != DT_NEEDED || strings + entry.d_un.d_val >= size) continue;
    const char* name = reinterpret_cast<const char*>(data + strings + entry.d_un.d_val);
    needed << QString::fromLatin1(
        name, static_cast<qsizetype>(strnlen(name, size - strings - entry.d_un.d_val)));
  }
  return needed;
}

// What the file and, through them, the libraries of its folder need: the
// names outside the folder, each once.
QStringList NeededFromOutside(const QString& path, QString& error) {
  const QDir folder = QFileInfo(path).dir();
  QStringList outside;
  QSet<QString> seen;
  QStringList pending{path};
  while (!pending.isEmpty() && error.isEmpty()) {
    const QString next = pending.takeFirst();
    for (const QString& name : NeededLibraries(next, error)) {
      if (seen.contains(name)) continue;
      seen.insert(name);
      if (folder.exists(name))
        pending << folder.filePath(name);
      else
        outside << name;
    }
  }
  return outside;
}

QStringList EngineLibraries(const QStringList& names) {
  QStringList engine;
  for (const QString& name : names)
    if (name.startsWith(QLatin1String("libQt6WebEngine"))) engine << name;
  return engine;
}

// The programs and the libraries other programs load start without the web
// engine; the document views' module is the one file that needs it.
TEST(ProgramLibraries, NothingButTheDocumentModuleNeedsTheWebEngine) {
  const QString program = qEnvironmentVariable("MERO_PROGRAM");
  ASSERT_FALSE(program.isEmpty()) << "MERO_PROGRAM names the program";
  const QDir folder = QFileInfo(program).dir();
  for (const char* name : {"mero", "zevraster", "regsvr32", "ZevActiveFormProj1.so", "libzevv.so",
                           "libzevv_clipboard.so"}) {
    QString error;
    const QStringList needed = NeededFromOutside(folder.filePath(QLatin1String(name)), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(needed.isEmpty()) << name;
    EXPECT_EQ(EngineLibraries(needed).join(u' ').toStdString(), "") << name;
  }
  QString error;
  const QStringList module =
      NeededFromOutside(folder.filePath(QStringLiteral("libplatform_web_engine.so")), error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(EngineLibraries(module).contains(QStringLiteral("libQt6WebEngineWidgets.so.6")))
      << module.join(u' ').toStdString();
}

}  // namespace program_libraries_test
