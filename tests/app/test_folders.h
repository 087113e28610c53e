#pragma once

#include "tests/support/suite_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// A test with a fresh drive C and program folder of its own.
class SuiteFiles : public ::testing::Test, public SuiteFolders {};
