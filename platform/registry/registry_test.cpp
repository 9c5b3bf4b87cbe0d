/*
 * Exercises the registry calls against a store in a test folder and checks return codes, what
 * later reads see, and the bytes in the store's files. The fixture supplies the folder and file
 * names, and helpers such as SetText and GetText wrap the raw calls. RegSetStoreFolder is used as
 * a reset: it drops what is in memory and closes the handles, so the next open must read the file.
 * Tests with a second process start this same program again with its job in environment variables,
 * and the job runs during static initialisation and reports through its exit code. Full-disk tests
 * fork instead, so the child inherits memory and handles while its file size limit leaves the
 * parent unaffected.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry_test_support.h"
#include "platform/registry/store_file.h"

// POSIX leaves this declaration to the program; CHelperProcess copies the list to build its
// child's environment.
extern char** environ;

namespace {

// Runs the body in a child process whose files cannot grow beyond the
// limit (the disk is "full" there) and answers the body's exit code, or
// -1 when the child did not end normally.
template <typename Body>
int InChildWithFileLimit(size_t limit, Body body) {
  // Empties the stdio buffers before the fork, so that the child does not inherit pending output
  // and print it a second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // By default SIGXFSZ kills a process that exceeds its file size limit. Ignored, it lets the
    // write fail with an error code, which is what the store has to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &rl);
    // _exit skips the exit handlers and static destructors that the child copied from the test
    // program. Just the low 8 bits of the code reach the parent, so a body that collects failures
    // as bits must stay below 256.
    _exit(body());
  }
  int status = 0;
  // A child ended by a signal has no exit code; -1 cannot be confused with a body's result, which
  // arrives as 0 to 255.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// ---- the second process ----------------------------------------------
//
// The cross-process tests start this test program again with
// MERO_REG_HELPER naming a job; it does the job on the store and exits
// with 0 for success before GoogleTest ever runs.

int RunHelperJob(const std::string& job) {
  // The exit codes tell the tests where a job stopped: 90 for a missing variable, 10 and 11 for
  // creating the key and writing, 20 and 21 for a missing key and a different value, 30 for a
  // failed delete, 99 for an unknown job. All four variables must be set, even for a job that does
  // not use them.
  const char* folder = std::getenv("MERO_REG_HELPER_FOLDER");
  const char* key_path = std::getenv("MERO_REG_HELPER_KEY");
  const char* name = std::getenv("MERO_REG_HELPER_NAME");
  const char* value = std::getenv("MERO_REG_HELPER_VALUE");
  if (!folder || !key_path || !name || !value) return 90;
  RegSetStoreFolder(folder);
  HKEY key = nullptr;
  if (job == "set" || job == "many") {
    if (RegCreateKeyEx(HKEY_CURRENT_USER, key_path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return 10;
    }
    int failures = 0;
    if (job == "set") {
      // The comparison counts as 0 or 1, so failures is the number of writes that did not succeed.
      failures += SetText(key, name, value) != ERROR_SUCCESS;
    } else {
      // Here the value is a count and the name a prefix: "a" with "150" writes a0 = "v0" up to
      // a149 = "v149". Each write is a store call of its own, so writers in other processes can
      // get in between.
      for (int i = 0, n = std::atoi(value); i < n; ++i) {
        const std::string entry = name + std::to_string(i);
        failures += SetText(key, entry.c_str(), "v" + std::to_string(i)) != ERROR_SUCCESS;
      }
    }
    RegCloseKey(key);
    return failures == 0 ? 0 : 11;
  }
  if (job == "expect") {
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 20;
    // GetText answers an error as a text such as "<error 2>", so a missing value also counts as
    // different and gives 21.
    const bool same = GetText(key, name) == value;
    RegCloseKey(key);
    return same ? 0 : 21;
  }
  if (job == "delete-tree") {
    return RegDeleteTree(HKEY_CURRENT_USER, key_path) == ERROR_SUCCESS ? 0 : 30;
  }
  return 99;
}

// Evaluated for its side effect while static objects are initialised. In a normal run it is false
// and the tests go ahead; in a helper the process ends inside the lambda.
const bool kRanAsHelper = [] {
  const char* job = std::getenv("MERO_REG_HELPER");
  if (!job) return false;
  const int code = RunHelperJob(job);
  // _exit does not flush stdio, so messages of the job would be lost without this.
  std::fflush(nullptr);
  _exit(code);
}();

// Asks Linux for the path of the running program, so the helper is found whatever the working
// directory or argv[0]. readlink adds no terminating zero, hence the text is built from the
// returned length. A failure gives an empty path.
std::string OwnProgram() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  return std::string(path, static_cast<size_t>(n));
}

// One helper started by the constructor, which does not wait for it, so that several can run side
// by side. The object owns the child until Wait has collected it; the destructor waits if nobody
// did, which leaves no zombie and no helper still writing after the test.
class CHelperProcess {
 public:
  CHelperProcess(const std::string& job, const std::string& folder, const std::string& key,
                 const std::string& name, const std::string& value) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      // The 15 characters are the common start of all five variables. Dropping inherited ones
      // keeps each name unique, since getenv might otherwise find an old entry before the new one.
      if (std::strncmp(*e, "MERO_REG_HELPER", 15) != 0) env.emplace_back(*e);
    }
    env.push_back("MERO_REG_HELPER=" + job);
    env.push_back("MERO_REG_HELPER_FOLDER=" + folder);
    env.push_back("MERO_REG_HELPER_KEY=" + key);
    env.push_back("MERO_REG_HELPER_NAME=" + name);
    env.push_back("MERO_REG_HELPER_VALUE=" + value);
    std::vector<char*> envp;
    // The pointers lead into the strings of env, so they are taken only after its last push_back;
    // a later one could move the strings and leave them dangling.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = OwnProgram();
    // No arguments are passed: the job travels in the environment alone, because it must be known
    // before main sees a command line.
    char* argv[] = {program.data(), nullptr};
    // posix_spawn returns its error number instead of setting errno. On failure pid_ is set to -1,
    // so Wait reports the helper as not started and the destructor leaves it alone.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  ~CHelperProcess() {
    // pid_ is positive only between a successful start and the first Wait, so a child is never
    // waited for twice.
    if (pid_ > 0) Wait();
  }

  // The helper's exit code; -1 when it could not be started or crashed.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    // Starts the wait again when a signal interrupts it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // From here the process id may be reused by the system, so it is forgotten; another Wait
    // answers -1.
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a helper to its end. When this returns the child has exited, so its changes are on disk and
// the caller can check them at once.
int RunHelper(const std::string& job, const std::string& folder, const std::string& key,
              const std::string& name, const std::string& value) {
  return CHelperProcess(job, folder, key, name, value).Wait();
}

// ---- small tools ------------------------------------------------------

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty text; no error is raised.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The folder may not exist yet: the damage test removes it before each case and relies on its
  // being made again here.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the caller goes on.
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code argument a missing folder gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified, and the tests compare against exact lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Everything written to stderr (fd 2) while it lives.
class CStderrCapture {
 public:
  // Redirects descriptor 2 itself rather than the stream, so output that bypasses stdio is caught
  // too. What is still buffered from earlier is flushed first, or it would land in the capture.
  CStderrCapture() {
    std::fflush(stderr);
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path; otherwise the file goes to /tmp.
    std::string name = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/mero-reg-stderr-XXXXXX";
    // mkstemp writes the final name over the XXXXXX in place, so the unlink that follows gets the
    // real name.
    file_ = mkstemp(name.data());
    // The file has no name from here on but lives until its descriptors are closed, so nothing is
    // left behind even when a test stops early.
    unlink(name.c_str());
    saved_ = dup(2);
    dup2(file_, 2);
  }
  ~CStderrCapture() { Stop(); }
  // Restores stderr and returns the captured text. saved_ becomes -1 the first time, so a later
  // call, the destructor's included, touches no descriptor and returns the same text.
  std::string Stop() {
    if (saved_ >= 0) {
      // Must come before stderr is restored, or buffered text would go to the real stderr and be
      // missing from the capture.
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
      // file_ shares its offset with descriptor 2, which stands at the end after the writes;
      // reading has to begin at the start.
      lseek(file_, 0, SEEK_SET);
      char buf[4096];
      ssize_t n;
      while ((n = read(file_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
      close(file_);
    }
    return text_;
  }

 private:
  int file_ = -1;
  int saved_ = -1;
  std::string text_;
};

// Lists sub-keys by counting the index up until the store reports the end. Any other error fails
// the expectation and also ends the loop, so a bad handle cannot make it run forever.
std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    // The limit of 255 counts characters and UTF-8 needs up to 4 bytes for one: 255 * 4 + 1 = 1021
    // bytes with the zero.
    char name[REG_MAX_KEY_NAME * 4 + 1];
    // Set again on each turn, because the call replaces the buffer size with the length of the
    // name it returned.
    DWORD len = sizeof name;
    const LONG rc = RegEnumKeyEx(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, len);
  }
  return names;
}

// Works like SubKeyNames, but in creation order. A name that does not fit into 1024 bytes with its
// zero would show up as a failed expectation, not as a shortened name.
std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD len = sizeof name;
    const LONG rc = RegEnumValue(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, len);
  }
  return names;
}

// ---- keys and values --------------------------------------------------

TEST_F(RegistryTest, CreateTellsCreatedFromOpenedAndNamesIgnoreCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mero 1.9\\Mero", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetText(key, "Sprache", "Deutsch"), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // The same path in other letter case must find the existing key, and the value written through
  // the first handle must be there.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\mero 1.9\\MERO", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(GetText(key, "SPRACHE"), "Deutsch");
  RegCloseKey(key);

  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &software), ERROR_SUCCESS);
  EXPECT_EQ(SubKeyNames(software), std::vector<std::string>{"Mero 1.9"});  // first spelling
  RegCloseKey(software);

  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Fehlt", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // key still held the closed handle from above, so this shows that a failed open resets the
  // result to null.
  EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryTest, ValuesOfEveryTypeComeBackFromTheFile) {
  // The data covers what a text file could easily lose: embedded zeros, bytes above 0x7F, quotes
  // and backslashes, an empty value, a type number without a name, and a text without its
  // terminating zero. Explicit lengths keep the zeros, which a plain C string would cut off:
  // "a\0bc\0\0" is 6 bytes.
  const struct {
    const char* name;
    DWORD type;
    std::string data;
  } values[] = {
      {"Text", REG_SZ, std::string("Menüleiste \"x\" C:\\Pfad\n\t\x01", 22) + '\0'},
      {"Umgebung", REG_EXPAND_SZ, std::string("%PATH%\\bin") + '\0'},
      {"Zahl", REG_DWORD, std::string("\x9d\xff\xff\xff", 4)},
      {"Bytes", REG_BINARY, std::string("\x00\xff\x10\x0a\x22", 5)},
      {"Leer", REG_BINARY, ""},
      {"Liste", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"Groß", REG_QWORD, std::string("\1\2\3\4\5\6\7\x80", 8)},
      {"Eigener Typ", 0x12345, "raw"},
      {"Text ohne Null", REG_SZ, "abc"},
  };
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Typen");
  for (const auto& v : values) {
    ASSERT_EQ(RegSetValueEx(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                            static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS)
        << v.name;
  }
  RegCloseKey(key);
  RegSetStoreFolder(folder_.c_str());  // forget the memory: read the file
  // The reset closed every handle, so the key has to be opened again, which makes the store parse
  // the file.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Typen", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& v : values) {
    std::string data;
    DWORD type = 0;
    ASSERT_EQ(GetValue(key, v.name, &data, &type), ERROR_SUCCESS) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    // Compares the bytes with their length: "abc" stored as REG_SZ without a zero must come back
    // as 3 bytes, with none added.
    EXPECT_EQ(data, v.data) << v.name;
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Mero");
  EXPECT_EQ(SetDword(key, "Sprache", 1), ERROR_SUCCESS);
  // Replaces the value made under the other spelling; the list below therefore has one entry,
  // under the first name.
  EXPECT_EQ(SetDword(key, "SPRACHE", 2), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Sprache"});
  std::string data;
  EXPECT_EQ(GetValue(key, "sprache", &data), ERROR_SUCCESS);
  // A DWORD is stored with its lowest byte first, so 2 reads back as 02 00 00 00.
  EXPECT_EQ(data, std::string("\2\0\0\0", 4));
  EXPECT_EQ(RegDeleteValue(key, "sPrAcHe"), ERROR_SUCCESS);
  // Not found under its original spelling either, so the delete above removed the one shared
  // value.
  EXPECT_EQ(RegDeleteValue(key, "Sprache"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, NullAndEmptyNameAreTheDefaultValue) {
  // Writes through null and reads through "", then the other way round, so both must address the
  // same value. Enumeration shows it once, with an empty name.
  HKEY key = CreateKey(HKEY_CLASSES_ROOT, ".qrf");
  EXPECT_EQ(SetText(key, nullptr, "qrfFile"), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, ""), "qrfFile");
  EXPECT_EQ(SetText(key, "", "anders"), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, nullptr), "anders");
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{""});
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryTellsTheSizeAndRefusesSmallBuffers) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Mero");
  ASSERT_EQ(SetText(key, "Wahrung", "Euro"), ERROR_SUCCESS);  // 5 bytes with the zero

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Wahrung", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 5u);

  BYTE small[4] = {'#', '#', '#', '#'};
  // The size goes in as the buffer's capacity and comes out as the size needed: 4 goes in, 5 comes
  // back with ERROR_MORE_DATA. That is why it is set anew before each query.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, "Wahrung", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 4), "####");  // untouched

  BYTE exact[5];
  size = sizeof exact;
  EXPECT_EQ(RegQueryValueEx(key, "Wahrung", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
  // The length 5 takes in the terminating zero, which is part of the stored data.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), 5), std::string("Euro", 5));

  // A buffer without a size cannot be filled, since the call would not know its capacity.
  EXPECT_EQ(RegQueryValueEx(key, "Wahrung", nullptr, nullptr, exact, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key, "Fehlt", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Null data is refused when the size says there are 3 bytes to read.
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationAndKeyInfo) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Liste");
  // Created out of order so that sorting shows. Case is ignored, which puts "Alpha" before "beta",
  // and "ÄRGER" comes last because its first UTF-8 byte lies above the ASCII letters.
  for (const char* sub : {"beta", "Alpha", "gamma", "ÄRGER"}) RegCloseKey(CreateKey(key, sub));
  SetText(key, "zweiter", "lang genug");  // 11 bytes
  SetDword(key, "Erster Wert", 1);
  SetText(key, "a", "");

  EXPECT_EQ(SubKeyNames(key), (std::vector<std::string>{"Alpha", "beta", "gamma", "ÄRGER"}));
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"zweiter", "Erster Wert", "a"}));

  // class_len starts at 9 and class_name with a text, so the checks below show that both were
  // really written.
  DWORD subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0, class_len = 9;
  char class_name[10] = "x";
  ASSERT_EQ(RegQueryInfoKey(key, class_name, &class_len, nullptr, &subkeys, &max_sub, nullptr,
                            &values, &max_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  EXPECT_EQ(max_sub, 6u);  // "ÄRGER" is 6 bytes
  EXPECT_EQ(values, 3u);
  // "Erster Wert" has 11 bytes; name lengths are reported without the zero, unlike the sizes
  // needed for buffers.
  EXPECT_EQ(max_name, 11u);
  // The largest data is "lang genug", 10 bytes plus its zero, against 4 for the DWORD and 1 for
  // the empty text.
  EXPECT_EQ(max_data, 11u);
  EXPECT_EQ(class_len, 0u);
  EXPECT_STREQ(class_name, "");

  // Name buffers must hold the name and its zero.
  char name[16];
  DWORD len = 11;  // "Erster Wert" needs 12
  EXPECT_EQ(RegEnumValue(key, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  len = 12;
  DWORD type = 0;
  BYTE data[4];
  DWORD data_size = sizeof data;
  EXPECT_EQ(RegEnumValue(key, 1, name, &len, nullptr, &type, data, &data_size), ERROR_SUCCESS);
  // 12 went in as the buffer size and 11 comes out as the length, since the zero is not counted.
  EXPECT_EQ(len, 11u);
  EXPECT_STREQ(name, "Erster Wert");
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data_size, 4u);
  data_size = 2;
  len = 16;
  // The name "zweiter" fits into 16 bytes but its 11 bytes of data do not fit into 2, so the data
  // size alone makes the call fail.
  EXPECT_EQ(RegEnumValue(key, 0, name, &len, nullptr, nullptr, data, &data_size), ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 11u);
  len = 5;  // "Alpha" needs 6
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  len = 16;
  // Four sub-keys have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKeyEx(key, 4, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsOfAHandleAreEnforced) {
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Recht\\Unter"));
  HKEY seed = CreateKey(HKEY_CURRENT_USER, "Software\\Recht");
  SetText(seed, "Wert", "alt");
  RegCloseKey(seed);

  // Each row opens the same key with one access mask and names the groups of calls it permits. A
  // mask of 0 still opens the key; the calls are what is refused.
  const struct {
    REGSAM access;
    bool query, set, enumerate, create;
  } cases[] = {
      {KEY_READ, true, false, true, false},
      {KEY_QUERY_VALUE, true, false, false, false},
      {KEY_SET_VALUE, false, true, false, false},
      {KEY_WRITE, false, true, false, true},
      {KEY_READ | KEY_WRITE, true, true, true, true},
      {KEY_ALL_ACCESS, true, true, true, true},
      {0, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.access);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Recht", 0, c.access, &key), ERROR_SUCCESS);
    // Looks only for ERROR_ACCESS_DENIED: a permitted call may still fail for another reason, as
    // deleting the absent "Fehlt" does with ERROR_FILE_NOT_FOUND.
    const auto expect = [](bool allowed, const char* what, LONG rc) {
      if (allowed) {
        EXPECT_NE(rc, ERROR_ACCESS_DENIED) << what;
      } else {
        EXPECT_EQ(rc, ERROR_ACCESS_DENIED) << what;
      }
    };
    DWORD size = 0;
    expect(c.query, "query", RegQueryValueEx(key, "Wert", nullptr, nullptr, nullptr, &size));
    expect(c.query, "info",
           RegQueryInfoKey(key, nullptr, nullptr, nullptr, &size, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr));
    expect(c.set, "set", SetText(key, "Wert", "neu"));
    // Names a value that does not exist, so a permitted delete leaves "Wert" in place for the rows
    // that follow.
    expect(c.set, "delete", RegDeleteValue(key, "Fehlt"));
    char name[32];
    DWORD len = sizeof name;
    expect(c.enumerate, "enumerate",
           RegEnumKeyEx(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr));
    HKEY sub = nullptr;
    expect(c.create, "create",
           RegCreateKeyEx(key, "Neu", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr));
    // sub stays null when the creation was refused; closing null merely returns
    // ERROR_INVALID_HANDLE.
    RegCloseKey(sub);
    // Removes the key again so that the next row has to create it. If it stayed, the rows without
    // KEY_CREATE_SUB_KEY would just open it, which needs no such right, and the expected refusal
    // would not come.
    RegDeleteKey(HKEY_CURRENT_USER, "Software\\Recht\\Neu");
    // Opening an existing sub-key is never a matter of the parent's rights.
    EXPECT_EQ(RegCreateKeyEx(key, "Unter", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(key);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Recht", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "Wert"), "neu");
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesAreChecked) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Griff");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A handle is gone after its first close, so the second one is an error and not a silent
  // success.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x4711))),
            ERROR_INVALID_HANDLE);

  // The predefined roots cannot be closed away.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // Shows that the root still works after it was "closed" above.
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Noch da"));

  // The roots that the store does not keep refuse every call.
  for (HKEY root : {HKEY_CURRENT_CONFIG, HKEY_DYN_DATA, HKEY_PERFORMANCE_DATA}) {
    HKEY out = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(root, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
        ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(root, "", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(root, "x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteTree(root, "Software"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(root), ERROR_INVALID_HANDLE);
  }
  // The refused roots must not leave files behind: only HKEY_CURRENT_USER was written, with its
  // lock file beside it.
  EXPECT_EQ(FilesIn(folder_),
            (std::vector<std::string>{"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.txt"}));
}

TEST_F(RegistryTest, SubKeyPaths) {
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Pfad"));
  // One separator at the end is accepted, while an empty name at the start or between two
  // separators makes the path bad. ERROR_BAD_PATHNAME means that the text is malformed,
  // ERROR_FILE_NOT_FOUND that a well-formed name does not exist.
  const struct {
    const char* path;
    LONG open;
  } cases[] = {
      {"Software\\Pfad", ERROR_SUCCESS},
      {"Software\\Pfad\\", ERROR_SUCCESS},  // one trailing separator is fine
      {"\\Software\\Pfad", ERROR_BAD_PATHNAME},
      {"Software\\\\Pfad", ERROR_BAD_PATHNAME},
      {"Software\\Pfad\\\\", ERROR_BAD_PATHNAME},
      {"\\", ERROR_BAD_PATHNAME},
      {"Software/Pfad", ERROR_FILE_NOT_FOUND},  // "/" is part of a name
  };
  for (const auto& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &key), c.open) << c.path;
    RegCloseKey(key);
  }
  HKEY key = nullptr;
  // Tests both sides of the limit: 255 characters are accepted, 256 are refused.
  const std::string longest(REG_MAX_KEY_NAME, 'k');
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, longest.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (longest + "k").c_str(), 0, nullptr, 0, KEY_READ,
                           nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  // Creating refuses a null path, although opening accepts one as the key itself, as shown further
  // down.
  EXPECT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
      ERROR_INVALID_PARAMETER);

  // An empty path opens the key itself; its values are the key's own.
  HKEY pfad = CreateKey(HKEY_CURRENT_USER, "Software\\Pfad");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyEx(pfad, "", 0, KEY_ALL_ACCESS, &same), ERROR_SUCCESS);
  // Written through one handle and read through the other: both stand for the same key and keep no
  // copy of its values.
  SetText(same, "x", "1");
  EXPECT_EQ(GetText(pfad, "x"), "1");
  RegCloseKey(same);
  ASSERT_EQ(RegOpenKeyEx(pfad, nullptr, 0, KEY_READ, &same), ERROR_SUCCESS);
  RegCloseKey(same);
  RegCloseKey(pfad);
}

TEST_F(RegistryTest, DeleteKeyTakesOnlyKeysWithoutSubKeys) {
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\A\\B"));
  HKEY b = nullptr;
  // Held open across the delete, to see what becomes of a handle whose key disappears.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_ALL_ACCESS, &b),
            ERROR_SUCCESS);
  // B still lies below A, so the delete is refused and both keys stay.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\A"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\A\\Fehlt"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "software\\a\\b"), ERROR_SUCCESS);

  // A handle of a deleted key fails from then on, and still closes.
  EXPECT_EQ(SetDword(b, "x", 1), ERROR_KEY_DELETED);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(b, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  HKEY again = CreateKey(HKEY_CURRENT_USER, "Software\\A\\B");  // a new key of that name
  // The old handle belongs to the deleted key, not to its path. A new key of the same name must
  // not bring it back to life, or it would write into a key it never opened.
  EXPECT_EQ(SetDword(b, "x", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);

  // An empty path deletes the handle's own key.
  EXPECT_EQ(RegDeleteKey(again, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(again), ERROR_KEY_DELETED);
  RegCloseKey(again);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &b),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingBelow) {
  HKEY top = CreateKey(HKEY_CURRENT_USER, "Software\\Baum");
  SetText(top, "oben", "1");
  // Creates the three levels in one call. The handle to the lowest one later shows that deleting
  // "Ast" reaches all the way down.
  HKEY deep = CreateKey(top, "Ast\\Zweig\\Blatt");
  SetText(deep, "unten", "2");
  // The name begins with "Ast", so it would vanish too if the delete compared the start of the
  // path and not whole key names.
  RegCloseKey(CreateKey(top, "Ast2"));

  HKEY keep = CreateKey(HKEY_CURRENT_USER, "Software\\Nachbar");
  SetText(keep, "bleibt", "ja");

  EXPECT_EQ(RegDeleteTree(top, "AST"), ERROR_SUCCESS);
  EXPECT_EQ(SetText(deep, "unten", "3"), ERROR_KEY_DELETED);
  EXPECT_EQ(SubKeyNames(top), std::vector<std::string>{"Ast2"});
  EXPECT_EQ(RegDeleteTree(top, "Ast"), ERROR_FILE_NOT_FOUND);

  // Without a path: the key's contents go, the key stays.
  EXPECT_EQ(RegDeleteTree(top, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(SubKeyNames(top), std::vector<std::string>{});
  EXPECT_EQ(ValueNames(top), std::vector<std::string>{});
  // The handle still writes, since emptying a key does not delete it.
  EXPECT_EQ(SetText(top, "neu", "4"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Baum"), ERROR_SUCCESS);
  // This time the key itself went, removed through the root, and the handle notices although it
  // took no part in the delete.
  EXPECT_EQ(SetText(top, "neu", "5"), ERROR_KEY_DELETED);
  EXPECT_EQ(GetText(keep, "bleibt"), "ja");
  RegCloseKey(top);
  RegCloseKey(deep);
  RegCloseKey(keep);

  // A handle without the rights to enumerate and delete cannot do it.
  HKEY weak = CreateKey(HKEY_CURRENT_USER, "Software\\Schwach", KEY_READ | KEY_WRITE);
  RegCloseKey(CreateKey(weak, "Kind"));
  EXPECT_EQ(RegDeleteTree(weak, "Kind"), ERROR_ACCESS_DENIED);
  RegCloseKey(weak);
}

TEST_F(RegistryTest, AWholeRootIsNeverDeleted) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Wichtig");
  SetText(key, "Wert", "bleibt");
  RegCloseKey(key);
  HKEY root_handle = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, &root_handle), ERROR_SUCCESS);
  // Tries the predefined root as well as an ordinary handle opened on it, so the refusal must
  // depend on the key a handle stands for and not on the handle's number.
  for (HKEY root : {HKEY_CURRENT_USER, root_handle}) {
    EXPECT_EQ(RegDeleteTree(root, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(root, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(root, ""), ERROR_ACCESS_DENIED);
  }
  RegCloseKey(root_handle);
  // Drops the memory so that the check below reads the file: the refused deletes must not have
  // changed that either.
  RegSetStoreFolder(folder_.c_str());
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Wichtig", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "Wert"), "bleibt");
  RegCloseKey(key);
}

TEST_F(RegistryTest, EachRootIsAReadableFileOfItsOwn) {
  HKEY user = CreateKey(HKEY_CURRENT_USER, "Software\\Mero 1.9\\Mero\\COptions");
  SetDword(user, "Port", 55);
  SetText(user, "Wahrung", "Euro");
  RegCloseKey(user);
  HKEY classes = CreateKey(HKEY_CLASSES_ROOT, ".qrf");
  SetText(classes, nullptr, "qrfFile");
  RegCloseKey(classes);
  RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mero"));
  RegCloseKey(CreateKey(HKEY_USERS, ".DEFAULT\\Software\\Mero"));

  HKEY key = nullptr;
  // The key was created under HKEY_CLASSES_ROOT and must not appear in another root.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, ".qrf", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FilesIn(folder_),
            (std::vector<std::string>{"HKEY_CLASSES_ROOT.lock", "HKEY_CLASSES_ROOT.txt",
                                      "HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.txt",
                                      "HKEY_LOCAL_MACHINE.lock", "HKEY_LOCAL_MACHINE.txt",
                                      "HKEY_USERS.lock", "HKEY_USERS.txt"}));
  const std::string user_text = ReadFile(FileOf("HKEY_CURRENT_USER"));
  // The expected text fixes the file format: the full path in brackets, then the values in
  // creation order, with numbers as eight hex digits, 55 being 00000037.
  EXPECT_NE(user_text.find("\n[Software\\Mero 1.9\\Mero\\COptions]\n"
                           "\"Port\"=dword:00000037\n"
                           "\"Wahrung\"=sz:\"Euro\"\n"),
            std::string::npos)
      << user_text;
  // The default value has no name to put in quotes and is written as "@".
  EXPECT_NE(ReadFile(FileOf("HKEY_CLASSES_ROOT")).find("\n[.qrf]\n@=sz:\"qrfFile\"\n"),
            std::string::npos);
}

TEST_F(RegistryTest, TheStoreFolderFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because setenv may invalidate the text that getenv returned; after that, old
  // serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", (base_ + "/config").c_str(), 1);
  // Comes after the setenv: null makes the store look up its folder again at the next use, and it
  // must find the new variable then.
  RegSetStoreFolder(nullptr);
  EXPECT_EQ(RegGetStoreFolder(), base_ + "/config/mero/registry");
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software"));
  EXPECT_TRUE(std::filesystem::exists(base_ + "/config/mero/registry/HKEY_CURRENT_USER.txt"));
  // An unset variable is removed again, not set to an empty text, so later tests find the
  // environment as it was.
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  RegSetStoreFolder(folder_.c_str());
}

// ---- damage and failures ----------------------------------------------

TEST_F(RegistryTest, ADamagedFileIsKeptAsideAndTheRootStartsEmpty) {
  // A readable beginning for the damaged texts. Even though these lines parse, the root must start
  // empty, so "Software\\Alt" may not be found afterwards.
  const std::string good = "MERO-REGISTRY 1\n[Software]\n[Software\\Alt]\n\"a\"=dword:00000001\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"bad header", "MERO-REGISTRY 9\n[Software\\Alt]\n"},
      {"bad line", good + "Unsinn\n"},
      {"bad escape", good + "\"b\"=sz:\"\\y\"\n"},
      {"bad hex", good + "\"b\"=hex:0g\n"},
      {"cut short", good + "\"b\"=sz:\"abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_);
    WriteFile(FileOf("HKEY_CURRENT_USER"), c.text);
    // Makes the store forget the previous case, so that the next open reads the damaged file just
    // written.
    RegSetStoreFolder(folder_.c_str());

    CStderrCapture capture;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Alt", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // A second call on the same root. The damaged file has been moved aside by then, so there is
    // nothing more to report, and the captured text must stay at one line.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    const std::string said = capture.Stop();

    // The damaged file is kept, unchanged, beside the store.
    std::vector<std::string> files = FilesIn(folder_);
    std::string kept;
    for (const std::string& f : files) {
      // rfind with position 0 matches only at the start of the name. The end varies, so the full
      // name is taken from the folder listing.
      if (f.rfind("HKEY_CURRENT_USER.txt.damaged-", 0) == 0) kept = f;
    }
    // Stops the test here, because the checks that follow build a path from this name.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadFile(folder_ + "/" + kept), c.text);
    EXPECT_FALSE(std::filesystem::exists(FileOf("HKEY_CURRENT_USER")));
    // One line, naming the file.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(FileOf("HKEY_CURRENT_USER")), std::string::npos) << said;
    EXPECT_NE(said.find(kept), std::string::npos) << said;

    // The next write makes a fresh, valid file.
    key = CreateKey(HKEY_CURRENT_USER, "Software\\Neu");
    EXPECT_EQ(SetText(key, "x", "y"), ERROR_SUCCESS);
    RegCloseKey(key);
    RegKey tree;
    EXPECT_TRUE(ParseStore(ReadFile(FileOf("HKEY_CURRENT_USER")), &tree));
    // Only "Software" with "Neu" below it may be in the new file; a second key would mean that
    // parts of the damaged one had been carried over.
    ASSERT_EQ(tree.subkeys.size(), 1u);
    EXPECT_EQ(tree.subkeys[0].subkeys.size(), 1u);
    // Checked again after the write, which must not touch the file set aside.
    EXPECT_EQ(ReadFile(folder_ + "/" + kept), c.text);
  }
}

TEST_F(RegistryTest, DamageByAnotherProgramIsNoticedOnTheNextCall) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Mero");
  SetText(key, "a", "1");
  const std::string damaged = "MERO-REGISTRY 1\n[Software\\Mero]\n\"a\"=sz:\"kaputt\n";
  WriteFile(FileOf("HKEY_CURRENT_USER") + ".new", damaged);
  // The rename puts a different file under the old name, so its identity changes and the store's
  // next read has to notice.
  std::filesystem::rename(FileOf("HKEY_CURRENT_USER") + ".new", FileOf("HKEY_CURRENT_USER"));
  CStderrCapture capture;
  // The root is empty after the damage, so the key behind the open handle no longer exists;
  // GetText returns the code as a text.
  EXPECT_EQ(GetText(key, "a"), "<error " + std::to_string(ERROR_KEY_DELETED) + ">");
  EXPECT_NE(capture.Stop().find("beschädigt"), std::string::npos);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AWriteThatCannotReachTheDiskChangesNothing) {
  // The store folder lies below a regular file: nothing can be created.
  WriteFile(base_ + "/datei", "keine Ordner");
  // A folder cannot be made below a regular file, whatever the user's rights, so this fails even
  // for root.
  RegSetStoreFolder((base_ + "/datei/registry").c_str());
  CStderrCapture capture;
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mero", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_WRITE_FAULT);
  EXPECT_EQ(key, nullptr);
  // The failed creation must not survive in memory, or this open would succeed although nothing
  // was stored.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mero", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetText(HKEY_CURRENT_USER, "x", "y"), ERROR_WRITE_FAULT);
  // Error 2 is ERROR_FILE_NOT_FOUND: the value that could not be written is not readable either.
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, "x"), "<error 2>");
  EXPECT_NE(capture.Stop().find("nicht gespeichert"), std::string::npos);
}

TEST_F(RegistryTest, AFailedWriteLeavesFileAndMemoryAsTheyWere) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Mero");
  ASSERT_EQ(SetText(key, "alt", "bleibt"), ERROR_SUCCESS);
  const std::string before = ReadFile(FileOf("HKEY_CURRENT_USER"));

  // In a child process the file size limit makes the new file too large
  // to write: the disk is "full".
  const int code = InChildWithFileLimit(before.size(), [&] {
    int code = 0;
    // Each failed check sets a bit of its own, so the exit code names all of them: 3 would mean
    // that the first two failed.
    if (SetText(key, "neu", std::string(1000, 'x')) != ERROR_WRITE_FAULT) code |= 1;
    if (GetText(key, "neu") != "<error 2>") code |= 2;  // not in memory either
    if (GetText(key, "alt") != "bleibt") code |= 4;
    HKEY sub = nullptr;
    if (RegCreateKeyEx(key, "Unter", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
        ERROR_WRITE_FAULT) {
      code |= 8;
    }
    if (RegOpenKeyEx(key, "Unter", 0, KEY_READ, &sub) != ERROR_FILE_NOT_FOUND) code |= 16;
    return code;
  });
  EXPECT_EQ(code, 0);
  // The child worked on the same folder, so the parent can check on disk what the failed writes
  // left.
  EXPECT_EQ(ReadFile(FileOf("HKEY_CURRENT_USER")), before);
  // No temporary file is left behind.
  EXPECT_EQ(FilesIn(folder_),
            (std::vector<std::string>{"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.txt"}));
  EXPECT_EQ(GetText(key, "alt"), "bleibt");
  RegCloseKey(key);
}

// ---- two processes ----------------------------------------------------

TEST_F(RegistryTest, AValueWrittenByAnotherProcessIsSeen) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Geteilt");
  EXPECT_EQ(SetText(key, "Wert", "von mir"), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "Wert"), "von mir");  // read once, so it is in memory

  ASSERT_EQ(RunHelper("set", folder_, "Software\\Geteilt", "Wert", "vom Nachbarn"), 0);
  // Nothing tells this process about the change; the store has to see that the file was replaced
  // and read it again, while the open handle stays valid.
  EXPECT_EQ(GetText(key, "Wert"), "vom Nachbarn");
  ASSERT_EQ(RunHelper("set", folder_, "Software\\Geteilt\\Neu", "x", "y"), 0);
  EXPECT_EQ(SubKeyNames(key), std::vector<std::string>{"Neu"});
  RegCloseKey(key);
}

TEST_F(RegistryTest, AValueWrittenHereIsSeenByAnotherProcess) {
  // 20 is the helper's code for a key it could not open, so this also proves that the folder
  // starts without the key.
  ASSERT_EQ(RunHelper("expect", folder_, "Software\\Geteilt", "Wert", "egal"), 20);  // no key
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Geteilt");
  EXPECT_EQ(SetText(key, "Wert", "Grüße"), ERROR_SUCCESS);
  EXPECT_EQ(RunHelper("expect", folder_, "Software\\Geteilt", "Wert", "Grüße"), 0);
  // A second change to the same value, so that not just the first write of a key is seen outside.
  EXPECT_EQ(SetText(key, "Wert", "geändert"), ERROR_SUCCESS);
  EXPECT_EQ(RunHelper("expect", folder_, "Software\\Geteilt", "Wert", "geändert"), 0);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AKeyDeletedByAnotherProcessFailsItsHandle) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Weg\\Damit");
  SetText(key, "x", "1");
  // Deletes the parent of the open key, which must take the open key with it. The two "-" fill
  // variables that the job ignores but RunHelperJob insists on.
  ASSERT_EQ(RunHelper("delete-tree", folder_, "Software\\Weg", "-", "-"), 0);
  EXPECT_EQ(SetText(key, "x", "2"), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kEach = 150;
  // Made before the writers start, so that all four open the same existing key.
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Viele"));
  {
    // Neither helper is waited for here, so both write while the two threads below do. The
    // prefixes a, b, c and d keep the names apart; a missing value is then a lost write, not an
    // overwritten one.
    CHelperProcess first("many", folder_, "Software\\Viele", "a", std::to_string(kEach));
    CHelperProcess second("many", folder_, "Software\\Viele", "b", std::to_string(kEach));
    // Two threads of this process write at the same time.
    std::thread third([] {
      // Each thread opens its own handle, so closing one cannot disturb the other.
      HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Viele");
      for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(SetText(key, ("c" + std::to_string(i)).c_str(), "v" + std::to_string(i)),
                  ERROR_SUCCESS);
      }
      RegCloseKey(key);
    });
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Viele");
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ(SetText(key, ("d" + std::to_string(i)).c_str(), "v" + std::to_string(i)),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
    third.join();
    // The exit code covers the helper's writes: 0 means that none of its 150 calls failed.
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
  }
  // The first pass checks what this process holds in memory, the second what is in the file after
  // a reset. The key is opened inside the loop because the reset closes all handles.
  for (bool fresh : {false, true}) {
    if (fresh) RegSetStoreFolder(folder_.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Viele", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                              nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Four writers with 150 values each make 600. A writer that saved the file from outdated
    // memory would erase values of the others and lower the count.
    EXPECT_EQ(values, 4u * kEach);
    for (const char* prefix : {"a", "b", "c", "d"}) {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = prefix + std::to_string(i);
        ASSERT_EQ(GetText(key, name.c_str()), "v" + std::to_string(i)) << name;
      }
    }
    RegCloseKey(key);
  }
}

}  // namespace

// ---- batches ------------------------------------------------------------

TEST_F(RegistryTest, ABatchWritesTheFileOnceWhenItCloses) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Stapel");
  ASSERT_EQ(SetText(key, "vorher", "1"), ERROR_SUCCESS);
  // Taken after "vorher" was written, so that any write during the batch shows as a difference.
  const std::string before = ReadFile(FileOf("HKEY_CURRENT_USER"));
  {
    CRegistryBatch batch;
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(SetDword(key, ("Wert" + std::to_string(i)).c_str(), DWORD(i)), ERROR_SUCCESS);
    {
      CRegistryBatch inner;  // nested: only the outermost one writes
      ASSERT_EQ(SetText(key, "innen", "ja"), ERROR_SUCCESS);
    }
    // Reads see the changes at once; the file is not written yet.
    EXPECT_EQ(GetText(key, "innen"), "ja");
    std::string data;
    ASSERT_EQ(GetValue(key, "Wert199", &data), ERROR_SUCCESS);
    // Still the old text after 201 changes and the end of the inner batch, which must not write
    // anything.
    EXPECT_EQ(ReadFile(FileOf("HKEY_CURRENT_USER")), before);
    // Closed by hand because only Close returns a result; the destructor finds the batch closed
    // and has nothing left to do.
    EXPECT_EQ(batch.Close(), ERROR_SUCCESS);
  }
  // The helper has only the file to go by, so it proves that the change made inside the inner
  // batch was written with the outer one.
  EXPECT_EQ(RunHelper("expect", folder_, "Software\\Stapel", "innen", "ja"), 0);
  EXPECT_NE(ReadFile(FileOf("HKEY_CURRENT_USER")).find("Wert199"), std::string::npos);
  // After the batch every change is written at once again.
  ASSERT_EQ(SetText(key, "danach", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RunHelper("expect", folder_, "Software\\Stapel", "danach", "x"), 0);
  RegCloseKey(key);
}

TEST_F(RegistryTest, ABatchThatCannotBeWrittenLeavesTheFileAndForgetsItsChanges) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Stapel");
  ASSERT_EQ(SetText(key, "alt", "bleibt"), ERROR_SUCCESS);
  const std::string before = ReadFile(FileOf("HKEY_CURRENT_USER"));
  // The batch is opened and closed inside the child, so the parent never takes part in it and
  // keeps its own view of the store.
  const int code = InChildWithFileLimit(before.size(), [&] {
    int code = 0;
    // Keeps the store's message about the failed write out of the test output.
    CStderrCapture capture;
    CRegistryBatch batch;
    // Succeeds although the text is too long for the limit, since inside a batch nothing is
    // written yet; the error appears only at Close.
    if (SetText(key, "neu", std::string(1000, 'x')) != ERROR_SUCCESS) code |= 1;
    if (batch.Close() != ERROR_WRITE_FAULT) code |= 2;
    // The batch was already reported as failed, so its changes must not stay readable, or memory
    // and file would differ.
    if (GetText(key, "neu") != "<error 2>") code |= 4;  // gone from memory too
    if (GetText(key, "alt") != "bleibt") code |= 8;
    return code;
  });
  EXPECT_EQ(code, 0);
  // The value from before the batch is still in the file, and nothing of the failed write is.
  EXPECT_EQ(ReadFile(FileOf("HKEY_CURRENT_USER")), before);
  RegCloseKey(key);
}
