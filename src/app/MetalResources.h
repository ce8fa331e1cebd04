#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavo::MetalResources {

inline constexpr char environmentVariable[] = "GGML_METAL_PATH_RESOURCES";
inline constexpr char shaderFileName[] = "ggml-metal.metal";

// Points GGML_METAL_PATH_RESOURCES at the first folder holding the engine's shader source,
// unless the variable is already set (even to an empty value).
void configure();

// The ".bundle" entries of a folder, in the order the file system lists them.
QStringList bundleSubdirectories(const QString& folder);

// The folder the search picks among the resources folder, the executable's folder and the
// ".bundle" entries of each; nothing when none holds the shader.
std::optional<QString> findShaderFolder(const QString& resourcesFolder, const QString& executableFolder);

} // namespace tavo::MetalResources
