#include "app/CommandTable.h"

#include "app/TranscribeFileTool.h"
#include "app/TranscribeLiveFileTool.h"

namespace tavo {

std::span<const CommandRow> commandTable() {
    static const std::vector<CommandRow> rows = {
        {{QStringLiteral("--transcribe-live-file")}, 3, CommandKind::task, runTranscribeLiveFileTool, true},
        {{QStringLiteral("--transcribe-file")}, 3, CommandKind::inlineTool, runTranscribeFileTool, true},
    };
    return rows;
}

} // namespace tavo
