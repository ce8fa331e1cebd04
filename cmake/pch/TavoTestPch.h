// Headers nearly every test includes, compiled once and shared by all test programs. Qt's own test
// headers stay out: they change with the program's folder and the Qt modules it links.
#pragma once

#include "TavoLibraryPch.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>
