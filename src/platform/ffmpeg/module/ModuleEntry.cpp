/*
 * Exports one unmangled function that returns a static table: the interface version, then the
 * functions for loading, opening and encoding.
 */
#include "platform/ffmpeg/FFmpegModule.h"
#include "platform/ffmpeg/module/ModuleParts.h"

extern "C" __attribute__((visibility("default"))) const tavo::ffmpeg::ModuleFunctions* tavoFFmpegModule() {
    static constexpr tavo::ffmpeg::ModuleFunctions functions{
        tavo::ffmpeg::moduleInterfaceVersion,
        &tavo::ffmpeg::loadTrack,
        &tavo::ffmpeg::openTrack,
        &tavo::ffmpeg::encodeM4A,
    };
    return &functions;
}
