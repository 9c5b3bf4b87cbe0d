// What the test programs precompile: the headers of every target
// (precompiled.h) and GoogleTest. Qt's test module stays out: its headers
// depend on the definitions (QT_TESTCASE_BUILDDIR) that each test target
// has of its own.
#pragma once

#include "precompiled.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
