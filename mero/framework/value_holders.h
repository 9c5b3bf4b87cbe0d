// The one-value holders of the framework (an int, a floating-point
// number), a base with a name and four empty operations, and a named mutex
// that is released with its holder.
#pragma once

#include "platform/mfc/object.h"

#include <QString>

#include <mutex>

// One int; starts at 1.
class CIntHolder : public CObject {
 public:
  CIntHolder() = default;
  explicit CIntHolder(int value) : m_nValue(value) {}
  ~CIntHolder() override;
  virtual int GetValue() const { return m_nValue; }
  virtual void SetValue(int value) { m_nValue = value; }

 private:
  int m_nValue = 1;
};

// One floating-point number; starts at 1.0.
class CDoubleHolder : public CObject {
 public:
  ~CDoubleHolder() override;
  virtual double GetValue() const { return m_dValue; }
  virtual void SetValue(double value) { m_dValue = value; }

 private:
  double m_dValue = 1.0;
};

// A base whose name is "Interface" and whose other operations answer 0.
class CInterfaceBase : public CObject {
 public:
  ~CInterfaceBase() override;
  virtual QString GetInterfaceName() const { return QStringLiteral("Interface"); }
  virtual int Operation1() { return 0; }
  virtual int Operation2() { return 0; }
  virtual int Operation3() { return 0; }
  virtual int Operation4() { return 0; }
};

// A mutex with a name; a locked mutex is released when the holder goes.
class CMutexHolder : public CObject {
 public:
  explicit CMutexHolder(QString name = QString());
  ~CMutexHolder() override;
  virtual QString GetName() const { return m_strName; }
  virtual void SetName(const QString& name) { m_strName = name; }
  void Lock();
  void Unlock();
  bool IsLocked() const { return m_lock.owns_lock(); }

 private:
  QString m_strName;
  std::mutex m_mutex;
  std::unique_lock<std::mutex> m_lock{m_mutex, std::defer_lock};
};
