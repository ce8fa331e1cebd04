#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tavo::test {

// Every entry of a zip archive by name, read with libzip; nothing when it is no readable archive.
std::optional<std::map<QString, QByteArray>> readZip(const QString& path);

} // namespace tavo::test
