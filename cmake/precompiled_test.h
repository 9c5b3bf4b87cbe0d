// What the test programs precompile: the headers of every target
// (precompiled.h), GoogleTest and, where a test links it, Qt's test module.
#pragma once

#include "cmake/precompiled.h"

#include <gtest/gtest.h>

#if defined(QT_TESTLIB_LIB)
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#endif
