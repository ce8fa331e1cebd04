#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace tavo::BundleResources {

// An image shipped inside the program, looked up by name and type ("MenuBarIcon", "png").
// Artwork kept as a drawing ("VoiceStudioHero") is rendered when its picture is asked for.
// Null when there is no such resource or it cannot be decoded; callers degrade on their own.
QImage image(const QString& name, const QString& type = QStringLiteral("png"));

// Replaces the lookup (previews and checks that need an image to be missing); an empty
// function restores the program's own resources.
using Lookup = std::function<QImage(const QString& name, const QString& type)>;
void setLookup(Lookup lookup);

// The program's own resources, whatever lookup is installed.
QImage builtIn(const QString& name, const QString& type = QStringLiteral("png"));

// Makes the program's resource files (":/tavo/...") readable; cheap after the first call. For
// code that reads them as files rather than through image().
void registerResources();

} // namespace tavo::BundleResources
