/*
 * Gives store tests a scratch folder and settings file, along with helpers that read back what a
 * store left on disk and count notifications. A derived fixture with its own SetUp must call the
 * base one first, since path() builds on the folder made there.
 */
#pragma once

#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "core/StoreFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QObject>

#include <ostream>

namespace tavo::test {

inline QByteArray fileContents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty one look alike.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonDocument fileJson(const QString& path) { return QJsonDocument::fromJson(fileContents(path)); }

// Counts the posts of one notification while it lives.
class NotificationCounter {
public:
    explicit NotificationCounter(const QString& name) {
        NotificationCenter::shared().observe(name, &context_, [this](QObject*) { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// A scratch folder for store files and a settings file of its own.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeScratchDir(QStringLiteral("store"));
        UserDefaults::useFile(dir_ + QStringLiteral("/Tavo.conf"));
    }
    QString path(const QString& name) const { return dir_ + QLatin1Char('/') + name; }
    // Hidden names such as ".history.json.x" are left out, as the filter does not ask for them.
    QStringList filesInFolder() const { return QDir(dir_).entryList({QStringLiteral("*.json*")}, QDir::Files); }

    QString dir_;
};

} // namespace tavo::test
